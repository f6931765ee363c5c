#pragma once
// TFBuilder: the report host of the four host forms (TFRelClientes, TFRelCTREC,
// TFRelAniver, TFRelCx). Never shown: it carries the engine's report, the pool
// of queries with their pipelines, the company pipeline "Empresa" and the text
// pipelines, and the catalogue operations of the host forms. All queries read
// through the data module's connection Db and its main transaction Ts.

#include "reports/Catalogue.h"

#include "reportengine/Pipeline.h"
#include "reportengine/Reporter.h"
#include "reportengine/sql/QueryPipeline.h"

#include "sql/DataSource.h"
#include "sql/Query.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <memory>

class TDm;
namespace sql {
class Database;
class Transaction;
} // namespace sql

class TFBuilder : public QObject
{
    Q_OBJECT
public:
    // A query with the data source and the database pipeline over it.
    struct Slot
    {
        Slot(sql::Database &db, sql::Transaction &tr, const QString &pipelineName);
        sql::Query query;
        sql::DataSource source;
        report::QueryPipeline pipe;
    };

    explicit TFBuilder(TDm &dm, QObject *parent = nullptr);
    ~TFBuilder() override;

    report::Reporter Report;

    Slot Master; // QMaster / DsMaster / PipeMaster, "Vazio"
    sql::Query &QMaster() { return Master.query; }
    sql::DataSource &DsMaster() { return Master.source; }
    report::QueryPipeline &PipeMaster() { return Master.pipe; }

    // Q1 .. Q14 follow the master's current row; QID1 .. QID6 stand alone.
    sql::Query &Q(int n) { return detail(n).query; }
    report::QueryPipeline &Pipe(int n) { return detail(n).pipe; }
    sql::Query &QID(int n) { return independent(n).query; }
    report::QueryPipeline &PipeId(int n) { return independent(n).pipe; }

    Slot Empresa; // QEmpresa / DsEmpresa / PipeEmpresa, "Empresa"
    sql::Query &QEmpresa() { return Empresa.query; }

    report::TextPipeline PipeTexto; // "PipeText", comma-separated
    report::TextPipeline PipeTexto2; // "PipeText1", ';'
    report::TextPipeline PipeDataCheque; // "PipeDataCheque": Dia, Mes, Ano
    // "Parametros": the form's choices (reports::SetParameters), one row.
    report::MemoryPipeline &PipeParametros() { return *m_parameters; }
    // The payment slips' rows (reports::PrepareSlipData), named after the
    // type; made on first use, so the other reports' designer does not offer it.
    report::MemoryPipeline &PipeBoletos();

    // Makes one line of text available to templates under a pipeline name,
    // rewriting the text pipeline's file. Throws std::runtime_error when the
    // file cannot be written.
    void LoadTextPipeline(const QString &text, const QString &name);

    // The catalogue operations of the host forms, for the report type given.
    reports::TemplateCatalogue &catalogue() { return *m_catalogue; }
    reports::CatalogueResult NewTemplate(const QString &type) { return m_catalogue->NewTemplate(type); }
    reports::CatalogueResult CopyTemplate(const QString &type) { return m_catalogue->CopyTemplate(type); }
    reports::CatalogueResult ImportTemplate(const QString &type) { return m_catalogue->ImportTemplate(type); }
    void RenameTemplate() { m_catalogue->RenameTemplate(); }
    void DeleteTemplate() { m_catalogue->DeleteTemplate(); }

private:
    Slot &detail(int n);
    Slot &independent(int n);

    std::array<std::unique_ptr<Slot>, 14> m_details;
    std::array<std::unique_ptr<Slot>, 6> m_independents;
    std::unique_ptr<reports::TemplateCatalogue> m_catalogue;
    std::unique_ptr<report::MemoryPipeline> m_parameters;
    std::unique_ptr<report::MemoryPipeline> m_slips;
};

// The host of the run while a host form is open; the first host form creates
// it, the host form that closes destroys it.
extern QPointer<TFBuilder> FBuilder;
