#pragma once
// A pipeline over a dataset of the data layer. The dataset stays the
// caller's: a run opens it only when it is closed, closes only what it opened
// itself (or everything, when asked), and puts the current row back where the
// caller had it, so the caller's grid does not move.
#include "reportengine/Pipeline.h"

namespace sql {
class Query;
class DataSource;
} // namespace sql

namespace report {

class QueryPipeline : public Pipeline
{
public:
    explicit QueryPipeline(const QString &name = {}, sql::Query *query = nullptr);
    void setQuery(sql::Query *q) { m_query = q; }
    sql::Query *query() const { return m_query; }
    void setDataSource(sql::DataSource *ds); // the dataset behind a grid's data source
    // true: close the dataset when a report ends even if it was open before.
    void setCloseAtEnd(bool on) { m_closeAtEnd = on; }
    bool closeAtEnd() const { return m_closeAtEnd; }

    QList<FieldDef> fields() const override;
    void open() override;
    void close() override;
    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString &field) const override;
    qint64 position() const override;
    void setPosition(qint64 p) override;

private:
    sql::Query *m_query = nullptr;
    bool m_closeAtEnd = false;
    bool m_openedHere = false;
    bool m_atEnd = true; // kept here: the dataset's own eof does not come back after a move
    int m_callerRow = -1;
};

} // namespace report
