#pragma once
// The data each report hands to its templates: which host queries a report
// fills, with their SQL, parameters and pipeline names. The forms call these
// from PrepareReport; velmora-admin print-report calls the same ones. Chosen
// and typed values reach the database as parameters only.

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

class TFBuilder;
class TDm;
namespace sql {
class Database;
class DataSource;
} // namespace sql
namespace report {
class MemoryPipeline;
}

namespace reports {

// The report types of the catalogue (RELATORIOS.TIPO).
inline const QString kTypeClientes = QStringLiteral("FRelClientes");
inline const QString kTypeContasRecebidasRel = QStringLiteral("FRelCTREC");
inline const QString kTypeAniversariantes = QStringLiteral("FRelAniver");
inline const QString kTypeCaixa = QStringLiteral("FRelCx");
inline const QString kTypeContasReceber = QStringLiteral("CONTAS_RECEBER");
inline const QString kTypeContasRecebidas = QStringLiteral("CONTAS_RECEBIDAS");
inline const QString kTypeConveniados = QStringLiteral("CONVENIADOS");
inline const QString kTypeRecibo = QStringLiteral("RECIBO");
inline const QString kTypeHistoricoCaixa = QStringLiteral("HISTORICO_CAIXA");

// What a receipt is printed for: an instalment just received
// (CODPARCELACONTRATO) or a cash-book entry (CODMOVCX).
struct ReceiptKey
{
    bool cashEntry = false;
    int code = 0;
};

// The choices of the selection form, given to templates as the one-row
// pipeline "Parametros": DATAI and DATAF (the period), MES and DIA (the
// birthdays), CODPESSOA (the one client). What the form does not ask is empty.
struct ReportParameters
{
    std::optional<QDate> from, to;
    std::optional<int> month, day, client;
};
inline const QString kParametersPipeline = QStringLiteral("Parametros");

// The pipeline "Parametros" with its one row, all empty.
std::unique_ptr<report::MemoryPipeline> MakeParametersPipeline();
// Replaces its row with these choices.
void SetParameters(report::MemoryPipeline &pipe, const ReportParameters &choices);

// A period field's text read as a date (dd/mm/yyyy). Throws
// std::invalid_argument with a Portuguese sentence naming the field when the
// text is empty or not a date.
QDate PeriodDate(const QString &typed, const QString &fieldCaption);

// TFRelClientes: "CLIENTES" (every client not in the bin, or only `onlyClient`),
// "Docs", "Beneficiarios", "Carteirinha", "Parcelas" following each client,
// and the text pipeline "Data" with `today` written out in words.
void PrepareClientsData(TFBuilder &host, std::optional<int> onlyClient, const QDate &today);

// TFRelCTREC: "CONTASRECEBIDAS", the received accounts of the period by DATA.
void PrepareReceivedData(TFBuilder &host, const QDate &from, const QDate &to);

// TFRelAniver: "ANIVERSARIANTES", the births of a month (or of one day of it),
// by full birth date and contract number.
void PrepareBirthdayData(TFBuilder &host, int month, std::optional<int> day);

// TFRelCx: "CONTASRECEBIDAS" as above and "MOVCX", the paid cash movements of
// the same period by payment date.
void PrepareCashData(TFBuilder &host, const QDate &from, const QDate &to);

// A receipt as printed: its number and which copy ("via") this print is.
struct IssuedReceipt
{
    int number = 0;
    int via = 1;
};

// A receipt about to be printed: the instalment's receipt CODRECEBIMENTO or
// the paid cash-book entry CODMOVCX (`key`), received on `date` for `amount`,
// what it is for (`description`), and the copy it will be.
struct PendingReceipt
{
    bool cashEntry = false;
    int key = 0;
    QDate date;
    double amount = 0;
    QString description;
    IssuedReceipt copy;
};

// The record of receipts printed (RECIBOS_EMITIDOS), each in a transaction
// of its own on `db`, committed; they need schema::kReceiptRecordVersion.
// The first print of a receipt takes the next number of the one numbering
// (GEN_NUMERO_RECIBO) as via 1; a reprint keeps the number with the next via.
// A cash entry paid again after a reversal (another date or amount) is a new
// receipt.
// The copy the next print will be (a new receipt draws its number), not recorded.
IssuedReceipt NextReceiptCopy(sql::Database &db, const PendingReceipt &receipt);
// Records `receipt.copy` as printed; when another print came first, as the
// next via of the same number. Answers the copy recorded.
IssuedReceipt RecordReceipt(sql::Database &db, const PendingReceipt &receipt);
// The next copy, recorded at once (print-report).
IssuedReceipt IssueReceipt(sql::Database &db, const PendingReceipt &receipt);

// What the receipt is prepared for: printed at once and recorded (Print), shown
// with the copy the next print will be and recorded only when printed
// (Pending: the form's preview and printer), or only looked at (Design).
enum class ReceiptUse { Print, Pending, Design };

// TFRelRecibo: "RECIBO", one row: the instalment's current receipt (client,
// contract, month, due date) or the paid cash-book entry (its description),
// the amount received in figures (VALORPAGO) and in words (VALOREXTENSO), the
// date of the receipt (DATA), its number (NUMERO), which copy this print is
// (VIA: 1 the first, 2 and on for "2ª via"...) and the company's city
// (CIDADEEMPRESA). ORIGEM is "P" for an instalment and "C" for a cash entry.
// Answers the receipt to record when it is printed (ReceiptUse::Pending).
// On a database older than schema::kReceiptRecordVersion the receipt is
// numbered by its own key, as before, VIA is 1 and nothing is recorded.
// Throws std::runtime_error in Portuguese when there is no such receipt (it
// was reversed, the entry is not paid, or neither exists).
std::optional<PendingReceipt> PrepareReceiptData(TFBuilder &host, const ReceiptKey &key,
                                                 ReceiptUse use = ReceiptUse::Print);

} // namespace reports
