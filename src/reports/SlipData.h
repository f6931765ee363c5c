#pragma once
// The data of the payment slips ("CARNE", "BOLETO"): one row per instalment
// with its current slip (issued as printing needs it, by SlipBook), the
// beneficiary and the collection settings, the payer, the contract and the
// PIX "copia e cola". The forms, velmora-admin print-report and the bank's
// sample set all print from these rows.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class TFBuilder;
namespace sql {
class Database;
class Transaction;
} // namespace sql
namespace report {
struct FieldDef;
}

namespace reports {

inline const QString kTypeCarne = QStringLiteral("CARNE");
inline const QString kTypeBoleto = QStringLiteral("BOLETO");

// The fields of a slip row, in the order of SlipRows::rows' values:
// CODPARCELACONTRATO, CODPESSOA, CLIENTE, PAGADOR_DOCUMENTO ("CPF 123.456.789-09"),
// PAGADOR_ENDERECO, CODCONTRATO, NRCONTRATO, PARCELA (n), PARCELAS (N),
// PARCELA_TEXTO ("n/N"), MES, VENCIMENTO, VALOR, NOSSO_NUMERO, LINHA_DIGITAVEL
// (as printed, in five groups), CODIGO_BARRAS (44 digits), PIX_COPIA_COLA
// (empty without a PIX key), BANCO ("341-7"), BANCO_NOME, EMPRESA,
// BENEFICIARIO, BENEFICIARIO_DOCUMENTO, BENEFICIARIO_ENDERECO, AGENCIA_CODIGO
// (agência / código do beneficiário), CARTEIRA, INSTRUCOES (one line each: the
// fine and interest of the settings, then the typed lines), LOCAL_PAGAMENTO,
// DATA_DOCUMENTO (the slip's issue), NUMERO_DOCUMENTO ("contract/n"),
// DEMONSTRACAO (the demonstration mark, or empty).
QList<report::FieldDef> SlipFields();

// An instalment that gets no slip, and why (in Portuguese).
struct SkippedSlip
{
    int instalment = 0;
    QString reason;
};

struct SlipRows
{
    QList<QVariantList> rows;
    QList<SkippedSlip> skipped;
    // Values of a row by field name.
    QVariant value(int row, const QString &field) const;
};

// The open instalments (PAGO not "S") of the client's contracts, or of one
// contract, by contract and due date; with `from`/`to` only those due in
// that period (either end may be left open).
QList<int> OpenInstalmentsOfClient(sql::Database &db, sql::Transaction &tr, int codPessoa,
                                   std::optional<QDate> from = {}, std::optional<QDate> to = {});
QList<int> OpenInstalmentsOfContract(sql::Database &db, sql::Transaction &tr, int codContrato,
                                     std::optional<QDate> from = {}, std::optional<QDate> to = {});

// The first day of `from`'s month to the last day of `to`'s: the range of
// months a carnê is printed for.
QDate FirstOfMonth(const QDate &d);
QDate LastOfMonth(const QDate &d);

// Issues (or finds) the current slip of each instalment, in a transaction of
// its own on `db`, committed, and answers their rows in the given order.
// Instalments that get no slip (paid, no amount, no due date, a payer without
// CPF/CNPJ, gone) are skipped with their reason. Throws std::runtime_error
// naming the field when the collection settings make no valid slip, and on
// a database without collection.
SlipRows IssueSlipRows(sql::Database &db, const QList<int> &instalments);

// The sample slips a bank asks for before it takes a beneficiary's slips:
// at most kMaxSamples, covering the general check digits 1 to 9 and, where
// the bank's free field has one, the check digit over the nosso número 0 to
// 9. Real open instalments due from `today` on come first (their current
// slips, issued as a print would); the digits still missing get made-up
// amounts on nosso números drawn from the same numbering, due in 30 days,
// with the beneficiary as payer, recorded nowhere. In a transaction of its
// own, committed. Refused as IssueSlipRows.
inline constexpr int kMaxSamples = 20;
struct BankSamples
{
    SlipRows rows;
    QString bank; // "341-7 Itaú"
    QList<int> generalDigits, freeFieldDigits; // covered, ascending
    bool freeFieldHasDigit = false;
    int real = 0, madeUp = 0;
    QStringList lines; // one per slip: where it comes from and its digits
    // What is covered and what is missing, in Portuguese.
    QStringList summary() const;
};
BankSamples IssueBankSamples(sql::Database &db, const QDate &today = QDate::currentDate());

// The skipped instalments as a note for the user; empty when none.
QString SkippedNote(const QList<SkippedSlip> &skipped);

// The host's slip pipeline named after `type` ("CARNE" or "BOLETO") filled
// with IssueSlipRows of the instalments; answers the skipped ones.
QList<SkippedSlip> PrepareSlipData(TFBuilder &host, const QString &type, const QList<int> &instalments);

} // namespace reports
