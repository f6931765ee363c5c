// Grabs the designer as a clerk sees it. With VELMORA_SCREENSHOTS_DIR set the
// pictures are written there (the project keeps them in docs/screenshots);
// otherwise to a temporary folder.
#include "reportengine/Designer.h"
#include "reportengine/ExpressionEditor.h"
#include "reportengine/Pipeline.h"
#include "reportengine/TemplateFile.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

namespace {

class DesignerScreenshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const QString env = qEnvironmentVariable("VELMORA_SCREENSHOTS_DIR");
        out = env.isEmpty() ? tmp.path() : env;
        QDir().mkpath(out);
        w.setPipelines({&clients, &company});
        // The blank A4 template a new report starts from.
        const QString a4 =
                qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/resources/Relatorios/RELPADRAO A4.rtm");
        w.openTemplate(QFile::exists(a4) ? loadTemplate(a4) : ReportTemplate::blank(),
                       tmp.filePath(QStringLiteral("Lista.rtm")));
        w.setWindowState(Qt::WindowNoState);
        w.resize(1366, 740); // a 1366 x 768 screen less its task bar
        w.show();
    }
    void TearDown() override { w.model().undoStack().setClean(); }
    void save(QWidget &widget, const char *name)
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QPixmap shot = widget.grab();
        ASSERT_FALSE(shot.isNull()) << name;
        EXPECT_TRUE(shot.save(QDir(out).filePath(QString::fromLatin1(name)))) << name;
    }

    QTemporaryDir config, tmp;
    QString out;
    MemoryPipeline clients {QStringLiteral("CLIENTES"),
                            {{QStringLiteral("CODCLIENTE"), FieldType::Integer, 0},
                             {QStringLiteral("NOME"), FieldType::String, 40},
                             {QStringLiteral("CIDADE"), FieldType::String, 30},
                             {QStringLiteral("VALOR"), FieldType::Float, 0}}};
    MemoryPipeline company {QStringLiteral("EMPRESA"), {{QStringLiteral("RAZAOSOCIAL"), FieldType::String, 40}}};
    DesignerWindow w;
};

} // namespace

TEST_F(DesignerScreenshots, AListOfClientsWithItsProperties)
{
    DesignerModel &m = w.model();
    const QString detail = m.reportTemplate().data.detail.name;
    save(w, "designer-sem-dados.png"); // the blank template: the detail is not bound yet
    m.setDetailPipeline(QStringLiteral("CLIENTES"));
    m.insertField(detail, QStringLiteral("CLIENTES"), QStringLiteral("NOME"), QPointF(0, 2.5));
    m.insertField(detail, QStringLiteral("CLIENTES"), QStringLiteral("CIDADE"), QPointF(60, 2.5));
    const QString value = m.insertField(detail, QStringLiteral("CLIENTES"), QStringLiteral("VALOR"), QPointF(120, 2.5));
    m.setElementProperty(value, QStringLiteral("format"), QStringLiteral("R$ ###,##0.00"));
    m.setElementProperty(value, QStringLiteral("hAlign"), QStringLiteral("Right"));
    const QString header = m.addGroup(QStringLiteral("[CLIENTES.CIDADE]"));
    m.insertField(header, QStringLiteral("CLIENTES"), QStringLiteral("CIDADE"), QPointF(0, 2.5));
    const QString footer = m.reportTemplate().data.groups[0].footer->name;
    const QString total = m.insertElement(footer, ElementKind::Text, QRectF(100, 2.5, 60, 5));
    m.setElementProperty(total, QStringLiteral("text"), QStringLiteral("[Sum(CLIENTES.VALOR, Group)]"));
    m.setElementProperty(total, QStringLiteral("hAlign"), QStringLiteral("Right"));
    m.setElementProperty(total, QStringLiteral("bold"), true);
    const QString page =
            m.insertElement(m.reportTemplate().pageFooter->name, ElementKind::Text, QRectF(140, 2.5, 50, 5));
    m.setElementProperty(page, QStringLiteral("text"), QStringLiteral("Página [Page] de [Pages]"));
    m.select({value});
    save(w, "designer-propriedades-texto.png");
    m.select({});
    w.setCurrentBand(header);
    save(w, "designer-grupo.png");
    m.select({});
    w.setCurrentBand(detail);
    save(w, "designer-propriedades-faixa.png");
    // A picture: its file chosen with "...", its field from the list of fields.
    const QString logo =
            m.insertElement(m.reportTemplate().pageHeader->name, ElementKind::Image, QRectF(0, 0, 30, 12.5));
    m.setElementProperty(logo, QStringLiteral("imageFile"), QStringLiteral("logo.png"));
    m.select({logo});
    save(w, "designer-propriedades-imagem.png");
}

TEST_F(DesignerScreenshots, TheContentEditorShowingAFault)
{
    ExpressionEditor d(QStringLiteral("Total de [CLIENTES.CIDADE]: [Soma(CLIENTES.VALOR, Group)]"),
                       {&clients, &company}, &w);
    d.show();
    d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    ASSERT_TRUE(d.isVisible()) << "the fault keeps it open";
    save(d, "designer-editor-de-texto.png");
}

TEST_F(DesignerScreenshots, TheInsertMenu)
{
    auto *menus = w.findChild<QMenuBar *>();
    ASSERT_NE(menus, nullptr);
    QMenu *insert = nullptr;
    for (QAction *a : menus->actions())
        if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Inserir")) insert = a->menu();
    ASSERT_NE(insert, nullptr);
    insert->popup(w.mapToGlobal(QPoint(120, 20)));
    save(*insert, "designer-menu-inserir.png");
    insert->close();
}

TEST_F(DesignerScreenshots, TheBankSlipBarcodeAndThePixQrCode)
{
    DesignerModel &m = w.model();
    const QString detail = m.reportTemplate().data.detail.name;
    m.setBandProperty(detail, QStringLiteral("height"), 40.0);
    const QString bars = m.insertElement(detail, ElementKind::Itf, QRectF(0, 5, 115, 15));
    m.setElementProperty(bars, QStringLiteral("text"), QStringLiteral("[BOLETO.CODIGO_BARRAS]"));
    const QString pix = m.insertElement(detail, ElementKind::QrCode, QRectF(140, 2.5, 35, 35));
    m.setElementProperty(pix, QStringLiteral("text"), QStringLiteral("[BOLETO.PIX]"));
    m.select({pix});
    save(w, "designer-codigo-barras-e-qrcode.png");
}
