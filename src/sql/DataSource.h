#pragma once

#include <QObject>
#include <QPointer>

namespace sql {

class Query;

// What grids and editors bind to.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(Query *dataSet = nullptr, QObject *parent = nullptr);
    Query *dataSet() const;
    void setDataSet(Query *q);

signals:
    void dataSetChanged();

private:
    QPointer<Query> m_dataSet;
};

} // namespace sql
