#pragma once
// The cash book's two commands of the main menu: "Entrada de Caixa" records
// money already received (PAGO "S", paid today), "Lançar Contas a Receber" a
// stand-alone receivable (PAGO "N", no payment date) that the receivables
// console lists until it is received. Both append to the data module's
// QMovCx and commit TsCadastros on save.

#include <QDate>
#include <QString>
#include <optional>

class TDm;

namespace receivables {

enum class CashKind { Entry, Receivable };

class CashBook
{
public:
    explicit CashBook(TDm &dm);

    // "Entrdaa de Caixa" or "Contas a Receber", the title of the cash form.
    static QString title(CashKind kind);

    // Opens QMovCx when it is closed (an open one is not read again) and
    // appends a row: key from the generator, DATA today (the data module's
    // rule), TIPO "+", PAGO and DATAPGTO as the kind says.
    void begin(CashKind kind, const QDate &today = QDate::currentDate());

    // Posts the row (applied at once) and commits TsCadastros. A row without
    // a date or a value, or with a value below R$ 0,01 ("Valor inválido"), is
    // refused with the sentence to show; the row stays
    // being appended with what was typed. A refusal of the database throws
    // sql::Error, likewise keeping the row.
    std::optional<QString> save();

    // Drops the row being appended; nothing is written (the key drawn is not reused).
    void cancel();

    // Whether a row is being appended or edited.
    bool pending() const;

private:
    TDm &m_dm;
};

} // namespace receivables
