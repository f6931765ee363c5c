#pragma once

// Small helpers shared by the database tests: seeding rows with plain SQL and
// reading procedure results into plain values.

#include <FreshDatabase.h>

#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QDate>
#include <QVariant>
#include <QVariantMap>
#include <QList>
#include <functional>

namespace dbtest {

// All rows of a SELECT as column-name -> value maps, in order.
inline QList<QVariantMap> rows(sql::Database &db, sql::Transaction &tr, const QString &select,
                               const std::function<void(sql::Query &)> &bind = {})
{
    sql::Query q(db, tr);
    q.setSql(select);
    if (bind) bind(q);
    q.open();
    QList<QVariantMap> out;
    for (q.first(); !q.eof(); q.next()) {
        QVariantMap row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.insert(q.field(i).fieldName(), q.field(i).value());
        out.append(row);
    }
    q.close();
    return out;
}

inline QString sqlDate(const QDate &d)
{
    return QStringLiteral("'%1'").arg(d.toString(Qt::ISODate));
}

// A client with an individual-data row, a contract and `instalments` open
// instalments of 100.00 each, due monthly from 10/01/2026. Keys are derived
// from `client` so several clients can share a database.
struct SeededClient
{
    int client = 0;
    int contract = 0;
    int nrContrato = 0;
    QList<int> instalments;
};

inline SeededClient seedClient(velmora::test::FreshDatabase &fdb, int client, const QString &status = "A",
                               int instalments = 3, const QString &name = {})
{
    SeededClient s;
    s.client = client;
    s.contract = client * 10;
    s.nrContrato = client + 100;
    const QString nome = name.isEmpty() ? QStringLiteral("Cliente %1 Conceição").arg(client) : name;
    fdb.exec(QStringLiteral("INSERT INTO PESSOAS (CODPESSOA, NOME, TIPO, PESSOA, BAIRRO, FONE, CODCIDADE, STATUS) "
                            "VALUES (%1, '%2', 'CLIENTE', 'F', 'Centro', '3133334444', 1, '%3')")
                     .arg(client)
                     .arg(QString(nome).replace("'", "''"), status));
    fdb.exec(QStringLiteral("INSERT INTO PESSOAFISICA (CODPESSOA, CPF, DATANASC, ESTADOCIVIL) "
                            "VALUES (%1, '12345678909', '1980-02-29', 'OU')")
                     .arg(client));
    fdb.exec(QStringLiteral("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, DATA, PERCENTAGEM, NRPACELAS, VALORBASE, "
                            "NRCONTRATO) VALUES (%1, %2, '2025-12-10', 10, 12, 1000, %3)")
                     .arg(s.contract)
                     .arg(client)
                     .arg(s.nrContrato));
    for (int i = 0; i < instalments; ++i) {
        const int key = s.contract * 100 + i + 1;
        fdb.exec(
                QStringLiteral("INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, MES, "
                               "PAGO) VALUES (%1, %2, %3, 100, 'Mes', 'N')")
                        .arg(key)
                        .arg(s.contract)
                        .arg(sqlDate(QDate(2026, 1, 10).addMonths(i))));
        s.instalments.append(key);
    }
    return s;
}

inline void receive(velmora::test::FreshDatabase &fdb, int instalment, double value)
{
    sql::Query q(fdb.db(), fdb.tr());
    q.setSql(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(:CODPARCELACONTRATO, :VALOR);"));
    q.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(instalment);
    q.paramByName(QStringLiteral("VALOR")).setValue(value);
    q.execSql();
    fdb.commit();
}

inline void reverse(velmora::test::FreshDatabase &fdb, int instalment)
{
    sql::Query q(fdb.db(), fdb.tr());
    q.setSql(QStringLiteral("execute procedure SPEXTORNAREBTO(:CODPARCELACONTRATO);"));
    q.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(instalment);
    q.execSql();
    fdb.commit();
}

// The open receivables exactly as the receivables console asks for them.
inline const char *kOpenReceivables =
        "SELECT * FROM  SPCONTASRECEBER CR\nWHERE STATUS = 'A' AND (PAGO='N' OR PAGO IS NULL)";

inline QList<QVariantMap> received(velmora::test::FreshDatabase &fdb, const QDate &from, const QDate &to,
                                   const QString &condition = {})
{
    return rows(fdb.db(), fdb.tr(),
                QStringLiteral("SELECT * FROM SPCONTASRECEBIDAS(:DATAI, :DATAF)\n%1\nORDER BY DATA").arg(condition),
                [&](sql::Query &q) {
                    q.paramByName(QStringLiteral("DATAI")).setValue(from);
                    q.paramByName(QStringLiteral("DATAF")).setValue(to);
                });
}

inline QList<int> keysOf(const QList<QVariantMap> &list, const QString &column)
{
    QList<int> keys;
    for (const auto &r : list)
        keys.append(r.value(column).toInt());
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace dbtest
