#pragma once

#include "widgets/Dialogs.h"

#include <QList>
#include <QStringList>

#include <deque>

// A Dialogs double for tests: answers each question from a queue, records
// every dialog shown, and never blocks. Installs itself while it lives.
//
//   ScriptedDialogs dlg;            // installed
//   dlg.answerYes();                // next question gets Yes
//   form.ExcluirArquivo1Click();
//   EXPECT_EQ(dlg.texts(), QStringList{"Excluir Arquivo?"});
class ScriptedDialogs : public Dialogs
{
public:
    enum class Kind { Warning, YesNo, PlainYesNo, SaveChanges, YesNoWithCheck, Message, Input, TimedMessage, Error };

    struct Shown
    {
        Kind kind;
        QString caption;
        QString text; // for an input prompt: the prompt
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Queue answers, consumed in order by the questions (yes/no, plain yes/no,
    // save-changes, input). A question with nothing queued gets the safe
    // answer (No, Cancel, nothing) and is counted in unanswered().
    void answerYes();
    void answerNo();
    void answerSave();
    void answerDiscard();
    void answerCancel();
    void answerInput(const QString &text);
    void answerInputCancel();
    // For yesNoWithCheck: Yes or No with its check box ticked (answerYes and
    // answerNo leave it unticked).
    void answerYesChecked();
    void answerNoChecked();

    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    QStringList texts(Kind kind) const;
    const Shown &last() const { return m_shown.last(); }
    int unanswered() const { return m_unanswered; }
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear();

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

private:
    enum class A { Yes, No, Save, Discard, Cancel, Text, TextCancel };
    struct Answer
    {
        A a;
        QString text;
        bool checked = false;
    };
    bool takeAnswer(Answer *out);

    std::deque<Answer> m_answers;
    QList<Shown> m_shown;
    int m_unanswered = 0;
    Dialogs *m_previous = nullptr;
};
