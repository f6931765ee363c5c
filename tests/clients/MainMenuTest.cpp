// The client register from the main menu, as the program wires it: "Clientes"
// opens the client search modally; a search, a change through the record and
// Esc, with the modal windows driven from the event loop.

#include "ClientsFixture.h"
#include "ModalDriver.h"
#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "clients/UCadCli.h"
#include "app/UPRincipal.h"
#include "clients/UPesqCli.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

using clients::test::ClientsFixture;
using velmora::test::onModal;

class MainMenuTest : public ClientsFixture
{ };

TEST_F(MainMenuTest, ClientesOpensTheSearchAndTheRecordSavesAChange)
{
    const auto c = seedClient(QStringLiteral("Renata"), 51);
    Openers openers;
    openers.clientSearch = OpenClientSearch; // as main() wires it
    TFPRincipal main(openers);
    main.show();

    bool searched = false;
    onModal<TFPesqCli>([&](TFPesqCli *search) {
        QApplication::setActiveWindow(search);
        search->EdPesquisa->setFocus();
        QTest::keyClicks(search->EdPesquisa, QStringLiteral("ren"));
        QTest::keyClick(search->EdPesquisa, Qt::Key_Return);
        searched = dm.QPesqClientes.recordCount() == 1;
        onModal<TFCadCli>([](TFCadCli *record) {
            QApplication::setActiveWindow(record);
            record->EdBairro->setFocus();
            QTest::keyClicks(record->EdBairro, QStringLiteral("Bosque"));
            QTest::keyClick(record->EdBairro, Qt::Key_F6);
        });
        onModal<TFPesqCli>([](TFPesqCli *again) { QTest::keyClick(again->Grid, Qt::Key_Escape); });
        QTest::keyClick(search->Grid, Qt::Key_Return); // change the selected client
    });
    main.MnCadClienteClick();
    EXPECT_TRUE(searched);
    EXPECT_EQ(committedCount("PESSOAS", QStringLiteral("CODPESSOA = %1 AND BAIRRO = 'Bosque'").arg(c.cod)), 1);
    EXPECT_FALSE(dm.QPesqClientes.isActive());
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).isEmpty());
}

} // namespace
