// Grabs the client search and the client record on a demo client. With
// VELMORA_SCREENSHOTS_DIR set the pictures are written there (the project
// keeps them in docs/screenshots); otherwise to a temporary folder.

#include "clients/ClientSearch.h"
#include "ClientsFixture.h"
#include "widgets/DbGrid.h"
#include "widgets/DbEditors.h"
#include "clients/UCadCli.h"
#include "clients/UPesqCli.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

using clients::test::ClientsFixture;

// SetUp picks the output folder. Each save shows the widget, lets events settle, grabs it and
// writes a PNG there.
class ClientScreenshots : public ClientsFixture
{
protected:
    void SetUp() override
    {
        ClientsFixture::SetUp();
        const QString env = qEnvironmentVariable("VELMORA_SCREENSHOTS_DIR");
        // An unset or empty variable both fall back to the temporary folder, which lasts as long
        // as the fixture.
        out = env.isEmpty() ? tmp.path() : env;
        // Creates any missing parent folders; an existing folder is fine.
        QDir().mkpath(out);
    }
    // The widget is shown and made active, and events are processed, so typed keys reach a
    // laid-out window.
    static void present(QWidget *w)
    {
        w->show();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }
    void save(QWidget *w, const char *name)
    {
        // Several rounds let events posted while handling earlier ones run before the grab.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QPixmap shot = w->grab();
        ASSERT_FALSE(shot.isNull()) << name;
        // A picture 300 pixels wide or less is taken as a widget that did not lay out.
        EXPECT_GT(shot.width(), 300) << name;
        EXPECT_TRUE(shot.save(QDir(out).filePath(QString::fromLatin1(name)))) << name;
    }
    QTemporaryDir tmp;
    QString out;
};

TEST_F(ClientScreenshots, SearchAndRecordOfADemoClient)
{
    const auto demo = seedClient(QStringLiteral("Maria Aparecida D'Ávila"), 1041, QStringLiteral("A"), 10);
    seedClient(QStringLiteral("Marcos Sérgio Nogueira"), 1042);
    seedClient(QStringLiteral("Marta Lúcia Ribeiro"), 1043, QStringLiteral("I"));
    // Among cities named 'Rio Branco', MIN picks a single code, so the subquery yields one value.
    fdb.exec(QStringLiteral("UPDATE PESSOAS SET FONE = '6832241010', ENDERECO = 'Rua Floriano Peixoto, 512', "
                            "BAIRRO = 'Centro', CEP = '69900000', "
                            "CODCIDADE = (SELECT MIN(CODCIDADE) FROM CIDADES WHERE DESCRICAO = 'Rio Branco'), "
                            "CODRAMO = (SELECT MIN(CODRAMO) FROM RAMOATIVIDADE) WHERE CODPESSOA = %1")
                     .arg(demo.cod));
    fdb.exec(QStringLiteral("INSERT INTO PESSOAFISICA (CODPESSOA, CPF, RG, DATANASC, ESTADOCIVIL, CODCIDADE) "
                            "SELECT %1, '52998224725', '0123456 SSP/AC', '1979-05-14', 'CA', MIN(CODCIDADE) "
                            "FROM CIDADES WHERE DESCRICAO = 'Rio Branco'")
                     .arg(demo.cod));
    fdb.exec(QStringLiteral("UPDATE CONTRATOS SET GRUPO = 'Família', DATA = '2026-01-05' WHERE CODCONTRATO = %1")
                     .arg(demo.contrato));
    fdb.commit();
    seedBeneficiary(demo.cod, QStringLiteral("João Pedro D'Ávila"));
    seedBeneficiary(demo.cod, QStringLiteral("Ana Clara D'Ávila"));
    // Twelve monthly instalments of 34.875, with the last argument true for months 1 to 3.
    for (int m = 1; m <= 12; ++m)
        seedInstalment(demo.contrato, QDate(2026, m, 10), 34.875, m <= 3);

    auto search = std::make_unique<TFPesqCli>();
    present(search.get());
    // "Ma" matches all three seeded names, hence three rows.
    QTest::keyClicks(search->EdPesquisa, QStringLiteral("Ma"));
    QTest::keyClick(search->EdPesquisa, Qt::Key_Return);
    EXPECT_EQ(search->Grid->model()->rowCount(), 3);
    save(search.get(), "search-clientes.png");

    // The demo client's row is made current, so the change action opens its record.
    ASSERT_TRUE(dm.QPesqClientes.locate("CODPESSOA", demo.cod));
    // The record form is shown as a child of the search, checked for twelve instalments and
    // grabbed, then cancelled so nothing is saved.
    search->showRecord = [this](TFPesqCli &owner) {
        TFCadCli record(&owner);
        present(&record);
        EXPECT_EQ(dm.QSpParcelas.recordCount(), 12);
        save(&record, "record-cliente.png");
        record.BtnCancelarClick();
    };
    search->ImAlterarClick();
    search.reset();
}

} // namespace
