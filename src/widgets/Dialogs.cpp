/*
 * Implements the Qt side of the Dialogs service and the switch that picks which service is in use.
 * dialogs() returns the installed service, else one QtDialogs built on first use. Each QtDialogs
 * method builds a modal box over the active window, sets Portuguese button texts, runs it and maps
 * the pressed button to the method's answer.
 */
#include "widgets/Dialogs.h"

#include "widgets/UMensagem.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Not owned: setDialogs stores the pointer as given, so the installed object must outlive its use
// or be replaced with nullptr first.
Dialogs *g_installed = nullptr;

// Runs a modal box over the active window and returns the button pressed; a default button is set
// only when one is given.
QMessageBox::StandardButton box(QMessageBox::Icon icon, const QString &caption, const QString &text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    QMessageBox mb(icon, caption, text, buttons, QtDialogs::parentWindow());
    if (defaultButton != QMessageBox::NoButton) mb.setDefaultButton(defaultButton);
    // Portuguese button texts whatever the translation files installed
    if (auto *b = mb.button(QMessageBox::Yes)) b->setText(QStringLiteral("&Sim"));
    if (auto *b = mb.button(QMessageBox::No)) b->setText(QStringLiteral("&Não"));
    if (auto *b = mb.button(QMessageBox::Cancel)) b->setText(QStringLiteral("Cancelar"));
    return static_cast<QMessageBox::StandardButton>(mb.exec());
}

} // namespace

Dialogs &dialogs()
{
    // Built on first call and used whenever nothing is installed or the installed service is
    // removed.
    static QtDialogs qtDialogs;
    return g_installed ? *g_installed : qtDialogs;
}

void setDialogs(Dialogs *service)
{
    g_installed = service;
}

QWidget *QtDialogs::parentWindow()
{
    return QApplication::activeWindow();
}

void QtDialogs::warning(const QString &text)
{
    box(QMessageBox::Warning, kCaptionAtencao, text, QMessageBox::Ok);
}

bool QtDialogs::yesNo(const QString &text)
{
    // Yes is the default, so Enter answers Yes; any result other than Yes counts as false.
    return box(QMessageBox::Question, kCaptionAtencao, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

bool QtDialogs::plainYesNo(const QString &text)
{
    return box(QMessageBox::NoIcon, kCaptionAtencao, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

Dialogs::SaveAnswer QtDialogs::saveChanges(const QString &text)
{
    switch (box(QMessageBox::Question, kCaptionAtencao, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return SaveAnswer::Save;
    case QMessageBox::No:
        return SaveAnswer::Discard;
    default:
        return SaveAnswer::Cancel; // Esc and the title-bar close stay in the window
    }
}

Dialogs::CheckedAnswer QtDialogs::yesNoWithCheck(const QString &text, const QString &checkText)
{
    // Built here rather than through box because the check box has to be added before exec.
    QMessageBox mb(QMessageBox::Question, kCaptionAtencao, text, QMessageBox::Yes | QMessageBox::No, parentWindow());
    mb.setDefaultButton(QMessageBox::Yes);
    mb.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
    mb.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
    // setCheckBox gives the box ownership, so the check box lives until mb goes out of scope,
    // after its state is read.
    auto *check = new QCheckBox(checkText, &mb);
    mb.setCheckBox(check);
    const bool yes = mb.exec() == QMessageBox::Yes;
    // The check box's state is returned whichever button was pressed.
    return {yes, check->isChecked()};
}

void QtDialogs::message(const QString &text)
{
    box(QMessageBox::NoIcon, kCaptionApp, text, QMessageBox::Ok);
}

std::optional<QString> QtDialogs::input(const QString &caption, const QString &prompt, const QString &initial)
{
    QInputDialog dlg(parentWindow());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(initial);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    // Any close other than OK gives nullopt; an accepted empty text is an empty string, not
    // nullopt.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue();
}

void QtDialogs::timedMessage(const QString &text)
{
    // Delegates to ShowTimedMessage, which shows the timed message window.
    ShowTimedMessage(text);
}

void QtDialogs::error(const QString &text)
{
    box(QMessageBox::Critical, kCaptionApp, text, QMessageBox::Ok);
}
