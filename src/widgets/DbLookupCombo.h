#pragma once

#include "widgets/FieldLink.h"

#include <QComboBox>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include "sql/DataSource.h"
#include "sql/Query.h"

// A drop-down lookup list: stores a key column of the edited row and shows a
// text column (or several, joined by " - ") of a list dataset. The list
// dataset must be open; all of its rows are fetched when the list is filled.
class DbLookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit DbLookupCombo(QWidget *parent = nullptr);

    // The edited row: dataSource + dataField (the key column stored).
    void setDataSource(sql::DataSource *source) { m_link.setDataSource(source); }
    void setDataField(const QString &fieldName) { m_link.setFieldName(fieldName); }
    // The list: its dataset, the key column matched against dataField, the shown column(s).
    void setListSource(sql::DataSource *source);
    void setKeyField(const QString &name);
    void setListField(const QString &names); // "DESCRICAO" or "DESCRICAO;SIGLA"

    FieldLink &link() { return m_link; }

    // Rebuilds the list from the list dataset (fetching every row).
    void refreshList();
    // The key of the shown item; invalid when none.
    QVariant keyValue() const;
    // As a user choice: shows the item with this key and writes it.
    bool selectKey(const QVariant &key);

private:
    void reload();
    void userActivated(int index);
    void bindList();

    FieldLink m_link;
    QPointer<sql::DataSource> m_listSource;
    QPointer<sql::Query> m_listQuery;
    QList<QMetaObject::Connection> m_listConnections;
    QString m_keyField;
    QStringList m_listFields;
    QList<QVariant> m_keys;
    bool m_loading = false;
};
