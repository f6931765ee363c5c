#include "sql/DataSource.h"

#include "sql/Query.h"

namespace sql {

DataSource::DataSource(Query *dataSet, QObject *parent) : QObject(parent), m_dataSet(dataSet) { }
Query *DataSource::dataSet() const
{
    return m_dataSet;
}
void DataSource::setDataSet(Query *q)
{
    if (m_dataSet == q) return;
    m_dataSet = q;
    emit dataSetChanged();
}

} // namespace sql
