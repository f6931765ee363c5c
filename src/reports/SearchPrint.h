#pragma once
// The search-print form's own engine: the rows of the form that opened it
// (its grid's dataset, never closed or moved by a report), a second query
// Q1/Pipe1 the caller may set up, the company "Empresa", and the catalogue
// operations of that form.

#include "reports/Catalogue.h"

#include "reportengine/Pipeline.h"
#include "reportengine/Reporter.h"
#include "reportengine/sql/QueryPipeline.h"

#include "sql/DataSource.h"
#include "sql/Query.h"

#include <memory>

class TDm;

namespace reports {

class SearchPrintReport
{
public:
    // Opens the company query.
    explicit SearchPrintReport(TDm &dm);
    ~SearchPrintReport();

    report::Reporter Report;
    report::QueryPipeline PipeMaster;
    sql::Query Q1;
    sql::DataSource Ds1;
    report::QueryPipeline Pipe1; // "Empresa1" until a caller renames it
    sql::Query QEmpresa;
    report::QueryPipeline PipeEmpresa; // "Empresa"
    // "Parametros": the period of the list when the caller gives it (reports::SetParameters).
    std::unique_ptr<report::MemoryPipeline> PipeParametros;
    TemplateCatalogue catalogue;

    // The caller's grid and the report name: the master pipeline reads that
    // grid's dataset under the name, the name becomes the report type and the
    // catalogue of that type is listed.
    void SetReportSource(sql::DataSource *source, const QString &name);
    QString reportType() const { return m_type; }

    // The optional step of the receivables: Q1 gives, under `name`, the
    // PESSOAS row of the CODPESSOA the caller's grid is on.
    void LinkPersonPipeline(sql::DataSource *source, const QString &name);

    // Closes the form's own queries (the caller's stays open).
    void closeQueries();

    // The SQL of Q1 before a caller changes it: the company with its city and
    // state, and the trade name as "FILIAL".
    static QStringList companyLines();

private:
    TDm &m_dm;
    QString m_type;
};

} // namespace reports
