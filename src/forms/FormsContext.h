#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;
namespace sql {
class Error;
}

// The sentence shown for a database refusal: what happened in plain
// Portuguese first, then the server's own text. Errors the program does not
// recognise keep just the server's text.
QString DatabaseRefusalText(const sql::Error &err);

// Shows a failure through the application's error display.
void showDatabaseError(QWidget *form, const sql::Error &err);
void showFailure(QWidget *form, const std::exception &err);

// Runs one user command; a failure ends the command and is shown, nothing else.
// Answers false when the command failed.
bool guarded(QWidget *form, const std::function<void()> &command);
