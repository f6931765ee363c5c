#pragma once
// Printing a catalogued report to a PDF file without a screen (velmora-admin
// print-report): the same data as the report's form, or, for the
// search-print types, the list the calling window shows.

#include <QDate>
#include <QString>
#include <QStringList>

#include "reports/SlipData.h"

#include <optional>

class TDm;

namespace reports {

struct PrintRequest
{
    QString type; // RELATORIOS.TIPO
    QString name; // RELATORIOS.NOME
    std::optional<QDate> from, to; // the period
    std::optional<int> month, day; // birthdays
    std::optional<int> client; // CODPESSOA: the client report of one client; the client's carnê
    std::optional<int> instalment {}; // CODPARCELACONTRATO: the receipt or the slip of an instalment
    std::optional<int> cashEntry {}; // CODMOVCX: the receipt of a cash-book entry
};

// Every report type there is, in the order the usage lists them.
QStringList ReportTypes();

// Prints the report into `pdfFile`; answers the number of pages (0: the
// template prints nothing for no rows, and no file is written). Throws
// std::exception with a Portuguese text for a bad request, a name not
// catalogued for the type, a damaged template or a database error. What the
// user should know besides (instalments that got no slip) goes to `notes`.
// CARNE prints the open instalments of --client (due in --from/--to when
// given), BOLETO the slip of --instalment.
int PrintReportToPdf(TDm &dm, const PrintRequest &request, const QString &pdfFile, QStringList *notes = nullptr);

// velmora-admin amostras-banco: the bank's sample slips (IssueBankSamples)
// printed with the BOLETO template "Boleto" (or the first catalogued) into
// `pdfFile`; `pages` gets the number of pages (0: no file written).
BankSamples PrintBankSamplesToPdf(TDm &dm, const QString &pdfFile, int *pages = nullptr);

} // namespace reports
