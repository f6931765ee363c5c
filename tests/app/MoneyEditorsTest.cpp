// Every money field of the program reads an amount by one rule: "," before
// the centavos, "." only between thousands. Each field, opened as its window
// opens it, gets the same table of typed texts: the amount it keeps, or a
// sentence saying how to type it with the text still in the box and nothing
// written.

#include "ReceivablesFixture.h"

#include "clients/ClientSearch.h"
#include "clients/UCadCli.h"
#include "clients/UGeraParcela.h"
#include "forms/UCadConveniado.h"
#include "forms/UConf.h"
#include "receivables/CashBook.h"
#include "receivables/UMovCx.h"
#include "receivables/UReceberParcela.h"
#include "sql/Field.h"
#include "widgets/DbEditors.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

using receivables::test::ReceivablesFixture;

class MoneyEditors : public ReceivablesFixture
{
protected:
    QStringList shownAndClear()
    {
        QStringList out = dlg.texts(ScriptedDialogs::Kind::Error) + dlg.texts(ScriptedDialogs::Kind::Warning) +
                          dlg.texts(ScriptedDialogs::Kind::Message);
        dlg.clear();
        return out;
    }

    // One money field as its window shows it; `bound` is false for the
    // receipt's amount, which is read when confirmed.
    struct Place
    {
        const char *name;
        std::function<DbMoneyEdit *()> open;
        bool bound = true;
    };

    std::unique_ptr<QWidget> window; // the window of the field under test
    std::unique_ptr<sql::Query> specialities;
    int m_contract = 0; // each client its own contract number

    template<typename W>
    W *show(W *w)
    {
        window.reset(w);
        w->show();
        QApplication::setActiveWindow(w);
        return w;
    }

    QList<Place> places()
    {
        return {
                {"Entrada de Caixa",
                 [this] {
                     receivables::CashBook(dm).begin(receivables::CashKind::Entry);
                     return show(new TFMovCx)->DBEdit2;
                 }},
                {"Lançar Contas a Receber",
                 [this] {
                     receivables::CashBook(dm).begin(receivables::CashKind::Receivable);
                     return show(new TFMovCx)->DBEdit2;
                 }},
                {"Receber Parcela", [this] { return show(new TFReceberParcela)->EdValor; }, false},
                {"Valor Base do contrato",
                 [this] {
                     const clients::test::SeededClient c = seedClient(QStringLiteral("Ana"), ++m_contract);
                     clients::ClientSearch search(dm);
                     EXPECT_TRUE(search.searchByClient(c.cod));
                     EXPECT_TRUE(search.prepareChange());
                     return show(new TFCadCli)->EdValorBase;
                 }},
                {"Salário Base",
                 [this] {
                     setBaseSalary(QStringLiteral("1412"));
                     TFConf::PrepareEdit();
                     return show(new TFConf)->EdSalarioBase;
                 }},
                {"Valor da Consulta do conveniado",
                 [this] {
                     specialities = std::make_unique<sql::Query>(dm.Db, dm.Ts);
                     specialities->setSql(QStringLiteral("SELECT DISTINCT(ESPECIALIDADE) FROM CONVENIADOS"));
                     dm.QConveniados.open();
                     dm.QConveniados.append();
                     return show(new TFCadConveniado(*specialities))->EdValorConsulta;
                 }},
                {"Valor do Plano do conveniado",
                 [this] {
                     specialities = std::make_unique<sql::Query>(dm.Db, dm.Ts);
                     specialities->setSql(QStringLiteral("SELECT DISTINCT(ESPECIALIDADE) FROM CONVENIADOS"));
                     dm.QConveniados.open();
                     dm.QConveniados.append();
                     return show(new TFCadConveniado(*specialities))->EdValorPlano;
                 }},
                {"Valor da parcela",
                 [this] {
                     const clients::test::SeededClient c = seedClient(QStringLiteral("Ana"), ++m_contract);
                     clients::ClientSearch search(dm);
                     EXPECT_TRUE(search.searchByClient(c.cod));
                     EXPECT_TRUE(search.prepareChange());
                     dm.QParcelasContrato.append();
                     return show(new TFGeraParcela)->DBEdit2;
                 }},
        };
    }

    // Types as the user would, key by key, into an emptied box.
    static void type(DbMoneyEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Leaves the box as the window does (bound: the field is written) and
    // gives the amount kept, or nothing when refused.
    std::optional<double> take(const Place &place, DbMoneyEdit *edit)
    {
        if (!place.bound) {
            QString message;
            const std::optional<money::Held> held = edit->amount(&message);
            if (!message.isEmpty()) dialogs().message(message);
            if (!held) return std::nullopt;
            return money::toDouble(*held);
        }
        if (!edit->updateData()) return std::nullopt;
        return edit->link().field()->asDouble();
    }

    void close()
    {
        window.reset();
        for (sql::Query *q : {&dm.QMovCx, &dm.QConveniados, &dm.QParcelasContrato, &dm.QConf})
            if (q->state() != sql::DatasetState::Browse) q->cancel();
    }
};

TEST_F(MoneyEditors, EveryMoneyFieldReadsAmountsByOneRule)
{
    const struct
    {
        const char *typed;
        std::optional<double> kept;
    } cases[] = {
            {"1.234,56", 1234.56},
            {"1234,56", 1234.56},
            {"1234", 1234},
            {"12.345.678,9", 12345678.9},
            {"0,5", 0.5},
            {"1.234", 1234}, // "." groups thousands only
            {"1234.56", std::nullopt}, // a point before the centavos
            {"1,234.56", std::nullopt},
            {"1.2.3", std::nullopt},
            {"12.34", std::nullopt},
            {"1.23,45", std::nullopt},
            {"12,34,5", std::nullopt},
            {"1234,5.6", std::nullopt},
    };
    for (const Place &place : places()) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(place.name) + " <- " + c.typed);
            DbMoneyEdit *edit = place.open();
            ASSERT_NE(edit, nullptr);
            const QString typed = QString::fromLatin1(c.typed);
            type(edit, typed);
            EXPECT_EQ(edit->text(), typed) << "every key of an amount gets in";
            const std::optional<double> kept = take(place, edit);
            const QStringList said = shownAndClear();
            if (c.kept) {
                ASSERT_TRUE(kept.has_value()) << said.join(u'|').toStdString();
                EXPECT_DOUBLE_EQ(*kept, *c.kept);
                EXPECT_EQ(said, QStringList());
            } else {
                EXPECT_FALSE(kept.has_value());
                ASSERT_EQ(said.size(), 1);
                EXPECT_TRUE(said[0].contains(typed)) << said[0].toStdString();
                EXPECT_TRUE(said[0].contains(QStringLiteral("1.234,56"))) << "says how: " << said[0].toStdString();
                EXPECT_EQ(edit->text(), typed) << "what was typed stays";
            }
            close();
        }
    }
}

TEST_F(MoneyEditors, TheKeypadDecimalKeyIsTheComma)
{
    for (const Place &place : places()) {
        SCOPED_TRACE(place.name);
        DbMoneyEdit *edit = place.open();
        type(edit, QStringLiteral("12"));
        QTest::keyClick(edit, Qt::Key_Period, Qt::KeypadModifier);
        QTest::keyClicks(edit, QStringLiteral("5"));
        EXPECT_EQ(edit->text(), QStringLiteral("12,5"));
        const std::optional<double> kept = take(place, edit);
        ASSERT_TRUE(kept.has_value());
        EXPECT_DOUBLE_EQ(*kept, 12.5);
        EXPECT_EQ(shownAndClear(), QStringList());
        close();
    }
}

} // namespace
