// Hostile text in every place a user types: the searches, the record forms
// (the client record with its grid and dialogs among them), the value and
// date dialogs, the month chooser, the login and the installation dialog. One
// table of texts runs through each place's own logic; each text gets the right
// rows or a clear message, never a database error or a crash, and nothing
// typed or stored is lost.

#include "ReceivablesFixture.h"

#include "admin/Passwords.h"
#include "admin/UCadUsuario.h"
#include "admin/ULogin.h"
#include "clients/ClientRules.h"
#include "clients/ClientSearch.h"
#include "clients/UCadCli.h"
#include "clients/UEndCli.h"
#include "clients/UGeraParcela.h"
#include "clients/ULocPorBenefeciarios.h"
#include "data/ConnectionSettings.h"
#include "data/URegistra.h"
#include "forms/UCadConveniado.h"
#include "forms/UCadUf.h"
#include "forms/UConf.h"
#include "forms/UEmpresa.h"
#include "forms/UPesqCid.h"
#include "forms/UPesqConveniado.h"
#include "platform/IniFile.h"
#include "platform/Win1252.h"
#include "receivables/CashBook.h"
#include "receivables/ReceivedList.h"
#include "receivables/UMovCx.h"
#include "receivables/ReceivablesTexts.h"
#include "receivables/UEscolhaMes.h"
#include "receivables/UReceberParcela.h"
#include "receivables/Valuation.h"
#include "sql/Error.h"
#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/EditMask.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

using receivables::test::ReceivablesFixture;

struct Hostile
{
    const char *what;
    QString text;
};

const QList<Hostile> &hostileTexts()
{
    static const QList<Hostile> texts = {
            {"quote", QStringLiteral("d'á")},
            {"percent", QStringLiteral("100%")},
            {"underscore", QStringLiteral("a_b")},
            {"backslash", QStringLiteral("c:\\x")},
            {"10,000 characters", QString(10000, u'a')},
            {"blanks around", QStringLiteral("  ana  ")},
            {"accented", QStringLiteral("josé ção")},
            {"emoji", QStringLiteral("Ana ") + QString::fromUtf8("\xF0\x9F\x98\x80")},
            {"chinese", QString::fromUtf8("\xE4\xB8\xAD")},
            {"empty", QString()},
            {"impossible date", QStringLiteral("31/02/2026")},
            {"value with two points", QStringLiteral("1.2.3")},
    };
    return texts;
}

// Stored names: each hostile character is also in a name, next to a near miss.
const QStringList kNames = {
        QStringLiteral("D'Ávila Souza"), QStringLiteral("Dávila Souza"),    QStringLiteral("100% Silva"),
        QStringLiteral("1000 Silva"),    QStringLiteral("A_B Lima"),        QStringLiteral("AxB Lima"),
        QStringLiteral("C:\\X Rocha"),   QStringLiteral("C:X Rocha"),       QStringLiteral("Ana Maria"),
        QStringLiteral("Mariana Ana"),   QStringLiteral("José Ção Neto"),   QStringLiteral("JOSE CAO"),
        QStringLiteral("1.2.3 Ltda"),    QStringLiteral("31/02/2026 Dias"), QString(40, u'a'),
};

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList columnOf(sql::Query &q, const QString &field)
{
    QStringList out;
    if (!q.isActive()) return out;
    const int n = q.recordCount();
    const int fi = q.fieldByName(field).index();
    for (int row = 0; row < n; ++row)
        out << q.valueAt(row, fi).toString();
    return sorted(out);
}

// The searches' rule: the names starting with the text, any case. A text the
// database cannot hold starts no stored name.
QStringList prefixMatches(const QStringList &names, const QString &typed)
{
    QStringList out;
    if (!Win1252::canEncode(typed)) return out;
    for (const QString &n : names)
        if (!n.isNull() && n.toUpper().startsWith(typed.toUpper())) out << n;
    return sorted(out);
}

// The receivables' rule: the same, but each blank stands for any text.
QStringList wordMatches(const QStringList &names, const QString &typed)
{
    QStringList out;
    if (!Win1252::canEncode(typed)) return out;
    QStringList parts;
    for (const QString &p : typed.split(u' '))
        parts << QRegularExpression::escape(p);
    const QRegularExpression re(QStringLiteral("^") + parts.join(QStringLiteral(".*")),
                                QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::DotMatchesEverythingOption);
    for (const QString &n : names)
        if (re.match(n).hasMatch()) out << n;
    return sorted(out);
}

// What a user reads in an error box must not be the engine talking.
bool soundsLikeTheEngine(const QString &text)
{
    static const QStringList engine = {QStringLiteral("SQL"),           QStringLiteral("Dynamic"),
                                       QStringLiteral("truncation"),    QStringLiteral("overflow"),
                                       QStringLiteral("transliterate"), QStringLiteral("Token")};
    for (const QString &w : engine)
        if (text.contains(w, Qt::CaseInsensitive)) return true;
    return false;
}

class HostileInput : public ReceivablesFixture
{
protected:
    // Every error, warning or message shown since the last call, then forgotten.
    QStringList shownAndClear()
    {
        QStringList out = dlg.texts(ScriptedDialogs::Kind::Error) + dlg.texts(ScriptedDialogs::Kind::Warning) +
                          dlg.texts(ScriptedDialogs::Kind::Message) + dlg.texts(ScriptedDialogs::Kind::TimedMessage);
        dlg.clear();
        return out;
    }

    // Each name a client with a contract, a beneficiary, one open and one
    // received instalment; a city and a provider of that name too.
    void seedNames()
    {
        int nr = 0;
        for (const QString &name : kNames) {
            const clients::test::SeededClient c = seedClient(name, ++nr);
            seedBeneficiary(c.cod, name);
            seedInstalment(c.contrato, QDate(2026, 1, 10), 100, false);
            seedInstalment(c.contrato, QDate(2026, 2, 10), 100, true);
            fdb.exec(QStringLiteral("INSERT INTO CIDADES (CODCIDADE, CODUF, DESCRICAO) "
                                    "SELECT GEN_ID(GEN_CIDADES, 1), MIN(CODUF), %1 FROM UF")
                             .arg(quoted(name)));
            fdb.exec(QStringLiteral("INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME, ESPECIALIDADE) "
                                    "VALUES (GEN_ID(GEN_CONVENIADOS, 1), %1, %1)")
                             .arg(quoted(name)));
            fdb.commit();
        }
    }

    // The client record as the client search opens it (a new client, or the
    // one with this key), shown; any window it opens unasked fails the test.
    std::unique_ptr<TFCadCli> clientWindow(std::optional<int> cod = std::nullopt)
    {
        clients::ClientSearch search(dm);
        if (cod) {
            EXPECT_TRUE(search.searchByClient(*cod));
            EXPECT_TRUE(search.prepareChange());
        } else {
            search.prepareNew();
        }
        auto form = std::make_unique<TFCadCli>();
        form->record().today = [] { return QDate(2026, 1, 10); };
        form->runDialog = [](QDialog &d) {
            ADD_FAILURE() << "unexpected window " << d.objectName().toStdString();
            return false;
        };
        form->show();
        QApplication::setActiveWindow(form.get());
        return form;
    }

    QStringList committedColumn(const QString &sql)
    {
        fdb.commit();
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(sql);
        q.open();
        return columnOf(q, q.field(0).fieldName());
    }
};

TEST_F(HostileInput, SearchesGiveTheRightRowsAndNoError)
{
    seedNames();
    const QStringList cities = committedColumn(QStringLiteral("SELECT DESCRICAO FROM CIDADES"));
    const QString order = receivables::OrderKeys().clause();
    receivables::ReceivablesList::open(dm, {}, order);
    const QStringList open = columnOf(dm.QContasReceber, QStringLiteral("NOME"));
    ASSERT_EQ(open, sorted(kNames));
    receivables::ReceivedList received(dm);
    const QString from = QStringLiteral("01/01/2000"), to = QStringLiteral("31/12/2099");
    ASSERT_FALSE(received.show(from, to).has_value());
    ASSERT_EQ(columnOf(received.QContasRecebidas, QStringLiteral("NOME")), sorted(kNames));

    clients::ClientSearch clientSearch(dm);
    TFLocPorBenefeciarios beneficiaries;
    auto *citySearch = new TFPesqCid;
    auto *providers = new TFPesqConveniado;

    for (const Hostile &h : hostileTexts()) {
        SCOPED_TRACE(h.what);
        const QString &t = h.text;
        const QStringList byPrefix = prefixMatches(kNames, t);

        EXPECT_NO_THROW(clientSearch.searchByName(t));
        EXPECT_EQ(columnOf(dm.QPesqClientes, QStringLiteral("NOME")), byPrefix) << "clients by name";
        clients::ClientSearch::ContractSearch bynr {};
        EXPECT_NO_THROW(bynr = clientSearch.searchByContractNumber(t));
        EXPECT_EQ(bynr, clients::ClientSearch::ContractSearch::NotANumber) << "clients by contract";
        EXPECT_EQ(receivables::contractNumber(t), std::nullopt) << "console by contract";

        beneficiaries.EdNome->setText(t);
        beneficiaries.EdNomeKeyPress();
        EXPECT_EQ(columnOf(*beneficiaries.QBeneficiarios, QStringLiteral("NOME")), byPrefix) << "beneficiaries";

        citySearch->EdPesquisa->setText(t);
        citySearch->EdPesquisaKeyPress();
        EXPECT_EQ(columnOf(dm.QCidade, QStringLiteral("DESCRICAO")), prefixMatches(cities, t)) << "cities";

        providers->EdPesquisa->setText(t);
        providers->EdPesquisaKeyPress();
        EXPECT_EQ(columnOf(dm.QConveniados, QStringLiteral("NOME")), byPrefix) << "providers by name";
        providers->CBESPECIALIDADE->setEditText(t);
        providers->CBESPECIALIDADEKeyPress();
        EXPECT_EQ(columnOf(dm.QConveniados, QStringLiteral("ESPECIALIDADE")), byPrefix) << "providers by speciality";
        EXPECT_EQ(providers->CBESPECIALIDADE->currentText(), t) << "the typed speciality stays";

        EXPECT_NO_THROW(receivables::ReceivablesList::open(dm, receivables::open::ofName(t), order));
        EXPECT_EQ(columnOf(dm.QContasReceber, QStringLiteral("NOME")), wordMatches(kNames, t)) << "console by name";

        std::optional<QString> refused;
        EXPECT_NO_THROW(refused = received.show(from, to, receivables::received::ofName(t)));
        EXPECT_EQ(refused, std::nullopt);
        EXPECT_EQ(columnOf(received.QContasRecebidas, QStringLiteral("NOME")), wordMatches(kNames, t))
                << "received by name";
        EXPECT_NO_THROW(refused = received.show(from, to, receivables::received::ofContractNumber(t)));
        EXPECT_TRUE(received.isEmpty()) << "received by contract";

        EXPECT_EQ(shownAndClear(), QStringList()) << "a search shows no box";
    }
    delete citySearch;
    delete providers;
}

TEST_F(HostileInput, DatesAndPeriodsAreRefusedWithTheFieldToCorrect)
{
    for (const Hostile &h : hostileTexts()) {
        SCOPED_TRACE(h.what);
        EXPECT_NE(ParseMaskedDate(h.text, QDate(2026, 1, 1), YearDigits::Four).state, MaskedDate::State::Valid);
        const receivables::Period first = receivables::parsePeriod(h.text, QStringLiteral("01/01/2026"));
        EXPECT_FALSE(first.ok());
        EXPECT_EQ(first.badField, 0);
        const receivables::Period last = receivables::parsePeriod(QStringLiteral("01/01/2026"), h.text);
        EXPECT_FALSE(last.ok());
        EXPECT_EQ(last.badField, 1);
        EXPECT_FALSE(soundsLikeTheEngine(first.error + last.error));
    }
}

// Types a text key by key, as a user would (edit masks and validators apply).
void typeInto(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// A text box of the record forms takes what the column holds (its maximum
// length); a paste of more is cut there, in sight of the user.
QString fitted(const QLineEdit *edit, const QString &text)
{
    return text.left(edit->maxLength());
}

TEST_F(HostileInput, RecordFormsStoreWhatIsTypedOrSayWhyAndKeepIt)
{
    dm.QUf.open();
    for (const Hostile &h : hostileTexts()) {
        SCOPED_TRACE(h.what);
        dm.QUf.append();
        const int key = dm.QUf.fieldByName(QStringLiteral("CODUF")).asInteger();
        TFCadUf form;
        form.show();
        form.EdDescricao->insert(h.text); // pasted
        typeInto(form.EdSigla, QStringLiteral("ZZ"));
        const QString typed = form.EdDescricao->text();
        EXPECT_EQ(typed, fitted(form.EdDescricao, h.text));
        const bool saved = form.BtnGravarClick();
        const QStringList shown = shownAndClear();
        if (saved) {
            EXPECT_EQ(shown, QStringList());
            const QVariant stored = committed(QStringLiteral("SELECT DESCRICAO FROM UF WHERE CODUF = %1").arg(key));
            EXPECT_EQ(stored.toString(), typed) << "stored as typed";
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_FALSE(soundsLikeTheEngine(shown[0])) << shown[0].toStdString();
            EXPECT_LT(shown[0].size(), 400) << "a message, not the text again";
            EXPECT_EQ(form.EdDescricao->text(), typed) << "what was typed stays";
            EXPECT_EQ(dm.QUf.state(), sql::DatasetState::Insert);
            EXPECT_EQ(committedCount(QStringLiteral("UF"), QStringLiteral("CODUF = %1").arg(key)), 0);
            form.BtnCancelarClick();
        }
        EXPECT_EQ(dm.QUf.state(), sql::DatasetState::Browse);
    }
}

TEST_F(HostileInput, CashEntryTakesAValidRowOnlyAndKeepsWhatWasTyped)
{
    receivables::CashBook book(dm);
    TFMovCx form;
    for (const Hostile &h : hostileTexts()) {
        for (int field = 0; field < 3; ++field) {
            SCOPED_TRACE(std::string(h.what) + (field == 0 ? " as date" : field == 1 ? " as value" : " as text"));
            book.begin(receivables::CashKind::Entry, QDate(2026, 3, 5));
            const int key = dm.QMovCx.fieldByName(QStringLiteral("CODMOVCX")).asInteger();
            form.show();
            DbEdit *edits[] = {form.DBEdit1, form.DBEdit2, form.DBEdit3};
            const QString valid[] = {QStringLiteral("05/03/26"), QStringLiteral("12,50"), QStringLiteral("Aluguel")};
            for (int i = 0; i < 3; ++i) {
                edits[i]->selectAll();
                edits[i]->del();
                if (i == field)
                    typeInto(edits[i], h.text);
                else
                    typeInto(edits[i], valid[i]);
            }
            const QString shownText[] = {form.DBEdit1->text(), form.DBEdit2->text(), form.DBEdit3->text()};
            const std::optional<double> value = form.DBEdit2->value();
            form.BtnGravarClick();
            const QStringList shown = shownAndClear();
            const int stored = committedCount(QStringLiteral("MOVCAIXADIA"), QStringLiteral("CODMOVCX = %1").arg(key));
            if (form.isVisible()) {
                EXPECT_EQ(stored, 0);
                ASSERT_EQ(shown.size(), 1);
                EXPECT_FALSE(soundsLikeTheEngine(shown[0])) << shown[0].toStdString();
                EXPECT_EQ(form.DBEdit1->text(), shownText[0]) << "what was typed stays";
                // The value is in the box as typed, or (shown formatted once the
                // focus left it) in the row.
                EXPECT_TRUE(form.DBEdit2->text() == shownText[1] ||
                            (value && dm.QMovCx.fieldByName(QStringLiteral("VALOR")).asDouble() == *value))
                        << form.DBEdit2->text().toStdString() << " / " << shownText[1].toStdString();
                EXPECT_EQ(form.DBEdit3->text(), shownText[2]) << "what was typed stays";
                form.BtnCancelarClick();
            } else {
                EXPECT_EQ(shown, QStringList());
                ASSERT_EQ(stored, 1);
                // What was stored is what the form showed.
                EXPECT_EQ(committed(QStringLiteral("SELECT DESCRICAO FROM MOVCAIXADIA WHERE CODMOVCX = %1").arg(key))
                                  .toString(),
                          shownText[2]);
                ASSERT_TRUE(value.has_value());
                EXPECT_EQ(committed(QStringLiteral("SELECT VALOR FROM MOVCAIXADIA WHERE CODMOVCX = %1").arg(key))
                                  .toDouble(),
                          *value);
            }
            EXPECT_FALSE(book.pending());
        }
    }
}

TEST_F(HostileInput, AmountReceivedIsWhatTheBoxShowsOrRefused)
{
    TFReceberParcela dialog;
    dialog.show();
    for (const Hostile &h : hostileTexts()) {
        SCOPED_TRACE(h.what);
        dialog.setValue(1500000); // 150,00
        dialog.EdValor->selectAll();
        dialog.EdValor->del();
        typeInto(dialog.EdValor, h.text);
        const QString shown = dialog.EdValor->text();
        const std::optional<money::Held> value = dialog.value();
        const std::optional<money::Decimal> decimal = money::decimalOfText(shown);
        if (value) {
            ASSERT_TRUE(decimal.has_value()) << shown.toStdString();
            EXPECT_EQ(value, money::toScaled(*decimal, money::kHeldScale, money::Rounding::HalfEven));
        } else {
            dialog.setResult(0);
            dialog.BtnConfirmarClick();
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            const QStringList said = shownAndClear();
            ASSERT_EQ(said.size(), 1);
            EXPECT_EQ(dialog.EdValor->text(), shown);
        }
    }
}

TEST_F(HostileInput, UserRecordStoresTheLoginAsTypedOrSaysWhy)
{
    dm.Qusuarios.open();
    for (const Hostile &h : hostileTexts()) {
        SCOPED_TRACE(h.what);
        dm.Qusuarios.append();
        const int key = dm.Qusuarios.fieldByName(QStringLiteral("CODUSUARIO")).asInteger();
        TFCadUsuario form(dm);
        form.show();
        form.DBEdit2->insert(h.text);
        form.EdSenha->insert(h.text);
        const QString login = form.DBEdit2->text(), password = form.EdSenha->text();
        const bool saved = form.BtnGravarClick();
        const QStringList shown = shownAndClear();
        if (saved) {
            EXPECT_EQ(shown, QStringList());
            EXPECT_EQ(committed(QStringLiteral("SELECT LOGIN FROM USUARIOS WHERE CODUSUARIO = %1").arg(key)).toString(),
                      login);
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_FALSE(soundsLikeTheEngine(shown[0])) << shown[0].toStdString();
            EXPECT_EQ(form.DBEdit2->text(), login);
            EXPECT_EQ(form.EdSenha->text(), password);
            EXPECT_EQ(committedCount(QStringLiteral("USUARIOS"), QStringLiteral("CODUSUARIO = %1").arg(key)), 0);
            form.BtnCancelarClick();
        }
    }
}

TEST_F(HostileInput, InstallationWritesWhatIsReadBackOrSaysWhy)
{
    for (const Hostile &h : hostileTexts()) {
        for (int field = 0; field < 2; ++field) {
            SCOPED_TRACE(std::string(h.what) + (field == 0 ? " as address" : " as folder"));
            QFile::remove(Paths::settingsFile());
            TFRegistra dialog;
            dialog.show();
            dialog.EdModo->setCurrentText(QStringLiteral("CLIENTE"));
            QLineEdit *edit = field == 0 ? dialog.EdIP : dialog.EdDir;
            edit->setText(h.text);
            dialog.BtnGravarClick();
            const QStringList shown = shownAndClear();
            if (dialog.result() == QDialog::Accepted) {
                EXPECT_EQ(shown, QStringList());
                const ConnectionSettings read = ReadConnectionSettings([] { return false; });
                if (field == 0)
                    EXPECT_EQ(read.ip, h.text.trimmed().isEmpty() ? QStringLiteral(":") : h.text.trimmed() + u':');
                else
                    EXPECT_EQ(read.dir, h.text.trimmed());
                EXPECT_EQ(edit->text(), h.text.trimmed()) << "the box shows what was written";
            } else {
                ASSERT_EQ(shown.size(), 1);
                EXPECT_LT(shown[0].size(), 400);
                EXPECT_EQ(edit->text(), h.text) << "what was typed stays";
                EXPECT_FALSE(QFileInfo::exists(Paths::settingsFile()));
                dialog.BtnCancelarClick();
            }
        }
    }
}

// Presses Enter in a widget (a grid's cell editor commits its text).
void pressEnter(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The client record: a text pasted into the client's name or address, into a
// beneficiary's name in the grid's cell editor, or into an extra address. The
// client is saved with what the window showed, or the save (or the address
// dialog) says why in one clear message, the window still holds the text, and
// nothing of the client is committed.
TEST_F(HostileInput, ClientRecordSavesWhatItShowsOrSaysWhyAndKeepsIt)
{
    enum Place { Name, Address, Beneficiary, ExtraAddress };
    const char *const placeNames[] = {" as name", " as address", " as beneficiary", " as extra address"};
    int n = 0;
    for (const Hostile &h : hostileTexts()) {
        for (const Place place : {Name, Address, Beneficiary, ExtraAddress}) {
            SCOPED_TRACE(std::string(h.what) + placeNames[place]);
            const int clientsBefore = committedCount(QStringLiteral("PESSOAS"), QStringLiteral("1 = 1"));
            auto form = clientWindow();
            const int key = dm.QPessoas.fieldByName(QStringLiteral("CODPESSOA")).asInteger();
            if (place != Name) form->EdNome->insert(QStringLiteral("Cliente %1").arg(++n));
            QString typed;
            QLineEdit *box = nullptr;
            std::optional<bool> addressSaved;
            QStringList addressSaid;
            switch (place) {
            case Name:
            case Address:
                box = place == Name ? form->EdNome : form->EdEndereco;
                box->insert(h.text); // pasted
                typed = box->text();
                EXPECT_EQ(typed, fitted(box, h.text));
                break;
            case Beneficiary: {
                form->NovoBeneficiarioClick();
                auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                ASSERT_NE(cell, nullptr) << "the new beneficiary's name is being edited";
                ASSERT_TRUE(form->GridBeneficiarios->isAncestorOf(cell));
                EXPECT_EQ(cell->maxLength(), dm.QBeneficiarios.fieldByName(QStringLiteral("NOME")).size())
                        << "the cell takes what the column holds";
                cell->insert(h.text);
                typed = cell->text();
                EXPECT_EQ(typed, fitted(cell, h.text));
                pressEnter(cell);
                EXPECT_EQ(dm.QBeneficiarios.fieldByName(QStringLiteral("NOME")).asString(), typed);
                break;
            }
            case ExtraAddress:
                form->runDialog = [&](QDialog &d) {
                    auto &w = dynamic_cast<TFEndCli &>(d);
                    w.setResult(QDialog::Rejected); // the window is reused
                    w.EdLogradouro->insert(h.text);
                    typed = w.EdLogradouro->text();
                    EXPECT_EQ(typed, fitted(w.EdLogradouro, h.text));
                    w.BitBtn1Click();
                    addressSaid = shownAndClear();
                    addressSaved = w.result() == QDialog::Accepted;
                    if (!*addressSaved) {
                        EXPECT_EQ(w.EdLogradouro->text(), typed) << "what was typed stays";
                    }
                    return *addressSaved; // refused: the user cancels it
                };
                form->BitBtn2Click();
                ASSERT_TRUE(addressSaved.has_value());
                if (*addressSaved) {
                    EXPECT_EQ(addressSaid, QStringList());
                } else {
                    ASSERT_EQ(addressSaid.size(), 1);
                    EXPECT_FALSE(soundsLikeTheEngine(addressSaid[0])) << addressSaid[0].toStdString();
                    EXPECT_LT(addressSaid[0].size(), 400);
                }
                break;
            }

            const bool saved = form->BtnGravarClick();
            const QStringList shown = shownAndClear();
            // Only a character the database cannot keep is a reason to refuse.
            if (place == ExtraAddress) {
                EXPECT_EQ(*addressSaved, Win1252::canEncode(typed));
                EXPECT_TRUE(saved) << "the client is saved without the refused address";
            } else {
                EXPECT_EQ(saved, Win1252::canEncode(typed));
            }
            if (saved) {
                EXPECT_EQ(shown, QStringList());
                EXPECT_EQ(committedCount(QStringLiteral("PESSOAS"), QStringLiteral("1 = 1")), clientsBefore + 1);
                const QString sql[] = {
                        QStringLiteral("SELECT NOME FROM PESSOAS WHERE CODPESSOA = %1"),
                        QStringLiteral("SELECT ENDERECO FROM PESSOAS WHERE CODPESSOA = %1"),
                        QStringLiteral("SELECT NOME FROM BENEFICIARIOS WHERE CODPESSOA = %1"),
                        QStringLiteral("SELECT LOGRADOURO FROM OUTROSENDERECOS WHERE CODPESSOA = %1"),
                };
                const QVariant stored = committed(sql[place].arg(key));
                if (place == ExtraAddress && !*addressSaved)
                    EXPECT_FALSE(stored.isValid()) << "the refused address was dropped";
                else
                    EXPECT_EQ(stored.toString(), typed) << "stored as shown";
            } else {
                ASSERT_EQ(shown.size(), 1);
                EXPECT_FALSE(soundsLikeTheEngine(shown[0])) << shown[0].toStdString();
                EXPECT_LT(shown[0].size(), 400) << "a message, not the text again";
                if (box) {
                    EXPECT_EQ(box->text(), typed) << "what was typed stays";
                }
                if (place == Beneficiary) {
                    EXPECT_EQ(dm.QBeneficiarios.fieldByName(QStringLiteral("NOME")).asString(), typed)
                            << "what was typed stays";
                }
                EXPECT_EQ(committedCount(QStringLiteral("PESSOAS"), QStringLiteral("1 = 1")), clientsBefore);
                form->BtnCancelarClick();
                EXPECT_EQ(appliedCount(QStringLiteral("PESSOAS"), QStringLiteral("CODPESSOA = %1").arg(key)), 0);
            }
        }
    }
}

// A date typed into the birth date or the contract date: the client is saved
// with the date the box shows, or refused with one clear message, the box
// still showing what was typed and nothing committed.
TEST_F(HostileInput, ClientDatesAreStoredAsShownOrRefusedWithTheTextKept)
{
    int n = 0;
    for (const Hostile &h : hostileTexts()) {
        for (const bool birth : {true, false}) {
            SCOPED_TRACE(std::string(h.what) + (birth ? " as birth date" : " as contract date"));
            const QString name = QStringLiteral("Datas %1").arg(++n);
            auto form = clientWindow();
            form->EdNome->insert(name);
            DbDateEdit *box = birth ? form->EdDataNasc : form->EdData;
            if (birth)
                form->PnFisicoEnter();
            else
                form->Panel1Enter();
            box->selectAll();
            box->del();
            typeInto(box, h.text);
            const QString shownText = box->text();
            const MaskedDate date = box->typedDate();
            const bool saved = form->BtnGravarClick();
            const QStringList shown = shownAndClear();
            EXPECT_EQ(saved, date.state != MaskedDate::State::Invalid) << shownText.toStdString();
            if (saved) {
                EXPECT_EQ(shown, QStringList());
                const QString sql = birth ? QStringLiteral("SELECT F.DATANASC FROM PESSOAFISICA F JOIN PESSOAS P "
                                                           "ON P.CODPESSOA = F.CODPESSOA WHERE P.NOME = '%1'")
                                          : QStringLiteral("SELECT C.DATA FROM CONTRATOS C JOIN PESSOAS P "
                                                           "ON P.CODPESSOA = C.CODPESSOA WHERE P.NOME = '%1'");
                EXPECT_EQ(committed(sql.arg(name)).toDate(),
                          date.state == MaskedDate::State::Empty ? QDate() : date.date)
                        << "stored as shown: " << shownText.toStdString();
            } else {
                ASSERT_EQ(shown.size(), 1);
                EXPECT_FALSE(soundsLikeTheEngine(shown[0])) << shown[0].toStdString();
                EXPECT_EQ(box->text(), shownText) << "what was typed stays";
                EXPECT_EQ(form->EdNome->text(), name);
                EXPECT_EQ(committedCount(QStringLiteral("PESSOAS"), QStringLiteral("NOME = '%1'").arg(name)), 0);
                form->BtnCancelarClick();
            }
        }
    }
}

// One instalment (the client record's "Gerar 1 parcela"): a hostile due date
// or value is refused with the dialog still showing it, or the instalment
// holds the date and value the dialog showed; saving the client keeps them.
TEST_F(HostileInput, InstalmentTakesWhatTheDialogShowsOrKeepsItOpen)
{
    const clients::test::SeededClient c = seedClient(QStringLiteral("Parcelas"), 77);
    auto form = clientWindow(c.cod);
    const QString ofContract = QStringLiteral("CODCONTRATO = %1").arg(c.contrato);
    for (const Hostile &h : hostileTexts()) {
        for (const bool asDate : {true, false}) {
            SCOPED_TRACE(std::string(h.what) + (asDate ? " as due date" : " as value"));
            const int before = appliedCount(QStringLiteral("PARCELASCONTRATO"), ofContract);
            QString dateText, valueText;
            MaskedDate date;
            std::optional<double> value;
            std::optional<bool> accepted;
            QStringList said;
            form->runDialog = [&](QDialog &d) {
                auto &w = dynamic_cast<TFGeraParcela &>(d);
                w.setResult(0); // the window is reused
                for (DbEdit *box : {static_cast<DbEdit *>(w.DBEdit1), static_cast<DbEdit *>(w.DBEdit2)}) {
                    box->selectAll();
                    box->del();
                }
                typeInto(w.DBEdit1, asDate ? h.text : QStringLiteral("15/03/2026"));
                typeInto(w.DBEdit2, asDate ? QStringLiteral("40,25") : h.text);
                dateText = w.DBEdit1->text();
                valueText = w.DBEdit2->text();
                date = w.DBEdit1->typedDate();
                value = w.DBEdit2->value();
                w.BitBtn1Click();
                said = shownAndClear();
                accepted = w.result() == QDialog::Accepted;
                if (!*accepted) {
                    EXPECT_EQ(w.DBEdit1->text(), dateText) << "what was typed stays";
                    EXPECT_EQ(w.DBEdit2->text(), valueText) << "what was typed stays";
                }
                return *accepted;
            };
            form->Gerar1parcela1Click();
            ASSERT_TRUE(accepted.has_value());
            // A value is taken when it is an amount by the money rule, or empty.
            const bool valueTaken = value.has_value() || valueText.trimmed().isEmpty();
            EXPECT_EQ(*accepted, date.state != MaskedDate::State::Invalid && valueTaken)
                    << dateText.toStdString() << " / " << valueText.toStdString();
            if (*accepted) {
                EXPECT_EQ(said, QStringList());
                ASSERT_EQ(appliedCount(QStringLiteral("PARCELASCONTRATO"), ofContract), before + 1);
                const QString last = QStringLiteral("SELECT %1 FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = "
                                                    "(SELECT MAX(CODPARCELACONTRATO) FROM PARCELASCONTRATO WHERE %2)");
                const QVariant storedValue = applied(last.arg(QStringLiteral("VALOR"), ofContract));
                EXPECT_EQ(storedValue.isNull(), !value.has_value()) << valueText.toStdString();
                if (value) {
                    EXPECT_EQ(storedValue.toDouble(), *value) << valueText.toStdString();
                }
                EXPECT_EQ(applied(last.arg(QStringLiteral("VENCIMENTO"), ofContract)).toDate(),
                          date.state == MaskedDate::State::Empty ? QDate() : date.date);
            } else {
                ASSERT_EQ(said.size(), 1);
                EXPECT_FALSE(soundsLikeTheEngine(said[0])) << said[0].toStdString();
                EXPECT_EQ(appliedCount(QStringLiteral("PARCELASCONTRATO"), ofContract), before);
            }
            EXPECT_EQ(dm.QParcelasContrato.state(), sql::DatasetState::Browse);
            EXPECT_EQ(shownAndClear(), QStringList());
        }
    }
    const int applied = appliedCount(QStringLiteral("PARCELASCONTRATO"), ofContract);
    ASSERT_TRUE(form->BtnGravarClick());
    EXPECT_EQ(shownAndClear(), QStringList());
    EXPECT_EQ(committedCount(QStringLiteral("PARCELASCONTRATO"), ofContract), applied);
}

// After "Gravar" of a record form: either the row was saved and holds what the
// box showed, or one clear message was shown, the box still holds what was
// typed and the stored row is as it was.
void expectStoredAsShownOrKept(bool saved, const QStringList &shown, const QString &typed, const QString &inBox,
                               const QVariant &stored, const QVariant &storedBefore)
{
    if (saved) {
        EXPECT_EQ(shown, QStringList());
        EXPECT_EQ(stored.toString(), typed) << "stored as shown";
    } else {
        ASSERT_EQ(shown.size(), 1);
        EXPECT_FALSE(soundsLikeTheEngine(shown[0])) << shown[0].toStdString();
        EXPECT_LT(shown[0].size(), 400) << "a message, not the text again";
        EXPECT_EQ(inBox, typed) << "what was typed stays";
        EXPECT_EQ(stored, storedBefore) << "nothing stored is lost";
    }
}

// The provider record: name and speciality (a box with a list) pasted.
TEST_F(HostileInput, ProviderRecordStoresWhatItShowsOrSaysWhy)
{
    sql::Query specialities(dm.Db, dm.Ts);
    specialities.setSql(QStringLiteral("SELECT DISTINCT(ESPECIALIDADE) AS ESPECIALIDADE FROM CONVENIADOS"));
    dm.QConveniados.open();
    for (const Hostile &h : hostileTexts()) {
        for (const bool speciality : {false, true}) {
            SCOPED_TRACE(std::string(h.what) + (speciality ? " as speciality" : " as name"));
            dm.QConveniados.append();
            const int key = dm.QConveniados.fieldByName(QStringLiteral("CODCONVENIADOS")).asInteger();
            TFCadConveniado form(specialities);
            form.show();
            QLineEdit *box = speciality ? form.EdEspecialidade->lineEdit() : form.EdDescricao;
            if (speciality) form.EdDescricao->insert(QStringLiteral("Clínica"));
            box->insert(h.text);
            const QString typed = box->text();
            EXPECT_EQ(typed, fitted(box, h.text));
            EXPECT_EQ(box->maxLength(),
                      dm.QConveniados.fieldByName(speciality ? QStringLiteral("ESPECIALIDADE") : QStringLiteral("NOME"))
                              .size())
                    << "the box takes what the column holds";
            const bool saved = form.BtnGravarClick();
            EXPECT_EQ(saved, Win1252::canEncode(typed));
            const QString column = speciality ? QStringLiteral("ESPECIALIDADE") : QStringLiteral("NOME");
            expectStoredAsShownOrKept(saved, shownAndClear(), typed, box->text(),
                                      committed(QStringLiteral("SELECT %1 FROM CONVENIADOS WHERE CODCONVENIADOS = %2")
                                                        .arg(column)
                                                        .arg(key)),
                                      QVariant());
            if (!saved) form.BtnCancelarClick();
            EXPECT_EQ(dm.QConveniados.state(), sql::DatasetState::Browse);
        }
    }
}

// The company: its one row edited again and again; a refused text leaves the
// stored name as it was.
TEST_F(HostileInput, CompanyStoresWhatItShowsOrKeepsTheStoredName)
{
    const QString stored = QStringLiteral("SELECT RAZASOCIAL FROM EMPRESA");
    for (const Hostile &h : hostileTexts()) {
        SCOPED_TRACE(h.what);
        const QVariant before = committed(stored);
        auto form = std::make_unique<TFEmpresa>();
        form->show();
        form->EdRazaoSocial->selectAll();
        form->EdRazaoSocial->del();
        form->EdRazaoSocial->insert(h.text);
        const QString typed = form->EdRazaoSocial->text();
        EXPECT_EQ(typed, fitted(form->EdRazaoSocial, h.text));
        const bool saved = form->BtnGravarClick();
        EXPECT_EQ(saved, Win1252::canEncode(typed));
        expectStoredAsShownOrKept(saved, shownAndClear(), typed, form->EdRazaoSocial->text(), committed(stored),
                                  before);
        if (!saved) form->BtnCancelarClick();
        EXPECT_FALSE(form->isVisible()) << "the window closed";
        EXPECT_EQ(committedCount(QStringLiteral("EMPRESA"), QStringLiteral("1 = 1")), 1) << "one company row";
    }
}

// The base salary, typed key by key: only what makes an amount gets into the
// box, and the amount the box shows is the one stored.
TEST_F(HostileInput, BaseSalaryIsTheAmountTheBoxShows)
{
    setBaseSalary(QStringLiteral("1412"));
    for (const Hostile &h : hostileTexts()) {
        SCOPED_TRACE(h.what);
        const QVariant before = committed(QStringLiteral("SELECT SALARIOBASE FROM CONF"));
        TFConf::PrepareEdit();
        auto form = std::make_unique<TFConf>();
        form->show();
        form->EdSalarioBase->selectAll();
        form->EdSalarioBase->del();
        typeInto(form->EdSalarioBase, h.text);
        const QString shownText = form->EdSalarioBase->text();
        const std::optional<double> value = form->EdSalarioBase->value();
        const bool saved = form->BtnGravarClick();
        const QStringList shown = shownAndClear();
        const QVariant stored = committed(QStringLiteral("SELECT SALARIOBASE FROM CONF"));
        if (saved) {
            EXPECT_EQ(shown, QStringList());
            EXPECT_EQ(stored.isNull(), !value.has_value()) << shownText.toStdString();
            if (value) {
                EXPECT_EQ(stored.toDouble(), *value) << shownText.toStdString();
            }
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_FALSE(soundsLikeTheEngine(shown[0])) << shown[0].toStdString();
            EXPECT_EQ(form->EdSalarioBase->text(), shownText) << "what was typed stays";
            EXPECT_EQ(stored, before);
            form->BtnCancelarClick();
        }
        EXPECT_FALSE(form->isVisible()) << "the window closed";
        EXPECT_EQ(committedCount(QStringLiteral("CONF"), QStringLiteral("1 = 1")), 1) << "one configuration row";
    }
}

// The month chooser of the month's valuation: a hostile year is refused there
// with the year to correct, before anything runs; typed text in the month box
// names no month, which values nothing.
TEST_F(HostileInput, MonthChooserRefusesAHostileYearAndAHostileMonthValuesNothing)
{
    setBaseSalary(QStringLiteral("1000"));
    const clients::test::SeededClient c = seedClient(QStringLiteral("Mensal"), 5);
    const int open = seedInstalmentRaw(c.contrato, QDate(2026, 3, 10), QStringLiteral("0"));
    TFEscolhaMes chooser;
    chooser.show();
    for (const Hostile &h : hostileTexts()) {
        SCOPED_TRACE(h.what);
        chooser.EdMEs->setCurrentIndex(2);
        chooser.EdAno->clear();
        chooser.EdAno->insert(h.text); // pasted; the box holds four characters
        const QString year = chooser.EdAno->text();
        EXPECT_EQ(year, fitted(chooser.EdAno, h.text));
        chooser.setResult(0);
        chooser.BtnGravarClick();
        EXPECT_NE(chooser.result(), QDialog::Accepted);
        EXPECT_TRUE(chooser.isVisible());
        EXPECT_EQ(shownAndClear(), QStringList {receivables::invalidYearText(year)});
        EXPECT_EQ(chooser.EdAno->text(), year) << "what was typed stays";

        chooser.EdAno->setText(QStringLiteral("2026"));
        chooser.EdMEs->setEditText(h.text);
        EXPECT_EQ(chooser.month(), 0) << "no month is named";
        const receivables::MonthValuation::Result r = receivables::MonthValuation(dm).run(chooser.month(), 2026);
        EXPECT_EQ(r.selected, 0);
        EXPECT_EQ(committedValue(open), 0) << "nothing valued";
        EXPECT_EQ(shownAndClear(), QStringList());
    }
    // The chooser still values the month it names.
    chooser.EdMEs->setCurrentIndex(2);
    chooser.BtnGravarClick();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(receivables::MonthValuation(dm).run(chooser.month(), chooser.year()).valued, 1);
}

// The login: a hostile login or password logs nobody in and says so in the
// window's own line ("Usuário não cadastrado!", "Senha Inválida!"); a login
// and password that are a real user's, quotes and all, log that user in.
TEST_F(HostileInput, LoginAcceptsOnlyARealUser)
{
    auto holdable = [](const QString &login) {
        return !login.isEmpty() && login.size() <= 15 && Win1252::canEncode(login);
    };
    auto seedUser = [this](const QString &login, const QString &password) {
        const int code = int(fdb.db().genId(QStringLiteral("CODIGOS"), 1, fdb.tr()));
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QStringLiteral("INSERT INTO USUARIOS (CODUSUARIO, LOGIN, SENHA, ADM, STATUS) "
                                "VALUES (:CODUSUARIO, :LOGIN, :SENHA, 'F', 'A')"));
        q.paramByName(QStringLiteral("CODUSUARIO")).setValue(code);
        q.paramByName(QStringLiteral("LOGIN")).setValue(login);
        q.paramByName(QStringLiteral("SENHA")).setValue(admin::StoredPassword(password, code));
        q.execSql();
        fdb.commit();
    };
    seedUser(QStringLiteral("ANA"), QStringLiteral("SENHA"));
    // A user for each text the login column can hold, its password the same text.
    for (const Hostile &h : hostileTexts()) {
        const QString upper = admin::UpperCaseTyping(h.text);
        if (holdable(upper)) seedUser(upper, upper);
    }

    TFLogin form(dm);
    form.show();
    QApplication::setActiveWindow(&form);
    auto logIn = [&](const QString &login, const QString &password) {
        form.EdLogin->clear();
        form.EdLogin->insert(login);
        form.EdLoginKeyPress();
        form.EdSenha->clear();
        form.EdSenha->insert(password);
        return form.FormCloseQuery();
    };
    auto logged = [this] {
        sql::Query &q = dm.QUsuarioLogado;
        return q.isActive() && q.recordCount() == 1 ? q.fieldByName(QStringLiteral("LOGIN")).asString() : QString();
    };
    for (const Hostile &h : hostileTexts()) {
        SCOPED_TRACE(h.what);
        const QString upper = admin::UpperCaseTyping(h.text);

        // The hostile text as login and as password.
        const bool accepted = logIn(h.text, h.text);
        EXPECT_EQ(form.EdLogin->text(), upper) << "what was typed stays";
        EXPECT_EQ(accepted, holdable(upper));
        if (accepted) {
            EXPECT_EQ(logged(), upper) << "that user and only that one";
            EXPECT_EQ(shownAndClear(), QStringList());
        } else if (upper.isEmpty()) {
            EXPECT_EQ(shownAndClear(), QStringList {QStringLiteral("Digite um Login")});
        } else {
            EXPECT_EQ(form.EdAjuda->text(), QStringLiteral("Usuário não cadastrado!"));
            EXPECT_EQ(shownAndClear(), QStringList()) << "no box, no database text";
        }

        // The hostile text as login with another user's password.
        EXPECT_FALSE(logIn(h.text, QStringLiteral("SENHA")));
        const QStringList shown = shownAndClear();
        if (upper.isEmpty()) {
            EXPECT_EQ(shown, QStringList {QStringLiteral("Digite um Login")});
        } else {
            EXPECT_EQ(shown, QStringList()) << "no box, no database text";
            EXPECT_EQ(form.EdAjuda->text(),
                      holdable(upper) ? QStringLiteral("Senha Inválida!") : QStringLiteral("Usuário não cadastrado!"));
        }

        // A real login with the hostile text as password.
        EXPECT_FALSE(logIn(QStringLiteral("ANA"), h.text));
        EXPECT_EQ(form.EdAjuda->text(), QStringLiteral("Senha Inválida!"));
        EXPECT_EQ(shownAndClear(), QStringList()) << "no box, no database text";
    }
    EXPECT_TRUE(logIn(QStringLiteral("ANA"), QStringLiteral("SENHA")));
    EXPECT_EQ(logged(), QStringLiteral("ANA"));
}

} // namespace
