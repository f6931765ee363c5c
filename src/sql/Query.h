#pragma once

#include "sql/DataSource.h"
#include "sql/Field.h"
#include "sql/Param.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace sql {

class Database;
class Transaction;
class UpdateSql;
namespace detail {
struct QueryPrivate;
}

enum class DatasetState { Inactive, Browse, Edit, Insert };

// The client dataset: a cursor whose rows are fetched on demand into a compact
// row cache, browsed, edited and applied through an UpdateSql.
class Query : public QObject
{
    Q_OBJECT
public:
    Query(Database &db, Transaction &tr, QObject *parent = nullptr);
    ~Query() override;

    // SQL as lines; named parameters :NAME. Changing the lines closes the query.
    QStringList &sql();
    void setSql(const QStringList &lines);
    void setSql(const QString &text);

    Param &paramByName(const QString &name);
    QStringList paramNames() const;

    void open();
    void close();
    bool isActive() const;

    void execSql(); // statements without a result set

    // The engine's plan for the SQL as it stands ("PLAN JOIN (C INDEX (...), ...)"),
    // prepared in this query's transaction; detailed gives the explained form.
    QString plan(bool detailed = false);
    int rowsAffected() const;

    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    int recNo() const; // 0-based current row; -1 when empty
    void setRecNo(int row);
    int recordCount(); // fetches the rest
    int fetchedCount() const; // rows in the cache so far
    bool canFetchMore() const;
    void fetchMore(int rows);
    bool locate(const QString &fieldName, const QVariant &value);

    int fieldCount() const;
    Field &field(int i);
    Field &fieldByName(const QString &name);
    Field *findField(const QString &name);
    QVariant valueAt(int row, int fieldIndex); // for grids: does not move the current row
    QString displayTextAt(int row, int fieldIndex);

    DatasetState state() const;
    bool modified() const;

    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    // With applyOnPost (the default once an update object is set) post/delete run the
    // update object's statement at once in this query's transaction; a refused statement
    // throws sql::Error and leaves the dataset in its edit/insert state with the user's
    // values. Without it, changes are cached until applyUpdates().
    void setUpdateObject(UpdateSql *u);
    UpdateSql *updateObject() const;
    void setApplyOnPost(bool on);
    bool applyOnPost() const;
    void applyUpdates();
    void cancelUpdates();
    bool updatesPending() const;

    void setGenerator(const QString &generator, const QString &keyField, int increment = 1);

    // Params named like master fields come from the master's current row; the detail
    // re-opens whenever the master's row (or that row's key after a post) changes. An
    // unposted edit of the detail is cancelled when that happens.
    void setMasterSource(DataSource *ds);
    DataSource *masterSource() const;

    Field &addLookupField(const QString &name, const QString &keyField, Query &lookup, const QString &lookupKey,
                          const QString &lookupResult);

    Transaction &transaction() const;
    Database &database() const;

    // Bytes the row cache holds (for the benchmark).
    qint64 cacheBytes() const;

    std::function<void(Query &)> afterInsert, beforePost, afterPost, afterDelete, afterScroll, afterOpen;

    detail::QueryPrivate *d_func() const { return d.get(); }

signals:
    void opened();
    void closed();
    void rowChanged(int row);
    void stateChanged(sql::DatasetState state);
    void rowValuesChanged(int row);
    void rowsInserted(int first, int last);
    void rowRemoved(int row);
    void layoutReset();
    void rowsFetched(int first, int last);

private:
    friend class Field;
    friend class Transaction;
    friend class Database;
    std::unique_ptr<detail::QueryPrivate> d;
};

} // namespace sql
