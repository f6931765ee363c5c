// The record forms: the close question with each answer, Enter per field,
// refused saves that keep what was typed, the city form's states button, the
// providers' money fields, and the company and configuration rows.

#include "DataModuleFixture.h"
#include "ModalDriver.h"

#include "widgets/DbEditors.h"
#include "widgets/DbLookupCombo.h"
#include "forms/UCaDCid.h"
#include "forms/UCadConveniado.h"
#include "forms/UCadUf.h"
#include "forms/UConf.h"
#include "forms/UEmpresa.h"
#include "forms/UPesqUF.h"
#include "sql/Error.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

using velmora::test::DataModuleFixture;
using velmora::test::flushDeletes;
using velmora::test::onModal;
using velmora::test::pressOn;
using velmora::test::typeText;

namespace {

class StateRecord : public DataModuleFixture
{
protected:
    // A new state row in a shown form with a name typed but not yet written.
    std::unique_ptr<TFCadUf> newStateTyped(const QString &name)
    {
        dm.QUf.open();
        dm.QUf.append();
        auto f = std::make_unique<TFCadUf>();
        f->show();
        typeText(f->EdDescricao, name);
        return f;
    }
};

TEST_F(StateRecord, CloseQuestionFollowsTheAnswer)
{
    const struct
    {
        const char *what;
        void (ScriptedDialogs::*answer)();
        bool stored;
        bool stillOpen;
    } cases[] = {
            {"yes saves", &ScriptedDialogs::answerSave, true, false},
            {"no discards", &ScriptedDialogs::answerDiscard, false, false},
            {"cancel stays", &ScriptedDialogs::answerCancel, false, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QStringLiteral("Estado %1").arg(++n);
        dlg.clear();
        auto f = newStateTyped(name);
        (dlg.*c.answer)();
        f->close(); // the system close command
        EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::SaveChanges),
                  QStringList {QStringLiteral("O Arquivo foi alterado! Deseja salvar as alterações?")})
                << c.what;
        EXPECT_EQ(f->isVisible(), c.stillOpen) << c.what;
        EXPECT_EQ(committedCount(QStringLiteral("UF"), QStringLiteral("DESCRICAO = '%1'").arg(name)), c.stored ? 1 : 0)
                << c.what;
        if (c.stillOpen) {
            // The typed values are still there; Esc then leaves without asking.
            EXPECT_EQ(f->EdDescricao->text(), name);
            EXPECT_EQ(dm.QUf.state(), sql::DatasetState::Insert);
            dlg.clear();
            QTest::keyClick(f->EdDescricao, Qt::Key_Escape);
            EXPECT_FALSE(f->isVisible());
            EXPECT_TRUE(dlg.shown().isEmpty());
        }
        EXPECT_EQ(dm.QUf.state(), sql::DatasetState::Browse) << c.what;
        f.reset();
    }
}

TEST_F(StateRecord, EnterMovesToTheAbbreviationThenSaves)
{
    auto f = newStateTyped(QStringLiteral("Tocantins Novo"));
    QTest::keyClick(f->EdDescricao, Qt::Key_Return);
    EXPECT_EQ(f->focusWidget(), f->EdSigla);
    EXPECT_TRUE(f->isVisible());
    typeText(f->EdSigla, QStringLiteral("TN"));
    QTest::keyClick(f->EdSigla, Qt::Key_Return);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(committedCount(QStringLiteral("UF"), QStringLiteral("DESCRICAO = 'Tocantins Novo' AND SIGLA = 'TN'")), 1);
    EXPECT_TRUE(dlg.shown().isEmpty());
    f.reset();
}

TEST_F(StateRecord, SavingUnchangedRowStillClosesAndClosingUnchangedAsksNothing)
{
    dm.QUf.open();
    dm.QUf.edit();
    auto f = std::make_unique<TFCadUf>();
    f->show();
    QTest::keyClick(f->EdDescricao, Qt::Key_F6);
    EXPECT_FALSE(f->isVisible());
    f.reset();

    dm.QUf.edit();
    f = std::make_unique<TFCadUf>();
    f->show();
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(dlg.shown().isEmpty());
    f.reset();
}

class CityRecord : public DataModuleFixture
{ };

TEST_F(CityRecord, RefusedSaveSaysWhyAndKeepsWhatWasTyped)
{
    dm.QUf.open();
    dm.QCidade.open();
    dm.QCidade.append();
    auto f = std::make_unique<TFCaDCid>();
    f->show();
    typeText(f->EdDescricao, QStringLiteral("Cidade Perdida"));
    dm.QCidade.fieldByName(QStringLiteral("CODUF")).setValue(987654); // a state that does not exist
    EXPECT_FALSE(f->BtnGravarClick());
    const QStringList errors = dlg.texts(ScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Não foi possível gravar"))) << errors[0].toStdString();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(dm.QCidade.state(), sql::DatasetState::Insert);
    EXPECT_EQ(f->EdDescricao->text(), QStringLiteral("Cidade Perdida"));

    // The same through the close question: "Yes" fails, so the window stays.
    dlg.answerSave();
    f->close();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Error).size(), 2);
    EXPECT_EQ(dm.QCidade.state(), sql::DatasetState::Insert);

    // Corrected, it saves.
    const int ac = committed(QStringLiteral("SELECT CODUF FROM UF WHERE SIGLA = 'AC'")).toInt();
    ASSERT_TRUE(f->EdUf->selectKey(ac));
    EXPECT_TRUE(f->BtnGravarClick());
    EXPECT_EQ(committedCount(QStringLiteral("CIDADES"),
                             QStringLiteral("DESCRICAO = 'Cidade Perdida' AND CODUF = %1").arg(ac)),
              1);
    f.reset();
}

// Two workstations on one city: B renames it and saves while A has it open. A's
// save writes nothing and says why, keeps what A typed; Esc shows B's name, and
// A can then save over it knowingly.
TEST_F(CityRecord, ARowChangedAtAnotherWorkstationIsNotSavedOver)
{
    dm.QUf.open();
    dm.QCidade.open();
    const int cod = dm.QCidade.fieldByName(QStringLiteral("CODCIDADE")).asInteger();
    dm.QCidade.edit();
    auto f = std::make_unique<TFCaDCid>();
    f->show();
    seed({QStringLiteral("UPDATE CIDADES SET DESCRICAO = 'Nome de B' WHERE CODCIDADE = %1").arg(cod)});
    f->EdDescricao->selectAll();
    typeText(f->EdDescricao, QStringLiteral("Nome de A"));
    EXPECT_FALSE(f->BtnGravarClick());
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Error), QStringList {QString::fromUtf8(sql::kChangedElsewhereMessage)});
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->EdDescricao->text(), QStringLiteral("Nome de A"));
    EXPECT_EQ(dm.QCidade.state(), sql::DatasetState::Edit);
    EXPECT_EQ(committed(QStringLiteral("SELECT DESCRICAO FROM CIDADES WHERE CODCIDADE = %1").arg(cod)).toString(),
              QStringLiteral("Nome de B"));

    QTest::keyClick(f->EdDescricao, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(dm.QCidade.fieldByName(QStringLiteral("DESCRICAO")).asString(), QStringLiteral("Nome de B"));
    f.reset();

    dm.QCidade.edit();
    f = std::make_unique<TFCaDCid>();
    f->show();
    EXPECT_EQ(f->EdDescricao->text(), QStringLiteral("Nome de B"));
    f->EdDescricao->selectAll();
    typeText(f->EdDescricao, QStringLiteral("Nome de A"));
    EXPECT_TRUE(f->BtnGravarClick());
    EXPECT_EQ(committed(QStringLiteral("SELECT DESCRICAO FROM CIDADES WHERE CODCIDADE = %1").arg(cod)).toString(),
              QStringLiteral("Nome de A"));
    f.reset();
}

// The same check where the other workstation changed only a note (a blob) or a
// price (a double) of a provider.
TEST_F(CityRecord, AProviderChangedAtAnotherWorkstationIsNotSavedOver)
{
    seed({QStringLiteral("INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME, VALORCONSULTA, OBS) "
                         "VALUES (GEN_ID(GEN_CONVENIADOS, 1), 'Clinica', 0.1, 'nota')")});
    sql::Query lista(dm.Db, dm.Ts);
    lista.setSql(QStringLiteral("SELECT DISTINCT(ESPECIALIDADE) AS ESPECIALIDADE FROM CONVENIADOS"));
    for (const char *change : {"OBS = 'nota de B'", "VALORCONSULTA = 0.3"}) {
        SCOPED_TRACE(change);
        dlg.clear();
        dm.QConveniados.close();
        dm.QConveniados.open();
        dm.QConveniados.edit();
        auto f = std::make_unique<TFCadConveniado>(lista);
        f->show();
        seed({QStringLiteral("UPDATE CONVENIADOS SET %1").arg(QLatin1String(change))});
        f->EdDescricao->selectAll();
        typeText(f->EdDescricao, QStringLiteral("Clinica de A"));
        EXPECT_FALSE(f->BtnGravarClick());
        EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Error),
                  QStringList {QString::fromUtf8(sql::kChangedElsewhereMessage)});
        EXPECT_EQ(committedCount(QStringLiteral("CONVENIADOS"), QStringLiteral("NOME = 'Clinica'")), 1);
        f->BtnCancelarClick();
        f.reset();
    }
}

// The connection drops after the row was applied: the save cannot commit and
// Cancel cannot roll back. The window stays open and says nothing was undone.
TEST_F(CityRecord, CancelThatCannotUndoKeepsTheWindowOpenAndSaysSo)
{
    dm.QUf.open();
    dm.QCidade.open();
    dm.QCidade.edit();
    auto f = std::make_unique<TFCaDCid>();
    f->show();
    f->EdDescricao->selectAll();
    typeText(f->EdDescricao, QStringLiteral("Nome Novo"));
    dm.QCidade.afterPost = [this](sql::Query &) { velmora::test::cutOff(dm.Db); };
    EXPECT_FALSE(f->BtnGravarClick());
    dm.QCidade.afterPost = nullptr;
    ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::Error).size(), 1);

    EXPECT_FALSE(f->BtnCancelarClick());
    EXPECT_TRUE(f->isVisible());
    const QStringList errors = dlg.texts(ScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Não foi possível desfazer"))) << errors[1].toStdString();
    // Closing asks, as the applied row would be lost; "No" cannot undo it either.
    dlg.answerDiscard();
    f->close();
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::SaveChanges).size(), 1);
    EXPECT_TRUE(f->isVisible());
    f->hide();
    f.reset();
}

TEST_F(CityRecord, EnterGoesFromTheNameToTheStateWhichSaves)
{
    dm.QUf.open();
    dm.QCidade.open();
    dm.QCidade.append();
    auto f = std::make_unique<TFCaDCid>();
    f->show();
    EXPECT_EQ(f->focusWidget(), f->EdDescricao);
    typeText(f->EdDescricao, QStringLiteral("Xapuri Velho"));
    QTest::keyClick(f->EdDescricao, Qt::Key_Return);
    EXPECT_EQ(f->focusWidget(), f->EdUf);
    const int ac = committed(QStringLiteral("SELECT CODUF FROM UF WHERE SIGLA = 'AC'")).toInt();
    ASSERT_TRUE(f->EdUf->selectKey(ac));
    QTest::keyClick(f->EdUf, Qt::Key_Return);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(committedCount(QStringLiteral("CIDADES"),
                             QStringLiteral("DESCRICAO = 'Xapuri Velho' AND CODUF = %1").arg(ac)),
              1);
    f.reset();
}

TEST_F(CityRecord, StatesButtonOpensTheSearchAndReloadsTheList)
{
    dm.QUf.open();
    dm.QCidade.open();
    dm.QCidade.append();
    auto f = std::make_unique<TFCaDCid>();
    f->show();
    typeText(f->EdDescricao, QStringLiteral("Palmas Novas"));
    const int before = f->EdUf->count();
    seed({QStringLiteral("INSERT INTO UF (CODUF, DESCRICAO, SIGLA) VALUES (GEN_ID(GEN_UF, 1), 'Novo Estado', 'NE')")});
    onModal<TFPesqUF>([](TFPesqUF *s) { pressOn(s, Qt::Key_Escape); });
    f->BtnUf->click();
    EXPECT_TRUE(dm.QUf.isActive());
    EXPECT_EQ(f->EdUf->count(), before + 1);
    EXPECT_EQ(dm.QCidade.state(), sql::DatasetState::Insert);
    EXPECT_EQ(f->EdDescricao->text(), QStringLiteral("Palmas Novas"));
    f->BtnCancelarClick();
    f.reset();
}

TEST_F(CityRecord, ProviderValuesAcceptPointOrCommaAndListsAreFilled)
{
    seed({QStringLiteral("INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME, ESPECIALIDADE) "
                         "VALUES (GEN_ID(GEN_CONVENIADOS, 1), 'Ana', 'Pediatria')")});
    sql::Query lista(dm.Db, dm.Ts);
    lista.setSql(QStringList {QStringLiteral("SELECT DISTINCT(ESPECIALIDADE) AS ESPECIALIDADE"),
                              QStringLiteral("FROM CONVENIADOS"), QStringLiteral("ORDER BY ESPECIALIDADE")});
    const struct
    {
        const char *name;
        const char *typed;
        double stored;
    } cases[] = {{"Com Ponto de Milhar", "1.212,5", 1212.5}, {"Com Virgula", "12,5", 12.5}};
    for (const auto &c : cases) {
        dm.QConveniados.open();
        dm.QConveniados.append();
        auto f = std::make_unique<TFCadConveniado>(lista);
        f->show();
        EXPECT_NE(f->EdEspecialidade->findText(QStringLiteral("Pediatria")), -1);
        EXPECT_GT(f->EdCidade->count(), 100);
        typeText(f->EdDescricao, QString::fromLatin1(c.name));
        QTest::keyClick(f->EdDescricao, Qt::Key_Return);
        EXPECT_EQ(f->focusWidget()->parentWidget() == f->EdEspecialidade || f->focusWidget() == f->EdEspecialidade,
                  true);
        f->EdValorConsulta->setFocus();
        typeText(f->EdValorConsulta, QString::fromLatin1(c.typed));
        QTest::keyClick(f->EdValorConsulta, Qt::Key_F6); // typed value still in the field: written on save
        EXPECT_FALSE(f->isVisible()) << c.name;
        EXPECT_DOUBLE_EQ(committed(QStringLiteral("SELECT VALORCONSULTA FROM CONVENIADOS WHERE NOME = '%1'")
                                           .arg(QString::fromLatin1(c.name)))
                                 .toDouble(),
                         c.stored)
                << c.name;
        f.reset();
    }
}

TEST_F(CityRecord, CompanyFormOnAnEmptyTableCreatesTheRow)
{
    ASSERT_EQ(committedCount(QStringLiteral("EMPRESA"), QStringLiteral("1=1")), 0);
    auto f = std::make_unique<TFEmpresa>();
    QPointer<TFEmpresa> guard(f.get());
    f->show();
    EXPECT_EQ(dm.QEmpresa.state(), sql::DatasetState::Insert);
    typeText(f->EdRazaoSocial, QStringLiteral("Velmora Benefícios Ltda"));
    QTest::keyClick(f->EdRazaoSocial, Qt::Key_F6);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(committedCount(QStringLiteral("EMPRESA"), QStringLiteral("RAZASOCIAL = 'Velmora Benefícios Ltda'")), 1);
    flushDeletes();
    EXPECT_TRUE(guard); // closing does not free it: its owner does
    f.reset();
    EXPECT_FALSE(guard);

    // Opened again: edits that row, Esc discards the change.
    f = std::make_unique<TFEmpresa>();
    f->show();
    EXPECT_EQ(dm.QEmpresa.state(), sql::DatasetState::Edit);
    f->EdRazaoSocial->selectAll();
    typeText(f->EdRazaoSocial, QStringLiteral("Outra"));
    QTest::keyClick(f->EdRazaoSocial, Qt::Key_Escape);
    EXPECT_EQ(committedCount(QStringLiteral("EMPRESA"), QStringLiteral("1=1")), 1);
    EXPECT_EQ(dm.QEmpresa.fieldByName(QStringLiteral("RAZASOCIAL")).asString(),
              QStringLiteral("Velmora Benefícios Ltda"));
}

TEST_F(CityRecord, ConfigurationStoresTheBaseSalary)
{
    TFConf::PrepareEdit();
    EXPECT_EQ(dm.QConf.state(), sql::DatasetState::Insert);
    auto f = std::make_unique<TFConf>();
    f->show();
    f->EdSalarioBase->setFocus();
    typeText(f->EdSalarioBase, QStringLiteral("1412,00"));
    QTest::keyClick(f->EdSalarioBase, Qt::Key_F6);
    EXPECT_DOUBLE_EQ(committed(QStringLiteral("SELECT SALARIOBASE FROM CONF")).toDouble(), 1412.0);
}

} // namespace
