/*
 * Builds the never-shown report host and registers every pipeline with the one Report. The
 * constructor creates the master slot, fourteen detail slots bound to the master's data source,
 * six independent slots, the company slot, the three text pipelines and the parameters pipeline.
 * The slip pipeline is created and registered only on the first call to PipeBoletos. The numbered
 * accessors map 1-based numbers onto the slot arrays. LoadTextPipeline rewrites the export file
 * and reopens the comma text pipeline under a new name.
 */
#include "reports/UBuilder.h"

#include "reports/ReportData.h"
#include "reports/SlipData.h"
#include "reports/UModeloNovoRel.h"

#include "data/UDm.h"
#include "platform/Paths.h"
#include "reportengine/Preview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

// QPointer turns null by itself once the host object is destroyed.
QPointer<TFBuilder> FBuilder;

namespace {
// Initial pipeline names of the pool; the forms rename the ones they fill.
const char *const kDetailNames[14] = {"Vazio1", "Vazio2", "Vazio3", "Vazio4",  "Vazio5",  "Vazio6", "Pipe7",
                                      "Pipe8",  "Pipe9",  "Pipe10", "Pipe101", "Pipe102", "PIPE13", "Pipe14"};
// Index i names the slot reached by QID(i + 1); for example, QID(3) starts as "PipeId3".
const char *const kIndependentNames[6] = {"Vazio7", "Vazio8", "PipeId3", "PIPEID4", "PIPEID5", "PIPEID6"};
} // namespace

// Members are built in declaration order (query, source, pipe), so the source and the pipeline
// both point at a query that is already constructed.
TFBuilder::Slot::Slot(sql::Database &db, sql::Transaction &tr, const QString &pipelineName)
    : query(db, tr), source(&query), pipe(pipelineName, &query)
{
    // The host's queries are its own: a report closes what it read.
    pipe.setCloseAtEnd(true);
}

// PipeDataCheque parses comma-separated lines into three string fields of width 255: Dia, Mes and
// Ano.
TFBuilder::TFBuilder(TDm &dm, QObject *parent)
    : QObject(parent), Master(dm.Db, dm.Ts, QStringLiteral("Vazio")), Empresa(dm.Db, dm.Ts, QStringLiteral("Empresa")),
      PipeTexto(QStringLiteral("PipeText")), PipeTexto2(QStringLiteral("PipeText1"), QLatin1Char(';')),
      PipeDataCheque(QStringLiteral("PipeDataCheque"), QLatin1Char(','),
                     {{QStringLiteral("Dia"), report::FieldType::String, 255},
                      {QStringLiteral("Mes"), report::FieldType::String, 255},
                      {QStringLiteral("Ano"), report::FieldType::String, 255}}),
      m_catalogue(std::make_unique<reports::TemplateCatalogue>(dm.QRelatorios, dm.TsRelatorios,
                                                               reports::TemplateCatalogue::Variant::Host)),
      m_parameters(reports::MakeParametersPipeline())
{
    setObjectName(QStringLiteral("FBuilder"));
    QMaster().setSql(QStringLiteral("SELECT * FROM CLIENTES")); // never opened: every form replaces it
    for (int i = 0; i < 14; ++i) {
        // Each detail query takes the master's data source as its master, which is what makes Q1
        // to Q14 follow the master's current row.
        m_details[i] = std::make_unique<Slot>(dm.Db, dm.Ts, QString::fromLatin1(kDetailNames[i]));
        m_details[i]->query.setMasterSource(&Master.source);
    }
    for (int i = 0; i < 6; ++i)
        m_independents[i] = std::make_unique<Slot>(dm.Db, dm.Ts, QString::fromLatin1(kIndependentNames[i]));
    QEmpresa().setSql(QStringLiteral("SELECT * FROM EMPRESA"));

    Report.setTemplateFileName(Paths::reportsDir() + QStringLiteral("RELPADRAO.rtm")); // the name only
    // All pipelines except the slips are registered here, once; PipeBoletos adds the slips later.
    Report.addPipeline(&Master.pipe);
    for (auto &s : m_details)
        Report.addPipeline(&s->pipe);
    for (auto &s : m_independents)
        Report.addPipeline(&s->pipe);
    Report.addPipeline(&Empresa.pipe);
    Report.addPipeline(&PipeTexto);
    Report.addPipeline(&PipeTexto2);
    Report.addPipeline(&PipeDataCheque);
    Report.addPipeline(m_parameters.get());
    // Every preview of this report opens maximized and modal.
    Report.showPreview = [](report::PreviewWindow &preview) {
        preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
        preview.exec();
    };

    // New and imported templates in the host catalogue use the dialogs from UModeloNovoRel;
    // AskNewTemplate throws if that dialog was not created.
    m_catalogue->askNewTemplate = AskNewTemplate;
    m_catalogue->chooseTemplateFile = ChooseTemplateFile;

    // Of the host's queries, only the company query is opened at construction.
    QEmpresa().open();
}

TFBuilder::~TFBuilder() = default;

TFBuilder::Slot &TFBuilder::detail(int n)
{
    // n is 1-based, so Q(1) is m_details[0]; 0 or 15 throws.
    if (n < 1 || n > 14) throw std::out_of_range("TFBuilder::Q: 1 to 14");
    return *m_details[n - 1];
}

TFBuilder::Slot &TFBuilder::independent(int n)
{
    if (n < 1 || n > 6) throw std::out_of_range("TFBuilder::QID: 1 to 6");
    return *m_independents[n - 1];
}

report::MemoryPipeline &TFBuilder::PipeBoletos()
{
    // Created on the first call only; later calls return the same pipeline without registering it
    // again.
    if (!m_slips) {
        m_slips = std::make_unique<report::MemoryPipeline>(reports::kTypeBoleto, reports::SlipFields());
        Report.addPipeline(m_slips.get());
    }
    return *m_slips;
}

void TFBuilder::LoadTextPipeline(const QString &text, const QString &name)
{
    // The pipeline is closed before its file is replaced. It is reopened only after the new line
    // is written and the name is set.
    PipeTexto.close();
    const QString file = Paths::exportFile();
    // Creates the export folder if it is missing.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // An existing file that cannot be deleted aborts before anything is written, which leaves
    // PipeTexto closed.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw std::runtime_error(QStringLiteral("Não foi possível apagar o arquivo \"%1\".").arg(file).toStdString());
    report::TextPipeline::writeLine(file, text);
    PipeTexto.setFileName(file);
    PipeTexto.setName(name);
    PipeTexto.open();
}
