#pragma once
// What the receivables console and the received accounts build from what the
// user chose, without a window: the extra conditions of the lists with the
// values of their parameters (typed text only ever travels as a parameter),
// the order keys and their promotion, and the periods typed in the dialogs.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

namespace sql {
class Query;
}

namespace receivables {

// One condition line of a list and the values of the parameters it names.
struct Condition
{
    QString line; // may be empty
    std::vector<std::pair<QString, QVariant>> params; // name without ':' and its value

    bool operator==(const Condition &other) const = default;
};

// Gives the query the values of the condition's parameters.
void setParams(sql::Query &query, const Condition &condition);

// SQL for the held value of a DOUBLE PRECISION `column`, in units of 10^-4,
// by the money routine's rule: the double taken at its shortest decimal form,
// rounded to four decimals half to even (an exact tie, such as 0.00015, is
// told by dividing its two neighbouring units, which gives the very double
// the tie's text reads as). A null stays null. Summed as BIGINT, a total of
// these equals the rows held and added one by one.
QString heldUnitsSql(const QString &column);

// The typed text of a name search as a LIKE pattern with ESCAPE '\': every
// blank becomes "any text" ('%'), so "JOSE DA" finds names with those words
// in that order; a typed '%', '_' or '\' stands for itself; a '%' ends it.
QString nameLikePattern(const QString &typed);

// A contract number typed in a search: digits only (blanks around them
// allowed), at most nine; nullopt otherwise.
std::optional<int> contractNumber(const QString &typed);

// Extra conditions of the receivables console (lines after "WHERE STATUS = ...").
namespace open {
Condition dueUpToToday(); // the opening from the main menu
Condition ofMonth(int month, int year); // the opening after the month's valuation
Condition ofPeriod(const QDate &from, const QDate &to); // "Por Período"
Condition ofName(const QString &typed); // "Por Nome"
Condition ofCity(int codCidade); // "Por Cidade"
Condition ofCityAndPeriod(int codCidade, const QDate &from, const QDate &to); // "Cidade e Período"
Condition ofContractNumber(int number); // F5
} // namespace open

// Conditions of the received accounts (the line after the procedure).
namespace received {
Condition ofName(const QString &typed); // "Por Nome"
Condition ofContractNumber(const QString &typed); // F5: compared as text
} // namespace received

// The console's order list: five keys, the sort order of the list whenever
// an order clause is built.
class OrderKeys
{
public:
    static QStringList initial(); // NOME, VENCIMENTO, NRCONTRATO, CIDADE, BAIRRO

    // The keys each filter promotes.
    static QStringList byPeriod(); // VENCIMENTO, NOME, CIDADE
    static QStringList byName(); // NOME, VENCIMENTO, CIDADE
    static QStringList byCity(); // CIDADE, BAIRRO, NOME (also "Cidade e Período")

    OrderKeys();
    const QStringList &keys() const { return m_keys; }

    // The first, second and third key in turn exchange places with the
    // entry at position 1, 2 and 3; the other entries keep their places.
    void promote(const QStringList &keys);
    // Exchange with the neighbour; false when there is none (or no such entry).
    bool moveUp(int index);
    bool moveDown(int index);

    // "ORDER BY NOME,VENCIMENTO,NRCONTRATO,CIDADE,BAIRRO" for the current order.
    QString clause() const;

private:
    QStringList m_keys;
};

// Two dates typed in the masked boxes of a period dialog.
struct Period
{
    QDate from, to;
    QString error; // empty when both are dates; else what to tell the user
    int badField = -1; // 0: the first date, 1: the last
    bool ok() const { return error.isEmpty(); }
};
Period parsePeriod(const QString &fromText, const QString &toText);

} // namespace receivables
