#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ScriptedDialogs.h"
#include "widgets/UMensagem.h"

#include "sql/Error.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Kind = ScriptedDialogs::Kind;

TEST(ScriptedDialogs, AnswersFromTheQueueAndRecordsEveryText)
{
    ScriptedDialogs dlg;
    EXPECT_EQ(&dialogs(), &dlg);
    dlg.answerYes();
    dlg.answerNo();
    dlg.answerDiscard();
    dlg.answerInput(QStringLiteral("SILVA"));
    dlg.answerInputCancel();

    EXPECT_TRUE(dialogs().yesNo(QStringLiteral("Excluir Arquivo?")));
    EXPECT_FALSE(dialogs().plainYesNo(QStringLiteral("Apagar Modelo?")));
    EXPECT_EQ(dialogs().saveChanges(QStringLiteral("O Arquivo foi alterado! Deseja salvar as alterações?")),
              Dialogs::SaveAnswer::Discard);
    EXPECT_EQ(dialogs().input(QStringLiteral("Pesquisa por Nome"), QStringLiteral("Digite o nome do cliente")),
              QStringLiteral("SILVA"));
    EXPECT_EQ(dialogs().input(QStringLiteral("Pesquisa por Nome"), QStringLiteral("Digite o nome do cliente")),
              std::nullopt);
    dialogs().warning(QStringLiteral("Acesso negado"));
    dialogs().message(QStringLiteral("Conta não encontrada"));
    dialogs().timedMessage(QStringLiteral("Senha Obrigatória"));

    ASSERT_EQ(dlg.shown().size(), 8);
    EXPECT_EQ(dlg.texts(Kind::YesNo), QStringList {QStringLiteral("Excluir Arquivo?")});
    EXPECT_EQ(dlg.texts(Kind::Input).size(), 2);
    EXPECT_EQ(dlg.shown()[3].caption, QStringLiteral("Pesquisa por Nome"));
    // every box is captioned "Atenção" but the information message
    for (const auto &s : dlg.shown()) {
        if (s.kind == Kind::Message) {
            EXPECT_EQ(s.caption, QStringLiteral("Velmora"));
        } else if (s.kind != Kind::Input) {
            EXPECT_EQ(s.caption, QStringLiteral("Atenção")) << s.text.toStdString();
        }
    }
    EXPECT_EQ(dlg.unanswered(), 0);
    EXPECT_EQ(dlg.pendingAnswers(), 0);
}

TEST(ScriptedDialogs, UnansweredQuestionsGetTheSafeAnswerAndAreCounted)
{
    ScriptedDialogs dlg;
    EXPECT_FALSE(dialogs().yesNo(QStringLiteral("Sair do sistema?")));
    EXPECT_EQ(dialogs().saveChanges(QStringLiteral("x")), Dialogs::SaveAnswer::Cancel);
    EXPECT_EQ(dialogs().input(QStringLiteral("c"), QStringLiteral("p")), std::nullopt);
    EXPECT_EQ(dlg.unanswered(), 3);
}

TEST(ScriptedDialogs, UninstallsItselfWhenDone)
{
    {
        ScriptedDialogs dlg;
    }
    EXPECT_NE(dynamic_cast<QtDialogs *>(&dialogs()), nullptr);
}

TEST(ErrorDisplay, ShowsTheServersOwnTextForDatabaseErrors)
{
    ScriptedDialogs dlg;
    ShowException(sql::Error(QStringLiteral("violation of FOREIGN KEY constraint \"FK_CIDADES_UF\"")));
    ShowException(std::runtime_error("disk full"));
    ASSERT_EQ(dlg.texts(Kind::Error).size(), 2);
    EXPECT_EQ(dlg.texts(Kind::Error)[0], QStringLiteral("violation of FOREIGN KEY constraint \"FK_CIDADES_UF\""));
    EXPECT_EQ(dlg.texts(Kind::Error)[1], QStringLiteral("disk full"));
    EXPECT_EQ(dlg.last().caption, QStringLiteral("Velmora"));
}

// Answers the platform box that is about to open and reports what it showed.
struct BoxSeen
{
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
};

void answerNextBox(QMessageBox::StandardButton answer, BoxSeen *seen)
{
    QTimer::singleShot(0, [answer, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen->caption = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            seen->buttons.append(box->standardButton(b));
        box->button(answer)->click();
    });
}

TEST(QtDialogs, BoxesCarryTheCaptionsIconsAndButtonsOfEachKind)
{
    QtDialogs qt;
    BoxSeen seen;

    answerNextBox(QMessageBox::Yes, &seen);
    EXPECT_TRUE(qt.yesNo(QStringLiteral("Excluir Arquivo?")));
    EXPECT_EQ(seen.caption, QStringLiteral("Atenção"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons.size(), 2);

    seen = {};
    answerNextBox(QMessageBox::No, &seen);
    EXPECT_FALSE(qt.plainYesNo(QStringLiteral("Apagar Modelo?")));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);

    seen = {};
    answerNextBox(QMessageBox::Cancel, &seen);
    EXPECT_EQ(qt.saveChanges(QStringLiteral("O Arquivo foi alterado! Deseja salvar as alterações?")),
              Dialogs::SaveAnswer::Cancel);
    EXPECT_EQ(seen.buttons.size(), 3);
    EXPECT_EQ(seen.icon, QMessageBox::Question);

    seen = {};
    answerNextBox(QMessageBox::Ok, &seen);
    qt.warning(QStringLiteral("Acesso negado"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.caption, QStringLiteral("Atenção"));
    EXPECT_EQ(seen.text, QStringLiteral("Acesso negado"));

    seen = {};
    answerNextBox(QMessageBox::Ok, &seen);
    qt.message(QStringLiteral("Valor inválido"));
    EXPECT_EQ(seen.caption, QStringLiteral("Velmora"));
}

TEST(QtDialogs, InputPromptReturnsTheTextOnOkAndNothingOnCancel)
{
    QtDialogs qt;
    QString caption, prompt;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        caption = dlg->windowTitle();
        prompt = dlg->labelText();
        dlg->setTextValue(QStringLiteral("D'AVILA"));
        dlg->accept();
    });
    EXPECT_EQ(qt.input(QStringLiteral("Pesquisa por Nome"), QStringLiteral("Digite o nome do cliente")),
              QStringLiteral("D'AVILA"));
    EXPECT_EQ(caption, QStringLiteral("Pesquisa por Nome"));
    EXPECT_EQ(prompt, QStringLiteral("Digite o nome do cliente"));

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(qt.input(QStringLiteral("Pesquisa por Nome"), QStringLiteral("Digite o nome do cliente"),
                       QStringLiteral("typed before")),
              std::nullopt);
}

class TimedMessageTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (FMensagem && FMensagem->isVisible()) FMensagem->reject();
    }
};

TEST_F(TimedMessageTest, CreatedOnFirstUseAndEscClosesAtOnce)
{
    QElapsedTimer clock;
    QTimer::singleShot(50, [] {
        ASSERT_TRUE(FMensagem);
        EXPECT_TRUE(FMensagem->isVisible());
        EXPECT_TRUE(FMensagem->Timer1()->isActive());
        EXPECT_EQ(FMensagem->Timer1()->interval(), 3000);
        EXPECT_TRUE(FMensagem->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(FMensagem->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_NEAR(FMensagem->windowOpacity(), 230.0 / 255.0, 0.01);
        // the message is the second line, after an empty one
        EXPECT_EQ(FMensagem->messageText(), QStringLiteral("\nSenha Obrigatória"));
        QTest::keyClick(FMensagem->focusWidget() ? FMensagem->focusWidget() : FMensagem.data(), Qt::Key_Escape);
    });
    clock.start();
    ShowTimedMessage(QStringLiteral("Senha Obrigatória"));
    EXPECT_LT(clock.elapsed(), 2000); // Esc, not the timer, closed it
    EXPECT_FALSE(FMensagem->isVisible());
    EXPECT_FALSE(FMensagem->Timer1()->isActive());
}

TEST_F(TimedMessageTest, ClosesByItselfAfterThreeSeconds)
{
    bool rescued = false;
    QTimer rescue; // only if the window failed to close by itself
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        rescued = true;
        FMensagem->reject();
    });
    rescue.start(15000);
    QElapsedTimer clock;
    clock.start();
    ShowTimedMessage(QStringLiteral("Aguarde"));
    EXPECT_FALSE(rescued);
    EXPECT_GE(clock.elapsed(), 2900);
    EXPECT_FALSE(FMensagem->Timer1()->isActive()); // at rest until the next show
}

TEST_F(TimedMessageTest, ClosesByItsTimerAndASecondMessageGetsItsFullTime)
{
    // the window is reused; each show restarts the timer from its full interval
    QPointer<TFMensagem> first;
    for (int i = 0; i < 2; ++i) {
        int remainingAtShow = -1;
        QTimer::singleShot(0, [&] {
            remainingAtShow = FMensagem->Timer1()->remainingTime();
            FMensagem->Timer1Timer(); // what the timer does when it fires
        });
        ShowTimedMessage(QStringLiteral("mensagem %1").arg(i));
        EXPECT_GT(remainingAtShow, 2500); // a fresh 3 s, not what was left of the first
        EXPECT_FALSE(FMensagem->isVisible());
        if (i == 0)
            first = FMensagem;
        else
            EXPECT_EQ(first, FMensagem);
    }
}

} // namespace
