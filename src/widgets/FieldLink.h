#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "sql/DataSource.h"
#include "sql/Field.h"
#include "sql/Query.h"

// Binds one editor to one column of the dataset behind a DataSource: tells
// the editor when to reload, puts the dataset into edit state on the first
// change, and writes the value back. Errors of the data layer go to the
// error display; nothing the user typed is thrown away by a refusal.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    explicit FieldLink(QObject *parent = nullptr);
    ~FieldLink() override;

    void setDataSource(sql::DataSource *source);
    sql::DataSource *dataSource() const { return m_source; }
    void setFieldName(const QString &name);
    QString fieldName() const { return m_fieldName; }

    sql::Query *dataSet() const;
    // The bound field, or nullptr while the dataset is closed or lacks the column.
    sql::Field *field() const;
    bool active() const { return field() != nullptr; }
    bool editing() const; // dataset in edit or insert state
    bool readOnly() const;

    // Puts the dataset into edit state (when browsing). False when it cannot
    // (closed, read-only field, refused by the database).
    bool edit();

    // Writes through `write`, guarded so the editor is not reloaded by its own write.
    bool write(const std::function<void(sql::Field &)> &write);

    // Called when the editor should show the field again.
    std::function<void()> onReload;
    // Called before the dataset posts: the editor writes what it holds (UpdateRecord).
    std::function<bool()> onUpdateData;

    bool updateData() { return onUpdateData ? onUpdateData() : true; }

    // Every link bound to the dataset writes its pending value. Call it
    // before posting, so that the value being typed reaches the row.
    static bool UpdateRecord(sql::Query *dataSet);

signals:
    void reloadNeeded();

private:
    void rebind();
    void reload();

    QPointer<sql::DataSource> m_source;
    QPointer<sql::Query> m_query;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
    bool m_writing = false;
};

// Flushes every editor bound to the dataset; false when one refuses its text.
inline bool UpdateRecord(sql::Query *dataSet)
{
    return FieldLink::UpdateRecord(dataSet);
}
