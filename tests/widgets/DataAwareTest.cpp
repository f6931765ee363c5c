#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/DbLookupCombo.h"
#include "widgets/ScriptedDialogs.h"

#include "FreshDatabase.h"
#include "sql/DataSource.h"
#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Field.h"
#include "sql/Query.h"
#include "sql/Transaction.h"
#include "sql/UpdateSql.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A small window over a fresh database: the states list, a providers
// dataset with one row, and a client row, as the register windows use them.
class DataAwareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fdb.exec(QStringLiteral("INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME, VALORCONSULTA, VALORPLANO) "
                                "VALUES (1, 'CLINICA SAO JOSE', 80, 1234.5)"));
        fdb.exec(QStringLiteral("INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA, DATACAD, STATUS) "
                                "VALUES (1, 'JOSE DA SILVA', 'F', '2009-01-05', 'A')"));
        fdb.commit();

        uf = std::make_unique<sql::Query>(fdb.db(), fdb.tr());
        uf->setSql(QStringLiteral("SELECT * FROM UF ORDER BY DESCRICAO"));
        uf->open();
        dsUf.setDataSet(uf.get());

        conv = openTable(QStringLiteral("CONVENIADOS"), QStringLiteral("CODCONVENIADOS"), &upConv);
        dsConv.setDataSet(conv.get());
        pessoas = openTable(QStringLiteral("PESSOAS"), QStringLiteral("CODPESSOA"), &upPessoas);
        dsPessoas.setDataSet(pessoas.get());

        window.resize(500, 400);
        new QVBoxLayout(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)); // focus moves only in the active window
    }

    std::unique_ptr<sql::Query> openTable(const QString &table, const QString &key, sql::UpdateSql *up)
    {
        auto q = std::make_unique<sql::Query>(fdb.db(), fdb.tr());
        q->setSql(QStringLiteral("SELECT * FROM %1").arg(table));
        q->open();
        QStringList cols;
        for (int i = 0; i < q->fieldCount(); ++i)
            cols << q->field(i).fieldName();
        *up = sql::UpdateSql::forTable(table, cols, key);
        q->setUpdateObject(up);
        return q;
    }

    template<typename W>
    W *add(W *w)
    {
        window.layout()->addWidget(w);
        w->show(); // at once, so it can take the focus
        return w;
    }

    // A second edit to move the focus to, as the user's Tab would.
    QLineEdit *elsewhere()
    {
        if (!m_other) m_other = add(new QLineEdit);
        return m_other;
    }

    velmora::test::FreshDatabase fdb;
    ScriptedDialogs dialogs;
    std::unique_ptr<sql::Query> uf, conv, pessoas;
    sql::UpdateSql upConv, upPessoas;
    sql::DataSource dsUf, dsConv, dsPessoas;
    QWidget window;
    QLineEdit *m_other = nullptr;
};

// A row that cannot be read paints empty, and the user is told once, after
// the paint, instead of seeing blank rows without a word.
TEST_F(DataAwareTest, AGridRowThatCannotBeReadIsTold)
{
    auto *grid = add(new DbGrid);
    grid->setColumns({{QStringLiteral("DESCRICAO"), {}, 200, {}}});
    grid->setCellStyleHook([](sql::Query &, int row, const QString &, CellStyle &) {
        if (row == 2) throw sql::Error(QStringLiteral("conexão perdida"));
    });
    grid->setDataSource(&dsUf);
    grid->viewport()->repaint();
    QApplication::processEvents();
    grid->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_FALSE(grid->model()->index(2, 0).data(Qt::ForegroundRole).isValid());
    QApplication::processEvents();
    const QStringList errors = dialogs.texts(ScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Uma linha da lista não pôde ser lida")))
            << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("conexão perdida")));
}

TEST_F(DataAwareTest, GridFollowsTheDatasetsRowAndBack)
{
    uf->fieldByName(QStringLiteral("DESCRICAO")).setDisplayLabel(QStringLiteral("Descrição"));
    auto *grid = add(new DbGrid);
    grid->setColumns(
            {{QStringLiteral("DESCRICAO"), {}, 200, {}}, {QStringLiteral("SIGLA"), QStringLiteral("UF"), 40, {}}});
    grid->setDataSource(&dsUf);
    QApplication::processEvents();

    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("UF"));
    EXPECT_EQ(grid->currentRow(), 0);

    uf->setRecNo(5);
    EXPECT_EQ(grid->currentRow(), 5);
    EXPECT_EQ(grid->model()->index(5, 1).data().toString(), uf->fieldByName(QStringLiteral("SIGLA")).asString());

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(uf->recNo(), 7);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 0)).center());
    EXPECT_EQ(uf->recNo(), 2);

    uf->last();
    EXPECT_EQ(grid->currentRow(), uf->recordCount() - 1);
    EXPECT_EQ(grid->model()->rowCount(), 27);

    // closing empties the grid, reopening fills it again on the first row
    uf->close();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    uf->open();
    EXPECT_GT(grid->model()->rowCount(), 0);
    EXPECT_EQ(grid->currentRow(), uf->recNo());
}

TEST_F(DataAwareTest, GridShowsDisplayFormatsAndCellColours)
{
    auto *grid = add(new DbGrid);
    grid->setColumns({{QStringLiteral("NOME"), {}, -1, {}},
                      {QStringLiteral("VALORPLANO"), {}, -1, QStringLiteral("###,##0.00")}});
    grid->setDataSource(&dsConv);
    grid->setAlternateRowTint(true);
    const QModelIndex value = grid->model()->index(0, 1);
    EXPECT_EQ(value.data().toString(), QStringLiteral("1.234,50"));
    EXPECT_EQ(value.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(237, 244, 252));
    EXPECT_TRUE(value.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    grid->setCellStyleHook([](sql::Query &q, int row, const QString &field, CellStyle &s) {
        if (field == QStringLiteral("NOME") &&
            q.valueAt(row, q.fieldByName(QStringLiteral("VALORPLANO")).index()).toDouble() > 1000)
            s.text = Qt::red;
    });
    EXPECT_EQ(grid->model()->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(grid->model()->index(0, 1).data(Qt::ForegroundRole).isValid());
}

TEST_F(DataAwareTest, EditableGridEditsAppendsAndPostsWhenLeavingARow)
{
    conv->setGenerator(QStringLiteral("GEN_CONVENIADOS"), QStringLiteral("CODCONVENIADOS"));
    fdb.exec(QStringLiteral("SET GENERATOR GEN_CONVENIADOS TO 100"));
    auto *grid = add(new DbGrid);
    grid->setColumns({{QStringLiteral("NOME"), QStringLiteral("Beneficiários"), 200, {}},
                      {QStringLiteral("VALORPLANO"), {}, 80, {}}});
    grid->setReadOnly(false);
    grid->setDataSource(&dsConv);
    grid->setFocus();

    QAbstractItemModel *m = grid->model();
    ASSERT_TRUE(m->setData(m->index(0, 0), QStringLiteral("CLINICA NOVA")));
    EXPECT_EQ(conv->state(), sql::DatasetState::Edit);
    EXPECT_EQ(conv->fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("CLINICA NOVA"));

    // Down on the last row posts it and starts a new one
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(conv->state(), sql::DatasetState::Insert);
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    QTest::keyClick(grid, Qt::Key_Down); // an untouched new row does not start another
    EXPECT_EQ(m->rowCount(), 2);
    ASSERT_TRUE(m->setData(m->index(1, 0), QStringLiteral("LAB CENTRAL")));
    ASSERT_TRUE(m->setData(m->index(1, 1), QStringLiteral("12,5")));
    EXPECT_EQ(m->index(1, 1).data().toString(),
              conv->displayTextAt(1, conv->fieldByName(QStringLiteral("VALORPLANO")).index()));

    // going back up posts the new row
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(conv->state(), sql::DatasetState::Browse);
    EXPECT_EQ(conv->recNo(), 0);
    fdb.tr().commitRetaining();
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT VALORPLANO FROM CONVENIADOS WHERE NOME = 'LAB CENTRAL'")).toDouble(),
              12.5);

    // a new row left untouched is dropped, not stored empty, when the user moves away
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(conv->state(), sql::DatasetState::Insert);
    EXPECT_EQ(m->rowCount(), 3);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(conv->state(), sql::DatasetState::Browse);
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(conv->recNo(), 1);
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM CONVENIADOS")).toInt(), 2);

    // Esc cancels a new row: it leaves the grid
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(m->rowCount(), 3);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(conv->state(), sql::DatasetState::Browse);
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), conv->recNo());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(DataAwareTest, GridFetchesMoreRowsAsTheUserScrolls)
{
    for (int i = 2; i <= 1500; ++i)
        fdb.exec(QStringLiteral("INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME) VALUES (%1, 'P%2')")
                         .arg(i)
                         .arg(i, 5, 10, QLatin1Char('0')));
    fdb.commit();
    conv->close();
    conv->setSql(QStringLiteral("SELECT * FROM CONVENIADOS ORDER BY NOME"));
    conv->open();
    auto *grid = add(new DbGrid);
    grid->setDataSource(&dsConv);
    QApplication::processEvents();
    const int first = grid->model()->rowCount();
    if (!conv->canFetchMore()) GTEST_SKIP() << "the dataset fetched all rows at open";
    EXPECT_LT(first, 1500);
    grid->scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(grid->model()->rowCount(), first);
    // a row far down becomes current and the grid goes there
    conv->setRecNo(1400);
    EXPECT_EQ(grid->currentRow(), 1400);
}

TEST_F(DataAwareTest, EditorPutsTheDatasetInEditAndWritesOnFocusOut)
{
    auto *edit = add(new DbEdit(&dsConv, QStringLiteral("NOME")));
    EXPECT_EQ(edit->text(), QStringLiteral("CLINICA SAO JOSE"));
    edit->setFocus();
    EXPECT_EQ(conv->state(), sql::DatasetState::Browse);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("CLINICA D'AVILA"));
    EXPECT_EQ(conv->state(), sql::DatasetState::Edit);
    EXPECT_EQ(conv->fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("CLINICA SAO JOSE")); // not yet
    elsewhere()->setFocus();
    EXPECT_EQ(conv->fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("CLINICA D'AVILA"));
    conv->post();
    fdb.tr().commitRetaining();
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT NOME FROM CONVENIADOS WHERE CODCONVENIADOS = 1")).toString(),
              QStringLiteral("CLINICA D'AVILA"));

    // a cancelled edit shows the stored value again
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("XYZ"));
    conv->cancel();
    EXPECT_EQ(edit->text(), QStringLiteral("CLINICA D'AVILA"));
}

TEST_F(DataAwareTest, NumberColumnsTakeOnlyNumbers)
{
    conv->fieldByName(QStringLiteral("VALORPLANO")).setDisplayFormat(QStringLiteral("###,##0.00"));
    auto *code = add(new DbEdit(&dsConv, QStringLiteral("CODCIDADE")));
    auto *value = add(new DbEdit(&dsConv, QStringLiteral("VALORPLANO")));
    EXPECT_EQ(value->text(), QStringLiteral("1.234,50")); // shown formatted
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("1x2'"));
    EXPECT_EQ(code->text(), QStringLiteral("12"));
    value->setFocus(); // writes the code
    EXPECT_EQ(value->text(), QStringLiteral("1234,5")); // typed in plain
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("7a,5"));
    EXPECT_EQ(value->text(), QStringLiteral("7,5"));
    elsewhere()->setFocus();
    EXPECT_EQ(conv->fieldByName(QStringLiteral("CODCIDADE")).asInteger(), 12);
    EXPECT_DOUBLE_EQ(conv->fieldByName(QStringLiteral("VALORPLANO")).asDouble(), 7.5);
    EXPECT_EQ(value->text(), QStringLiteral("7,50"));
}

TEST_F(DataAwareTest, UpdateRecordWritesTheValueBeingTyped)
{
    auto *edit = add(new DbEdit(&dsConv, QStringLiteral("FONE")));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("3333-4444"));
    ASSERT_TRUE(UpdateRecord(conv.get()));
    conv->post();
    EXPECT_EQ(conv->fieldByName(QStringLiteral("FONE")).asString(), QStringLiteral("3333-4444"));
}

TEST_F(DataAwareTest, MoneyEditTakesTheCommaAsDecimalPointAndThePointBetweenThousands)
{
    auto *money = add(new DbMoneyEdit(&dsConv, QStringLiteral("VALORCONSULTA")));
    EXPECT_EQ(money->text(), QStringLiteral("80,00")); // display format when not focused
    struct
    {
        const char *typed;
        const char *shown;
        double value;
    } cases[] = {{"12,5", "12,5", 12.5}, {"1.234,5", "1.234,5", 1234.5}, {"7a8", "78", 78}, {"-3", "-3", -3}};
    for (const auto &c : cases) {
        money->setFocus();
        money->selectAll();
        QTest::keyClick(money, Qt::Key_Delete);
        QTest::keyClicks(money, QString::fromLatin1(c.typed));
        EXPECT_EQ(money->text(), QString::fromLatin1(c.shown)) << c.typed;
        elsewhere()->setFocus();
        EXPECT_DOUBLE_EQ(conv->fieldByName(QStringLiteral("VALORCONSULTA")).asDouble(), c.value) << c.typed;
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // A point before the centavos is refused, not read as something else.
    money->setFocus();
    money->selectAll();
    QTest::keyClick(money, Qt::Key_Delete);
    QTest::keyClicks(money, QStringLiteral("12.5"));
    EXPECT_FALSE(money->updateData());
    EXPECT_EQ(money->text(), QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(conv->fieldByName(QStringLiteral("VALORCONSULTA")).asDouble(), -3);
    EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST_F(DataAwareTest, GridAndMoneyEditShowHeldAmountsAsACalculatorDoes)
{
    // Held amounts whose binary double lies below the half still show rounded up.
    auto *grid = add(new DbGrid);
    grid->setColumns({{QStringLiteral("VALORPLANO"), {}, -1, QStringLiteral("###,##0.00")}});
    grid->setDataSource(&dsConv);
    auto *money = add(new DbMoneyEdit(&dsConv, QStringLiteral("VALORCONSULTA")));
    const struct
    {
        double held;
        const char *shown;
        const char *editing;
    } cases[] = {{34.875, "34,88", "34,875"},        {2.675, "2,68", "2,675"},    {10.045, "10,05", "10,045"},
                 {1000.005, "1.000,01", "1000,005"}, {-2.675, "-2,68", "-2,675"}, {1000.0221, "1.000,02", "1000,0221"}};
    for (const auto &c : cases) {
        conv->edit();
        conv->fieldByName(QStringLiteral("VALORPLANO")).setValue(c.held);
        conv->fieldByName(QStringLiteral("VALORCONSULTA")).setValue(c.held);
        conv->post();
        EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QString::fromUtf8(c.shown)) << c.held;
        EXPECT_EQ(money->text(), QString::fromUtf8(c.shown)) << c.held;
        money->setFocus();
        EXPECT_EQ(money->text(), QString::fromUtf8(c.editing)) << c.held;
        elsewhere()->setFocus();
    }

    // Typed amounts are held at four decimals, half to even.
    const struct
    {
        const char *typed;
        double held;
    } typed[] = {{"1,00005", 1.0}, {"1,00015", 1.0002}, {"2,67495", 2.675}, {"-0,00025", -0.0002}};
    for (const auto &t : typed) {
        money->setFocus();
        money->selectAll();
        QTest::keyClick(money, Qt::Key_Delete);
        QTest::keyClicks(money, QString::fromLatin1(t.typed));
        elsewhere()->setFocus();
        EXPECT_EQ(conv->fieldByName(QStringLiteral("VALORCONSULTA")).asDouble(), t.held) << t.typed;
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(DataAwareTest, MaskedDateEditRefusesAnImpossibleDate)
{
    pessoas->fieldByName(QStringLiteral("DATACAD")).setEditMask(QStringLiteral("!99/99/9999;1;_"));
    auto *date = add(new DbDateEdit(&dsPessoas, QStringLiteral("DATACAD")));
    EXPECT_EQ(date->text(), QStringLiteral("05/01/2009"));

    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("31022010"));
    EXPECT_FALSE(date->updateData());
    ASSERT_EQ(dialogs.texts(ScriptedDialogs::Kind::Error).size(), 1);
    EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::Error)[0], QStringLiteral("'31/02/2010' não é uma data válida"));
    EXPECT_EQ(pessoas->fieldByName(QStringLiteral("DATACAD")).asDate(), QDate(2009, 1, 5)); // field untouched
    EXPECT_EQ(pessoas->state(), sql::DatasetState::Edit); // row stays in edit
    EXPECT_EQ(date->displayText(), QStringLiteral("31/02/2010")); // typed text kept
    EXPECT_FALSE(UpdateRecord(pessoas.get())); // a save is refused too

    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("29022024"));
    EXPECT_TRUE(date->updateData());
    EXPECT_EQ(pessoas->fieldByName(QStringLiteral("DATACAD")).asDate(), QDate(2024, 2, 29));

    // a plain edit on the date column follows the same rules
    auto *plain = add(new DbEdit(&dsPessoas, QStringLiteral("DATACAD")));
    EXPECT_EQ(plain->displayText(), QStringLiteral("29/02/2024"));
    plain->setFocus();
    plain->selectAll();
    QTest::keyClicks(plain, QStringLiteral("30022024"));
    EXPECT_FALSE(plain->updateData());
    EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::Error).last(), QStringLiteral("'30/02/2024' não é uma data válida"));
    plain->reset();

    // emptied: the column becomes null
    date->setFocus();
    date->selectAll();
    QTest::keyClick(date, Qt::Key_Delete);
    QTest::keyClicks(date, QStringLiteral(" "));
    date->clear();
    QTest::keyClick(date, Qt::Key_Backspace);
    EXPECT_TRUE(date->updateData());
    EXPECT_TRUE(pessoas->fieldByName(QStringLiteral("DATACAD")).isNull());
}

TEST_F(DataAwareTest, LookupComboStoresTheKeyAndShowsTheText)
{
    sql::Query cidade(fdb.db(), fdb.tr());
    cidade.setSql(QStringLiteral("SELECT * FROM CIDADES ORDER BY DESCRICAO"));
    cidade.open();
    sql::DataSource dsCidade(&cidade);

    auto *combo = add(new DbLookupCombo);
    combo->setListSource(&dsUf);
    combo->setKeyField(QStringLiteral("CODUF"));
    combo->setListField(QStringLiteral("SIGLA"));
    combo->setDataSource(&dsCidade);
    combo->setDataField(QStringLiteral("CODUF"));
    EXPECT_EQ(combo->count(), 27);

    // the shown text is the list's text for the row's key
    ASSERT_TRUE(uf->locate(QStringLiteral("CODUF"), cidade.fieldByName(QStringLiteral("CODUF")).value()));
    EXPECT_EQ(combo->currentText(), uf->fieldByName(QStringLiteral("SIGLA")).asString());

    // a user's choice stores the key of the chosen item
    ASSERT_TRUE(uf->locate(QStringLiteral("SIGLA"), QStringLiteral("SP")));
    const QVariant sp = uf->fieldByName(QStringLiteral("CODUF")).value();
    const int spIndex = combo->findText(QStringLiteral("SP"));
    ASSERT_GE(spIndex, 0);
    combo->setFocus();
    combo->setCurrentIndex(spIndex);
    emit combo->activated(spIndex);
    EXPECT_EQ(cidade.state(), sql::DatasetState::Edit);
    EXPECT_EQ(cidade.fieldByName(QStringLiteral("CODUF")).value().toString(), sp.toString());
    cidade.cancel();

    // moving the edited dataset shows the next row's text
    cidade.last();
    ASSERT_TRUE(uf->locate(QStringLiteral("CODUF"), cidade.fieldByName(QStringLiteral("CODUF")).value()));
    EXPECT_EQ(combo->currentText(), uf->fieldByName(QStringLiteral("SIGLA")).asString());
}

TEST_F(DataAwareTest, ComboBoxKeepsTheRowsTextWhenItsListIsFilledAndStoresAChoice)
{
    conv->edit();
    conv->fieldByName(QStringLiteral("ESPECIALIDADE")).setAsString(QStringLiteral("CLINICO GERAL"));
    conv->post();
    auto *esp = add(new DbComboBox(&dsConv, QStringLiteral("ESPECIALIDADE")));
    esp->addItems({QStringLiteral("ANALISES"), QStringLiteral("CLINICO GERAL")});
    EXPECT_EQ(esp->currentText(), QStringLiteral("CLINICO GERAL"));
    EXPECT_EQ(conv->state(), sql::DatasetState::Browse);

    esp->setFocus();
    esp->setCurrentIndex(0);
    emit esp->activated(0);
    EXPECT_EQ(conv->fieldByName(QStringLiteral("ESPECIALIDADE")).asString(), QStringLiteral("ANALISES"));

    // free text typed over the list
    esp->lineEdit()->selectAll();
    QTest::keyClicks(esp->lineEdit(), QStringLiteral("PEDIATRIA"));
    elsewhere()->setFocus();
    EXPECT_EQ(conv->fieldByName(QStringLiteral("ESPECIALIDADE")).asString(), QStringLiteral("PEDIATRIA"));
}

TEST_F(DataAwareTest, RadioGroupAndCheckBoxStoreTheirValues)
{
    auto *tipo = add(new DbRadioGroup(QStringLiteral("Tipo"), &dsPessoas, QStringLiteral("PESSOA")));
    tipo->setItems({QStringLiteral("Físico"), QStringLiteral("Jurídico")}, {QStringLiteral("F"), QStringLiteral("J")},
                   2);
    auto *ativo = add(new DbCheckBox(QStringLiteral("Ativo"), &dsPessoas, QStringLiteral("STATUS"), QStringLiteral("A"),
                                     QStringLiteral("I")));
    EXPECT_EQ(tipo->itemIndex(), 0);
    EXPECT_TRUE(ativo->isChecked());

    const auto radios = tipo->findChildren<QRadioButton *>();
    ASSERT_EQ(radios.size(), 2);
    QTest::mouseClick(radios[1], Qt::LeftButton);
    ativo->click();
    EXPECT_EQ(pessoas->fieldByName(QStringLiteral("PESSOA")).asString(), QStringLiteral("J"));
    EXPECT_EQ(pessoas->fieldByName(QStringLiteral("STATUS")).asString(), QStringLiteral("I"));
    EXPECT_EQ(pessoas->state(), sql::DatasetState::Edit);

    pessoas->cancel();
    EXPECT_EQ(tipo->itemIndex(), 0);
    EXPECT_TRUE(ativo->isChecked());
}

} // namespace

// Tabbing into an empty masked field must let the user type at once: the
// cursor belongs at the first blank, not after the mask's literals.
TEST_F(DataAwareTest, TypingStartsAtTheFirstBlankOfAnEmptyMaskedField)
{
    pessoas->fieldByName(QStringLiteral("FONE")).setEditMask(QStringLiteral("999.999.999-99;0;"));
    auto *before = elsewhere();
    auto *cep = add(new DbEdit(&dsPessoas, QStringLiteral("FONE")));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(cep->hasFocus());
    QTest::qWait(20); // the selection is settled after the focus event
    QTest::keyClicks(cep, QStringLiteral("12345678901"));
    EXPECT_EQ(cep->displayText(), QStringLiteral("123.456.789-01"));
    EXPECT_TRUE(cep->updateData());
    EXPECT_EQ(pessoas->fieldByName(QStringLiteral("FONE")).asString().trimmed(), QStringLiteral("12345678901"));
}
