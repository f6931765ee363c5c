#include "receivables/UReceberParcela.h"

#include "receivables/AmountReceived.h"

#include "widgets/DbEditors.h"
#include "widgets/Dialogs.h"

#include <QFormLayout>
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
    PnEncargos = new QWidget(this);
    PnEncargos->setObjectName(QStringLiteral("PnEncargos"));
    auto *form = new QFormLayout(PnEncargos);
    form->setContentsMargins(0, 0, 0, 6);
    const auto figure = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    LbPrincipal = figure("LbPrincipal");
    LbMulta = figure("LbMulta");
    LbJuros = figure("LbJuros");
    LbDesconto = figure("LbDesconto");
    LbTotal = figure("LbTotal");
    EdDispensa = new DbMoneyEdit(this);
    EdDispensa->setObjectName(QStringLiteral("EdDispensa"));
    EdDispensa->setMaxDecimals(2);
    EdDispensa->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Principal"), LbPrincipal);
    form->addRow(QStringLiteral("Multa"), LbMulta);
    form->addRow(QStringLiteral("Juros de mora"), LbJuros);
    form->addRow(QStringLiteral("Desconto"), LbDesconto);
    form->addRow(QStringLiteral("Dispensa"), EdDispensa);
    form->addRow(QStringLiteral("Total"), LbTotal);
    QFont boldTotal = LbTotal->font();
    boldTotal.setBold(true);
    LbTotal->setFont(boldTotal);
    PnEncargos->hide();
    connect(EdDispensa, &QLineEdit::textEdited, this, &TFReceberParcela::waiverChanged);
    lay->addWidget(PnEncargos);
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
    fitHeight();
}

void TFReceberParcela::fitHeight()
{
    // As tall as what is shown: the parts of a late instalment, or not.
    layout()->activate();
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
    m_hasCharges = false;
    m_mayWaive = false;
    m_charges = {};
    PnEncargos->hide();
    fitHeight();
    m_due = due;
    m_cashEntry = cashEntry;
    EdValor->setText(editText(receivables::offeredAmount(due)));
}

void TFReceberParcela::setCharges(const collection::Charges &charges, bool mayWaive)
{
    setValue(charges.total(), false);
    m_charges = collection::waived(charges, 0);
    m_hasCharges = true;
    m_mayWaive = mayWaive && charges.fees() > 0;
    EdDispensa->setText(editText(0));
    EdDispensa->setReadOnly(!m_mayWaive);
    EdDispensa->setEnabled(m_mayWaive);
    EdDispensa->setToolTip(m_mayWaive ? QString()
                                      : QStringLiteral("Só quem tem o direito DISPENSAR MULTA E JUROS "
                                                       "pode dispensar multa e juros."));
    showCharges();
    PnEncargos->show();
    fitHeight();
}

collection::Charges TFReceberParcela::charges() const
{
    return m_charges;
}

void TFReceberParcela::showCharges()
{
    LbPrincipal->setText(money::display(m_charges.principal));
    LbMulta->setText(money::display(m_charges.fine));
    LbJuros->setText(
            m_charges.late
                    ? QStringLiteral("%1 (%2 dias)").arg(money::display(m_charges.interest)).arg(m_charges.daysLate)
                    : money::display(m_charges.interest));
    LbDesconto->setText(money::display(m_charges.discount));
    LbTotal->setText(money::display(m_charges.total()));
}

void TFReceberParcela::waiverChanged()
{
    if (!m_hasCharges || !m_mayWaive) return;
    const money::Held typed = EdDispensa->amount().value_or(0);
    m_charges = collection::waived(m_charges, typed);
    m_due = m_charges.total();
    showCharges();
    // The total is offered again, as the clerk would otherwise retype it.
    EdValor->setText(editText(receivables::offeredAmount(m_due)));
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
    if (m_hasCharges && m_mayWaive) {
        const money::Held typedWaiver = EdDispensa->amount().value_or(0);
        if (typedWaiver < 0 || typedWaiver > collection::largestWaiver(m_charges)) {
            dialogs().message(QStringLiteral("A dispensa vai de R$ 0,00 até a multa mais os juros (R$ %1).")
                                      .arg(money::display(collection::largestWaiver(m_charges))));
            EdDispensa->setFocus();
            EdDispensa->selectAll();
            return;
        }
    }
    if (std::optional<QString> question = receivables::differenceQuestion(amount, m_due, m_cashEntry)) {
        if (m_hasCharges && money::toCentavos(amount) < money::toCentavos(m_due) && m_charges.fees() > 0)
            question = receivables::whatItPays(amount, m_charges) + QStringLiteral("\n\n") + *question;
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
