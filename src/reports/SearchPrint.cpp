#include "reports/SearchPrint.h"

#include "reports/ReportData.h"
#include "reports/UModeloNovoRel.h"

#include "data/UDm.h"
#include "reportengine/Preview.h"

namespace reports {

SearchPrintReport::SearchPrintReport(TDm &dm)
    : PipeMaster(QStringLiteral("Vazio")), Q1(dm.Db, dm.Ts), Ds1(&Q1), Pipe1(QStringLiteral("Empresa1"), &Q1),
      QEmpresa(dm.Db, dm.Ts), PipeEmpresa(QStringLiteral("Empresa"), &QEmpresa),
      PipeParametros(MakeParametersPipeline()),
      catalogue(dm.QRelatorios, dm.TsRelatorios, TemplateCatalogue::Variant::SearchPrint), m_dm(dm)
{
    // The caller's dataset stays as the caller has it; the form's own
    // queries are closed after each report.
    Pipe1.setCloseAtEnd(true);
    PipeEmpresa.setCloseAtEnd(true);
    Q1.setSql(companyLines());
    QEmpresa.setSql(QStringLiteral("SELECT * FROM EMPRESA"));
    Report.setTemplateFileName(catalogue.templateFolder() + QStringLiteral("RELPADRAO.rtm"));
    Report.addPipeline(&PipeMaster);
    Report.addPipeline(&Pipe1);
    Report.addPipeline(&PipeEmpresa);
    Report.addPipeline(PipeParametros.get());
    Report.showPreview = [](report::PreviewWindow &preview) {
        preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
        preview.exec();
    };
    catalogue.askNewTemplate = AskNewTemplate;
    catalogue.chooseTemplateFile = ChooseTemplateFile;
    QEmpresa.open();
}

SearchPrintReport::~SearchPrintReport() = default;

QStringList SearchPrintReport::companyLines()
{
    // No table of branches exists: the branch is the company itself.
    return {QStringLiteral("select E.*, E.NOMEFANTAZIA AS FILIAL, C.DESCRICAO AS CIDADE, U.SIGLA,"),
            QStringLiteral("C.DESCRICAO || '-'||U.SIGLA AS CIDADE_UF"), QStringLiteral("from EMPRESA E"),
            QStringLiteral("left join CIDADES C ON (C.CODCIDADE = E.CODCIDADE)"),
            QStringLiteral("LEFT JOIN UF      U ON (U.CODUF     = C.CODUF)")};
}

void SearchPrintReport::SetReportSource(sql::DataSource *source, const QString &name)
{
    PipeMaster.setDataSource(source);
    PipeMaster.setName(name);
    m_type = name;
    m_dm.ListReports(name);
}

void SearchPrintReport::LinkPersonPipeline(sql::DataSource *source, const QString &name)
{
    Q1.close();
    Q1.setMasterSource(source);
    Q1.setSql(QStringList {QStringLiteral("SELECT * FROM PESSOAS"), QStringLiteral("WHERE CODPESSOA=:CODPESSOA")});
    Pipe1.setName(name);
    Q1.open();
}

void SearchPrintReport::closeQueries()
{
    QEmpresa.close();
    Q1.close();
}

} // namespace reports
