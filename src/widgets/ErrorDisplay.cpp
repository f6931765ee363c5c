/*
 * Shows failures through the installed Dialogs service and picks their text: a database error's
 * own message, or otherwise the exception's what() decoded as local 8-bit text.
 */
#include "widgets/ErrorDisplay.h"

#include "widgets/Dialogs.h"

#include "sql/Error.h"

void ShowError(const QString &text)
{
    dialogs().error(text);
}

QString ExceptionText(const std::exception &e)
{
    if (const auto *dbError = dynamic_cast<const sql::Error *>(&e)) return dbError->message();
    return QString::fromLocal8Bit(e.what());
}

QString UndoFailedText(const std::exception &e)
{
    return QStringLiteral("Não foi possível desfazer o que esta janela gravou; nada foi desfeito e a janela "
                          "continua aberta. Tente cancelar de novo, ou grave.\n\n") +
           ExceptionText(e);
}

void ShowException(const std::exception &e)
{
    ShowError(ExceptionText(e));
}
