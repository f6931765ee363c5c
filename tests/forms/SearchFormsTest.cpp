// The register searches over a fresh database: prefix search on Enter with
// any typed text, New/Change/Delete/Esc, the closing rules, the providers'
// speciality search with its remembered order, and the row chooser.

#include "DataModuleFixture.h"
#include "ModalDriver.h"

#include "widgets/DbGrid.h"
#include "widgets/PictureButton.h"
#include "forms/SearchSql.h"
#include "forms/UCaDCid.h"
#include "forms/UCaDRamo.h"
#include "forms/UCadConveniado.h"
#include "forms/UPesqCid.h"
#include "forms/UPesqConveniado.h"
#include "forms/UPesqRamo.h"
#include "forms/UPesqSimples.h"
#include "forms/UPesqUF.h"

#include "widgets/DbEditors.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using velmora::test::DataModuleFixture;
using velmora::test::flushDeletes;
using velmora::test::onModal;
using velmora::test::pressOn;
using velmora::test::typeText;

namespace {

QStringList column(sql::Query &q, const QString &field)
{
    QStringList out;
    if (!q.isActive()) return out;
    const int n = q.recordCount();
    const int idx = q.fieldByName(field).index();
    for (int row = 0; row < n; ++row)
        out << q.valueAt(row, idx).toString().trimmed();
    return out;
}

TEST(SearchSql, BuildsTheThreeLinesAndALiteralPattern)
{
    EXPECT_EQ(searchsql::lines(QStringLiteral("CIDADES"), QString(), QStringLiteral("DESCRICAO")),
              (QStringList {QStringLiteral("SELECT * FROM CIDADES"), QString(), QStringLiteral("ORDER BY DESCRICAO")}));
    const struct
    {
        const char *typed;
        const char *pattern;
    } cases[] = {
            {"ab", "ab%"}, {"", "%"}, {"50%", "50\\%%"}, {"a_b", "a\\_b%"}, {"c:\\x", "c:\\\\x%"}, {"D'Á", "D'Á%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(searchsql::likePrefixPattern(QString::fromUtf8(c.typed)), QString::fromUtf8(c.pattern)) << c.typed;
    // The typed text is a parameter, never part of the statement.
    const SearchStatement st = searchsql::prefix(QStringLiteral("DESCRICAO"), QStringLiteral("x' OR 1=1 --"));
    EXPECT_FALSE(st.where.contains(QStringLiteral("OR 1=1")));
}

class CitySearch : public DataModuleFixture
{
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        seed({QStringLiteral(
                      "INSERT INTO CIDADES (CODCIDADE, CODUF, DESCRICAO) SELECT GEN_ID(GEN_CIDADES, 1), CODUF, '%1' "
                      "FROM UF WHERE SIGLA = 'AC'")
                      .arg(QStringLiteral("Barra do Rio")),
              QStringLiteral("INSERT INTO CIDADES (CODCIDADE, CODUF, DESCRICAO) SELECT GEN_ID(GEN_CIDADES, 1), CODUF, "
                             "'D''Ávila' FROM UF WHERE SIGLA = 'BA'"),
              QStringLiteral("INSERT INTO CIDADES (CODCIDADE, CODUF, DESCRICAO) SELECT GEN_ID(GEN_CIDADES, 1), CODUF, "
                             "'100% Verde' FROM UF WHERE SIGLA = 'BA'"),
              QStringLiteral("INSERT INTO CIDADES (CODCIDADE, CODUF, DESCRICAO) SELECT GEN_ID(GEN_CIDADES, 1), CODUF, "
                             "'A_B' FROM UF WHERE SIGLA = 'BA'"),
              QStringLiteral("INSERT INTO CIDADES (CODCIDADE, CODUF, DESCRICAO) SELECT GEN_ID(GEN_CIDADES, 1), CODUF, "
                             "'AxB' FROM UF WHERE SIGLA = 'BA'"),
              QStringLiteral("INSERT INTO CIDADES (CODCIDADE, CODUF, DESCRICAO) SELECT GEN_ID(GEN_CIDADES, 1), CODUF, "
                             "NULL FROM UF WHERE SIGLA = 'BA'")});
        form = std::make_unique<TFPesqCid>();
        form->show();
    }
    void TearDown() override
    {
        form.reset();
        DataModuleFixture::TearDown();
    }
    void search(const QString &typed)
    {
        form->EdPesquisa->setFocus();
        form->EdPesquisa->clear();
        typeText(form->EdPesquisa, typed);
        QTest::keyClick(form->EdPesquisa, Qt::Key_Return);
    }
    std::unique_ptr<TFPesqCid> form;
};

TEST_F(CitySearch, PrefixSearchOnEnterMatchesTypedTextLiterally)
{
    const struct
    {
        const char *typed;
        QStringList mustHave;
        QStringList mustNotHave;
    } cases[] = {
            {"rio", {QStringLiteral("Rio Branco")}, {QStringLiteral("Barra do Rio")}},
            {"RIO b", {QStringLiteral("Rio Branco")}, {QStringLiteral("Barra do Rio")}},
            {"d'", {QStringLiteral("D'Ávila")}, {}},
            {"d'á", {QStringLiteral("D'Ávila")}, {}},
            {"são p", {QStringLiteral("São Paulo")}, {}},
            {"100%", {QStringLiteral("100% Verde")}, {}},
            {"a_", {QStringLiteral("A_B")}, {QStringLiteral("AxB")}},
            {"%", {}, {QStringLiteral("100% Verde"), QStringLiteral("Rio Branco")}},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        search(typed);
        const QStringList rows = column(dm.QCidade, QStringLiteral("DESCRICAO"));
        for (const QString &name : rows)
            EXPECT_TRUE(name.startsWith(typed, Qt::CaseInsensitive)) << c.typed << " listed " << name.toStdString();
        for (const QString &name : c.mustHave)
            EXPECT_TRUE(rows.contains(name)) << c.typed << " misses " << name.toStdString();
        for (const QString &name : c.mustNotHave)
            EXPECT_FALSE(rows.contains(name)) << c.typed << " lists " << name.toStdString();
        // Found rows move the focus to the grid; nothing found keeps it in the edit.
        EXPECT_EQ(form->focusWidget(),
                  rows.isEmpty() ? static_cast<QWidget *>(form->EdPesquisa) : static_cast<QWidget *>(form->Grid))
                << c.typed;
    }
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Error), QStringList());
    EXPECT_EQ(dm.QCidade.sql().value(0), QStringLiteral("SELECT * FROM CIDADES"));
    EXPECT_EQ(dm.QCidade.sql().value(2), QStringLiteral("ORDER BY DESCRICAO"));
}

TEST_F(CitySearch, EmptyTextListsEveryNamedRowInOrderAndTypingAloneDoesNotSearch)
{
    search(QStringLiteral("rio"));
    const int afterRio = dm.QCidade.recordCount();
    typeText(form->EdPesquisa, QStringLiteral("xyz")); // no Enter: no search
    EXPECT_EQ(dm.QCidade.recordCount(), afterRio);

    search(QString());
    const QStringList rows = column(dm.QCidade, QStringLiteral("DESCRICAO"));
    EXPECT_EQ(rows.size(),
              committed(QStringLiteral("SELECT COUNT(*) FROM CIDADES WHERE DESCRICAO IS NOT NULL")).toInt());
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM CIDADES WHERE DESCRICAO IS NULL")).toInt(), 1);
    EXPECT_FALSE(rows.contains(QString()));
    // Ordered by DESCRICAO as the database orders it.
    QStringList byDb;
    sql::Query q(fdb.db(), fdb.tr());
    q.setSql(QStringLiteral("SELECT DESCRICAO FROM CIDADES WHERE DESCRICAO IS NOT NULL ORDER BY DESCRICAO"));
    q.open();
    byDb = column(q, QStringLiteral("DESCRICAO"));
    EXPECT_EQ(rows, byDb);
}

TEST_F(CitySearch, OpensOnEveryCityShownInTheGrid)
{
    // The view fetches what it can show from the event loop, in its own time.
    (void)QTest::qWaitFor([&] { return form->Grid->model()->rowCount() > 10; }, 5000);
    EXPECT_TRUE(dm.QCidade.isActive());
    EXPECT_GT(form->Grid->model()->rowCount(), 10);
    EXPECT_EQ(form->focusWidget(), form->EdPesquisa);
}

TEST_F(CitySearch, ClosingLeavesTheDatasetClosedAndUnfilteredAndClosesStates)
{
    search(QStringLiteral("rio"));
    EXPECT_TRUE(dm.QUf.isActive());
    QTest::keyClick(form->Grid, Qt::Key_Escape);
    flushDeletes();
    EXPECT_FALSE(form->isVisible()); // closed; its owner frees it
    EXPECT_FALSE(dm.QCidade.isActive());
    EXPECT_FALSE(dm.QUf.isActive());
    EXPECT_EQ(dm.QCidade.sql(),
              (QStringList {QStringLiteral("SELECT * FROM CIDADES"), QString(), QStringLiteral("ORDER BY DESCRICAO")}));
}

TEST_F(CitySearch, DeletingACityInUseSaysSoAndKeepsIt)
{
    const int cod = committed(QStringLiteral("SELECT CODCIDADE FROM CIDADES WHERE DESCRICAO = 'Rio Branco'")).toInt();
    seed({QStringLiteral("INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA, CODCIDADE) "
                         "VALUES (GEN_ID(GEN_PESSOAS, 1), 'Maria', 'F', %1)")
                  .arg(cod)});
    search(QStringLiteral("rio b"));
    ASSERT_EQ(column(dm.QCidade, QStringLiteral("DESCRICAO")), QStringList {QStringLiteral("Rio Branco")});
    dlg.answerYes();
    QTest::keyClick(form->Grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo), QStringList {QStringLiteral("Excluir Arquivo?")});
    const QStringList errors = dlg.texts(ScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Não foi possível excluir: este registro ainda está em uso")))
            << errors[0].toStdString();
    EXPECT_EQ(committedCount(QStringLiteral("CIDADES"), QStringLiteral("CODCIDADE = %1").arg(cod)), 1);
    EXPECT_EQ(column(dm.QCidade, QStringLiteral("DESCRICAO")), QStringList {QStringLiteral("Rio Branco")});
}

// Ctrl+Del in the search text edits the text; only in the grid does it ask to
// delete the current row.
class SearchKeys : public DataModuleFixture
{ };

TEST_F(SearchKeys, CtrlDelDeletesOnlyFromTheGrid)
{
    const std::function<std::unique_ptr<TFPesqPadrao>()> forms[] = {[] { return std::make_unique<TFPesqUF>(); },
                                                                    [] { return std::make_unique<TFPesqCid>(); },
                                                                    [] { return std::make_unique<TFPesqRamo>(); }};
    for (const auto &make : forms) {
        std::unique_ptr<TFPesqPadrao> form = make();
        SCOPED_TRACE(form->metaObject()->className());
        form->show();
        QApplication::setActiveWindow(form.get());
        form->EdPesquisa->setFocus();
        QTest::keyClick(form->EdPesquisa, Qt::Key_Return); // every row
        ASSERT_FALSE(form->dataset().isEmpty());
        const int rows = form->dataset().recordCount();
        form->EdPesquisa->setFocus();
        form->EdPesquisa->setText(QStringLiteral("palavra outra"));
        form->EdPesquisa->setCursorPosition(0);
        dlg.clear();
        dlg.answerYes(); // were the question asked, Enter on its default would delete
        pressOn(form.get(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_TRUE(dlg.shown().isEmpty());
        EXPECT_EQ(form->EdPesquisa->text(), QStringLiteral("outra"));
        EXPECT_EQ(form->dataset().recordCount(), rows);

        dlg.clear();
        dlg.answerNo();
        form->Grid->setFocus();
        pressOn(form.get(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo), QStringList {QStringLiteral("Excluir Arquivo?")});
        EXPECT_EQ(form->dataset().recordCount(), rows);
        form.reset();
    }
}

class BranchRegister : public DataModuleFixture
{
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        form = std::make_unique<TFPesqRamo>();
        form->show();
    }
    void TearDown() override
    {
        form.reset();
        DataModuleFixture::TearDown();
    }
    void select(const QString &name)
    {
        form->EdPesquisa->setText(name);
        QTest::keyClick(form->EdPesquisa, Qt::Key_Return);
        ASSERT_FALSE(dm.QRamoAtiv.isEmpty());
        ASSERT_EQ(dm.QRamoAtiv.fieldByName(QStringLiteral("DESCRICAO")).asString(), name);
    }
    std::unique_ptr<TFPesqRamo> form;
};

TEST_F(BranchRegister, NewRowTypedAndSavedWithEnterIsCommitted)
{
    onModal<TFCaDRamo>([](TFCaDRamo *f) {
        EXPECT_EQ(f->focusWidget(), f->EdDescricao);
        typeText(f->EdDescricao, QStringLiteral("Zootecnia d'Oeste"));
        pressOn(f, Qt::Key_Return); // the only field: Enter saves
    });
    QTest::keyClick(form->EdPesquisa, Qt::Key_F2);
    EXPECT_EQ(committedCount(QStringLiteral("RAMOATIVIDADE"), QStringLiteral("DESCRICAO = 'Zootecnia d''Oeste'")), 1);
    EXPECT_EQ(dm.QRamoAtiv.state(), sql::DatasetState::Browse);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(BranchRegister, ChangeWithF4AndF6SavesTheCurrentRow)
{
    seed({QStringLiteral(
            "INSERT INTO RAMOATIVIDADE (CODRAMO, DESCRICAO) VALUES (GEN_ID(GEN_RAMOATIVIDADE, 1), 'Zebu')")});
    select(QStringLiteral("Zebu"));
    onModal<TFCaDRamo>([](TFCaDRamo *f) {
        f->EdDescricao->selectAll();
        typeText(f->EdDescricao, QStringLiteral("Zebuíno"));
        pressOn(f, Qt::Key_F6);
    });
    QTest::keyClick(form->Grid, Qt::Key_F4);
    EXPECT_EQ(committedCount(QStringLiteral("RAMOATIVIDADE"), QStringLiteral("DESCRICAO = 'Zebuíno'")), 1);
    EXPECT_EQ(committedCount(QStringLiteral("RAMOATIVIDADE"), QStringLiteral("DESCRICAO = 'Zebu'")), 0);
}

TEST_F(BranchRegister, EscOnAPartlyFilledNewRowStoresNothingAndAsksNothing)
{
    const int before = committedCount(QStringLiteral("RAMOATIVIDADE"), QStringLiteral("1=1"));
    onModal<TFCaDRamo>([](TFCaDRamo *f) {
        typeText(f->EdDescricao, QStringLiteral("Meio digitado"));
        pressOn(f, Qt::Key_Escape);
    });
    form->ImNovoClick();
    EXPECT_TRUE(dlg.shown().isEmpty());
    EXPECT_EQ(committedCount(QStringLiteral("RAMOATIVIDADE"), QStringLiteral("1=1")), before);
    EXPECT_EQ(dm.QRamoAtiv.state(), sql::DatasetState::Browse);
    EXPECT_FALSE(column(dm.QRamoAtiv, QStringLiteral("DESCRICAO")).contains(QStringLiteral("Meio digitado")));
}

TEST_F(BranchRegister, DeleteAsksAndOnlyYesDeletesAndCommits)
{
    seed({QStringLiteral(
            "INSERT INTO RAMOATIVIDADE (CODRAMO, DESCRICAO) VALUES (GEN_ID(GEN_RAMOATIVIDADE, 1), 'Zebu')")});
    select(QStringLiteral("Zebu"));
    dlg.answerNo();
    form->ExcluirArquivo1->trigger();
    EXPECT_EQ(committedCount(QStringLiteral("RAMOATIVIDADE"), QStringLiteral("DESCRICAO = 'Zebu'")), 1);
    dlg.answerYes();
    QTest::keyClick(form->Grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo),
              (QStringList {QStringLiteral("Excluir Arquivo?"), QStringLiteral("Excluir Arquivo?")}));
    EXPECT_EQ(committedCount(QStringLiteral("RAMOATIVIDADE"), QStringLiteral("DESCRICAO = 'Zebu'")), 0);
    EXPECT_TRUE(dm.QRamoAtiv.isEmpty());
}

TEST_F(BranchRegister, EnterInAnEmptyGridDoesNothingButF4StartsANewRow)
{
    form->EdPesquisa->setText(QStringLiteral("nada com este nome"));
    QTest::keyClick(form->EdPesquisa, Qt::Key_Return);
    ASSERT_TRUE(dm.QRamoAtiv.isEmpty());
    form->GridKeyPress(); // nothing to change: no window
    EXPECT_EQ(dm.QRamoAtiv.state(), sql::DatasetState::Browse);
    sql::DatasetState seen = sql::DatasetState::Inactive;
    onModal<TFCaDRamo>([&](TFCaDRamo *f) {
        seen = f->dataset().state();
        f->BtnCancelarClick();
    });
    form->ImAlterarClick();
    EXPECT_EQ(seen, sql::DatasetState::Insert);
}

TEST_F(BranchRegister, StatesSearchHasNoSearchOrActivatePictureButF3Works)
{
    auto uf = std::make_unique<TFPesqUF>();
    uf->show();
    EXPECT_EQ(uf->ImLoc, nullptr);
    EXPECT_EQ(uf->ImAtivar, nullptr);
    EXPECT_NE(uf->ImNovo, nullptr);
    uf->Grid->setFocus();
    QTest::keyClick(uf->Grid, Qt::Key_F3);
    EXPECT_EQ(uf->focusWidget(), uf->EdPesquisa);
    QTest::keyClick(uf->EdPesquisa, Qt::Key_Escape);
}

class ProviderSearch : public DataModuleFixture
{
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        const char *rows[][2] = {
                {"Ana", "Pediatria"}, {"Bruno", "Cardiologia"}, {"Carla", "Cardiologia"}, {"Abel", "Ortopedia"}};
        QStringList st;
        for (const auto &r : rows)
            st << QStringLiteral("INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME, ESPECIALIDADE) "
                                 "VALUES (GEN_ID(GEN_CONVENIADOS, 1), '%1', '%2')")
                            .arg(QLatin1String(r[0]), QLatin1String(r[1]));
        seed(st);
    }
};

TEST_F(ProviderSearch, SpecialitySearchFiltersAndItsOrderOutlivesTheForm)
{
    auto form = std::make_unique<TFPesqConveniado>();
    form->show();
    QStringList items;
    for (int i = 0; i < form->CBESPECIALIDADE->count(); ++i)
        items << form->CBESPECIALIDADE->itemText(i);
    EXPECT_EQ(items,
              (QStringList {QStringLiteral("Cardiologia"), QStringLiteral("Ortopedia"), QStringLiteral("Pediatria")}));

    form->CBESPECIALIDADE->setFocus();
    form->CBESPECIALIDADE->setEditText(QStringLiteral("card"));
    QTest::keyClick(form->CBESPECIALIDADE, Qt::Key_Return);
    EXPECT_EQ(form->SearchField, QStringLiteral("ESPECIALIDADE"));
    EXPECT_EQ(column(dm.QConveniados, QStringLiteral("NOME")),
              (QStringList {QStringLiteral("Bruno"), QStringLiteral("Carla")}));
    QTest::keyClick(form->Grid, Qt::Key_Escape);

    // Reopened: every provider, still in speciality order.
    auto again = std::make_unique<TFPesqConveniado>();
    again->show();
    EXPECT_EQ(column(dm.QConveniados, QStringLiteral("ESPECIALIDADE")),
              (QStringList {QStringLiteral("Cardiologia"), QStringLiteral("Cardiologia"), QStringLiteral("Ortopedia"),
                            QStringLiteral("Pediatria")}));
    // A search by name brings the order by name back.
    QTest::keyClick(again->EdPesquisa, Qt::Key_Return);
    EXPECT_EQ(again->SearchField, QStringLiteral("NOME"));
    EXPECT_EQ(column(dm.QConveniados, QStringLiteral("NOME")),
              (QStringList {QStringLiteral("Abel"), QStringLiteral("Ana"), QStringLiteral("Bruno"),
                            QStringLiteral("Carla")}));
    again.reset();
}

TEST_F(ProviderSearch, ASpecialityTypedInTheRecordJoinsTheList)
{
    auto form = std::make_unique<TFPesqConveniado>();
    form->show();
    onModal<TFCadConveniado>([](TFCadConveniado *f) {
        typeText(f->EdDescricao, QStringLiteral("Davi"));
        f->EdEspecialidade->setFocus();
        typeText(f->EdEspecialidade->lineEdit(), QStringLiteral("Neurologia"));
        pressOn(f, Qt::Key_F6);
    });
    QTest::keyClick(form->EdPesquisa, Qt::Key_F2);
    EXPECT_EQ(committedCount(QStringLiteral("CONVENIADOS"),
                             QStringLiteral("NOME = 'Davi' AND ESPECIALIDADE = 'Neurologia'")),
              1);
    EXPECT_NE(form->CBESPECIALIDADE->findText(QStringLiteral("Neurologia")), -1);
    form.reset();
}

TEST_F(ProviderSearch, PrintGoesToTheSearchPrintFormOrSaysItIsNotThere)
{
    auto without = std::make_unique<TFPesqConveniado>();
    without->show();
    without->Imprimir1->trigger();
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::TimedMessage).size(), 1);
    without.reset();

    sql::DataSource *source = nullptr;
    QString type;
    QString person = QStringLiteral("unset");
    auto form =
            std::make_unique<TFPesqConveniado>([&](QWidget *, sql::DataSource *s, const QString &t, const QString &p) {
                source = s;
                type = t;
                person = p;
            });
    form->show();
    QTest::keyClick(form->EdPesquisa, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(source, &dm.DsConveniados);
    EXPECT_EQ(type, QStringLiteral("CONVENIADOS"));
    EXPECT_TRUE(person.isEmpty()); // the providers keep the company pipeline "Empresa1"
    form.reset();
}

class Chooser : public DataModuleFixture
{
protected:
    void setUpChooser(TFPesqSimples &f)
    {
        f.SearchField = QStringLiteral("DESCRICAO");
        f.SearchTable = QStringLiteral("CIDADES");
        f.FieldLabel = QStringLiteral("Descrição");
        f.Subject = QStringLiteral("Cidade");
    }
};

TEST_F(Chooser, StartsEmptyAndReturnsThePickedRow)
{
    TFPesqSimples f;
    setUpChooser(f);
    int rowsAtStart = -1;
    QString title;
    onModal<TFPesqSimples>([&](TFPesqSimples *w) {
        rowsAtStart = w->QPadrao().recordCount();
        title = w->title();
        typeText(w->EdPesquisa, QStringLiteral("rio b"));
        pressOn(w, Qt::Key_Return);
        EXPECT_EQ(w->focusWidget(), w->Grid);
        pressOn(w, Qt::Key_Return);
    });
    ASSERT_EQ(f.exec(), QDialog::Accepted);
    EXPECT_EQ(rowsAtStart, 0);
    EXPECT_EQ(title, QStringLiteral("Pesquisa por Cidade"));
    EXPECT_EQ(f.QPadrao().fieldByName(QStringLiteral("DESCRICAO")).asString(), QStringLiteral("Rio Branco"));
    EXPECT_EQ(f.QPadrao().fieldByName(QStringLiteral("CODCIDADE")).asInteger(),
              committed(QStringLiteral("SELECT CODCIDADE FROM CIDADES WHERE DESCRICAO = 'Rio Branco'")).toInt());
    EXPECT_EQ(f.QPadrao().fieldByName(QStringLiteral("DESCRICAO")).displayLabel(), QStringLiteral("Descrição"));
}

TEST_F(Chooser, EscCancelsAndEnterOnAnEmptyListDoesNothing)
{
    TFPesqSimples f;
    setUpChooser(f);
    onModal<TFPesqSimples>([](TFPesqSimples *w) {
        w->GridKeyPress(); // empty list: stays open
        EXPECT_TRUE(w->isVisible());
        pressOn(w, Qt::Key_Escape);
    });
    EXPECT_EQ(f.exec(), QDialog::Rejected);
}

} // namespace
