#include "reportengine/sql/QueryPipeline.h"

#include "reportengine/Expression.h"

#include "sql/DataSource.h"
#include "sql/Query.h"

namespace report {

QueryPipeline::QueryPipeline(const QString &name, sql::Query *query) : Pipeline(name), query_(query) { }

void QueryPipeline::setDataSource(sql::DataSource *ds)
{
    query_ = ds ? ds->dataSet() : nullptr;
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
    default:
        return FieldType::String;
    }
}
} // namespace

QList<FieldDef> QueryPipeline::fields() const
{
    QList<FieldDef> out;
    if (!query_ || !query_->isActive()) return out;
    for (int i = 0; i < query_->fieldCount(); ++i) {
        sql::Field &f = query_->field(i);
        out.append({f.fieldName(), typeOf(f.type()), f.size()});
    }
    return out;
}

void QueryPipeline::open()
{
    if (!query_) throw std::runtime_error(QStringLiteral("Pipeline \"%1\" sem dados").arg(name()).toStdString());
    openedHere_ = !query_->isActive();
    if (openedHere_) query_->open();
    callerRow_ = query_->recNo();
}

void QueryPipeline::close()
{
    if (!query_) return;
    if (openedHere_ || closeAtEnd_) {
        if (query_->isActive()) query_->close();
    } else if (query_->isActive() && callerRow_ >= 0) {
        if (query_->eof()) query_->first(); // a move to the row it is on would leave the end mark set
        query_->setRecNo(callerRow_);
    }
    openedHere_ = false;
}

void QueryPipeline::first()
{
    atEnd_ = true;
    if (!query_ || !query_->isActive()) return;
    query_->first();
    atEnd_ = query_->isEmpty() || query_->eof();
}

void QueryPipeline::next()
{
    if (atEnd_ || !query_ || !query_->isActive()) return;
    query_->next();
    atEnd_ = query_->eof();
}

bool QueryPipeline::eof() const
{
    return atEnd_ || !query_ || !query_->isActive();
}

QVariant QueryPipeline::value(const QString &field) const
{
    sql::Field *f = query_ ? query_->findField(field) : nullptr;
    if (!f) throw ExpressionError(QStringLiteral("Campo \"%1\" não existe no pipeline \"%2\"").arg(field, name()));
    return f->isNull() ? QVariant() : f->value();
}

// Past the last row is the row count, so a run can step back to the last row
// (for a footer) and return to the end.
qint64 QueryPipeline::position() const
{
    if (!query_ || !query_->isActive()) return -1;
    return atEnd_ ? qint64(query_->recordCount()) : qint64(query_->recNo());
}

void QueryPipeline::setPosition(qint64 p)
{
    if (!query_ || !query_->isActive()) return;
    const int count = query_->recordCount();
    if (p >= count || p < 0) {
        atEnd_ = true;
        return;
    }
    query_->setRecNo(int(p));
    atEnd_ = false;
}

} // namespace report
