/*
 * A Dialogs double for tests. Every call, whether or not it asks a question, appends a Shown
 * record with its kind, caption and text. Each question also pops the front answer through
 * takeAnswer and maps it onto its own return type. The constructor installs this object with
 * setDialogs after remembering what dialogs() returned, and the destructor reinstalls that earlier
 * object, passing nullptr when it was a QtDialogs.
 */
#include "widgets/ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs()
{
    // The current dialogs must be read before setDialogs(this) replaces them.
    m_previous = &dialogs();
    setDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // back to whatever was installed before (the Qt boxes by default)
    setDialogs(dynamic_cast<QtDialogs *>(m_previous) ? nullptr : m_previous);
}

void ScriptedDialogs::answerYes()
{
    m_answers.push_back({A::Yes, {}});
}
void ScriptedDialogs::answerNo()
{
    m_answers.push_back({A::No, {}});
}
void ScriptedDialogs::answerSave()
{
    m_answers.push_back({A::Save, {}});
}
void ScriptedDialogs::answerDiscard()
{
    m_answers.push_back({A::Discard, {}});
}
void ScriptedDialogs::answerCancel()
{
    m_answers.push_back({A::Cancel, {}});
}
void ScriptedDialogs::answerYesChecked()
{
    // The third member sets checked; all the other answers leave it at its default of false.
    m_answers.push_back({A::Yes, {}, true});
}
void ScriptedDialogs::answerNoChecked()
{
    m_answers.push_back({A::No, {}, true});
}
void ScriptedDialogs::answerInput(const QString &text)
{
    m_answers.push_back({A::Text, text});
}
void ScriptedDialogs::answerInputCancel()
{
    m_answers.push_back({A::TextCancel, {}});
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out.append(s.text);
    return out;
}

QStringList ScriptedDialogs::texts(Kind kind) const
{
    QStringList out;
    for (const Shown &s : m_shown)
        if (s.kind == kind) out.append(s.text);
    return out;
}

void ScriptedDialogs::clear()
{
    m_answers.clear();
    m_shown.clear();
    m_unanswered = 0;
}

// With the queue empty, the question is counted as unanswered, *out is left untouched, and the
// caller falls back to its own safe result.
bool ScriptedDialogs::takeAnswer(Answer *out)
{
    if (m_answers.empty()) {
        ++m_unanswered;
        return false;
    }
    *out = m_answers.front();
    m_answers.pop_front();
    return true;
}

void ScriptedDialogs::warning(const QString &text)
{
    m_shown.append({Kind::Warning, kCaptionAtencao, text});
}

bool ScriptedDialogs::yesNo(const QString &text)
{
    m_shown.append({Kind::YesNo, kCaptionAtencao, text});
    Answer a;
    // Save counts as yes here as well, so answerSave also works for a yes/no question. An empty
    // queue gives false.
    return takeAnswer(&a) && (a.a == A::Yes || a.a == A::Save);
}

bool ScriptedDialogs::plainYesNo(const QString &text)
{
    m_shown.append({Kind::PlainYesNo, kCaptionAtencao, text});
    Answer a;
    return takeAnswer(&a) && (a.a == A::Yes || a.a == A::Save);
}

Dialogs::SaveAnswer ScriptedDialogs::saveChanges(const QString &text)
{
    m_shown.append({Kind::SaveChanges, kCaptionAtencao, text});
    Answer a;
    // The mapping is: Yes or Save gives Save, No or Discard gives Discard, and anything else
    // (Cancel, Text, TextCancel) or an empty queue gives Cancel.
    if (!takeAnswer(&a)) return SaveAnswer::Cancel;
    switch (a.a) {
    case A::Yes:
    case A::Save:
        return SaveAnswer::Save;
    case A::No:
    case A::Discard:
        return SaveAnswer::Discard;
    default:
        return SaveAnswer::Cancel;
    }
}

Dialogs::CheckedAnswer ScriptedDialogs::yesNoWithCheck(const QString &text, const QString &checkText)
{
    // Only the question text goes into Shown; the check box text is not recorded.
    Q_UNUSED(checkText);
    m_shown.append({Kind::YesNoWithCheck, kCaptionAtencao, text});
    Answer a;
    if (!takeAnswer(&a)) return {};
    // The tick is returned as queued; for example, answerNoChecked gives {false, true}.
    return {a.a == A::Yes || a.a == A::Save, a.checked};
}

void ScriptedDialogs::message(const QString &text)
{
    m_shown.append({Kind::Message, kCaptionApp, text});
}

std::optional<QString> ScriptedDialogs::input(const QString &caption, const QString &prompt, const QString &initial)
{
    // The initial text is ignored. The record holds the given caption, with the prompt as its
    // text.
    Q_UNUSED(initial);
    m_shown.append({Kind::Input, caption, prompt});
    Answer a;
    // Only an A::Text answer yields text. answerInputCancel, a yes/no answer or an empty queue
    // gives nullopt, and a mismatched answer is still used up.
    if (!takeAnswer(&a) || a.a != A::Text) return std::nullopt;
    return a.text;
}

void ScriptedDialogs::timedMessage(const QString &text)
{
    m_shown.append({Kind::TimedMessage, kCaptionAtencao, text});
}

void ScriptedDialogs::error(const QString &text)
{
    m_shown.append({Kind::Error, kCaptionApp, text});
}
