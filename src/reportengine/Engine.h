#pragma once
// A run: template + pipelines -> prepared pages. One pass over the data; values
// that are only known later (page count, a total shown in its group header)
// are left as slots and filled when their scope closes.
#include "reportengine/Model.h"
#include "reportengine/Pipeline.h"
#include "reportengine/Prepared.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <stdexcept>

namespace report {

class RunError : public std::runtime_error
{
public:
    explicit RunError(const QString &m) : std::runtime_error(m.toStdString()), m_message(m) { }
    QString message() const { return m_message; }

private:
    QString m_message;
};

class Engine
{
public:
    Engine(const ReportTemplate &tpl, std::vector<Pipeline *> pipelines);
    ~Engine();
    void setDocumentName(const QString &n);
    void setBaseDir(const QString &dir); // where image files of the template are looked up
    void setNow(const QDateTime &now); // [Date] and [Time]; the clock by default
    // Called after each finished page with the report so far; return false to stop the run.
    void setPageCallback(std::function<bool(const PreparedReport &, int pagesDone)> cb);
    // Throws RunError (bad expression, unknown pipeline or field). A stopped run
    // returns the pages made so far with complete == false.
    std::shared_ptr<PreparedReport> run();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace report
