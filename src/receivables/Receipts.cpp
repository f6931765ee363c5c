#include "receivables/Receipts.h"

#include "data/UDm.h"
#include "platform/IniFile.h"
#include "platform/Logging.h"
#include "sql/Query.h"
#include "widgets/Dialogs.h"

namespace receivables {

namespace {
const QString kSection = QStringLiteral("RECIBO");
const QString kKey = QStringLiteral("IMPRIMIR");
} // namespace

bool receiptsAvailable(TDm &dm)
{
    // Off on a database that still needs "velmora-admin upgrade", like the history.
    if (dm.SchemaOutdated()) return false;
    sql::Query q(dm.Db, dm.Ts);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM RELATORIOS WHERE TIPO = :TIPO"));
    q.paramByName(QStringLiteral("TIPO")).setValue(kReceiptReportType);
    q.open();
    const bool any = q.field(0).asInteger() > 0;
    q.close();
    return any;
}

QString receiptChoiceText(ReceiptChoice choice)
{
    switch (choice) {
    case ReceiptChoice::Always:
        return QStringLiteral("Sempre");
    case ReceiptChoice::Never:
        return QStringLiteral("Nunca");
    case ReceiptChoice::Ask:
        break;
    }
    return QStringLiteral("Perguntar");
}

ReceiptChoice receiptChoice()
{
    const QString v = ReadIniString(kSection, kKey).trimmed();
    if (v.compare(receiptChoiceText(ReceiptChoice::Always), Qt::CaseInsensitive) == 0) return ReceiptChoice::Always;
    if (v.compare(receiptChoiceText(ReceiptChoice::Never), Qt::CaseInsensitive) == 0) return ReceiptChoice::Never;
    return ReceiptChoice::Ask;
}

void setReceiptChoice(ReceiptChoice choice)
{
    if (!WriteIniString(kSection, kKey, receiptChoiceText(choice)))
        qCWarning(lcReceivables) << "Não foi possível gravar a escolha do recibo no arquivo de configuração";
}

bool wantsReceipt()
{
    switch (receiptChoice()) {
    case ReceiptChoice::Always:
        return true;
    case ReceiptChoice::Never:
        return false;
    case ReceiptChoice::Ask:
        break;
    }
    const Dialogs::CheckedAnswer a = dialogs().yesNoWithCheck(kAskPrintReceipt, kDoNotAskAgain);
    if (a.checked) setReceiptChoice(a.yes ? ReceiptChoice::Always : ReceiptChoice::Never);
    return a.yes;
}

} // namespace receivables
