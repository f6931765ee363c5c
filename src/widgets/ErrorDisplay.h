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
