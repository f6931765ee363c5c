#pragma once
// The printed receipt after "Receber": whether receipts can be printed at
// all, and what this workstation wants after each receipt (kept in the
// settings file, section "RECIBO", key "IMPRIMIR").

#include <QString>

class TDm;

namespace receivables {

// The report type of the receipt templates (RELATORIOS.TIPO).
inline const QString kReceiptReportType = QStringLiteral("RECIBO");

// Whether this database can print receipts: a template of the receipt type
// is catalogued. The one place that decides it.
bool receiptsAvailable(TDm &dm);

// After each receipt: print the receipt without asking, ask, or never.
enum class ReceiptChoice { Always, Ask, Never };

// The workstation's choice; "Perguntar" when the settings file says nothing
// (or something this program does not know).
ReceiptChoice receiptChoice();
void setReceiptChoice(ReceiptChoice choice);
QString receiptChoiceText(ReceiptChoice choice); // "Sempre", "Perguntar", "Nunca"

inline const QString kAskPrintReceipt = QStringLiteral("Imprimir o recibo?");
inline const QString kDoNotAskAgain = QStringLiteral("Não perguntar de novo");

// Whether to print the receipt just made, by the workstation's choice: on
// "Perguntar" the question with "Não perguntar de novo" through the Dialogs
// service; ticked, the answer becomes the choice ("Sempre" or "Nunca").
bool wantsReceipt();

} // namespace receivables
