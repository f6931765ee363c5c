// Temporary bodies so that the layer links while the implementation lands.
#include "Database.h"
#include "Error.h"
#include "Query.h"
#include "Transaction.h"
#include "UpdateSql.h"

namespace sql {
namespace detail { struct DatabasePrivate {}; struct TransactionPrivate {}; struct QueryPrivate {}; }
#define NI throw Error(QStringLiteral("not implemented"))
Error::Error(const QString& m, const QString& s, QVector<long> c) : std::runtime_error(m.toStdString()), m_message(m), m_sqlState(s), m_codes(std::move(c)) {}
Error Error::fromStatus(Firebird::IStatus*, const QString& c) { return Error(c); }
QString Error::message() const { return m_message; }
QString Error::sqlState() const { return m_sqlState; }
bool Error::hasCode(long c) const { return m_codes.contains(c); }
bool Error::isLockConflict() const { return false; }

Database::Database(QObject* p) : QObject(p) {}
Database::~Database() = default;
void Database::setDatabaseName(const QString&) {}
QString Database::databaseName() const { return {}; }
QStringList& Database::params() { static QStringList l; return l; }
void Database::connect() { NI; }
void Database::disconnect() {}
bool Database::isConnected() const { return false; }
void Database::setDefaultTransaction(Transaction*) {}
Transaction* Database::defaultTransaction() const { return nullptr; }
void Database::createDatabase(const QString&, const QString&, const QString&, int) { NI; }
void Database::dropDatabase(const QString&, const QString&, const QString&) { NI; }
void Database::executeImmediate(const QString&, Transaction&) { NI; }
qint64 Database::genId(const QString&, int, Transaction&) { NI; }
int Database::preparedStatementCount() const { return 0; }

Transaction::Transaction(Database& db, QObject* p) : QObject(p) { (void)db; }
Transaction::~Transaction() = default;
void Transaction::start() { NI; }
bool Transaction::inTransaction() const { return false; }
void Transaction::commit() { NI; }
void Transaction::commitRetaining() { NI; }
void Transaction::rollback() { NI; }
void Transaction::rollbackRetaining() { NI; }
Database& Transaction::database() const { NI; }
Firebird::ITransaction* Transaction::handle() { NI; }

Field::Field(Query& q, int i) : m_query(&q), m_index(i) {}
QString Field::fieldName() const { NI; }
FieldType Field::type() const { NI; }
int Field::size() const { NI; }
int Field::scale() const { NI; }
QVariant Field::value() const { NI; }
void Field::setValue(const QVariant&) { NI; }
bool Field::isNull() const { NI; }
void Field::clear() { NI; }
QVariant Field::oldValue() const { NI; }
QString Field::asString() const { NI; }
int Field::asInteger() const { NI; }
qint64 Field::asLargeInt() const { NI; }
double Field::asDouble() const { NI; }
QDate Field::asDate() const { NI; }
QByteArray Field::asBytes() const { NI; }
void Field::setAsString(const QString&) { NI; }
QString Field::displayLabel() const { return m_label; }
void Field::setDisplayLabel(const QString& l) { m_label = l; }
QString Field::editMask() const { return m_mask; }
void Field::setEditMask(const QString& m) { m_mask = m; }
QString Field::displayFormat() const { return m_format; }
void Field::setDisplayFormat(const QString& f) { m_format = f; }
QString Field::displayText() const { NI; }
bool Field::required() const { return m_required; }
void Field::setRequired(bool r) { m_required = r; }
bool Field::readOnly() const { return m_readOnly; }
void Field::setReadOnly(bool r) { m_readOnly = r; }
bool Field::visible() const { return m_visible; }
void Field::setVisible(bool v) { m_visible = v; }
int Field::displayWidth() const { return m_displayWidth; }
void Field::setDisplayWidth(int w) { m_displayWidth = w; }
bool Field::isLookup() const { NI; }
Query& Field::dataset() const { return *m_query; }
QString formatNumber(double, const QString&) { NI; }
QString formatScaled(qint64, int, const QString&) { NI; }

Query::Query(Database&, Transaction&, QObject* p) : QObject(p) {}
Query::~Query() = default;
QStringList& Query::sql() { NI; }
void Query::setSql(const QStringList&) { NI; }
void Query::setSql(const QString&) { NI; }
Param& Query::paramByName(const QString&) { NI; }
QStringList Query::paramNames() const { NI; }
void Query::open() { NI; }
void Query::close() {}
bool Query::isActive() const { return false; }
void Query::execSql() { NI; }
int Query::rowsAffected() const { NI; }
void Query::first() { NI; }
void Query::next() { NI; }
void Query::prior() { NI; }
void Query::last() { NI; }
bool Query::eof() const { NI; }
bool Query::bof() const { NI; }
bool Query::isEmpty() const { NI; }
int Query::recNo() const { NI; }
void Query::setRecNo(int) { NI; }
int Query::recordCount() { NI; }
int Query::fetchedCount() const { NI; }
bool Query::canFetchMore() const { NI; }
void Query::fetchMore(int) { NI; }
bool Query::locate(const QString&, const QVariant&) { NI; }
int Query::fieldCount() const { NI; }
Field& Query::field(int) { NI; }
Field& Query::fieldByName(const QString&) { NI; }
Field* Query::findField(const QString&) { NI; }
QVariant Query::valueAt(int, int) { NI; }
QString Query::displayTextAt(int, int) { NI; }
DatasetState Query::state() const { return DatasetState::Inactive; }
bool Query::modified() const { return false; }
void Query::append() { NI; }
void Query::insert() { NI; }
void Query::edit() { NI; }
void Query::post() { NI; }
void Query::cancel() { NI; }
void Query::deleteRecord() { NI; }
void Query::setUpdateObject(UpdateSql*) { NI; }
UpdateSql* Query::updateObject() const { NI; }
void Query::setApplyOnPost(bool) { NI; }
bool Query::applyOnPost() const { NI; }
void Query::applyUpdates() { NI; }
void Query::cancelUpdates() { NI; }
bool Query::updatesPending() const { NI; }
void Query::setGenerator(const QString&, const QString&, int) { NI; }
void Query::setMasterSource(DataSource*) { NI; }
DataSource* Query::masterSource() const { NI; }
Field& Query::addLookupField(const QString&, const QString&, Query&, const QString&, const QString&) { NI; }
Transaction& Query::transaction() const { NI; }
Database& Query::database() const { NI; }
qint64 Query::cacheBytes() const { return 0; }

UpdateSql UpdateSql::forTable(const QString&, const QStringList&, const QString&, const QStringList&) { NI; }
DataSource::DataSource(Query* q, QObject* p) : QObject(p), m_dataSet(q) {}
Query* DataSource::dataSet() const { return m_dataSet; }
void DataSource::setDataSet(Query* q) { if (m_dataSet != q) { m_dataSet = q; emit dataSetChanged(); } }
}  // namespace sql
