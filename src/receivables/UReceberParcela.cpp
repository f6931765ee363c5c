#include "receivables/UReceberParcela.h"

#include "receivables/AmountReceived.h"

#include "widgets/DbEditors.h"
#include "widgets/Dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

TFReceberParcela::TFReceberParcela(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FReceberParcela"));
    setWindowTitle(QStringLiteral("Receber Parcela"));
    setModal(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 14, 16, 14);
    auto *prompt = new QLabel(QStringLiteral("Digite o Valor"), this);
    QFont bold = prompt->font();
    bold.setBold(true);
    prompt->setFont(bold);
    EdValor = new DbMoneyEdit(this);
    EdValor->setObjectName(QStringLiteral("EdValor"));
    EdValor->setMaxDecimals(2); // money received is in centavos
    EdValor->setAlignment(Qt::AlignRight);
    QFont big = EdValor->font();
    big.setPixelSize(18);
    EdValor->setFont(big);
    lay->addWidget(prompt);
    lay->addWidget(EdValor);
    BtnConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    BtnConfirmar->setObjectName(QStringLiteral("BtnConfirmar"));
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : {BtnConfirmar, BtnCancelar}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    lay->addLayout(row);
    connect(BtnConfirmar, &QPushButton::clicked, this, &TFReceberParcela::BtnConfirmarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFReceberParcela::BtnCancelarClick);
    setFixedSize(QSize(280, sizeHint().height()));
}

QString TFReceberParcela::editText(money::Held value)
{
    const bool negative = value < 0;
    const qint64 a = negative ? -value : value;
    QString frac = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
    while (frac.size() > 2 && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(a / 10000) + QLatin1Char(',') + frac;
}

void TFReceberParcela::setValue(money::Held due, bool cashEntry)
{
    m_due = due;
    m_cashEntry = cashEntry;
    EdValor->setText(editText(receivables::offeredAmount(due)));
}

std::optional<money::Held> TFReceberParcela::value() const
{
    return EdValor->amount();
}

void TFReceberParcela::BtnConfirmarClick()
{
    const auto stay = [this] {
        EdValor->setFocus();
        EdValor->selectAll();
    };
    // Below a centavo is "Valor inválido" however many places were typed, as
    // is a box with no digit in it.
    const QString typed = EdValor->text();
    const std::optional<money::Held> any = DbMoneyEdit::parse(typed, -1, nullptr);
    QString refusal;
    const std::optional<money::Held> v = EdValor->amount(&refusal);
    const bool noDigit = !typed.contains(QRegularExpression(QStringLiteral("[0-9]")));
    if ((any && !receivables::isValidAmountIn(any.value_or(0))) || noDigit || !v) {
        const bool belowCentavo = noDigit || (any && !receivables::isValidAmountIn(any.value_or(0)));
        dialogs().message(belowCentavo || refusal.isEmpty() ? receivables::kInvalidAmount : refusal);
        stay();
        return;
    }
    const money::Held amount = v.value_or(0);
    if (const std::optional<QString> question = receivables::differenceQuestion(amount, m_due, m_cashEntry)) {
        if (!dialogs().yesNo(*question)) {
            stay();
            return;
        }
    }
    accept();
}

void TFReceberParcela::BtnCancelarClick()
{
    QDialog::reject();
}

void TFReceberParcela::reject()
{
    BtnCancelarClick();
}

void TFReceberParcela::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    EdValor->setFocus();
    EdValor->selectAll();
}

void TFReceberParcela::keyPressEvent(QKeyEvent *event)
{
    // The edit leaves Enter to its window: "Confirmar". Esc: QDialog's reject, "Cancelar".
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        BtnConfirmarClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
