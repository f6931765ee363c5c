/*
 * Builds the new-template dialog, which holds a name field of at most 50 characters, a size group,
 * an orientation group, and Gravar/Cancelar buttons that accept or reject it. choice turns the
 * widget state into the typed name plus the blank template that BlankTemplateFor picks for the
 * size and orientation. AskNewTemplate runs the single global instance modally and yields a choice
 * only when it is accepted. F6, Esc, and Enter typed in the name field are routed to the buttons
 * through previewKeyPress. ChooseTemplateFile is the file picker used for imports.
 */
#include "reports/UModeloNovoRel.h"

#include "widgets/RunModal.h"

#include "platform/Paths.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

// Created elsewhere; when it is null, AskNewTemplate throws std::logic_error.
QPointer<TFModeloNovoRel> FModeloNovoRel;

TFModeloNovoRel::TFModeloNovoRel(QWidget *parent) : BorderlessWindow(QStringLiteral("Novo Relatório"), parent)
{
    setObjectName(QStringLiteral("FModeloNovoRel"));
    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(12, 8, 12, 10);
    lay->setSpacing(6);

    auto *label = new QLabel(QStringLiteral("Nome de Relatório"), body());
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setStyleSheet(QStringLiteral("color: #1F4E79;"));
    lay->addWidget(label);
    EdNome = new QLineEdit(body());
    EdNome->setObjectName(QStringLiteral("EdNome"));
    EdNome->setMaxLength(50);
    lay->addWidget(EdNome);

    auto *groups = new QHBoxLayout;
    auto *tamanho = new QGroupBox(QStringLiteral("Tamanho"), body());
    auto *tl = new QVBoxLayout(tamanho);
    RbA4 = new QRadioButton(QStringLiteral("A4"), tamanho);
    RbA4->setObjectName(QStringLiteral("RbA4"));
    RbContinuo = new QRadioButton(QStringLiteral("Formulário Contínuo"), tamanho);
    RbContinuo->setObjectName(QStringLiteral("RbContinuo"));
    RbRazo = new QRadioButton(QStringLiteral("Razão"), tamanho);
    RbRazo->setObjectName(QStringLiteral("RbRazo"));
    tl->addWidget(RbA4);
    tl->addWidget(RbContinuo);
    tl->addWidget(RbRazo);
    // These defaults are set only in the constructor, and FormShow clears only the name, so later
    // showings keep the last size and orientation.
    RbA4->setChecked(true);
    auto *orientacao = new QGroupBox(QStringLiteral("Orientação"), body());
    auto *ol = new QVBoxLayout(orientacao);
    RbRetrato = new QRadioButton(QStringLiteral("Retrato"), orientacao);
    RbRetrato->setObjectName(QStringLiteral("RbRetrato"));
    RbPaisagem = new QRadioButton(QStringLiteral("Paisagem"), orientacao);
    RbPaisagem->setObjectName(QStringLiteral("RbPaisagem"));
    ol->addWidget(RbRetrato);
    ol->addWidget(RbPaisagem);
    ol->addStretch(1);
    RbRetrato->setChecked(true);
    groups->addWidget(tamanho, 3);
    groups->addWidget(orientacao, 2);
    lay->addLayout(groups);

    auto *buttons = new QHBoxLayout;
    // Each button gets its own column with its key hint centred below it. The columns are appended
    // after the stretch, which keeps them on the right.
    auto button = [&](const QString &text, const QString &key, const char *name) {
        auto *col = new QVBoxLayout;
        col->setSpacing(0);
        auto *b = new QPushButton(text, body());
        b->setObjectName(QString::fromLatin1(name));
        b->setCursor(Qt::PointingHandCursor);
        // With auto-default off, Enter does not press a focused button on its own; FormKeyDown
        // decides what Enter does.
        b->setAutoDefault(false);
        auto *hint = new QLabel(key, body());
        hint->setAlignment(Qt::AlignHCenter);
        hint->setStyleSheet(QStringLiteral("color: #5D6D7E; font-weight: bold;"));
        col->addWidget(b);
        col->addWidget(hint);
        buttons->addLayout(col);
        return b;
    };
    buttons->addStretch(1);
    BtnGravar = button(QStringLiteral("Gravar"), QStringLiteral("F6"), "BtnGravar");
    BtnCancelar = button(QStringLiteral("Cancelar"), QStringLiteral("Esc"), "BtnCancelar");
    lay->addLayout(buttons);
    // runModal's result is compared with QDialog::Accepted, so only Gravar (or F6) yields a
    // choice.
    connect(BtnGravar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    resize(284, 229);
}

reports::NewTemplateChoice TFModeloNovoRel::choice() const
{
    // None remains only when no size button is checked.
    reports::PaperChoice paper = reports::PaperChoice::None;
    if (RbA4->isChecked())
        paper = reports::PaperChoice::A4;
    else if (RbContinuo->isChecked())
        paper = reports::PaperChoice::Continuo;
    else if (RbRazo->isChecked())
        paper = reports::PaperChoice::Razao;
    // Any state other than Paisagem counts as Retrato.
    const auto orientation =
            RbPaisagem->isChecked() ? reports::OrientationChoice::Paisagem : reports::OrientationChoice::Retrato;
    // The name is passed as typed, without trimming or a check for emptiness.
    return {EdNome->text(), reports::BlankTemplateFor(paper, orientation)};
}

void TFModeloNovoRel::showEvent(QShowEvent *event)
{
    // The base class handles the show first, then the name is cleared and focused for the new
    // entry.
    BorderlessWindow::showEvent(event);
    FormShow();
}

void TFModeloNovoRel::FormShow()
{
    EdNome->clear();
    EdNome->setFocus();
}

bool TFModeloNovoRel::previewKeyPress(QKeyEvent *event)
{
    // The form's keys are tried first; keys it does not handle fall through to the base window.
    return FormKeyDown(event) || BorderlessWindow::previewKeyPress(event);
}

bool TFModeloNovoRel::FormKeyDown(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_F6:
        BtnGravar->click();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    // Enter saves only while the name field has focus; elsewhere it returns false and the base
    // window handles it.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusWidget() != EdNome) return false;
        BtnGravar->click();
        return true;
    default:
        return false;
    }
}

std::optional<reports::NewTemplateChoice> AskNewTemplate()
{
    if (!FModeloNovoRel) throw std::logic_error("O diálogo de novo relatório não foi criado na abertura do programa.");
    // Any result other than Accepted, including Esc, gives no choice.
    if (runModal(*FModeloNovoRel) != QDialog::Accepted) return std::nullopt;
    return FModeloNovoRel->choice();
}

QString ChooseTemplateFile()
{
    // Returns an empty string when the dialog is cancelled; the dialog is parented to the active
    // window and filtered to .rtm files.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("Importar"), Paths::reportsDir(),
                                        QStringLiteral("Relatórios (*.rtm)"));
}
