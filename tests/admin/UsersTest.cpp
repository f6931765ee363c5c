// The user list and the user record.
#include "AdminFixture.h"

#include "admin/AdminPictures.h"
#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/PictureButton.h"
#include "admin/UCadUsuario.h"
#include "admin/UPesqUsuario.h"

#include <QPushButton>

namespace admin::test {
namespace {

// Each test opens the user list on the fixture's data module. The record opened by the list is
// handed to a test lambda through showRecord instead of running its own modal loop.
class Users : public AdminFixture
{
protected:
    // The list open on the user `login`, with the record driven by `record`
    // instead of its modal loop.
    std::unique_ptr<TFPesqUsuario> listOn(const QString &login = QString())
    {
        auto list = std::make_unique<TFPesqUsuario>(dm);
        list->show();
        if (!login.isEmpty()) {
            // EXPECT rather than ASSERT, since gtest's ASSERT can only be used in functions
            // returning void.
            EXPECT_TRUE(dm.Qusuarios.locate(QStringLiteral("LOGIN"), login));
        }
        return list;
    }

    QStringList listedLogins()
    {
        QStringList out;
        sql::Query &q = dm.Qusuarios;
        // Reads every row by index without moving the current row. The result is sorted, so the
        // list's own order does not matter.
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.valueAt(r, q.fieldByName(QStringLiteral("LOGIN")).index()).toString();
        out.sort();
        return out;
    }

    // Opens the record of `login` through "Alterar" and runs `step` on it.
    void change(TFPesqUsuario &list, const QString &login, const std::function<void(TFCadUsuario &)> &step)
    {
        ASSERT_TRUE(dm.Qusuarios.locate(QStringLiteral("LOGIN"), login));
        bool ran = false;
        // The record arrives here already built on the current user. It is made the active window
        // so key clicks reach it, and `ran` proves that "Alterar" opened it at all.
        list.showRecord = [&](TFCadUsuario &record) {
            record.show();
            QApplication::setActiveWindow(&record);
            ran = true;
            step(record);
        };
        list.BitBtn2Click();
        EXPECT_TRUE(ran);
    }

    static void pressF5(TFCadUsuario &record)
    {
        // The grid takes focus first so that F5 reaches the record through the grid's key
        // handling.
        record.Grid->setFocus();
        QTest::keyClick(record.Grid, Qt::Key_F5);
    }
};

TEST_F(Users, F5SwitchesTheCurrentRightAndGravarCommitsIt)
{
    const int user = seedUser(QStringLiteral("CAIXA"), QStringLiteral("SENHA"));
    seedRight(user, QStringLiteral("A-NEGADO"), QStringLiteral("N"));
    seedRight(user, QStringLiteral("B-LIBERADO"), QStringLiteral("S"));
    seedRight(user, QStringLiteral("C-VAZIO"), QString());
    auto list = listOn();
    change(*list, QStringLiteral("CAIXA"), [&](TFCadUsuario &record) {
        sql::Query &rights = dm.QAcessoUsu;
        ASSERT_EQ(rights.recordCount(), 3);
        const struct
        {
            int row;
            const char *after;
        } switches[] = {{0, "S"}, {1, "N"}, {2, "S"}, {2, "N"}};
        for (const auto &s : switches) {
            rights.setRecNo(s.row);
            pressF5(record);
            EXPECT_EQ(rights.fieldByName(QStringLiteral("STATUS")).asString(), QLatin1String(s.after))
                    << "row " << s.row;
        }
        // Applied, not committed yet.
        EXPECT_EQ(committedRights(user), (QStringList {QStringLiteral("A-NEGADO=N"), QStringLiteral("B-LIBERADO=S"),
                                                       QStringLiteral("C-VAZIO=")}));
        // Only Gravar commits; the dialog list is checked empty afterwards.
        EXPECT_TRUE(record.BtnGravarClick());
    });
    EXPECT_EQ(committedRights(user), (QStringList {QStringLiteral("A-NEGADO=S"), QStringLiteral("B-LIBERADO=N"),
                                                   QStringLiteral("C-VAZIO=N")}));
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(Users, CancelarAfterSwitchingLeavesTheRightsAsBefore)
{
    const int user = seedUser(QStringLiteral("CAIXA"), QStringLiteral("SENHA"));
    seedRight(user, QStringLiteral("CONTAS A RECEBER"), QStringLiteral("N"));
    seedRight(user, QStringLiteral("USUARIOS"), QStringLiteral("S"));
    const QStringList before = committedRights(user);
    auto list = listOn();
    change(*list, QStringLiteral("CAIXA"), [&](TFCadUsuario &record) {
        for (int row : {0, 1}) {
            dm.QAcessoUsu.setRecNo(row);
            pressF5(record);
        }
        // The admin box is also changed, to show that Cancel undoes it along with the rights.
        record.DBCheckBox1->click();
        QTest::keyClick(record.Grid, Qt::Key_Escape); // acts as "Cancelar"
        EXPECT_FALSE(record.isVisible());
    });
    EXPECT_EQ(committedRights(user), before);
    // The program itself reads them back as before too.
    list.reset();
    // The rights are closed, the users reopened and CAIXA located before the rights open again.
    // This reads both back from the database rather than from what the window held.
    dm.QAcessoUsu.close();
    dm.Qusuarios.open();
    ASSERT_TRUE(dm.Qusuarios.locate(QStringLiteral("LOGIN"), QStringLiteral("CAIXA")));
    dm.QAcessoUsu.open();
    QStringList seen;
    for (dm.QAcessoUsu.first(); !dm.QAcessoUsu.eof(); dm.QAcessoUsu.next())
        seen << dm.QAcessoUsu.fieldByName(QStringLiteral("DESCRICAO")).asString() + QLatin1Char('=') +
                        dm.QAcessoUsu.fieldByName(QStringLiteral("STATUS")).asString();
    EXPECT_EQ(seen, before);
    EXPECT_EQ(dm.Qusuarios.fieldByName(QStringLiteral("ADM")).asString(), QStringLiteral("F"));
}

// The rollback of Cancel fails (the connection is gone): the record stays open
// and says that nothing was undone, instead of closing as if it had been.
TEST_F(Users, CancelarThatCannotUndoKeepsTheRecordOpenAndSaysSo)
{
    const int user = seedUser(QStringLiteral("CAIXA"), QStringLiteral("SENHA"));
    seedRight(user, QStringLiteral("USUARIOS"), QStringLiteral("N"));
    auto list = listOn();
    change(*list, QStringLiteral("CAIXA"), [&](TFCadUsuario &record) {
        pressF5(record); // applied, not committed
        // With the connection cut the rollback fails.
        velmora::test::cutOff(dm.Db);
        QTest::keyClick(record.Grid, Qt::Key_Escape);
        EXPECT_TRUE(record.isVisible());
        const QStringList errors = dlg.texts(ScriptedDialogs::Kind::Error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Não foi possível desfazer"))) << errors[0].toStdString();
        // Hiding the record ends the step, since the record has no modal loop of its own here.
        record.hide();
    });
    EXPECT_EQ(committedRights(user), QStringList {QStringLiteral("USUARIOS=N")});
}

TEST_F(Users, F5OnAnEmptyRightsGridWritesNothing)
{
    seedUser(QStringLiteral("NOVATO"), QStringLiteral("SENHA"));
    auto list = listOn();
    change(*list, QStringLiteral("NOVATO"), [&](TFCadUsuario &record) {
        pressF5(record);
        // No row means nothing to edit, so the dataset stays browsing and no ACESSO row is
        // written.
        EXPECT_EQ(dm.QAcessoUsu.state(), sql::DatasetState::Browse);
        EXPECT_TRUE(dm.QAcessoUsu.isEmpty());
        record.BtnCancelarClick();
    });
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM ACESSO")).toInt(), 0);
}

TEST_F(Users, NewUserGetsItsOwnShiftedPasswordAndNoRights)
{
    auto list = listOn();
    bool ran = false;
    int code = 0;
    list->showRecord = [&](TFCadUsuario &record) {
        record.show();
        ran = true;
        // The new code is already assigned when the record opens, before anything is saved.
        code = dm.Qusuarios.fieldByName(QStringLiteral("CODUSUARIO")).asInteger();
        EXPECT_GT(code, 0);
        EXPECT_EQ(record.EdSenha->text(), QString());
        EXPECT_TRUE(dm.QAcessoUsu.isEmpty());
        typeInto(record.DBEdit2, QStringLiteral("novo"));
        // The login field shows what was typed in upper case.
        EXPECT_EQ(record.DBEdit2->text(), QStringLiteral("NOVO"));
        // Gravar is refused while the password is empty; the record stays open for correction.
        EXPECT_FALSE(record.BtnGravarClick()); // no password yet
        EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Message),
                  QStringList {QStringLiteral("A Senha não pode ficar em branco")});
        EXPECT_TRUE(record.isVisible());
        typeInto(record.EdSenha, QStringLiteral("abc"));
        record.DBCheckBox1->click();
        EXPECT_TRUE(record.BtnGravarClick());
    };
    list->BitBtn1Click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(
            committed(QStringLiteral("SELECT LOGIN || '/' || ADM || '/' || STATUS FROM USUARIOS WHERE CODUSUARIO = %1")
                              .arg(code))
                    .toString(),
            QStringLiteral("NOVO/T/A"));
    // The password is stored upper case, as "ABC", shifted by the new user's code.
    EXPECT_EQ(committedPassword(code), StoredPassword(QStringLiteral("ABC"), code));
    EXPECT_EQ(listedLogins(), QStringList {QStringLiteral("NOVO")});
}

TEST_F(Users, PasswordWithBytesZeroAndUndefinedRoundTripsThroughTheRecord)
{
    // Code 191: 'A' is stored as byte 0 and 'Â' as 0x81.
    const int code =
            seedUser(QStringLiteral("ZERO"), QStringLiteral("OLD"), QStringLiteral("F"), QStringLiteral("A"), 191);
    auto list = listOn();
    change(*list, QStringLiteral("ZERO"), [&](TFCadUsuario &record) {
        EXPECT_EQ(record.EdSenha->text(), QStringLiteral("OLD"));
        record.EdSenha->clear();
        typeInto(record.EdSenha, QStringLiteral("aâab"));
        EXPECT_TRUE(record.BtnGravarClick());
    });
    // The bytes fit adding 191 to each Windows-1252 byte modulo 256. For example 'A' is 0x41, and
    // 0x41 + 191 = 256 wraps to 0, while 'B' gives 1.
    EXPECT_EQ(committedPassword(code), QByteArray("\x00\x81\x00\x01", 4));
    change(*list, QStringLiteral("ZERO"), [&](TFCadUsuario &record) {
        EXPECT_EQ(record.EdSenha->text(), QStringLiteral("AÂAB")); // shown as typed
        record.BtnCancelarClick();
    });
}

TEST_F(Users, PasswordsTheColumnCannotHoldAreRefusedAndNothingIsWritten)
{
    const int code = seedUser(QStringLiteral("LONGO"), QStringLiteral("CURTA"));
    const QByteArray before = committedPassword(code);
    const struct
    {
        const char *name;
        QString typed;
        const char *message;
    } cases[] = {
            {"16 characters", QStringLiteral("1234567890ABCDEF"), "no máximo 15"},
            {"outside Windows-1252", QStringLiteral("SENHA€✓"), "não guarda"},
    };
    auto list = listOn();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dlg.clear();
        change(*list, QStringLiteral("LONGO"), [&](TFCadUsuario &record) {
            record.EdSenha->setText(c.typed);
            EXPECT_FALSE(record.BtnGravarClick());
            EXPECT_TRUE(record.isVisible());
            ASSERT_EQ(dlg.shown().size(), 1);
            EXPECT_TRUE(dlg.last().text.contains(QString::fromUtf8(c.message))) << dlg.last().text.toStdString();
            // The record stays open with the typed text, and nothing is written.
            EXPECT_EQ(record.EdSenha->text(), c.typed); // kept for correction
            record.BtnCancelarClick();
        });
        EXPECT_EQ(committedPassword(code), before);
    }
    // Fifteen is fine.
    change(*list, QStringLiteral("LONGO"), [&](TFCadUsuario &record) {
        // Fifteen characters, one under the refused length, is saved.
        record.EdSenha->setText(QStringLiteral("123456789ABCDEF"));
        EXPECT_TRUE(record.BtnGravarClick());
    });
    EXPECT_EQ(committedPassword(code), StoredPassword(QStringLiteral("123456789ABCDEF"), code));
}

TEST_F(Users, ExcluirDeactivatesAfterYesOnly)
{
    const int ana = seedUser(QStringLiteral("ANA"), QStringLiteral("X"));
    seedUser(QStringLiteral("BETO"), QStringLiteral("X"));
    auto list = listOn(QStringLiteral("ANA"));
    dlg.answerNo();
    // "No" leaves both users listed; the same question is asked again before the yes.
    list->BitBtn3Click();
    EXPECT_EQ(listedLogins(), (QStringList {QStringLiteral("ANA"), QStringLiteral("BETO")}));
    ASSERT_TRUE(dm.Qusuarios.locate(QStringLiteral("LOGIN"), QStringLiteral("ANA")));
    dlg.answerYes();
    list->BitBtn3Click();
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo),
              (QStringList {QStringLiteral("Excluir Usuario?"), QStringLiteral("Excluir Usuario?")}));
    EXPECT_EQ(listedLogins(), QStringList {QStringLiteral("BETO")});
    // Excluir only sets the status to inactive; the row stays in the table.
    EXPECT_EQ(committed(QStringLiteral("SELECT STATUS FROM USUARIOS WHERE CODUSUARIO = %1").arg(ana)).toString(),
              QStringLiteral("I"));
}

TEST_F(Users, EmptyListIgnoresAlterarAndExcluir)
{
    auto list = listOn();
    bool opened = false;
    list->showRecord = [&](TFCadUsuario &) { opened = true; };
    list->BitBtn2Click();
    list->BitBtn3Click();
    EXPECT_FALSE(opened);
    // With no current row both buttons do nothing, not even ask.
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(Users, KeyAndRightPicturesOnEveryRowButTheCurrentOne)
{
    seedUser(QStringLiteral("A-CHEFE"), QStringLiteral("X"), QStringLiteral("T"));
    seedUser(QStringLiteral("B-COMUM"), QStringLiteral("X"), QStringLiteral("F"));
    const int c = seedUser(QStringLiteral("C-SEM"), QStringLiteral("X"), QString());
    seedRight(c, QStringLiteral("A"), QStringLiteral("N"));
    seedRight(c, QStringLiteral("B"), QStringLiteral("S"));
    seedRight(c, QStringLiteral("C"), QString());
    auto list = listOn();
    dm.Qusuarios.close();
    // The query is set up again with ORDER BY LOGIN so that rows 0, 1 and 2 are A-CHEFE, B-COMUM
    // and C-SEM.
    dm.Qusuarios.setSql(QStringList {"select * from USUARIOS", "WHERE STATUS = 'A'", "ORDER BY LOGIN"});
    dm.Qusuarios.open();
    QApplication::processEvents();
    auto *keys = list->gridPictures();
    dm.Qusuarios.setRecNo(1);
    QApplication::processEvents();
    // ADM "T" draws picture 1 and "F" draws picture 0; an empty ADM draws none, and neither does
    // the current row.
    EXPECT_EQ(keys->pictureDrawn(0), 1); // golden
    EXPECT_EQ(keys->pictureDrawn(1), -1); // current row
    EXPECT_EQ(keys->pictureDrawn(2), -1); // never set
    dm.Qusuarios.setRecNo(0);
    QApplication::processEvents();
    EXPECT_EQ(keys->pictureDrawn(1), 0); // grey
    EXPECT_EQ(list->ImageList1.size(), 2);

    change(*list, QStringLiteral("C-SEM"), [&](TFCadUsuario &record) {
        // The current row is the one with the empty status, so it would draw nothing either way.
        // Rows 0 and 1 show the pictures for N and S.
        dm.QAcessoUsu.setRecNo(2);
        QApplication::processEvents();
        EXPECT_EQ(record.gridPictures()->pictureDrawn(0), 0); // red cross
        EXPECT_EQ(record.gridPictures()->pictureDrawn(1), 1); // green tick
        EXPECT_EQ(record.gridPictures()->pictureDrawn(2), -1);
        EXPECT_EQ(record.ImageList1.size(), 6);
        EXPECT_EQ(record.BtnGravar->hint(), QStringLiteral("F6"));
        EXPECT_EQ(record.BtnCancelar->hint(), QStringLiteral("Esc"));
        record.BtnCancelarClick();
    });
}

} // namespace
} // namespace admin::test
