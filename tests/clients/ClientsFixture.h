#pragma once
// A fresh embedded database with the data module connected and the scripted
// dialogs installed, plus helpers that seed clients, contracts and
// instalments as another workstation would (committed).

#include "FreshDatabase.h"
#include "widgets/ScriptedDialogs.h"
#include "data/UDm.h"
#include "platform/Ufuncoes.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace clients::test {

struct SeededClient
{
    int cod = 0;
    int contrato = 0; // 0: no contract
};

class ClientsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm.Connect(fdb.path(), {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    }

    static QString quoted(const QString &text)
    {
        QString q = text;
        q.replace('\'', QStringLiteral("''"));
        return QLatin1Char('\'') + q + QLatin1Char('\'');
    }

    int nextKey(const char *generator)
    {
        return fdb.scalar(QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(QLatin1String(generator)))
                .toInt();
    }

    SeededClient seedClient(const QString &name, std::optional<int> nrContrato = std::nullopt,
                            const QString &status = QStringLiteral("A"), std::optional<int> dueDay = std::nullopt)
    {
        SeededClient c;
        c.cod = nextKey("GEN_PESSOAS");
        fdb.exec(QStringLiteral("INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA, TIPO, STATUS, DATACAD, DIAVENCIMENTO) "
                                "VALUES (%1, %2, 'F', 'CLIENTE', %3, CURRENT_DATE, %4)")
                         .arg(c.cod)
                         .arg(quoted(name), status.isEmpty() ? QStringLiteral("NULL") : quoted(status),
                              dueDay ? QString::number(*dueDay) : QStringLiteral("NULL")));
        if (nrContrato) {
            c.contrato = nextKey("GEN_CONTRATOS");
            fdb.exec(QStringLiteral("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO, DATA, NRPACELAS, "
                                    "PERCENTAGEM, VALORBASE) VALUES (%1, %2, %3, CURRENT_DATE, 12, 7.5, 465)")
                             .arg(c.contrato)
                             .arg(c.cod)
                             .arg(*nrContrato));
        }
        fdb.commit();
        return c;
    }

    int seedInstalment(int contrato, const QDate &due, double value, bool received)
    {
        const int key = nextKey("GEN_PARCELASCONTRATO");
        fdb.exec(
                QStringLiteral("INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, MES, "
                               "PAGO) VALUES (%1, %2, '%3', %4, '%5', 'N')")
                        .arg(key)
                        .arg(contrato)
                        .arg(due.toString(QStringLiteral("yyyy-MM-dd")))
                        .arg(value)
                        .arg(MonthName(due)));
        if (received) fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, %2)").arg(key).arg(value));
        fdb.commit();
        return key;
    }

    void seedBeneficiary(int codPessoa, const QString &name)
    {
        fdb.exec(QStringLiteral("INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME, PARENTESCO) "
                                "VALUES (GEN_ID(GEN_BENEFICIARIOS, 1), %1, %2, 'Filho')")
                         .arg(codPessoa)
                         .arg(quoted(name)));
        fdb.commit();
    }

    // What another workstation sees: committed rows only.
    int committedCount(const QString &table, const QString &where)
    {
        fdb.commit();
        return fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    QVariant committed(const QString &sql)
    {
        fdb.commit();
        return fdb.scalar(sql);
    }

    // What the program's own transaction sees: applied rows included.
    QVariant applied(const QString &sql)
    {
        sql::Query q(dm.Db, dm.TsCadastros);
        q.setSql(sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0).value();
    }
    int appliedCount(const QString &table, const QString &where)
    {
        return applied(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    velmora::test::FreshDatabase fdb;
    TDm dm;
    ScriptedDialogs dlg;
};

} // namespace clients::test
