/*
 * Adapts a data-layer query to the report engine's Pipeline interface. It maps the query's field
 * types onto report field types, walks the rows with its own end flag and reads values by field
 * name. open records whether the query was already active and on which row the caller stood. close
 * uses that record either to close what it opened (or everything when asked) or to put the
 * caller's row back. position and setPosition let a run remember a row and return to it, with the
 * row count standing for past the end.
 */
#include "reportengine/sql/QueryPipeline.h"

#include "reportengine/Expression.h"

#include "sql/DataSource.h"
#include "sql/Query.h"

namespace report {

QueryPipeline::QueryPipeline(const QString &name, sql::Query *query) : Pipeline(name), m_query(query) { }

void QueryPipeline::setDataSource(sql::DataSource *ds)
{
    // A null data source leaves the pipeline without a query, so a later open throws.
    m_query = ds ? ds->dataSet() : nullptr;
}

namespace {
FieldType typeOf(sql::FieldType t)
{
    switch (t) {
    case sql::FieldType::Integer:
    case sql::FieldType::BigInt:
        return FieldType::Integer;
    case sql::FieldType::Double:
        return FieldType::Float;
    case sql::FieldType::Numeric:
        return FieldType::Currency;
    case sql::FieldType::Date:
        return FieldType::Date;
    case sql::FieldType::Time:
        return FieldType::Time;
    case sql::FieldType::Timestamp:
        return FieldType::DateTime;
    case sql::FieldType::Text:
        return FieldType::Memo;
    case sql::FieldType::Bytes:
        return FieldType::Image;
    // Any other field type becomes String.
    default:
        return FieldType::String;
    }
}
} // namespace

QList<FieldDef> QueryPipeline::fields() const
{
    QList<FieldDef> out;
    // Fields are listed only while the query is active; otherwise the list is empty.
    if (!m_query || !m_query->isActive()) return out;
    for (int i = 0; i < m_query->fieldCount(); ++i) {
        sql::Field &f = m_query->field(i);
        out.append({f.fieldName(), typeOf(f.type()), f.size()});
    }
    return out;
}

void QueryPipeline::open()
{
    if (!m_query) throw std::runtime_error(QStringLiteral("Pipeline \"%1\" sem dados").arg(name()).toStdString());
    // Decides what close does later: shut the query, or restore the caller's row.
    m_openedHere = !m_query->isActive();
    if (m_openedHere) m_query->open();
    m_callerRow = m_query->recNo();
}

void QueryPipeline::close()
{
    if (!m_query) return;
    if (m_openedHere || m_closeAtEnd) {
        if (m_query->isActive()) m_query->close();
    } else if (m_query->isActive() && m_callerRow >= 0) {
        if (m_query->eof()) m_query->first(); // a move to the row it is on would leave the end mark set
        m_query->setRecNo(m_callerRow);
    }
    m_openedHere = false;
}

void QueryPipeline::first()
{
    m_atEnd = true;
    if (!m_query || !m_query->isActive()) return;
    m_query->first();
    // An empty result is at its end at once, so eof is true before any row is read.
    m_atEnd = m_query->isEmpty() || m_query->eof();
}

void QueryPipeline::next()
{
    if (m_atEnd || !m_query || !m_query->isActive()) return;
    m_query->next();
    m_atEnd = m_query->eof();
}

bool QueryPipeline::eof() const
{
    return m_atEnd || !m_query || !m_query->isActive();
}

QVariant QueryPipeline::value(const QString &field) const
{
    sql::Field *f = m_query ? m_query->findField(field) : nullptr;
    if (!f) throw ExpressionError(QStringLiteral("Campo \"%1\" não existe no pipeline \"%2\"").arg(field, name()));
    // A null field yields an invalid QVariant rather than the field's stored value.
    return f->isNull() ? QVariant() : f->value();
}

// Past the last row is the row count, so a run can step back to the last row
// (for a footer) and return to the end.
qint64 QueryPipeline::position() const
{
    if (!m_query || !m_query->isActive()) return -1;
    // Example: with 10 rows, past the end is 10, while the rows themselves are positions 0 to 9,
    // as setPosition accepts them.
    return m_atEnd ? qint64(m_query->recordCount()) : qint64(m_query->recNo());
}

void QueryPipeline::setPosition(qint64 p)
{
    if (!m_query || !m_query->isActive()) return;
    const int count = m_query->recordCount();
    // Any position outside 0 to count − 1, such as the count that position() reports past the end,
    // sets the end mark without moving the query.
    if (p >= count || p < 0) {
        m_atEnd = true;
        return;
    }
    m_query->setRecNo(int(p));
    m_atEnd = false;
}

} // namespace report
