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

void ShowException(const std::exception &e)
{
    ShowError(ExceptionText(e));
}
