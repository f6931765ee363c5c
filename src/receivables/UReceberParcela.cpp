#include "receivables/UReceberParcela.h"

#include "widgets/DbEditors.h"
#include "widgets/Dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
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

void TFReceberParcela::setValue(money::Held value)
{
    EdValor->setText(editText(value));
}

std::optional<money::Held> TFReceberParcela::value() const
{
    const std::optional<money::Decimal> d = money::decimalOfText(EdValor->text());
    if (!d) return std::nullopt;
    return money::toScaled(*d, money::kHeldScale, money::Rounding::HalfEven);
}

void TFReceberParcela::BtnConfirmarClick()
{
    const std::optional<money::Held> v = value();
    if (!v || *v <= 0) {
        dialogs().message(QStringLiteral("Valor inválido"));
        EdValor->setFocus();
        EdValor->selectAll();
        return;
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
