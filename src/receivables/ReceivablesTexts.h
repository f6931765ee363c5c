#pragma once
// The program's own sentences of the receivables windows that more than one
// window shows.

#include <QString>

#include <exception>

namespace receivables {

// A receipt, reversal or removal found its row changed since the list was
// read (received, reversed or removed at another workstation, or being
// changed there right now). Nothing was written; the list is read again.
inline const QString kChangedAtAnotherWorkstation =
        QStringLiteral("Este registro foi alterado em outra estação de trabalho depois que a lista foi lida. "
                       "Nada foi gravado; a lista foi atualizada. Confira e tente de novo.");

// The year of the month chooser is not a number.
inline QString invalidYearText(const QString &typed)
{
    return QStringLiteral("Ano inválido: '%1'. Digite o ano com números, por exemplo %2.")
            .arg(typed.trimmed(), QStringLiteral("2026"));
}

// The month's valuation failed and was rolled back: what the operator is
// told, with the database's refusal in the program's words.
QString valuationFailureText(const std::exception &e);

// Printing of a list before the search-print form is part of the program.
inline const QString kPrintingNotAvailable = QStringLiteral("A impressão ainda não está disponível nesta versão.");

} // namespace receivables
