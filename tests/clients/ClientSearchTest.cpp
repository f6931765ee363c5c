// The client search over a fresh database: the three searches with any typed
// text, the status toggle, the delete rule, New and Change through the
// record, and the commands whose windows come later.

#include "ClientsFixture.h"
#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/GridExport.h"
#include "clients/ULocPorBenefeciarios.h"
#include "clients/UCadCli.h"
#include "clients/UPesqCli.h"
#include "clients/ClientSearch.h"
#include "forms/SearchSql.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>

namespace {

using clients::test::ClientsFixture;
using clients::test::SeededClient;

// Each test gets a fresh search form over the seeded database. The helpers read back what the list
// query holds, type into the name box, and read the grid's text colour.
class ClientSearchTest : public ClientsFixture
{
protected:
    void SetUp() override
    {
        ClientsFixture::SetUp();
        // The form is built after ClientsFixture::SetUp, so the data module and the record's
        // dialogs already exist when it opens.
        form = std::make_unique<TFPesqCli>();
    }
    void TearDown() override { form.reset(); }

    // Names are read from the query itself, not the grid, so they show what the database returned.
    // An inactive query gives an empty list, which is how the tests tell a closed list from one
    // that ran and found nothing.
    QStringList listedNames()
    {
        QStringList names;
        sql::Query &q = dm.QPesqClientes;
        if (!q.isActive()) return names;
        for (int r = 0; r < q.recordCount(); ++r)
            names << q.valueAt(r, q.fieldByName("NOME").index()).toString();
        return names;
    }
    void searchName(const QString &text)
    {
        form->EdPesquisa->setText(text);
        // The key-press handler is called directly, so the search runs without focus or a real
        // keystroke.
        form->EdPesquisaKeyPress();
    }
    // Returns the colour the grid model gives for the row's column 1 through ForegroundRole. The
    // status test compares it with pure red.
    QColor textColourOfRow(int row)
    {
        return form->Grid->model()->index(row, 1).data(Qt::ForegroundRole).value<QColor>();
    }

    std::unique_ptr<TFPesqCli> form;
};

// Matching must ignore case, take a quote and a percent sign literally, and list everyone on empty
// text, all without showing a dialog. For example, typing 'bruno 100%' must not list Bruno 1000,
// which it would if % were a wildcard.
TEST_F(ClientSearchTest, ListStartsEmptyAndNamesAreMatchedAsTyped)
{
    seedClient(QStringLiteral("Ana D'Avila"), 1);
    seedClient(QStringLiteral("ana maria"), 2);
    seedClient(QStringLiteral("Bruno 100%"), 3);
    seedClient(QStringLiteral("Bruno 1000"), 4);
    EXPECT_TRUE(listedNames().isEmpty());

    struct Case
    {
        const char *typed;
        QStringList expected;
    };
    const Case cases[] = {
            {"ana", {"Ana D'Avila", "ana maria"}},
            {"Ana D'", {"Ana D'Avila"}},
            {"Ana D'Avila", {"Ana D'Avila"}},
            {"bruno 100%", {"Bruno 100%"}}, // a typed % is a percent sign, not a wildcard
            {"x' OR '1'='1", {}},
            {"", {"Ana D'Avila", "ana maria", "Bruno 100%", "Bruno 1000"}},
    };
    for (const Case &c : cases) {
        searchName(QString::fromUtf8(c.typed));
        QStringList got = listedNames();
        QStringList want = c.expected;
        // Both lists are sorted case-insensitively, so this check ignores the list's order.
        got.sort(Qt::CaseInsensitive);
        want.sort(Qt::CaseInsensitive);
        EXPECT_EQ(got, want) << c.typed;
    }
    EXPECT_TRUE(dlg.shown().isEmpty());
}

// A trimmed number lists its client. Text that is not a number empties the list and shows one
// message, never an error dialog, because nothing malformed reaches the database. A valid number
// that no contract has empties the list silently.
TEST_F(ClientSearchTest, ContractNumberFindsItsClientAndBadTextNeverReachesTheDatabase)
{
    seedClient(QStringLiteral("Carlos"), 42);
    seedClient(QStringLiteral("Dora"), 43);
    form->EdNrContrato->setText(QStringLiteral(" 42 "));
    form->EdNrContratoKeyPress();
    EXPECT_EQ(listedNames(), QStringList {"Carlos"});

    for (const char *bad : {"abc", "42'", "1' OR '1'='1", "4.2"}) {
        // Dialogs are cleared for each input, so the single expected message belongs to that input
        // alone.
        dlg.clear();
        form->EdNrContrato->setText(QString::fromLatin1(bad));
        form->EdNrContratoKeyPress();
        EXPECT_TRUE(listedNames().isEmpty()) << bad;
        EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).isEmpty()) << bad;
        EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Message).size(), 1) << bad;
    }
    dlg.clear();
    form->EdNrContrato->setText(QStringLiteral("999"));
    form->EdNrContratoKeyPress();
    EXPECT_TRUE(listedNames().isEmpty());
    EXPECT_TRUE(dlg.shown().isEmpty());
}

// The searches read the tables instead of the client procedure (whose rows
// cannot be filtered through an index); what they list must not change.
TEST_F(ClientSearchTest, ListsWhatTheClientProcedureGivesInItsOrder)
{
    // Names repeat with different case and accents, so the order comparison meets ties. Clients at
    // indices 3, 7 and 11 get no contract (null NRCONTRATO), and those at 0, 3, 6 and 9 are
    // inactive.
    const char *names[] = {"Maria Silva", "maria souza", "Maria Silva", "MARIA",       "Mário", "Ana",
                           "Maria Silva", "Ana Maria",   "Zélia",       "maria silva", "Bia",   "Maria Silva"};
    std::vector<SeededClient> seeded;
    // Contract numbers start at 11 and rise only for clients that get a contract, so clients 0, 1
    // and 2 hold 11, 12 and 13.
    int nr = 10;
    for (const char *n : names) {
        const bool noContract = seeded.size() % 4 == 3;
        seeded.push_back(seedClient(QString::fromUtf8(n), noContract ? std::nullopt : std::optional<int>(++nr),
                                    seeded.size() % 3 == 0 ? QStringLiteral("I") : QStringLiteral("A")));
    }
    // More contracts: the client's largest number is the one listed.
    fdb.exec(QStringLiteral("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO) VALUES "
                            "(GEN_ID(GEN_CONTRATOS, 1), %1, 99)")
                     .arg(seeded[0].cod));
    fdb.exec(QStringLiteral("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO) VALUES "
                            "(GEN_ID(GEN_CONTRATOS, 1), %1, 5)")
                     .arg(seeded[1].cod));
    fdb.exec(QStringLiteral("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO) VALUES "
                            "(GEN_ID(GEN_CONTRATOS, 1), %1, 12)")
                     .arg(seeded[2].cod)); // the same number twice
    // This person row has no name, type or status. The searches must keep or leave out such a row
    // exactly as the procedure does.
    fdb.exec(QStringLiteral("INSERT INTO PESSOAS (CODPESSOA, PESSOA, FONE) VALUES (GEN_ID(GEN_PESSOAS, 1), 'F', '1')"));
    fdb.commit();

    const QStringList columns = {"CODPESSOA", "NOME", "STATUS", "FONE", "NRCONTRATO"};
    // Renders each row as the five columns joined by '|', with nulls as <null>. It first checks
    // the query has exactly that many fields, so an extra column cannot pass unnoticed.
    const auto rowsOf = [&](sql::Query &q) {
        QStringList out;
        EXPECT_EQ(q.fieldCount(), columns.size());
        for (int r = 0; r < q.recordCount(); ++r) {
            QStringList row;
            for (const QString &c : columns) {
                const sql::Field &f = q.fieldByName(c);
                row << (q.valueAt(r, f.index()).isNull() ? QStringLiteral("<null>")
                                                         : q.valueAt(r, f.index()).toString());
            }
            out << row.join(u'|');
        }
        return out;
    };
    // Runs the client procedure with the given filter as the reference. The engine returns rows of
    // equal name in no set order, so here each run of equal names is sorted by code. The search
    // under test must therefore list same-name clients, such as the four 'Maria Silva', in rising
    // CODPESSOA.
    const auto procedure = [&](const QString &where, const QVariant &param) {
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QStringList {QStringLiteral("SELECT * FROM SPCLIENTES"), where, QStringLiteral("ORDER BY NOME")});
        if (param.isValid()) q.paramByName(QStringLiteral("P")).setValue(param);
        q.open();
        // The field types must match as well, so toString formats contract numbers the same way on
        // both sides.
        EXPECT_EQ(q.fieldByName(QStringLiteral("NRCONTRATO")).type(),
                  dm.QPesqClientes.fieldByName(QStringLiteral("NRCONTRATO")).type());
        // The engine's order of names; clients of the very same name by code.
        QStringList rows = rowsOf(q);
        const auto nameOf = [](const QString &row) { return row.section(u'|', 1, 1); };
        // Walks runs of adjacent equal names. j stops at the first different name, [i, j) is
        // sorted by the code in column 0, and the walk resumes at j.
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype j = i + 1;
            while (j < rows.size() && nameOf(rows[j]) == nameOf(rows[i]))
                ++j;
            std::sort(rows.begin() + i, rows.begin() + j, [](const QString &a, const QString &b) {
                return a.section(u'|', 0, 0).toInt() < b.section(u'|', 0, 0).toInt();
            });
            i = j;
        }
        return rows;
    };
    clients::ClientSearch search(dm);
    for (const char *typed : {"maria", "", "MARIA S", "m", "ana", "x", "Maria Silva"}) {
        search.searchByName(QString::fromUtf8(typed));
        // The reference filter is likePrefixPattern of the typed text, matched case-insensitively
        // with a backslash escape. This is the rule the search is held to.
        const QStringList want = procedure(QStringLiteral("WHERE UPPER(NOME) LIKE UPPER(:P) ESCAPE '\\'"),
                                           searchsql::likePrefixPattern(QString::fromUtf8(typed)));
        EXPECT_EQ(rowsOf(dm.QPesqClientes).join(u' ').toStdString(), want.join(u' ').toStdString()) << typed;
        // Guards against a vacuous pass: 'maria' must find rows in the reference.
        EXPECT_FALSE(want.isEmpty() && QByteArray(typed) == "maria");
    }
    // The numbers cover one held by two clients (12), a client's smaller extra number (5), a
    // client's largest (99) and a number no contract has (1000).
    for (int number : {11, 12, 99, 5, 13, 14, 1000}) {
        search.searchByContractNumber(QString::number(number));
        EXPECT_EQ(rowsOf(dm.QPesqClientes), procedure(QStringLiteral("WHERE NRCONTRATO = :P"), number)) << number;
    }
    for (const SeededClient &c : seeded) {
        search.searchByClient(c.cod);
        EXPECT_EQ(rowsOf(dm.QPesqClientes), procedure(QStringLiteral("WHERE CODPESSOA = :P"), c.cod)) << c.cod;
    }
    // After start() the list must be empty, as when the form opens.
    search.start();
    EXPECT_TRUE(dm.QPesqClientes.isEmpty());
}

// The dialog is driven through the form's chooseByBeneficiary hook. A search that finds nothing
// leaves Enter without effect, and a prefix with a quote finds Pedro D'Ávila and lists Ana. A hook
// that returns an invalid QVariant leaves the previous list.
TEST_F(ClientSearchTest, BeneficiaryDialogFindsTheClient)
{
    const SeededClient ana = seedClient(QStringLiteral("Ana"), 1);
    const SeededClient bia = seedClient(QStringLiteral("Bia"), 2);
    seedBeneficiary(ana.cod, QStringLiteral("Pedro D'Ávila"));
    seedBeneficiary(bia.cod, QStringLiteral("Paula"));

    form->chooseByBeneficiary = [](TFPesqCli &owner) {
        TFLocPorBenefeciarios dialog(&owner);
        dialog.EdNome->setText(QStringLiteral("zzz"));
        dialog.EdNomeKeyPress();
        dialog.GridKeyPress(); // nothing found: Enter does nothing
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        dialog.EdNome->setText(QStringLiteral("pedro d'"));
        dialog.EdNomeKeyPress();
        dialog.GridKeyPress();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return dialog.selectedClient();
    };
    form->PorBeneficirio1Click();
    EXPECT_EQ(listedNames(), QStringList {"Ana"});

    form->chooseByBeneficiary = [](TFPesqCli &) { return QVariant(); }; // the dialog closed by its frame
    form->PorBeneficirio1Click();
    EXPECT_EQ(listedNames(), QStringList {"Ana"});
}

TEST_F(ClientSearchTest, StatusToggleShowsInactiveInRedAndKeepsTheRowSelected)
{
    seedClient(QStringLiteral("Alfa"), 1);
    const SeededClient beta = seedClient(QStringLiteral("Beta"), 2);
    const SeededClient gama = seedClient(QStringLiteral("Gama"), 3, QString()); // no status at all
    searchName(QString());
    // locate makes Beta the current row that the commands act on.
    ASSERT_TRUE(dm.QPesqClientes.locate("CODPESSOA", beta.cod));

    form->ImExcluirClick();
    EXPECT_EQ(committed(QStringLiteral("SELECT STATUS FROM PESSOAS WHERE CODPESSOA = %1").arg(beta.cod)).toString(),
              "I");
    EXPECT_EQ(dm.QPesqClientes.fieldByName("CODPESSOA").asInteger(), beta.cod);
    // recNo is used as the grid row, so the red check follows the current record. Row 0, Alfa, is
    // active and must keep its normal colour.
    EXPECT_EQ(textColourOfRow(dm.QPesqClientes.recNo()), QColor(255, 0, 0));
    EXPECT_NE(textColourOfRow(0), QColor(255, 0, 0));

    form->ImExcluirClick();
    EXPECT_EQ(committed(QStringLiteral("SELECT STATUS FROM PESSOAS WHERE CODPESSOA = %1").arg(beta.cod)).toString(),
              "A");
    EXPECT_NE(textColourOfRow(dm.QPesqClientes.recNo()), QColor(255, 0, 0));

    ASSERT_TRUE(dm.QPesqClientes.locate("CODPESSOA", gama.cod));
    form->ImExcluirClick();
    EXPECT_EQ(committed(QStringLiteral("SELECT STATUS FROM PESSOAS WHERE CODPESSOA = %1").arg(gama.cod)).toString(),
              "A");
}

// A client with a received instalment cannot be deleted: the error is shown and the person,
// beneficiary and instalment all remain. A client without one is removed only after Yes, and its
// contracts go with it.
TEST_F(ClientSearchTest, DeleteRemovesTheClientButARefusalLosesNothing)
{
    const SeededClient paid = seedClient(QStringLiteral("Com Recebimento"), 1);
    seedInstalment(paid.contrato, QDate(2026, 1, 5), 50.0, true);
    seedBeneficiary(paid.cod, QStringLiteral("Filha"));
    const SeededClient plain = seedClient(QStringLiteral("Sem Recebimento"), 2);
    seedInstalment(plain.contrato, QDate(2026, 1, 5), 50.0, false);
    searchName(QString());

    ASSERT_TRUE(dm.QPesqClientes.locate("CODPESSOA", paid.cod));
    // Yes is scripted here, so the refusal must come from the rule and not from the user.
    dlg.answerYes();
    form->ExcluirArquivo1Click();
    ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::Error).size(), 1);
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).first().contains("Exclusão não permitida"));
    EXPECT_EQ(listedNames().size(), 2);
    EXPECT_EQ(committedCount("PESSOAS", QStringLiteral("CODPESSOA = %1").arg(paid.cod)), 1);
    EXPECT_EQ(committedCount("BENEFICIARIOS", QStringLiteral("CODPESSOA = %1").arg(paid.cod)), 1);
    EXPECT_EQ(appliedCount("PARCELASCONTRATO", QStringLiteral("CODCONTRATO = %1").arg(paid.contrato)), 1);

    ASSERT_TRUE(dm.QPesqClientes.locate("CODPESSOA", plain.cod));
    dlg.answerNo();
    form->ExcluirArquivo1Click();
    EXPECT_EQ(listedNames().size(), 2);
    dlg.answerYes();
    form->ExcluirArquivo1Click();
    EXPECT_EQ(listedNames(), QStringList {"Com Recebimento"});
    EXPECT_EQ(committedCount("PESSOAS", QStringLiteral("CODPESSOA = %1").arg(plain.cod)), 0);
    EXPECT_EQ(committedCount("CONTRATOS", QStringLiteral("CODPESSOA = %1").arg(plain.cod)), 0);
}

// New opens the record in Insert with PESSOA F and TIPO CLIENTE. Saving re-reads the list with the
// filter 'Ma', so Marta appears while Zeca never does. Change opens the record in Edit, and
// cancelling keeps the old name.
TEST_F(ClientSearchTest, NewAndChangeGoThroughTheRecordAndTheListKeepsItsFilter)
{
    seedClient(QStringLiteral("Zeca"), 5);
    searchName(QStringLiteral("Ma"));
    EXPECT_TRUE(listedNames().isEmpty());
    form->showRecord = [this](TFPesqCli &owner) {
        TFCadCli record(&owner);
        EXPECT_EQ(dm.QPessoas.state(), sql::DatasetState::Insert);
        EXPECT_EQ(dm.QPessoas.fieldByName("PESSOA").asString(), "F");
        EXPECT_EQ(dm.QPessoas.fieldByName("TIPO").asString(), "CLIENTE");
        record.EdNome->selectAll();
        // selectAll comes first, so the typed text replaces what the editor held.
        QTest::keyClicks(record.EdNome, QStringLiteral("Marta"));
        EXPECT_TRUE(record.BtnGravarClick());
    };
    form->ImNovoClick();
    EXPECT_EQ(listedNames(), QStringList {"Marta"}); // re-read with the same filter

    form->showRecord = [this](TFPesqCli &owner) {
        TFCadCli record(&owner);
        EXPECT_EQ(dm.QPessoas.state(), sql::DatasetState::Edit);
        record.EdNome->selectAll();
        QTest::keyClicks(record.EdNome, QStringLiteral("Mariana"));
        record.BtnCancelarClick();
    };
    form->ImAlterarClick();
    EXPECT_EQ(listedNames(), QStringList {"Marta"});

    // Commands on an empty list do nothing.
    searchName(QStringLiteral("nobody"));
    // Each command on an empty list must neither open the record nor show any dialog, not even the
    // delete confirmation.
    int opened = 0;
    form->showRecord = [&](TFPesqCli &) { ++opened; };
    form->ImAlterarClick();
    form->ImExcluirClick();
    form->ExcluirArquivo1Click();
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(dlg.shown().isEmpty());
}

// Sends real key events to a shown, active window. Return in the search box runs the search and
// moves focus to the grid. On the grid, Return and F4 change, F2 inserts, F7 searches by
// beneficiary, Ctrl+Delete asks to delete and F3 returns to the search box. Escape closes the form
// and the list query.
TEST_F(ClientSearchTest, KeysRunTheirCommands)
{
    seedClient(QStringLiteral("Paulo"), 31);
    form->show();
    QApplication::setActiveWindow(form.get());
    form->EdPesquisa->setFocus();
    QTest::keyClicks(form->EdPesquisa, QStringLiteral("pau"));
    QTest::keyClick(form->EdPesquisa, Qt::Key_Return);
    EXPECT_EQ(listedNames(), QStringList {"Paulo"});
    EXPECT_EQ(QApplication::focusWidget(), form->Grid);

    QStringList seen;
    form->showRecord = [&](TFPesqCli &) {
        seen << (dm.QPessoas.state() == sql::DatasetState::Insert ? "novo" : "alterar");
        // The opened record is cancelled, so each key starts with the record out of Insert or
        // Edit.
        dm.QPessoas.cancel();
    };
    form->chooseByBeneficiary = [&](TFPesqCli &) {
        seen << "beneficiario";
        return QVariant();
    };
    QTest::keyClick(form->Grid, Qt::Key_Return);
    QTest::keyClick(form->Grid, Qt::Key_F2);
    QTest::keyClick(form->Grid, Qt::Key_F4);
    QTest::keyClick(form->Grid, Qt::Key_F7);
    EXPECT_EQ(seen, (QStringList {"alterar", "novo", "alterar", "beneficiario"}));

    dlg.answerNo();
    QTest::keyClick(form->Grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo), QStringList {"Excluir Arquivo?"});
    QTest::keyClick(form->Grid, Qt::Key_F3);
    EXPECT_EQ(QApplication::focusWidget(), form->EdPesquisa);
    QTest::keyClick(form->EdPesquisa, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(dm.QPesqClientes.isActive());
}

// With no opener registered, print and contract each show kNotAvailable as a timed message. Once
// contractDocument is set, it is called with the client already opened in QPessoas.
TEST_F(ClientSearchTest, PrintAndContractSayNotAvailableUntilTheirWindowsExist)
{
    const SeededClient c = seedClient(QStringLiteral("Olga"), 8);
    searchName(QStringLiteral("Olga"));
    form->Imprimir1Click();
    form->Contrato1Click();
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::TimedMessage),
              (QStringList {clients::kNotAvailable, clients::kNotAvailable}));

    int calls = 0;
    clients::clientOpeners().contractDocument = [&](QWidget *) {
        ++calls;
        EXPECT_EQ(dm.QPessoas.fieldByName("CODPESSOA").asInteger(), c.cod); // the client is open for the window
    };
    form->Contrato1Click();
    // The opener is a global hook, so it is cleared before later tests run.
    clients::clientOpeners().contractDocument = nullptr;
    EXPECT_EQ(calls, 1);
}

// A listed client deleted at another workstation: every command on it says so
// and the list is read again, without the client.
TEST_F(ClientSearchTest, CommandsOnAClientDeletedElsewhereSaySoAndRefreshTheList)
{
    // Every opener counts its calls, which proves no window opens for the deleted client.
    int reports = 0, contracts = 0, records = 0;
    clients::clientOpeners().clientReport = [&](QWidget *) { ++reports; };
    clients::clientOpeners().contractDocument = [&](QWidget *) { ++contracts; };
    form->showRecord = [&](TFPesqCli &) { ++records; };
    const std::pair<const char *, std::function<void()>> commands[] = {
            {"Alterar", [this] { form->ImAlterarClick(); }},
            {"Ativar\\Inativar", [this] { form->ImExcluirClick(); }},
            {"Excluir", [this] { form->ExcluirArquivo1Click(); }},
            {"Imprimir", [this] { form->Imprimir1Click(); }},
            {"Contrato", [this] { form->Contrato1Click(); }},
    };
    for (const auto &[name, run] : commands) {
        SCOPED_TRACE(name);
        dlg.clear();
        // Each round seeds two clients, lists them with A current, deletes A behind the list and
        // runs one command. The command must warn kClientGone and re-read the list, leaving only
        // B. All persons are removed after each round, so the next round seeds the same names from
        // scratch.
        const SeededClient c = seedClient(QStringLiteral("Sumid A"), 9);
        seedClient(QStringLiteral("Sumid B"), 10);
        searchName(QStringLiteral("Sumid"));
        ASSERT_EQ(listedNames().size(), 2);
        ASSERT_EQ(form->search().currentKey().toInt(), c.cod);
        fdb.exec(QStringLiteral("DELETE FROM PESSOAS WHERE CODPESSOA = %1").arg(c.cod));
        fdb.commit();
        dlg.answerYes(); // "Excluir Arquivo?"
        run();
        EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning), QStringList {clients::kClientGone});
        EXPECT_EQ(listedNames(), QStringList {QStringLiteral("Sumid B")});
        fdb.exec(QStringLiteral("DELETE FROM PESSOAS"));
        fdb.commit();
    }
    EXPECT_EQ(reports + contracts + records, 0);
    // All global openers are reset for later tests.
    clients::clientOpeners() = {};
}

// Closing must deactivate the list and restore its unfiltered statement. Blank lines are dropped
// because the filter slot between the two lines is left empty.
TEST_F(ClientSearchTest, ClosingLeavesTheListClosedAndUnfiltered)
{
    seedClient(QStringLiteral("Rui"), 1);
    searchName(QStringLiteral("Rui"));
    form->ImSairClick();
    EXPECT_FALSE(dm.QPesqClientes.isActive());
    QStringList lines = dm.QPesqClientes.sql();
    lines.removeAll(QString());
    EXPECT_EQ(lines, (QStringList {"SELECT * FROM SPCLIENTES", "ORDER BY NOME"}));
}

} // namespace

// Ctrl+E exports the grid as shown. From the search box the chooser suggests an .xlsx name, but a
// .csv target gets CSV: three leading bytes, CRLF lines, and the visible titles in visual order
// joined by ';'. From the grid the same key writes a workbook. Giving up in the chooser writes and
// shows nothing.
TEST_F(ClientSearchTest, CtrlEExportsTheListAsShownThroughTheFileChooser)
{
    seedClient(QStringLiteral("Bruno; \"B\""), 12);
    seedClient(QStringLiteral("Ana D'Ávila"), 11);
    QTemporaryDir dir;
    QString target = dir.filePath(QStringLiteral("clientes.csv"));
    QStringList offered;
    // The stub records each suggested name and returns whatever target holds at call time, so
    // reassigning target picks the next export's file and format.
    setExportFileChooser([&](QWidget *, const QString &suggested) {
        offered << suggested;
        return std::optional<QString>(target);
    });
    form->show();
    QApplication::setActiveWindow(form.get());
    searchName(QString());
    ASSERT_EQ(dm.QPesqClientes.recordCount(), 2);

    // from the search box, as the user types
    form->EdPesquisa->setFocus();
    QTest::keyClick(form->EdPesquisa, Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].endsWith(QStringLiteral(".xlsx"))) << offered[0].toStdString();
    QFile csv(target);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << dlg.texts().join('|').toStdString();
    const QByteArray bytes = csv.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The three bytes checked above are skipped before decoding.
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4); // titles, two rows, the last line's end
    QStringList titles;
    // Titles are collected in visual order, skipping hidden sections, which is the order the
    // export must follow.
    for (int visual = 0; visual < form->Grid->horizontalHeader()->count(); ++visual) {
        const int logical = form->Grid->horizontalHeader()->logicalIndex(visual);
        if (!form->Grid->horizontalHeader()->isSectionHidden(logical))
            titles << form->Grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    EXPECT_EQ(lines[0], titles.join(u';'));
    const int name = int(titles.indexOf(QStringLiteral("Nome")));
    ASSERT_GE(name, 0);
    for (int row = 0; row < 2; ++row) {
        const QString shown = form->Grid->model()->index(row, name).data().toString();
        // The name cell must appear with CSV quoting. For example, Bruno; "B" holds a separator
        // and quotes, so csvField writes it quoted.
        EXPECT_TRUE(lines[row + 1].contains(GridExport::csvField(shown))) << lines[row + 1].toStdString();
    }
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Message),
              QStringList {QStringLiteral("Lista exportada (2 linhas) para:\n") + QDir::toNativeSeparators(target)});

    // from the list itself, to a workbook; the pop-up menu has the entry
    EXPECT_TRUE(form->PopupMenu->actions().contains(form->Grid->exportAction()));
    EXPECT_EQ(form->Grid->exportAction()->text(), QStringLiteral("Exportar..."));
    target = dir.filePath(QStringLiteral("clientes.xlsx"));
    form->Grid->setFocus();
    QTest::keyClick(form->Grid, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(offered.size(), 2);
    QFile book(target);
    ASSERT_TRUE(book.open(QIODevice::ReadOnly)) << dlg.texts().join('|').toStdString();
    // A workbook is a zip container, and zip files begin with PK.
    EXPECT_EQ(book.read(2), QByteArray("PK"));

    // giving up in the file dialog writes nothing and says nothing
    dlg.clear();
    setExportFileChooser([](QWidget *, const QString &) { return std::optional<QString>(); });
    QTest::keyClick(form->Grid, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(dlg.shown().isEmpty());
    // The stub is cleared so later tests do not inherit it.
    setExportFileChooser({});
}
