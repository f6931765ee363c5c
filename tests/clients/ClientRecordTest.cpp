// The client record over a fresh database: early posts, the contract, the
// instalments (generation, one instalment, change, delete all), save, cancel
// and the shared transaction with the cities register.

#include "clients/ClientSearch.h"
#include "ClientsFixture.h"
#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/DbLookupCombo.h"
#include "forms/UCaDCid.h"
#include "clients/UCadCli.h"
#include "clients/UData.h"
#include "clients/UEndCli.h"
#include "clients/UGeraParcela.h"
#include "clients/UMesesCarne.h"
#include "clients/UPesqCli.h"
#include "sql/Error.h"

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QTest>

#include <memory>

namespace {

using clients::test::ClientsFixture;
using clients::test::SeededClient;

// Types into an editor as a user does (replacing what it shows).
void type(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The same for text beyond ASCII, which QTest cannot type.
void typeAny(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

class ClientRecordTest : public ClientsFixture
{
protected:
    // What the client search does before it shows the record.
    std::unique_ptr<TFCadCli> openNew()
    {
        clients::ClientSearch(dm).prepareNew();
        return makeForm();
    }
    std::unique_ptr<TFCadCli> openExisting(int cod)
    {
        clients::ClientSearch s(dm);
        EXPECT_TRUE(s.searchByClient(cod));
        EXPECT_TRUE(s.prepareChange());
        return makeForm();
    }
    std::unique_ptr<TFCadCli> makeForm()
    {
        auto f = std::make_unique<TFCadCli>();
        f->record().today = [] { return QDate(2026, 1, 10); };
        // No modal loop in tests: an unexpected window is a failure.
        f->runDialog = [](QDialog &d) {
            ADD_FAILURE() << "unexpected window " << d.objectName().toStdString();
            return false;
        };
        return f;
    }
    QList<QDate> listedDueDates()
    {
        QList<QDate> dates;
        sql::Query &q = dm.QSpParcelas;
        for (int r = 0; r < q.recordCount(); ++r)
            dates << q.valueAt(r, q.fieldByName("VENCIMENTO").index()).toDate();
        return dates;
    }
};

TEST_F(ClientRecordTest, EnterIntoTheIndividualDataStoresTheNewClientFirst)
{
    auto form = openNew();
    form->show();
    QApplication::setActiveWindow(form.get());
    form->EdNome->setFocus();
    QTest::keyClicks(form->EdNome, QStringLiteral("Ana Souza"));
    // Enter from field to field up to the last of row 4, then into the panel.
    for (int i = 0; i < 9 && !form->PnFisico->isAncestorOf(QApplication::focusWidget()); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(form->PnFisico->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(QApplication::focusWidget(), form->EdCpf);

    // Applied in the program's transaction, not committed, and being edited again.
    EXPECT_EQ(appliedCount("PESSOAS", "NOME = 'Ana Souza' AND TIPO = 'CLIENTE' AND PESSOA = 'F' AND STATUS = 'A'"), 1);
    EXPECT_EQ(committedCount("PESSOAS", "NOME = 'Ana Souza'"), 0);
    EXPECT_EQ(dm.QPessoas.state(), sql::DatasetState::Edit);

    QTest::keyClicks(form->EdCpf, QStringLiteral("12345678901"));
    ASSERT_TRUE(form->BtnGravarClick());
    EXPECT_EQ(committedCount("PESSOAS", "NOME = 'Ana Souza'"), 1);
    EXPECT_EQ(committedCount("PESSOAFISICA P JOIN PESSOAS C ON C.CODPESSOA = P.CODPESSOA",
                             "C.NOME = 'Ana Souza' AND P.CPF = '12345678901' AND P.ESTADOCIVIL = 'OU'"),
              1);
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).isEmpty());
}

TEST_F(ClientRecordTest, CompanyClientKeepsItsCnpjInTheIndividualData)
{
    auto form = openNew();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(form->EdCnpj->isVisible()); // a database with the collection
    form->EdNome->setFocus();
    QTest::keyClicks(form->EdNome, QStringLiteral("Mercado Bom Preco"));
    for (int i = 0; i < 9 && !form->PnFisico->isAncestorOf(QApplication::focusWidget()); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(form->PnFisico->isAncestorOf(QApplication::focusWidget()));
    form->EdCnpj->setFocus();
    form->EdCnpj->setCursorPosition(0);
    QTest::keyClicks(form->EdCnpj, QStringLiteral("11222333000181"));
    EXPECT_EQ(form->EdCnpj->text(), QStringLiteral("11.222.333/0001-81")); // masked like the CPF
    ASSERT_TRUE(form->BtnGravarClick());
    EXPECT_EQ(committedCount("PESSOAFISICA P JOIN PESSOAS C ON C.CODPESSOA = P.CODPESSOA",
                             "C.NOME = 'Mercado Bom Preco' AND P.CNPJ = '11222333000181'"),
              1);
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).isEmpty());
}

TEST_F(ClientRecordTest, EnteringTheContractPanelGivesAContractWithTheNextNumber)
{
    seedClient(QStringLiteral("Com Contrato"), 41);
    const SeededClient c = seedClient(QStringLiteral("Sem Contrato"));
    auto form = openExisting(c.cod);
    form->Panel1Enter();
    EXPECT_EQ(dm.QContrato.state(), sql::DatasetState::Insert);
    EXPECT_EQ(form->EdNrContrato->text(), "42");
    ASSERT_TRUE(form->BtnGravarClick()); // nothing typed in the panel: the contract is kept
    EXPECT_EQ(committedCount("CONTRATOS", QStringLiteral("CODPESSOA = %1 AND NRCONTRATO = 42 AND NRPACELAS = 12 "
                                                         "AND DATA = CURRENT_DATE")
                                                  .arg(c.cod)),
              1);
}

TEST_F(ClientRecordTest, GenerationWithoutDueDayUsesThirtyDaySteps)
{
    const SeededClient c = seedClient(QStringLiteral("Bruno"), 7);
    auto form = openExisting(c.cod);
    form->Panel1Enter();
    type(form->EdNrParcelas, QStringLiteral("3"));
    form->BitBtn1Click(); // no question without a due day (runDialog fails the test)
    EXPECT_EQ(listedDueDates(), (QList<QDate> {QDate(2026, 2, 9), QDate(2026, 3, 11), QDate(2026, 4, 10)}));
    sql::Query &list = dm.QSpParcelas;
    for (int r = 0; r < list.recordCount(); ++r) {
        EXPECT_DOUBLE_EQ(list.valueAt(r, list.fieldByName("VALOR").index()).toDouble(), 34.875);
        EXPECT_EQ(form->GridParcelas->model()->index(r, 1).data().toString(), "34,88");
        EXPECT_EQ(list.valueAt(r, list.fieldByName("PAGO").index()).toString(), "N");
    }
    EXPECT_EQ(list.valueAt(0, list.fieldByName("MES").index()).toString(), "Fevereiro");
    ASSERT_TRUE(form->BtnGravarClick());
    EXPECT_EQ(committedCount("PARCELASCONTRATO", QStringLiteral("CODCONTRATO = %1 AND VALOR = 34.875").arg(c.contrato)),
              3);
}

TEST_F(ClientRecordTest, GeneratedValuesAreHeldExactlyAtFourDecimals)
{
    // Typed as a clerk does; stored at four decimals half to even, shown with two half away from zero.
    const struct
    {
        const char *percentage, *base;
        const char *stored;
        const char *shown;
    } cases[] = {
            {"14,77", "6770,63", "1000.0221", "1.000,02"},
            {"1,13", "96992,27", "1096.0127", "1.096,01"},
            {"7,77", "466,67", "36.2603", "36,26"},
            {"7,5", "465", "34.875", "34,88"},
            {"0,5", "535", "2.675", "2,68"},
    };
    for (const auto &c : cases) {
        const SeededClient client = seedClient(QString::fromLatin1(c.base), 100 + int(&c - cases));
        auto form = openExisting(client.cod);
        form->Panel1Enter();
        type(form->EdNrParcelas, QStringLiteral("2"));
        type(form->EdPercentagem, QString::fromLatin1(c.percentage));
        type(form->EdValorBase, QString::fromLatin1(c.base));
        form->BitBtn1Click(); // writes what the editors hold, then generates
        sql::Query &list = dm.QSpParcelas;
        ASSERT_EQ(list.recordCount(), 2) << c.percentage << " x " << c.base;
        for (int r = 0; r < list.recordCount(); ++r) {
            EXPECT_EQ(list.valueAt(r, list.fieldByName("VALOR").index()).toDouble(), QString(c.stored).toDouble());
            EXPECT_EQ(form->GridParcelas->model()->index(r, 1).data().toString(), QString::fromUtf8(c.shown));
        }
        ASSERT_TRUE(form->BtnGravarClick());
        EXPECT_EQ(committedCount("PARCELASCONTRATO",
                                 QStringLiteral("CODCONTRATO = %1 AND VALOR = %2").arg(client.contrato).arg(c.stored)),
                  2)
                << c.percentage << " x " << c.base;
        form.reset();
    }
}

TEST_F(ClientRecordTest, GenerationWithDueDayAsksTheBaseDateAndCountsCalendarMonths)
{
    struct Case
    {
        const char *name;
        std::optional<QString> answer; // nullopt: the date window is cancelled
        QList<QDate> expected;
    };
    const Case cases[] = {
            {"typed 31 Jan",
             QStringLiteral("31/01/2027"),
             {QDate(2027, 2, 28), QDate(2027, 3, 31), QDate(2027, 4, 30)}},
            {"typed 31 Jan, leap year",
             QStringLiteral("31/01/2028"),
             {QDate(2028, 2, 29), QDate(2028, 3, 31), QDate(2028, 4, 30)}},
            {"proposed date accepted", std::nullopt, {}}, // filled below: two months out and on
            {"cancelled: from today", std::nullopt, {QDate(2026, 2, 10), QDate(2026, 3, 10), QDate(2026, 4, 10)}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const bool acceptProposal = QString::fromLatin1(k.name).startsWith("proposed");
        const SeededClient c = seedClient(QString::fromLatin1(k.name), std::nullopt, "A", 10);
        auto form = openExisting(c.cod);
        form->Panel1Enter();
        type(form->EdNrParcelas, QStringLiteral("3"));
        QString proposed;
        form->runDialog = [&](QDialog &d) {
            auto *dateWindow = qobject_cast<TFData *>(&d);
            if (!dateWindow) {
                ADD_FAILURE() << "expected the date window";
                return false;
            }
            proposed = dateWindow->EdData->text();
            if (acceptProposal) {
                dateWindow->show();
                QApplication::setActiveWindow(dateWindow);
                dateWindow->EdData->setFocus();
                QTest::keyClick(dateWindow->EdData, Qt::Key_Return); // Enter confirms
                return dateWindow->result() == QDialog::Accepted;
            }
            if (!k.answer) return false;
            type(dateWindow->EdData, *k.answer);
            return true;
        };
        form->BitBtn1Click();
        EXPECT_EQ(proposed, "10/02/2026");
        const QList<QDate> expected =
                acceptProposal ? QList<QDate> {QDate(2026, 3, 10), QDate(2026, 4, 10), QDate(2026, 5, 10)} : k.expected;
        EXPECT_EQ(listedDueDates(), expected);
        form->BtnCancelarClick();
    }
}

TEST_F(ClientRecordTest, NotADateOrNoInstalmentsGeneratesNothing)
{
    const SeededClient c = seedClient(QStringLiteral("Carla"), std::nullopt, "A", 5);
    auto form = openExisting(c.cod);
    form->Panel1Enter(); // a new contract, not stored yet
    type(form->EdNrParcelas, QStringLiteral("3"));
    form->runDialog = [](QDialog &d) {
        type(static_cast<TFData &>(d).EdData, QStringLiteral("31022026"));
        return true;
    };
    form->BitBtn1Click();
    EXPECT_TRUE(listedDueDates().isEmpty());
    ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::Message).size(), 1);
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Message).first().contains("31/02/2026"));
    EXPECT_EQ(appliedCount("CONTRATOS", QStringLiteral("CODPESSOA = %1").arg(c.cod)), 1); // stored first, fine

    type(form->EdNrParcelas, QStringLiteral("0"));
    form->runDialog = [](QDialog &) { return false; };
    form->BitBtn1Click();
    EXPECT_TRUE(listedDueDates().isEmpty());
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).isEmpty());
}

TEST_F(ClientRecordTest, OneInstalmentAndChangingAnOpenOneButNeverAPaidOne)
{
    const SeededClient c = seedClient(QStringLiteral("Daniel"), 9);
    const int paid = seedInstalment(c.contrato, QDate(2026, 1, 5), 30.0, true);
    const int open = seedInstalment(c.contrato, QDate(2026, 2, 5), 30.0, false);
    auto form = openExisting(c.cod);
    int windows = 0;
    form->runDialog = [&](QDialog &d) {
        ++windows;
        auto &w = dynamic_cast<TFGeraParcela &>(d);
        type(w.DBEdit2, QStringLiteral("1.212,5")); // "," before the centavos, "." between thousands
        w.BitBtn1Click();
        return w.result() == QDialog::Accepted;
    };

    ASSERT_TRUE(dm.QSpParcelas.locate("CODPARCELACONTRATO", paid));
    form->Alterar1Click();
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(dm.QParcelasContrato.state(), sql::DatasetState::Browse);

    ASSERT_TRUE(dm.QSpParcelas.locate("CODPARCELACONTRATO", open));
    form->Alterar1Click();
    EXPECT_EQ(windows, 1);
    EXPECT_DOUBLE_EQ(
            applied(QStringLiteral("SELECT VALOR FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = %1").arg(open))
                    .toDouble(),
            1212.5);

    form->runDialog = [&](QDialog &d) {
        auto &w = dynamic_cast<TFGeraParcela &>(d);
        type(w.DBEdit1, QStringLiteral("15/03/2026"));
        type(w.DBEdit2, QStringLiteral("40,25"));
        w.BitBtn1Click();
        return w.result() == QDialog::Accepted;
    };
    form->Gerar1parcela1Click();
    EXPECT_EQ(dm.QSpParcelas.recordCount(), 3);
    EXPECT_EQ(applied(QStringLiteral("SELECT MES FROM PARCELASCONTRATO WHERE CODCONTRATO = %1 AND VALOR = 40.25")
                              .arg(c.contrato))
                      .toString(),
              "Março");
    ASSERT_TRUE(form->BtnGravarClick());
    EXPECT_EQ(committedCount("PARCELASCONTRATO", QStringLiteral("CODCONTRATO = %1").arg(c.contrato)), 3);
}

TEST_F(ClientRecordTest, DeleteAllKeepsOnlyTheInstalmentsWithReceiptsAndSaysSo)
{
    const SeededClient c = seedClient(QStringLiteral("Eva"), 11);
    seedInstalment(c.contrato, QDate(2026, 1, 5), 30.0, true);
    for (int m = 2; m <= 4; ++m)
        seedInstalment(c.contrato, QDate(2026, m, 5), 30.0, false);
    auto form = openExisting(c.cod);

    dlg.answerNo();
    form->SpeedButton3Click();
    EXPECT_EQ(dm.QSpParcelas.recordCount(), 4);

    dlg.answerYes();
    form->SpeedButton3Click();
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo),
              (QStringList {"Excluir todas as parcelas?", "Excluir todas as parcelas?"}));
    ASSERT_EQ(dm.QSpParcelas.recordCount(), 1);
    EXPECT_EQ(dm.QSpParcelas.fieldByName("PAGO").asString(), "S");
    ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::Message).size(), 1);
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Message).first().startsWith("1 parcela"));
    ASSERT_TRUE(form->BtnGravarClick());
    EXPECT_EQ(committedCount("PARCELASCONTRATO", QStringLiteral("CODCONTRATO = %1").arg(c.contrato)), 1);
}

TEST_F(ClientRecordTest, CancelRollsBackEverythingTheFormApplied)
{
    auto form = openNew();
    type(form->EdNome, QStringLiteral("Fabio"));
    form->PnFisicoEnter();
    form->NovoBeneficiarioClick();
    dm.QBeneficiarios.fieldByName("NOME").setValue(QStringLiteral("Filho do Fabio"));
    dm.QBeneficiarios.post();
    form->Panel1Enter();
    type(form->EdNrParcelas, QStringLiteral("2"));
    form->BitBtn1Click();
    EXPECT_EQ(appliedCount("PESSOAS", "NOME = 'Fabio'"), 1);
    EXPECT_EQ(appliedCount("BENEFICIARIOS", "NOME = 'Filho do Fabio'"), 1);
    EXPECT_EQ(dm.QSpParcelas.recordCount(), 2);

    form->BtnCancelarClick();
    EXPECT_EQ(appliedCount("PESSOAS", "NOME = 'Fabio'"), 0);
    EXPECT_EQ(appliedCount("BENEFICIARIOS", "1 = 1"), 0);
    EXPECT_EQ(appliedCount("CONTRATOS", "1 = 1"), 0);
    EXPECT_EQ(appliedCount("PARCELASCONTRATO", "1 = 1"), 0);
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(ClientRecordTest, ACitySavedFromTheCityButtonCommitsTheClientRowsAppliedSoFar)
{
    auto form = openNew();
    type(form->EdNome, QStringLiteral("Gilda"));
    form->PnFisicoEnter(); // the client row is applied, not committed
    form->openCities = [this](QWidget *owner) {
        // What the cities register does when the user saves a new city.
        dm.QCidade.append();
        dm.QCidade.fieldByName("DESCRICAO").setValue(QStringLiteral("Nova Cidade"));
        dm.QCidade.fieldByName("CODUF").setValue(fdb.scalar("SELECT MIN(CODUF) FROM UF"));
        TFCaDCid city(owner);
        ASSERT_TRUE(city.BtnGravarClick());
    };
    form->SpeedButton1Click();
    EXPECT_EQ(committedCount("CIDADES", "DESCRICAO = 'Nova Cidade'"), 1);
    EXPECT_EQ(committedCount("PESSOAS", "NOME = 'Gilda'"), 1); // the shared transaction committed it too
    EXPECT_GE(form->EdCidade->findText(QStringLiteral("Nova Cidade"), Qt::MatchStartsWith), 0);

    // Cancel now rolls back only what came after that commit.
    form->BtnCancelarClick();
    EXPECT_EQ(committedCount("PESSOAS", "NOME = 'Gilda'"), 1);
}

TEST_F(ClientRecordTest, ARefusedSaveKeepsEverythingTypedAndTheWindowOpen)
{
    const SeededClient c = seedClient(QStringLiteral("Helena"), 12);
    auto form = openExisting(c.cod);
    type(form->EdNome, QStringLiteral("Helena Prado"));
    type(form->EdFone, QStringLiteral("6132345678"));
    form->Panel1Enter();
    type(form->EdGrupo, QStringLiteral("Ouro"));
    // Another workstation is changing the same client and has not committed.
    fdb.exec(QStringLiteral("UPDATE PESSOAS SET BAIRRO = 'Centro' WHERE CODPESSOA = %1").arg(c.cod));

    EXPECT_FALSE(form->BtnGravarClick());
    ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::Error).size(), 1);
    EXPECT_EQ(dm.QPessoas.state(), sql::DatasetState::Edit);
    EXPECT_EQ(form->EdNome->text(), "Helena Prado");
    EXPECT_EQ(dm.QPessoas.fieldByName("FONE").asString(), "6132345678");
    EXPECT_EQ(dm.QContrato.fieldByName("GRUPO").asString(), "Ouro");

    // The other workstation is done: saving the client as read would put its
    // district back, so the save is refused with everything typed kept.
    fdb.commit();
    EXPECT_FALSE(form->BtnGravarClick());
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Error).last(), QString::fromUtf8(sql::kChangedElsewhereMessage));
    EXPECT_EQ(form->EdNome->text(), "Helena Prado");
    EXPECT_EQ(dm.QContrato.fieldByName("GRUPO").asString(), "Ouro");
    EXPECT_EQ(committedCount("PESSOAS", "NOME = 'Helena' AND BAIRRO = 'Centro'"), 1);
    form->BtnCancelarClick();
    form.reset();

    // Opened again, it shows the district and saves with the typed changes.
    form = openExisting(c.cod);
    EXPECT_EQ(form->EdBairro->text(), "Centro");
    type(form->EdNome, QStringLiteral("Helena Prado"));
    type(form->EdFone, QStringLiteral("6132345678"));
    form->Panel1Enter();
    type(form->EdGrupo, QStringLiteral("Ouro"));
    EXPECT_TRUE(form->BtnGravarClick());
    EXPECT_EQ(committedCount("PESSOAS", "NOME = 'Helena Prado' AND FONE = '6132345678' AND BAIRRO = 'Centro'"), 1);
    EXPECT_EQ(committedCount("CONTRATOS", QStringLiteral("CODPESSOA = %1 AND GRUPO = 'Ouro'").arg(c.cod)), 1);
}

// Workstation A opens a client; B renames it and saves; A renames it and saves.
// A is told, B's name stays, A keeps what was typed; cancelling and opening the
// client again shows B's name.
TEST_F(ClientRecordTest, TheNameSavedAtAnotherWorkstationIsNotLost)
{
    const SeededClient c = seedClient(QStringLiteral("Nome Antigo"), 31);
    auto form = openExisting(c.cod);
    fdb.exec(QStringLiteral("UPDATE PESSOAS SET NOME = 'Nome de B' WHERE CODPESSOA = %1").arg(c.cod));
    fdb.commit();
    type(form->EdNome, QStringLiteral("Nome de A"));
    EXPECT_FALSE(form->BtnGravarClick());
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Error), QStringList {QString::fromUtf8(sql::kChangedElsewhereMessage)});
    EXPECT_EQ(form->EdNome->text(), "Nome de A");
    EXPECT_EQ(committedCount("PESSOAS", "NOME = 'Nome de B'"), 1);
    form->BtnCancelarClick();
    form.reset();
    form = openExisting(c.cod);
    EXPECT_EQ(form->EdNome->text(), "Nome de B");
}

TEST_F(ClientRecordTest, ClosingWithWorkAppliedAsksFirst)
{
    auto form = openNew();
    type(form->EdNome, QStringLiteral("Igor"));
    form->PnFisicoEnter();
    dlg.answerCancel();
    EXPECT_FALSE(form->FormCloseQuery());
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::SaveChanges),
              QStringList {"O Arquivo foi alterado! Deseja salvar as alterações?"});
    dlg.answerSave();
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_EQ(committedCount("PESSOAS", "NOME = 'Igor'"), 1);
}

// A beneficiary changed in the grid is applied when the focus leaves the grid;
// closing the window then asks before that change is rolled back.
TEST_F(ClientRecordTest, ABeneficiaryChangedInTheGridCountsAsWorkToSave)
{
    const SeededClient c = seedClient(QStringLiteral("Olga"), 41);
    seedBeneficiary(c.cod, QStringLiteral("Pedro"));
    auto form = openExisting(c.cod);
    form->show();
    QApplication::setActiveWindow(form.get());
    form->GridBeneficiarios->setFocus();
    ASSERT_EQ(dm.QBeneficiarios.recordCount(), 1);
    dm.QBeneficiarios.edit();
    dm.QBeneficiarios.fieldByName("NOME").setValue(QStringLiteral("Pedro Filho"));
    form->EdNome->setFocus(); // leaving the grid posts the row
    ASSERT_EQ(appliedCount("BENEFICIARIOS", "NOME = 'Pedro Filho'"), 1);

    dlg.answerCancel();
    form->close(); // the window manager's close
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::SaveChanges),
              QStringList {"O Arquivo foi alterado! Deseja salvar as alterações?"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(appliedCount("BENEFICIARIOS", "NOME = 'Pedro Filho'"), 1);
    dlg.answerSave();
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(committedCount("BENEFICIARIOS", "NOME = 'Pedro Filho'"), 1);
}

// The run ending on a signal frees the window without Save or Cancel: what was
// posted is kept and committed at the end of the run, as at a normal end;
// typing not yet posted is dropped.
TEST_F(ClientRecordTest, FreedWithoutSaveOrCancelKeepsWhatWasPosted)
{
    auto form = openNew();
    type(form->EdNome, QStringLiteral("Quiteria"));
    form->PnFisicoEnter(); // the new client is posted (applied)
    type(form->EdFone, QStringLiteral("6133334444")); // typed, not posted
    form.reset();
    EXPECT_EQ(dm.QPessoas.state(), sql::DatasetState::Browse);
    EXPECT_EQ(appliedCount("PESSOAS", "NOME = 'Quiteria'"), 1);

    dm.Db.disconnect(); // the end of the run
    EXPECT_EQ(committedCount("PESSOAS", "NOME = 'Quiteria' AND FONE IS NULL"), 1);
}

TEST_F(ClientRecordTest, AnExtraAddressAndF6SaveTheNewClientWithIt)
{
    auto form = openNew();
    form->show();
    QApplication::setActiveWindow(form.get());
    form->EdNome->setFocus();
    QTest::keyClicks(form->EdNome, QStringLiteral("Joana"));
    form->runDialog = [](QDialog &d) {
        auto &w = dynamic_cast<TFEndCli &>(d);
        type(w.EdLogradouro, QStringLiteral("Rua das Flores"));
        type(w.EdNr, QStringLiteral("12"));
        w.CbTipo->setCurrentIndex(1);
        emit w.CbTipo->activated(1); // picked from the list
        w.BitBtn1Click();
        return w.result() == QDialog::Accepted;
    };
    form->BitBtn2Click();
    EXPECT_EQ(appliedCount("OUTROSENDERECOS E JOIN PESSOAS P ON P.CODPESSOA = E.CODPESSOA",
                           "P.NOME = 'Joana' AND E.LOGRADOURO = 'Rua das Flores' AND E.TIPO = 'Comercial'"),
              1);
    form->EdNome->setFocus();
    QTest::keyClick(form->EdNome, Qt::Key_F6);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(committedCount("OUTROSENDERECOS E JOIN PESSOAS P ON P.CODPESSOA = E.CODPESSOA", "P.NOME = 'Joana'"), 1);
}

// An extra address the database refuses leaves nothing pending: the dialog
// says why and keeps what was typed; corrected it is saved, cancelled it is
// dropped, and the client saves either way.
TEST_F(ClientRecordTest, ARefusedExtraAddressLeavesNothingPending)
{
    const struct
    {
        const char *what;
        QString logradouro;
        bool goneCity;
    } cases[] = {
            {"city deleted elsewhere", QStringLiteral("Rua Um"), true},
            {"character outside WIN1252", QStringLiteral("Rua ★ Dois"), false},
    };
    for (const bool correct : {true, false})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (correct ? " / corrected" : " / cancelled"));
            dlg.clear();
            const QString name = QStringLiteral("Cliente %1 %2").arg(c.goneCity).arg(correct);
            auto form = openNew();
            type(form->EdNome, name);
            int tries = 0;
            form->runDialog = [&](QDialog &d) {
                auto &w = dynamic_cast<TFEndCli &>(d);
                w.setResult(QDialog::Rejected); // the window is reused
                typeAny(w.EdLogradouro, c.logradouro);
                if (c.goneCity) dm.QEnderecos.fieldByName("CODCIDADE").setValue(987654);
                w.BitBtn1Click();
                ++tries;
                EXPECT_NE(w.result(), QDialog::Accepted);
                const QStringList errors = dlg.texts(ScriptedDialogs::Kind::Error);
                EXPECT_EQ(errors.size(), 1);
                if (!errors.isEmpty()) {
                    EXPECT_TRUE(errors[0].startsWith("O endereço não foi gravado"));
                }
                EXPECT_EQ(w.EdLogradouro->text(), c.logradouro); // what was typed is still there
                EXPECT_FALSE(dm.QEnderecos.updatesPending());
                if (!correct) return false;
                type(w.EdLogradouro, QStringLiteral("Rua Certa"));
                dm.QEnderecos.fieldByName("CODCIDADE").setValue(fdb.scalar("SELECT MIN(CODCIDADE) FROM CIDADES"));
                w.BitBtn1Click();
                ++tries;
                return w.result() == QDialog::Accepted;
            };
            form->BitBtn2Click();
            EXPECT_EQ(tries, correct ? 2 : 1);
            EXPECT_TRUE(form->BtnGravarClick());
            EXPECT_EQ(committedCount("PESSOAS", QStringLiteral("NOME = '%1'").arg(name)), 1);
            EXPECT_EQ(committedCount("OUTROSENDERECOS E JOIN PESSOAS P ON P.CODPESSOA = E.CODPESSOA",
                                     QStringLiteral("P.NOME = '%1' AND E.LOGRADOURO = 'Rua Certa'").arg(name)),
                      correct ? 1 : 0);
            EXPECT_EQ(committedCount("OUTROSENDERECOS E JOIN PESSOAS P ON P.CODPESSOA = E.CODPESSOA",
                                     QStringLiteral("P.NOME = '%1'").arg(name)),
                      correct ? 1 : 0);
        }
}

// The window says which number a contract got when the one it showed was
// taken at another workstation in the meantime.
TEST_F(ClientRecordTest, SavingAContractWhoseNumberWasTakenElsewhereSaysWhichNumberItGot)
{
    seedClient(QStringLiteral("Antigo"), 41);
    // The other workstation stores its new contract (number 42) and has not saved yet.
    clients::ClientSearch(dm).prepareNew();
    clients::ClientRecord elsewhere(dm);
    elsewhere.open();
    dm.QPessoas.fieldByName("NOME").setValue(QStringLiteral("Outro"));
    elsewhere.enterContractPanel();
    elsewhere.generateInstalments({});

    TDm here; // this workstation: the window's data module
    here.Connect(fdb.path(), {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    clients::ClientSearch(here).prepareNew();
    auto form = makeForm();
    type(form->EdNome, QStringLiteral("Novo"));
    form->Panel1Enter();
    EXPECT_EQ(here.QContrato.fieldByName("NRCONTRATO").asInteger(), 42);
    ASSERT_TRUE(form->BtnGravarClick());
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Message),
              QStringList {"O número de contrato 42 foi dado ao mesmo tempo a um contrato de outra estação; este "
                           "contrato foi gravado com o número 43."});
    form.reset();
    elsewhere.save();
    EXPECT_EQ(committedCount("CONTRATOS", "NRCONTRATO IN (42, 43)"), 2);
}

TEST_F(ClientRecordTest, EnterWalksTheFocusOrderThroughPanelsAndGrids)
{
    const SeededClient c = seedClient(QStringLiteral("Karen"), 21);
    seedInstalment(c.contrato, QDate(2026, 1, 5), 10.0, false);
    seedBeneficiary(c.cod, QStringLiteral("Luca"));
    auto form = openExisting(c.cod);
    form->show();
    QApplication::setActiveWindow(form.get());
    form->EdNome->setFocus();
    const QList<QWidget *> &order = form->focusOrder();
    auto entryOfFocus = [&] {
        QWidget *f = QApplication::focusWidget();
        for (int i = 0; i < order.size(); ++i)
            if (f == order[i] || order[i]->isAncestorOf(f)) return i;
        return -1;
    };
    QList<int> visited;
    for (int presses = 0; presses < 60 && (visited.isEmpty() || visited.last() != order.size() - 1); ++presses) {
        const int at = entryOfFocus();
        if (visited.isEmpty() || visited.last() != at) visited << at;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QList<int> expected;
    for (int i = 0; i < order.size(); ++i)
        expected << i;
    EXPECT_EQ(visited, expected);
    // Inside each grid Enter went cell by cell before leaving it.
    EXPECT_EQ(form->GridBeneficiarios->currentIndex().column(), 2);
    EXPECT_EQ(form->GridParcelas->currentIndex().column(), 3);
    EXPECT_EQ(dm.QContrato.state(), sql::DatasetState::Edit); // the contract panel was entered
    form->BtnCancelarClick();
}

TEST(InstalmentColours, PaidGreenOpenRedOverdueWithoutFlagRed)
{
    const QDate today(2026, 3, 10);
    EXPECT_EQ(TFCadCli::instalmentColour("S", QDate(2026, 1, 1), today), QColor(0, 128, 0));
    EXPECT_EQ(TFCadCli::instalmentColour("N", QDate(2026, 12, 1), today), QColor(255, 0, 0));
    EXPECT_EQ(TFCadCli::instalmentColour("", QDate(2026, 3, 9), today), QColor(255, 0, 0));
    EXPECT_FALSE(TFCadCli::instalmentColour("", QDate(2026, 3, 10), today).isValid());
    EXPECT_FALSE(TFCadCli::instalmentColour("", QDate(), today).isValid());
}

} // namespace

namespace {

// Two workstations (two data modules on one database) each start a new client
// with a contract; both are offered the highest number plus one.
class ContractNumbersTest : public ClientsFixture
{
protected:
    struct Station
    {
        TDm *dm;
        std::unique_ptr<clients::ClientRecord> record;
    };
    Station start(TDm &module, const QString &name)
    {
        clients::ClientSearch(module).prepareNew();
        Station s {&module, std::make_unique<clients::ClientRecord>(module)};
        s.record->open();
        module.QPessoas.fieldByName("NOME").setValue(name);
        s.record->enterContractPanel();
        return s;
    }
    static int number(const Station &s) { return s.dm->QContrato.fieldByName("NRCONTRATO").asInteger(); }
    QList<int> committedNumbers()
    {
        QList<int> out;
        fdb.commit();
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QStringLiteral("SELECT NRCONTRATO FROM CONTRATOS ORDER BY NRCONTRATO"));
        for (q.open(); !q.eof(); q.next())
            out << q.field(0).asInteger();
        return out;
    }
    TDm other;
};

TEST_F(ContractNumbersTest, TheSecondToStoreTheSameNumberTakesTheNextOne)
{
    other.Connect(fdb.path(), {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    seedClient(QStringLiteral("Antigo"), 41);
    struct Case
    {
        const char *what;
        bool firstCommitsBeforeSecondStores;
    };
    const Case cases[] = {{"the first not yet saved", false}, {"the first already saved", true}};
    int base = 41;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Station a = start(dm, QStringLiteral("Primeiro"));
        Station b = start(other, QStringLiteral("Segundo"));
        ASSERT_EQ(number(a), base + 1);
        ASSERT_EQ(number(b), base + 1);
        a.record->generateInstalments({}); // stores A's contract
        if (c.firstCommitsBeforeSecondStores) a.record->save();
        b.record->save();
        if (!c.firstCommitsBeforeSecondStores) a.record->save();
        EXPECT_FALSE(a.record->renumbered());
        ASSERT_TRUE(b.record->renumbered());
        EXPECT_EQ(b.record->renumbered()->from, base + 1);
        EXPECT_EQ(b.record->renumbered()->to, base + 2);
        EXPECT_EQ(committedNumbers().mid(committedNumbers().size() - 2), (QList<int> {base + 1, base + 2}));
        a.record->close();
        b.record->close();
        base += 2;
    }
}

TEST_F(ContractNumbersTest, ACancelledContractGivesItsNumberBackAndATypedNumberIsKept)
{
    other.Connect(fdb.path(), {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    seedClient(QStringLiteral("Antigo"), 41);
    Station a = start(dm, QStringLiteral("Desistiu"));
    a.record->generateInstalments({});
    a.record->cancel();
    a.record->close();

    Station b = start(other, QStringLiteral("Ficou"));
    EXPECT_EQ(number(b), 42);
    b.record->save();
    EXPECT_FALSE(b.record->renumbered());

    // A number typed over the one offered is the user's: kept even when another contract holds it.
    Station c = start(dm, QStringLiteral("Digitado"));
    dm.QContrato.fieldByName("NRCONTRATO").setValue(41);
    c.record->save();
    EXPECT_FALSE(c.record->renumbered());
    EXPECT_EQ(committedNumbers(), (QList<int> {41, 41, 42}));

    // Deleting a contract frees its number for the next one.
    fdb.exec(QStringLiteral("DELETE FROM CONTRATOS WHERE NRCONTRATO = 42"));
    fdb.commit();
    Station d = start(other, QStringLiteral("Depois"));
    EXPECT_EQ(number(d), 42);
    d.record->save();
    EXPECT_FALSE(d.record->renumbered());
    EXPECT_EQ(committedNumbers(), (QList<int> {41, 41, 42}));
}

} // namespace

TEST_F(ClientRecordTest, CarneAsksTheMonthsOfTheOpenInstalmentsAndPrintsTheContractsSlips)
{
    const SeededClient c = seedClient(QStringLiteral("Carla"), 31);
    const int base = 880000;
    const char *rows[] = {"2026-03-10', 50, 'S", "2026-04-10', 50, 'N", "2026-06-10', 50, 'N"};
    for (int i = 0; i < 3; ++i)
        fdb.exec(QStringLiteral("INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, "
                                "PAGO) VALUES (%1, %2, '%3')")
                         .arg(base + i)
                         .arg(c.contrato)
                         .arg(QLatin1String(rows[i])));
    fdb.commit();
    struct Printed
    {
        int contract;
        QDate from, to;
    };
    QList<Printed> printed;
    auto form = openExisting(c.cod);

    clients::clientOpeners().contractSlips = nullptr;
    form->BtnCarneClick();
    EXPECT_EQ(dlg.texts(), QStringList {clients::kNotAvailable});

    clients::clientOpeners().contractSlips = [&](QWidget *, int contract, const QDate &from, const QDate &to) {
        printed << Printed {contract, from, to};
    };
    // The months of the open instalments are proposed; the clerk shortens them.
    QDate proposedFrom, proposedTo;
    form->runDialog = [&](QDialog &d) {
        auto *months = qobject_cast<TFMesesCarne *>(&d);
        EXPECT_NE(months, nullptr);
        if (!months) return false;
        proposedFrom = months->EdDe->date();
        proposedTo = months->EdAte->date();
        months->EdAte->setDate(QDate(2026, 5, 1));
        return true;
    };
    dlg.clear();
    form->BtnCarneClick();
    EXPECT_EQ(QDate(proposedFrom.year(), proposedFrom.month(), 1), QDate(2026, 4, 1));
    EXPECT_EQ(QDate(proposedTo.year(), proposedTo.month(), 1), QDate(2026, 6, 1));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].contract, c.contrato);
    EXPECT_EQ(printed[0].from, QDate(2026, 4, 1));
    EXPECT_EQ(printed[0].to, QDate(2026, 5, 31));
    EXPECT_TRUE(dlg.texts().isEmpty()) << dlg.texts().join(u'|').toStdString();

    // Months out of order are refused in the dialog; cancelled, nothing is printed.
    TFMesesCarne backwards(QDate(2026, 6, 1), QDate(2026, 4, 1));
    dlg.clear();
    backwards.ImSalvarClick();
    EXPECT_EQ(backwards.result(), int(QDialog::Rejected));
    EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("O primeiro mês é posterior ao último.")});
    form->runDialog = [](QDialog &) { return false; };
    form->BtnCarneClick();
    EXPECT_EQ(printed.size(), 1);

    // Unsaved changes are not in the database the slips are issued from.
    dlg.clear();
    type(form->EdNome, QStringLiteral("CARLA SOUZA"));
    form->BtnCarneClick();
    EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Grave o cliente antes de imprimir o carnê.")});
    EXPECT_EQ(printed.size(), 1);
    clients::clientOpeners().contractSlips = nullptr;
}
