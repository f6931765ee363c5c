// The content editor of the designer: what its check finds, and where, and the
// list that inserts fields, variables and functions.
#include "reportengine/Expression.h"
#include "reportengine/ExpressionEditor.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace report;

namespace {
MemoryPipeline clients(QStringLiteral("CLIENTES"), {{QStringLiteral("NOME"), FieldType::String, 40},
                                                    {QStringLiteral("CIDADE"), FieldType::String, 30},
                                                    {QStringLiteral("VALOR"), FieldType::Float, 0}});
} // namespace

TEST(ContentCheck, NamesTheFaultAndWhereItIs)
{
    struct Case
    {
        QString text;
        qsizetype position; // -1: passes
        QString says;
    };
    const Case cases[] = {
            {QStringLiteral("Página [Page] de [Pages]"), -1, {}},
            {QStringLiteral("[CLIENTES.NOME] - [clientes.cidade]"), -1, {}},
            {QStringLiteral("Total: [Sum(CLIENTES.VALOR, Group)]"), -1, {}},
            {QStringLiteral("Sem expressões"), -1, {}},
            {QStringLiteral("Nome: [CLIENTES.NOME"), 6,
             QStringLiteral("posição 7: Texto \"Nome: [CLIENTES.NOME\": falta \"]\"")},
            {QStringLiteral("Total [Soma(CLIENTES.VALOR)]"), 7,
             QStringLiteral("posição 8: Expressão inválida \"Soma(CLIENTES.VALOR)\": função desconhecida Soma")},
            {QStringLiteral("[CLIENTES.NOME +]"), 16, QStringLiteral("expressão incompleta")},
            {QStringLiteral("[Sum(CLIENTES.VALOR, Mes)]"), 25, QStringLiteral("escopo \"Mes\" desconhecido")},
            {QStringLiteral("De [CLIENTES.NOMEE]"), 4,
             QStringLiteral("posição 5: campo \"CLIENTES.NOMEE\" desconhecido")},
            {QStringLiteral("[VENDAS.TOTAL]"), 1, QStringLiteral("dados \"VENDAS\" desconhecidos")},
            {QStringLiteral("[]"), 1, QStringLiteral("Expressão vazia")},
            {QStringLiteral("Rua X\nCEP [CLIENTES.CEP]"), 11,
             QStringLiteral("linha 2, coluna 6: campo \"CLIENTES.CEP\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto problem = checkContent(c.text, {&clients});
        ASSERT_EQ(problem.has_value(), c.position >= 0) << (problem ? problem->message.toStdString() : "");
        if (!problem) continue;
        EXPECT_EQ(problem->position, c.position);
        EXPECT_TRUE(problem->message.startsWith(QStringLiteral("Erro na "))) << problem->message.toStdString();
        EXPECT_TRUE(problem->message.contains(c.says)) << problem->message.toStdString();
    }
    // Without pipelines to compare with, only the syntax is checked.
    EXPECT_FALSE(checkContent(QStringLiteral("[VENDAS.TOTAL]"), {}).has_value());
    EXPECT_TRUE(checkContent(QStringLiteral("[VENDAS.TOTAL"), {}).has_value());
}

TEST(ContentEditor, InsertsByDoubleClickAndRefusesABrokenContentOnOk)
{
    ExpressionEditor d(QStringLiteral("Cliente: "), {&clients});
    d.show();
    auto *edit = d.findChild<QPlainTextEdit *>(QStringLiteral("conteudo"));
    auto *items = d.findChild<QTreeWidget *>(QStringLiteral("itens"));
    auto *error = d.findChild<QLabel *>(QStringLiteral("erro"));
    ASSERT_TRUE(edit && items && error);
    QTextCursor end = edit->textCursor();
    end.movePosition(QTextCursor::End);
    edit->setTextCursor(end);
    const auto doubleClick = [&](const QString &text) {
        QTreeWidgetItem *item = items->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        ASSERT_NE(item, nullptr) << text.toStdString();
        items->scrollToItem(item);
        const QPoint at = items->visualItemRect(item).center();
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(items->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(QStringLiteral("NOME"));
    EXPECT_EQ(d.text(), QStringLiteral("Cliente: [CLIENTES.NOME]"));
    edit->insertPlainText(QStringLiteral(" - página ")); // typed: QTest types ASCII only
    doubleClick(QStringLiteral("Page"));
    EXPECT_EQ(d.text(), QStringLiteral("Cliente: [CLIENTES.NOME] - página [Page]"));
    // Inside brackets a name goes in bare: a total of a field.
    QTest::keyClicks(edit, QStringLiteral(" [upper("));
    doubleClick(QStringLiteral("CIDADE"));
    QTest::keyClicks(edit, QStringLiteral(")]"));
    EXPECT_EQ(d.text(), QStringLiteral("Cliente: [CLIENTES.NOME] - página [Page] [upper(CLIENTES.CIDADE)]"));
    doubleClick(QStringLiteral("Funções")); // a heading inserts nothing
    EXPECT_TRUE(d.text().endsWith(QStringLiteral(")]")));

    // A broken content keeps the window open with the fault and its place.
    edit->setPlainText(QStringLiteral("Total [Soma(CLIENTES.VALOR)]"));
    d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().contains(QStringLiteral("posição 8"))) << error->text().toStdString();
    EXPECT_EQ(edit->textCursor().position(), 7);
    edit->setPlainText(QStringLiteral("Total [Sum(CLIENTES.VALOR, Report)]"));
    d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
}

TEST(ContentCheck, ConditionsAreOneExpressionWithoutTotals)
{
    struct Case
    {
        QString text;
        qsizetype position; // -1: passes
        QString says;
    };
    const Case cases[] = {
            {QString(), -1, {}},
            {QStringLiteral("[CLIENTES.VALOR] > 0"), -1, {}},
            {QStringLiteral(" [CLIENTES.CIDADE = 'Natal']"),
             -1,
             {}}, // brackets around the whole, as the engine reads it
            {QStringLiteral("[CLIENTES.VALOR] >"), 18, QStringLiteral("expressão incompleta")},
            {QStringLiteral("[CLIENTES.VALORR] > 0"), 1, QStringLiteral("campo \"CLIENTES.VALORR\" desconhecido")},
            {QStringLiteral("Sum([CLIENTES.VALOR], Group) > 10"), 0, QStringLiteral("totais não podem decidir")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto problem = checkCondition(c.text, {&clients});
        ASSERT_EQ(problem.has_value(), c.position >= 0) << (problem ? problem->message.toStdString() : "");
        if (!problem) continue;
        EXPECT_EQ(problem->position, c.position);
        EXPECT_TRUE(problem->message.contains(c.says)) << problem->message.toStdString();
    }
}

TEST(ContentCheck, CountsTheArgumentsOfEachFunctionAsTheEngineDoes)
{
    struct Case
    {
        QString text;
        bool condition;
        qsizetype position; // -1: passes
        QString says;
    };
    const Case cases[] = {
            {QStringLiteral("[upper(CLIENTES.NOME)]"), false, -1, {}},
            {QStringLiteral("[copy(CLIENTES.NOME, 1)] [copy(CLIENTES.NOME, 1, 3)]"), false, -1, {}},
            {QStringLiteral("[round(CLIENTES.VALOR)] [round(CLIENTES.VALOR, 2)] [today()]"), false, -1, {}},
            {QStringLiteral("[coalesce(CLIENTES.NOME, CLIENTES.CIDADE, 'sem nome')]"), false, -1, {}},
            {QStringLiteral("Nome: [left(CLIENTES.NOME)]"), false, 7,
             QStringLiteral("posição 8: left pede 2 argumentos; recebeu 1")},
            {QStringLiteral("[Upper(CLIENTES.NOME, 2)]"), false, 1,
             QStringLiteral("upper pede 1 argumento; recebeu 2")},
            {QStringLiteral("[copy(CLIENTES.NOME)]"), false, 1,
             QStringLiteral("copy pede 2 ou 3 argumentos; recebeu 1")},
            {QStringLiteral("[today(1)]"), false, 1, QStringLiteral("today não leva argumentos; recebeu 1")},
            {QStringLiteral("[coalesce()]"), false, 1, QStringLiteral("coalesce pede de 1 a 99 argumentos; recebeu 0")},
            {QStringLiteral("[year(CLIENTES.NOME, 2)]"), false, 1, QStringLiteral("year pede 1 argumento; recebeu 2")},
            // The function at fault, not the first one of its name.
            {QStringLiteral("[upper(CLIENTES.NOME)] e [upper(left(CLIENTES.NOME))]"), false, 32,
             QStringLiteral("left pede 2 argumentos")},
            {QStringLiteral("Rua\n[iif(CLIENTES.NOME = '', 'x')]"), false, 5,
             QStringLiteral("linha 2, coluna 2: iif pede 3 argumentos; recebeu 2")},
            {QStringLiteral("iif(CLIENTES.VALOR > 0)"), true, 0, QStringLiteral("iif pede 3 argumentos")},
            {QStringLiteral(" [round(CLIENTES.VALOR, 2, 3) > 0]"), true, 2,
             QStringLiteral("round pede 1 ou 2 argumentos; recebeu 3")},
            {QStringLiteral("length(CLIENTES.NOME) > 3"), true, -1, {}},
    };
    // Every field reads as a text that is also a date and a number.
    struct Row : EvalContext
    {
        QVariant field(const QString &, const QString &) override { return QStringLiteral("2026-03-05"); }
        QVariant variable(const QString &) override { return 1; }
        QVariant aggregate(const Node &) override { return 1; }
    } row;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto problem = c.condition ? checkCondition(c.text, {&clients}) : checkContent(c.text, {&clients});
        ASSERT_EQ(problem.has_value(), c.position >= 0) << (problem ? problem->message.toStdString() : "");
        // What the check refuses is what the engine refuses when the report runs.
        QString engineSays;
        try {
            if (c.condition) {
                QString ex = c.text.trimmed();
                if (ex.startsWith(QLatin1Char('['))) ex = ex.mid(1, ex.size() - 2);
                Expression::parse(ex).evaluate(row);
            } else {
                TextTemplate::parse(c.text).evaluate(row, QString());
            }
        } catch (const ExpressionError &e) {
            engineSays = e.message();
        }
        EXPECT_EQ(engineSays.contains(QStringLiteral("número de argumentos errado")), problem.has_value())
                << engineSays.toStdString();
        if (!problem) continue;
        EXPECT_EQ(problem->position, c.position);
        EXPECT_TRUE(problem->message.startsWith(QStringLiteral("Erro na "))) << problem->message.toStdString();
        EXPECT_TRUE(problem->message.contains(c.says)) << problem->message.toStdString();
    }
}
