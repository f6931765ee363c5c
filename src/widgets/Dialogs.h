#pragma once

#include <QString>

#include <optional>

class QWidget;

// The fixed set of dialogs every window talks to the user with. The program
// installs the Qt boxes (QtDialogs); tests install ScriptedDialogs, which
// answers from a queue and records every text shown.
class Dialogs
{
public:
    enum class SaveAnswer { Save, Discard, Cancel };
    struct CheckedAnswer
    {
        bool yes = false;
        bool checked = false; // the check box under the question
    };

    virtual ~Dialogs() = default;

    // "Atenção", warning icon, OK.
    virtual void warning(const QString &text) = 0;
    // "Atenção", question icon, Yes/No; true when Yes.
    virtual bool yesNo(const QString &text) = 0;
    // "Atenção", no icon, Yes/No; true when Yes.
    virtual bool plainYesNo(const QString &text) = 0;
    // "Atenção", question icon, Yes (save) / No (discard) / Cancel (stay).
    virtual SaveAnswer saveChanges(const QString &text) = 0;
    // "Atenção", question icon, Yes/No, and a check box (unchecked) such as
    // "Não perguntar de novo" under the question.
    virtual CheckedAnswer yesNoWithCheck(const QString &text, const QString &checkText) = 0;
    // Simple message captioned with the application title "Velmora", OK.
    virtual void message(const QString &text) = 0;
    // One-line input: the typed text on OK, nothing on Cancel.
    virtual std::optional<QString> input(const QString &caption, const QString &prompt,
                                         const QString &initial = QString()) = 0;
    // The timed message window: closes by itself after 3 s or on Esc.
    virtual void timedMessage(const QString &text) = 0;
    // The error display: a failure's own text, captioned "Velmora", error icon.
    virtual void error(const QString &text) = 0;
};

// The dialogs in use. Until something is installed, the Qt boxes are used.
Dialogs &dialogs();
// Installs a service (not owned); nullptr returns to the Qt boxes.
void setDialogs(Dialogs *service);

// The Qt implementation: platform message boxes, QInputDialog and TFMensagem.
class QtDialogs : public Dialogs
{
public:
    void warning(const QString &text) override;
    bool yesNo(const QString &text) override;
    bool plainYesNo(const QString &text) override;
    SaveAnswer saveChanges(const QString &text) override;
    CheckedAnswer yesNoWithCheck(const QString &text, const QString &checkText) override;
    void message(const QString &text) override;
    std::optional<QString> input(const QString &caption, const QString &prompt,
                                 const QString &initial = QString()) override;
    void timedMessage(const QString &text) override;
    void error(const QString &text) override;

    // The window the boxes are centred on: the active window, if any.
    static QWidget *parentWindow();
};

// Captions of the dialogs.
inline const QString kCaptionAtencao = QStringLiteral("Atenção");
inline const QString kCaptionApp = QStringLiteral("Velmora");
