#include "receivables/UEscolhaMes.h"

#include "receivables/ReceivablesTexts.h"
#include "receivables/Valuation.h"

#include "widgets/Dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {
// The gradient push buttons of the month chooser.
QPushButton *gradientButton(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    b->setMinimumSize(96, 30);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral(
            "QPushButton { color: white; font-weight: bold; border: 1px solid #1F4E79; border-radius: 4px;"
            " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5B8DB8, stop:1 #1F4E79); }"
            "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6E9FCA, stop:1 "
            "#2A5F8F); }"
            "QPushButton:focus { border: 2px solid #E8912D; }"));
    return b;
}

QLabel *keyCaption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #1F4E79;"));
    return l;
}
} // namespace

QStringList TFEscolhaMes::monthNames()
{
    return {QStringLiteral("Janeiro"), QStringLiteral("Fefereiro"), QStringLiteral("Março"),
            QStringLiteral("Abril"),   QStringLiteral("Maio"),      QStringLiteral("Junho"),
            QStringLiteral("Julho"),   QStringLiteral("Agosto"),    QStringLiteral("Setembro"),
            QStringLiteral("Outubro"), QStringLiteral("Novembro"),  QStringLiteral("Dezembro")};
}

TFEscolhaMes::TFEscolhaMes(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FEscolhaMes"));
    setWindowTitle(QStringLiteral("Velmora"));
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 12, 16, 14);
    lay->setSpacing(10);
    auto *heading = new QLabel(QStringLiteral("Escolha o Mês"), this);
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPixelSize(18);
    heading->setFont(hf);
    heading->setStyleSheet(QStringLiteral("color: #1F4E79;"));
    lay->addWidget(heading);

    EdMEs = new QComboBox(this);
    EdMEs->setObjectName(QStringLiteral("EdMEs"));
    EdMEs->setEditable(true);
    EdMEs->setInsertPolicy(QComboBox::NoInsert);
    EdMEs->addItems(monthNames());
    EdMEs->setMinimumWidth(150);
    EdAno = new QLineEdit(this);
    EdAno->setObjectName(QStringLiteral("EdAno"));
    EdAno->setMaxLength(4);
    EdAno->setFixedWidth(70);
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Mês"), this), 0, 0);
    fields->addWidget(new QLabel(QStringLiteral("Ano"), this), 0, 1);
    fields->addWidget(EdMEs, 1, 0);
    fields->addWidget(EdAno, 1, 1);
    lay->addLayout(fields);

    BtnGravar = gradientButton(QStringLiteral("Gravar"), this);
    BtnGravar->setObjectName(QStringLiteral("BtnGravar"));
    BtnCancelar = gradientButton(QStringLiteral("Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    auto *buttons = new QGridLayout;
    buttons->addWidget(BtnGravar, 0, 0);
    buttons->addWidget(keyCaption(QStringLiteral("F6"), this), 0, 1);
    buttons->addWidget(BtnCancelar, 0, 2);
    buttons->addWidget(keyCaption(QStringLiteral("Esc"), this), 0, 3);
    buttons->setColumnStretch(4, 1);
    lay->addLayout(buttons);

    setTabOrder(BtnCancelar, BtnGravar);
    setTabOrder(BtnGravar, EdMEs);
    setTabOrder(EdMEs, EdAno);

    connect(BtnGravar, &QPushButton::clicked, this, &TFEscolhaMes::BtnGravarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFEscolhaMes::BtnCancelarClick);
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
}

void TFEscolhaMes::keyPressEvent(QKeyEvent *event)
{
    // The controls leave F6 alone, so it reaches the window from any of them.
    if (event->key() == Qt::Key_F6) {
        BtnGravarClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFEscolhaMes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFEscolhaMes::FormShow()
{
    const QDate today = QDate::currentDate();
    EdMEs->setCurrentIndex(today.month() - 1);
    EdAno->setText(QString::number(today.year()));
}

int TFEscolhaMes::month() const
{
    // Typed text that names no month selects no entry.
    const int index = EdMEs->findText(EdMEs->currentText(), Qt::MatchExactly);
    return index < 0 ? 0 : index + 1;
}

int TFEscolhaMes::year() const
{
    return receivables::parseYear(EdAno->text()).value_or(0);
}

void TFEscolhaMes::BtnGravarClick()
{
    if (!receivables::parseYear(EdAno->text())) {
        dialogs().warning(receivables::invalidYearText(EdAno->text()));
        EdAno->setFocus();
        EdAno->selectAll();
        return;
    }
    accept();
}

void TFEscolhaMes::BtnCancelarClick()
{
    QDialog::reject();
}

void TFEscolhaMes::reject()
{
    BtnCancelarClick();
}
