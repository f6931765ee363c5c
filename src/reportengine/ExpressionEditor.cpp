#include "reportengine/ExpressionEditor.h"

#include "reportengine/Expression.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace report {

namespace {

constexpr int kInsertRole = Qt::UserRole; // the text an item puts in

struct Snippet
{
    const char *text;
    const char *label;
};

// Variables and functions in the engine's own names, described in the user's words.
constexpr Snippet kVariables[] = {
        {"Page", "Número da página"},  {"Pages", "Total de páginas"}, {"Date", "Data de hoje"}, {"Time", "Hora"},
        {"Row", "Número do registro"},
};

constexpr Snippet kFunctions[] = {
        {"Sum(valor, Group)", "Soma no grupo"},
        {"Sum(valor, Page)", "Soma na página"},
        {"Sum(valor, Report)", "Soma no relatório"},
        {"Count(Group)", "Quantidade de registros no grupo"},
        {"Count(Report)", "Quantidade de registros no relatório"},
        {"Avg(valor, Report)", "Média"},
        {"Min(valor, Report)", "Menor valor"},
        {"Max(valor, Report)", "Maior valor"},
        {"iif(condição, se sim, se não)", "Um ou outro, conforme a condição"},
        {"upper(texto)", "Em maiúsculas"},
        {"lower(texto)", "Em minúsculas"},
        {"trim(texto)", "Sem espaços nas pontas"},
        {"copy(texto, início, quantos)", "Parte do texto"},
        {"length(texto)", "Tamanho do texto"},
        {"replace(texto, de, para)", "Troca um trecho por outro"},
        {"format('###,##0.00', valor)", "Valor num formato"},
        {"year(data)", "Ano"},
        {"month(data)", "Mês"},
        {"day(data)", "Dia"},
        {"monthname(data)", "Nome do mês"},
        {"dayname(data)", "Nome do dia da semana"},
        {"longdate(data)", "Data por extenso"},
        {"fulldate(data)", "Data por extenso numa frase: 13 de dezembro de 2026"},
        {"incday(data, dias)", "Data somada de dias"},
        {"incmonth(data, meses)", "Data somada de meses"},
        {"daysbetween(data1, data2)", "Dias entre duas datas"},
        {"round(número, casas)", "Arredondado"},
        {"abs(número)", "Sem sinal"},
        {"isnull(valor)", "Está vazio?"},
        {"coalesce(valor, senão)", "O primeiro que não estiver vazio"},
        {"formatcpf(cpf)", "CPF com pontos e traço: 123.456.789-09"},
        {"formatcnpj(cnpj)", "CNPJ com pontos, barra e traço: 12.345.678/0001-95"},
        {"formatcep(cep)", "CEP com traço: 01310-100"},
        {"civilstatus(código)", "Estado civil por extenso: CA Casado, SO Solteiro, DI Divorciado, OU Outros"},
};

QString withPosition(const QString &text, qsizetype position)
{
    // Line and column as the user sees them in the editor.
    const QString before = text.left(position);
    const qsizetype line = before.count(QLatin1Char('\n')) + 1;
    const qsizetype column = position - (before.lastIndexOf(QLatin1Char('\n')) + 1) + 1;
    return line > 1 ? QStringLiteral("linha %1, coluna %2").arg(line).arg(column)
                    : QStringLiteral("posição %1").arg(column);
}

} // namespace

namespace {

ContentProblem problemAt(const QString &text, qsizetype at, const QString &what)
{
    at = qBound<qsizetype>(0, at, text.size());
    return {QStringLiteral("Erro na %1: %2").arg(withPosition(text, at), what), at};
}

QString argumentsWanted(const FunctionArguments &a)
{
    if (a.max == 0) return QStringLiteral("não leva argumentos");
    if (a.min == a.max) return QStringLiteral("pede %1 %2").arg(a.min).arg(a.min == 1 ? "argumento" : "argumentos");
    if (a.max - a.min == 1) return QStringLiteral("pede %1 ou %2 argumentos").arg(a.min).arg(a.max);
    return QStringLiteral("pede de %1 a %2 argumentos").arg(a.min).arg(a.max);
}

// Fields of the offered pipelines, the number of each function's arguments,
// and no totals where they cannot be. `offset`: where the expression begins in `text`.
std::optional<ContentProblem> checkNodes(const QString &text, qsizetype offset, const NodePtr &root,
                                         const std::vector<Pipeline *> &pipes, bool totalsAllowed)
{
    std::optional<ContentProblem> problem;
    Expression::visit(root, [&](Node &n) {
        if (problem) return;
        if (n.kind == Node::Kind::Call) {
            const std::optional<FunctionArguments> wanted = functionArguments(n.name);
            const auto given = qsizetype(n.args.size());
            if (wanted && (given < wanted->min || given > wanted->max))
                problem =
                        problemAt(text, offset + qMax<qsizetype>(0, n.position),
                                  QStringLiteral("%1 %2; recebeu %3").arg(n.name, argumentsWanted(*wanted)).arg(given));
            return;
        }
        if (n.kind == Node::Kind::Aggregate && !totalsAllowed) {
            problem = problemAt(text, text.indexOf(n.name, 0, Qt::CaseInsensitive),
                                QStringLiteral("totais não podem decidir se algo é impresso"));
            return;
        }
        if (n.kind != Node::Kind::Field || pipes.empty()) return;
        bool known = false, pipelineKnown = n.pipeline.isEmpty();
        for (Pipeline *p : pipes) {
            if (!p) continue;
            if (!n.pipeline.isEmpty() && p->name().compare(n.pipeline, Qt::CaseInsensitive) != 0) continue;
            pipelineKnown = true;
            if (p->hasField(n.name)) known = true;
        }
        if (known) return;
        const QString ref = n.pipeline.isEmpty() ? n.name : n.pipeline + QLatin1Char('.') + n.name;
        problem = problemAt(text, text.indexOf(ref, 0, Qt::CaseInsensitive),
                            pipelineKnown ? QStringLiteral("campo \"%1\" desconhecido").arg(ref)
                                          : QStringLiteral("dados \"%1\" desconhecidos").arg(n.pipeline));
    });
    return problem;
}

} // namespace

std::optional<ContentProblem> checkContent(const QString &text, const std::vector<Pipeline *> &pipes)
{
    TextTemplate parsed;
    try {
        parsed = TextTemplate::parse(text);
    } catch (const ExpressionError &e) {
        return problemAt(text, e.position(), e.message());
    }
    for (const TextTemplate::Segment &s : parsed.segments())
        if (s.isExpr)
            if (auto p = checkNodes(text, s.offset, s.expr.root(), pipes, true)) return p;
    return std::nullopt;
}

std::optional<ContentProblem> checkCondition(const QString &text, const std::vector<Pipeline *> &pipes)
{
    // Read as the engine reads it: one pair of brackets around the whole may go.
    qsizetype offset = 0;
    while (offset < text.size() && text[offset].isSpace())
        ++offset;
    QString ex = text.trimmed();
    if (ex.isEmpty()) return std::nullopt;
    if (ex.startsWith(QLatin1Char('[')) && ex.endsWith(QLatin1Char(']')) && ex.count(QLatin1Char('[')) == 1) {
        ex = ex.mid(1, ex.size() - 2);
        ++offset;
    }
    Expression parsed;
    try {
        parsed = Expression::parse(ex);
    } catch (const ExpressionError &e) {
        return problemAt(text, e.position() >= 0 ? offset + e.position() : offset, e.message());
    }
    return checkNodes(text, offset, parsed.root(), pipes, false);
}

ExpressionEditor::ExpressionEditor(const QString &text, const std::vector<Pipeline *> &pipes, QWidget *parent,
                                   Mode mode, const QString &title)
    : QDialog(parent), m_pipes(pipes), m_mode(mode)
{
    setWindowTitle(title);
    auto *lay = new QVBoxLayout(this);
    auto *hint = new QLabel(mode == Mode::Content
                                    ? QStringLiteral("O texto é impresso como está; o que vai entre colchetes é "
                                                     "calculado, como [CLIENTES.NOME] ou Página [Page] de [Pages]. "
                                                     "Clique duas vezes num item da lista para inseri-lo.")
                                    : QStringLiteral("Uma condição, como [CLIENTES.VALOR] > 0 ou "
                                                     "[CLIENTES.CIDADE] = 'Natal'. Clique duas vezes num item da "
                                                     "lista para inseri-lo."),
                            this);
    hint->setWordWrap(true);
    lay->addWidget(hint);
    auto *split = new QSplitter(this);
    m_edit = new QPlainTextEdit(split);
    m_edit->setObjectName(QStringLiteral("conteudo"));
    m_edit->setPlainText(text);
    m_edit->setTabChangesFocus(true);
    m_items = new QTreeWidget(split);
    m_items->setObjectName(QStringLiteral("itens"));
    m_items->setColumnCount(2);
    m_items->setHeaderLabels({QStringLiteral("Inserir"), QStringLiteral("O que é")});
    auto *fields = new QTreeWidgetItem(m_items, {QStringLiteral("Campos")});
    for (Pipeline *p : pipes) {
        if (!p) continue;
        auto *top = new QTreeWidgetItem(fields, {p->name()});
        for (const FieldDef &f : p->fields()) {
            auto *item = new QTreeWidgetItem(top, {f.name});
            item->setData(0, kInsertRole, p->name() + QLatin1Char('.') + f.name);
        }
    }
    auto *vars = new QTreeWidgetItem(m_items, {QStringLiteral("Variáveis")});
    for (const Snippet &v : kVariables) {
        auto *item = new QTreeWidgetItem(vars, {QString::fromUtf8(v.text), QString::fromUtf8(v.label)});
        item->setData(0, kInsertRole, QString::fromUtf8(v.text));
    }
    auto *funcs = new QTreeWidgetItem(m_items, {QStringLiteral("Funções")});
    for (const Snippet &f : kFunctions) {
        auto *item = new QTreeWidgetItem(funcs, {QString::fromUtf8(f.text), QString::fromUtf8(f.label)});
        item->setData(0, kInsertRole, QString::fromUtf8(f.text));
    }
    m_items->expandItem(fields);
    for (int i = 0; i < fields->childCount(); ++i)
        m_items->expandItem(fields->child(i));
    m_items->expandItem(vars);
    m_items->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(m_items, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { insertItem(item); });
    split->addWidget(m_edit);
    split->addWidget(m_items);
    split->setSizes({380, 320});
    lay->addWidget(split, 1);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("erro"));
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->setWordWrap(true);
    m_error->hide();
    lay->addWidget(m_error);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    resize(760, 420);
}

QString ExpressionEditor::text() const
{
    return m_edit->toPlainText();
}

void ExpressionEditor::insertItem(QTreeWidgetItem *item)
{
    if (!item) return;
    QString piece = item->data(0, kInsertRole).toString();
    if (piece.isEmpty()) return; // a heading
    QTextCursor c = m_edit->textCursor();
    // Inside brackets the name goes as it is; in the plain text it gets its own.
    const QString before = m_edit->toPlainText().left(c.position());
    const bool field = item->parent() && item->parent()->parent(); // under Campos › pipeline
    const bool inside = before.count(QLatin1Char('[')) > before.count(QLatin1Char(']'));
    // A condition is one expression: only its fields are put in brackets.
    if (!inside && (m_mode == Mode::Content || field)) piece = QLatin1Char('[') + piece + QLatin1Char(']');
    c.insertText(piece);
    m_edit->setTextCursor(c);
    m_edit->setFocus();
}

void ExpressionEditor::accept()
{
    const std::optional<ContentProblem> p =
            m_mode == Mode::Content ? checkContent(text(), m_pipes) : checkCondition(text(), m_pipes);
    if (p) {
        m_error->setText(p->message);
        m_error->show();
        QTextCursor c = m_edit->textCursor();
        c.setPosition(int(p->position));
        m_edit->setTextCursor(c);
        m_edit->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace report
