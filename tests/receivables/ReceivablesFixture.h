#pragma once
// The clients' fixture (fresh database, data module connected, scripted
// dialogs) with what the receivables tests seed besides: contract
// percentages, the base salary, cash-book rows, and reads of committed state
// as another workstation sees it.

#include "ClientsFixture.h"
#include "ModalDriver.h"
#include "money/Money.h"

#include "receivables/ConsoleRules.h"
#include "receivables/Receivables.h"
#include "receivables/ReceivablesList.h"

#include "platform/Paths.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

// Readable failures: QString values printed as text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace receivables::test {

using velmora::test::onModal;

class ReceivablesFixture : public clients::test::ClientsFixture
{
protected:
    void SetUp() override
    {
        ClientsFixture::SetUp();
        Paths::setSettingsFile(m_settings.filePath(QStringLiteral("VELMORA.Ini")));
        // An office that charges no fees: late instalments are received at
        // their value, as before fees existed; the fees' tests set their own.
        exec(QStringLiteral("UPDATE OR INSERT INTO COBRANCA (CODCOBRANCA, MULTA, JUROS) VALUES (1, 0, 0) "
                            "MATCHING (CODCOBRANCA)"));
    }
    void TearDown() override
    {
        Paths::setSettingsFile(QString());
        ClientsFixture::TearDown();
    }

    // The access check and the search-print form the session sees; tests set them.
    receivables::AccessCheck access;
    receivables::SearchPrint searchPrint;
    receivables::Receivables session {access, searchPrint};

    // The list as the main menu opens it: due up to today.
    receivables::Condition openFromMenu()
    {
        const receivables::Condition c = receivables::open::dueUpToToday();
        receivables::ReceivablesList::open(dm, c, QString());
        return c;
    }

    // One column of every row of the console's list, in its order.
    QStringList listColumn(const QString &field)
    {
        QStringList out;
        sql::Query &q = dm.QContasReceber;
        const int n = q.recordCount();
        const int fi = q.fieldByName(field).index();
        for (int row = 0; row < n; ++row)
            out << q.valueAt(row, fi).toString();
        return out;
    }

    // CONF holds one row with this base salary (an SQL literal such as
    // "466.67" or NULL); QConf is read again, as at start-up.
    void setBaseSalary(const QString &literal)
    {
        fdb.exec(QStringLiteral("DELETE FROM CONF"));
        fdb.exec(
                QStringLiteral("INSERT INTO CONF (CODCONF, SALARIOBASE) VALUES (GEN_ID(CODIGOS, 1), %1)").arg(literal));
        fdb.commit();
        dm.QConf.close();
        dm.QConf.open();
    }

    void setPercentage(int contrato, const QString &literal)
    {
        fdb.exec(QStringLiteral("UPDATE CONTRATOS SET PERCENTAGEM = %1 WHERE CODCONTRATO = %2")
                         .arg(literal)
                         .arg(contrato));
        fdb.commit();
    }

    // An instalment whose VALOR is an SQL literal ("0", "NULL", "12.5") and PAGO a letter or NULL.
    int seedInstalmentRaw(int contrato, const QDate &due, const QString &valor,
                          const QString &pago = QStringLiteral("'N'"))
    {
        const int key = nextKey("GEN_PARCELASCONTRATO");
        fdb.exec(QStringLiteral("INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, "
                                "MES, PAGO) VALUES (%1, %2, '%3', %4, '%5', %6)")
                         .arg(key)
                         .arg(contrato)
                         .arg(due.toString(QStringLiteral("yyyy-MM-dd")), valor, MonthName(due), pago));
        fdb.commit();
        return key;
    }

    // A cash-book row as another workstation would record it (committed).
    int seedCashRow(const QDate &date, const QString &valor, const QString &descricao, bool paid)
    {
        const int key = nextKey("CODIGOS");
        fdb.exec(QStringLiteral("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO, DATAPGTO) "
                                "VALUES (%1, '%2', %3, %4, '+', '%5', %6)")
                         .arg(key)
                         .arg(date.toString(QStringLiteral("yyyy-MM-dd")), valor, quoted(descricao),
                              paid ? QStringLiteral("S") : QStringLiteral("N"),
                              paid ? QStringLiteral("'%1'").arg(date.toString(QStringLiteral("yyyy-MM-dd")))
                                   : QStringLiteral("NULL")));
        fdb.commit();
        return key;
    }

    QTemporaryDir m_settings;

    // The committed VALOR of an instalment as exact held units (null: nullopt).
    std::optional<money::Held> committedValue(int codParcela)
    {
        const QVariant v = committed(
                QStringLiteral("SELECT VALOR FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = %1").arg(codParcela));
        if (v.isNull()) return std::nullopt;
        return money::held(v.toDouble());
    }
};

} // namespace receivables::test
