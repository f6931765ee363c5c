// Grabs the report-selection forms and the new-template dialog. With
// VELMORA_SCREENSHOTS_DIR set the pictures are written there (the project
// keeps them in docs/screenshots); otherwise to a temporary folder.

#include "ReportsFixture.h"

#include "reports/UModeloNovoRel.h"
#include "reports/URelAniver.h"
#include "reports/URelClientes.h"
#include "reports/URelCx.h"
#include "reports/URelPesquisa.h"
#include "reports/URelRecibo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

namespace reports::test {

// Fixture that picks the output folder once per test. The QTemporaryDir member lives as long as
// the fixture, so the fallback folder exists while the pictures are written and is removed, with
// them, at teardown.
class ReportScreenshots : public ReportsFixture
{
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        const QString env = qEnvironmentVariable("VELMORA_SCREENSHOTS_DIR");
        // An unset or empty variable falls back to the temporary folder. mkpath creates the chosen
        // folder and any missing parents, and does nothing if it already exists.
        out = env.isEmpty() ? tmp.path() : env;
        QDir().mkpath(out);
    }
    void save(QWidget &w, const char *name)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        // A few turns of the event loop after show() let the window lay itself out and paint
        // before grab() renders it.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QPixmap shot = w.grab();
        // The ASSERT returns from save at once, so a null picture is neither size-checked nor
        // written.
        ASSERT_FALSE(shot.isNull()) << name;
        // This is an EXPECT, so a picture narrower than 280 pixels fails the test but is still
        // saved.
        EXPECT_GE(shot.width(), 280) << name;
        EXPECT_TRUE(shot.save(QDir(out).filePath(QString::fromLatin1(name)))) << name;
    }
    QTemporaryDir tmp;
    QString out;
};

TEST_F(ReportScreenshots, TheFormsWithTheirCatalogues)
{
    // The catalogue entries are registered before any form is built, so the forms can show them in
    // their pictures. The three client reports share the FRelClientes type, and the two receipt
    // layouts share RECIBO.
    for (const char *n : {"Ficha do Cliente", "Carteirinhas", "Contrato e Parcelas"})
        catalogue(QString::fromUtf8(n), QStringLiteral("FRelClientes"));
    catalogue(QStringLiteral("Aniversariantes do Mês"), QStringLiteral("FRelAniver"));
    catalogue(QStringLiteral("Caixa do Período"), QStringLiteral("FRelCx"));
    catalogue(QStringLiteral("Lista de Conveniados"), QStringLiteral("CONVENIADOS"));
    catalogue(QStringLiteral("Recibo"), QStringLiteral("RECIBO"));
    catalogue(QStringLiteral("Recibo Meia Folha"), QStringLiteral("RECIBO"));
    {
        // Each form lives in its own block and is closed and destroyed before the next is shown,
        // so only one window is on screen at a time.
        TFRelClientes f;
        save(f, "report-clientes.png");
        f.close();
    }
    {
        TFRelAniver f;
        save(f, "report-aniversariantes.png");
        f.close();
    }
    {
        TFRelCx f;
        save(f, "report-caixa.png");
        f.close();
    }
    {
        // The conveniados query is opened before the form receives its data source.
        dm.QConveniados.open();
        TFRelPesquisa f;
        f.SetReportSource(&dm.DsConveniados, QStringLiteral("CONVENIADOS"));
        save(f, "report-pesquisa.png");
        f.close();
    }
    {
        TFRelRecibo f(ReceiptKey {false, 1});
        save(f, "report-recibo.png");
        f.close();
    }
    // The dialog is not closed explicitly; it is destroyed when the test ends.
    TFModeloNovoRel dialog;
    dialog.EdNome->setText(QStringLiteral("Caixa Semanal"));
    save(dialog, "report-novo-modelo.png");
}

} // namespace reports::test
