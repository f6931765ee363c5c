#pragma once

#include <QString>

#include <exception>

// The application's error display: a failure's own text through the
// installed Dialogs (error icon, caption "Velmora"). For a database error
// the text is the server's message.
void ShowError(const QString &text);
void ShowException(const std::exception &e);

// The text ShowException shows for an exception.
QString ExceptionText(const std::exception &e);

// What a window says when Cancel could not undo what it had applied: it stays
// open, nothing was undone, then the failure's own text.
QString UndoFailedText(const std::exception &e);
