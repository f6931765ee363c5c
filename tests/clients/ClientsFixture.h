/*
 * Seeds rows with literal SQL through fdb and commits after each helper, so the data module sees
 * them only as committed data. Keys are drawn first with nextKey from the named generators, so
 * each test knows the codes it made. A contract number adds a contract of 12 instalments at 7.5%
 * of 465. An instalment can be marked received through SPRECEBEPARCELA.
 */
#pragma once
// The data module over a fresh database (DataModuleFixture), plus helpers
// that seed clients, contracts and instalments as another workstation would
// (committed).

#include "DataModuleFixture.h"
#include "clients/ClientDialogs.h"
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

class ClientsFixture : public velmora::test::DataModuleFixture
{
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        clientDialogs.create(); // as at start-up
    }

    // An empty status or a missing due day is written as NULL. The name and status pass through
    // quoted, so a quote inside them cannot break the statement.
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
        // A received instalment is inserted unpaid and then paid through the procedure, so
        // everything the procedure records for a receipt exists too.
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

    // The record's reused dialogs, made as the program makes them and gone
    // with the data module.
    clients::ClientDialogs clientDialogs;
};

} // namespace clients::test
