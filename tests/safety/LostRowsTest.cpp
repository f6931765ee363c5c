// After a salvage, the rows a proven copy holds and the salvaged database
// lost come back exactly, and nothing else changes: rows present in both keep
// the salvaged database's values, rows deleted after the copy stay deleted,
// a refusal leaves the salvaged database as it was.
#include "FreshDatabase.h"

#include "safety/AutoCopy.h"
#include "safety/LostRows.h"
#include "safety/Salvage.h"

#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace safety;
using velmora::test::FreshDatabase;

namespace {

const QStringList kTables {QStringLiteral("PESSOAS"),       QStringLiteral("PESSOAFISICA"),
                           QStringLiteral("BENEFICIARIOS"), QStringLiteral("OUTROSENDERECOS"),
                           QStringLiteral("CONTRATOS"),     QStringLiteral("PARCELASCONTRATO"),
                           QStringLiteral("RECEBIMENTOS"),  QStringLiteral("MOVCAIXADIA"),
                           QStringLiteral("BOLETOS"),       QStringLiteral("HISTORICO_FINANCEIRO")};

using Rows = QMap<int, QString>; // key -> the whole row as text
using Snapshot = QMap<QString, Rows>;

std::unique_ptr<sql::Database> attach(const QString &path)
{
    auto db = std::make_unique<sql::Database>();
    db->setDatabaseName(path);
    db->params() << QStringLiteral("user_name=SYSDBA");
    db->connect();
    return db;
}

void exec(const QString &path, const QStringList &statements)
{
    auto db = attach(path);
    sql::Transaction tr(*db);
    for (const QString &s : statements)
        db->executeImmediate(s, tr);
    tr.commit();
    db->disconnect();
}

qint64 scalar(const QString &path, const QString &select)
{
    auto db = attach(path);
    sql::Transaction tr(*db);
    sql::Query q(*db, tr);
    q.setSql(select);
    q.open();
    const qint64 v = q.field(0).asLargeInt();
    q.close();
    tr.commit();
    db->disconnect();
    return v;
}

// Every row of the tables, keyed by the first column (the primary key).
Snapshot snapshot(const QString &path)
{
    auto db = attach(path);
    sql::Transaction tr(*db);
    Snapshot all;
    for (const QString &table : kTables) {
        sql::Query q(*db, tr);
        q.setSql(QStringLiteral("SELECT * FROM %1").arg(table));
        q.open();
        Rows rows;
        for (; !q.eof(); q.next()) {
            QStringList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString());
            rows.insert(q.field(0).asInteger(), values.join(QLatin1Char('|')));
        }
        q.close();
        all.insert(table, rows);
    }
    tr.commit();
    db->disconnect();
    return all;
}

// The first column of the rows of `table` that `where` picks.
QSet<int> keysWhere(const QString &path, const QString &table, const QString &where)
{
    auto db = attach(path);
    sql::Transaction tr(*db);
    sql::Query q(*db, tr);
    q.setSql(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where));
    q.open();
    QSet<int> keys;
    for (; !q.eof(); q.next())
        keys.insert(q.field(0).asInteger());
    q.close();
    tr.commit();
    db->disconnect();
    return keys;
}

const QString kInactiveTriggers = QStringLiteral(
        "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$TRIGGER_INACTIVE = 1");

QSet<QPair<QString, int>> keysOf(const QList<LostRow> &rows)
{
    QSet<QPair<QString, int>> keys;
    for (const LostRow &r : rows)
        keys.insert({r.table, r.key});
    return keys;
}

} // namespace

TEST(LostRows, TheCopysRowsTheSalvageLostComeBackAndNothingElseChanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FreshDatabase fdb(120);
    // Receipts and cash entries before the copy.
    fdb.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE K INTEGER; BEGIN FOR SELECT CODPARCELACONTRATO FROM "
                            "PARCELASCONTRATO WHERE MOD(CODPARCELACONTRATO, 3) = 0 AND PAGO IS DISTINCT FROM 'S' INTO "
                            ":K DO EXECUTE PROCEDURE SPRECEBEPARCELA(:K, 10.25); END"));
    for (int k = 880001; k <= 880003; ++k)
        fdb.exec(QStringLiteral("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO) VALUES (%1, "
                                "'2026-12-10', 7.5, 'ENTRADA %1', '+', 'S')")
                         .arg(k));
    // A client without receipts, to be deleted after the copy.
    fdb.exec(QStringLiteral("INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA) VALUES (770001, 'EXCLUÍDO DEPOIS', 'F')"));
    fdb.exec(QStringLiteral("INSERT INTO PESSOAFISICA (CODPESSOA, CPF) VALUES (770001, '12345678901')"));
    fdb.exec(QStringLiteral(
            "INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME) VALUES (770001, 770001, 'B')"));
    fdb.exec(QStringLiteral("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, DATA, NRCONTRATO) VALUES (770001, 770001, "
                            "'2026-01-05', 77001)"));
    for (int k = 770001; k <= 770003; ++k)
        fdb.exec(
                QStringLiteral("INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, MES, "
                               "PAGO) VALUES (%1, 770001, '2026-02-05', 50, 'Fevereiro', 'N')")
                        .arg(k));
    fdb.commit();
    CopySettings settings;
    settings.folder = dir.filePath(QStringLiteral("copias"));
    const CopyOutcome copy = CopyMaker(fdb.path(), settings, sql::ServiceLogin {}).run();
    ASSERT_TRUE(copy.ok()) << qPrintable(copy.failure);
    const std::optional<CopyInfo> info = readInfo(copy.file);
    ASSERT_TRUE(info.has_value());

    // After the copy: a client without receipts deleted (its contracts and
    // instalments with it), every row changed, one cash entry deleted, one made.
    const int goneClient = 770001;
    fdb.exec(QStringLiteral("DELETE FROM PESSOAS WHERE CODPESSOA = %1").arg(goneClient));
    fdb.exec(QStringLiteral("UPDATE PESSOAS SET NOME = 'MUDADO ' || CODPESSOA"));
    fdb.exec(QStringLiteral("UPDATE PARCELASCONTRATO SET VALOR = VALOR + 1"));
    fdb.exec(QStringLiteral("DELETE FROM MOVCAIXADIA WHERE CODMOVCX = 880002"));
    fdb.exec(QStringLiteral("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO) VALUES (880004, "
                            "'2026-12-11', 3, 'DEPOIS', '+', 'S')"));
    fdb.commit();
    fdb.disconnect();
    ASSERT_EQ(velmora::test::overwriteDataPages(fdb.path(), QStringLiteral("PARCELASCONTRATO"), 1), 1);
    const QString salvaged = dir.filePath(QStringLiteral("salvo.fdb"));
    const SalvageOutcome out = salvage(fdb.path(), salvaged, sql::ServiceLogin {});
    ASSERT_TRUE(out.indexes.failed.isEmpty());

    const RestoredCopy restored(copy.file, salvaged, sql::ServiceLogin {});
    const Snapshot atCopy = snapshot(restored.database());
    const Snapshot before = snapshot(salvaged);
    LostRows lost(salvaged, restored.database(), info->taken, sql::ServiceLogin {});
    lost.find();
    EXPECT_EQ(snapshot(salvaged), before); // finding changes nothing
    EXPECT_EQ(scalar(salvaged, kInactiveTriggers), 0);

    // What was deleted after the copy, as the copy has it.
    QSet<QPair<QString, int>> deleted {{QStringLiteral("MOVCAIXADIA"), 880002}};
    const QString ofClient = QStringLiteral("CODPESSOA = %1").arg(goneClient);
    const QString ofContracts =
            QStringLiteral("CODCONTRATO IN (SELECT CODCONTRATO FROM CONTRATOS WHERE %1)").arg(ofClient);
    for (const auto &[table, where] :
         {std::pair {QStringLiteral("PESSOAS"), ofClient}, std::pair {QStringLiteral("PESSOAFISICA"), ofClient},
          std::pair {QStringLiteral("BENEFICIARIOS"), ofClient},
          std::pair {QStringLiteral("OUTROSENDERECOS"), ofClient}, std::pair {QStringLiteral("CONTRATOS"), ofClient},
          std::pair {QStringLiteral("PARCELASCONTRATO"), ofContracts}})
        for (const int k : keysWhere(restored.database(), table, where))
            deleted.insert({table, k});
    ASSERT_GT(deleted.size(), 3);
    // Exactly the keys of the copy the salvaged database lacks, but those deleted after the copy.
    QSet<QPair<QString, int>> expected;
    for (const QString &t : kTables) {
        const Rows copyRows = atCopy.value(t);
        for (auto it = copyRows.begin(); it != copyRows.end(); ++it)
            if (!before.value(t).contains(it.key()) && !deleted.contains({t, it.key()})) expected.insert({t, it.key()});
    }
    EXPECT_EQ(keysOf(lost.rows()), expected);
    EXPECT_TRUE(lost.blocked().isEmpty()) << qPrintable(lost.listing());
    EXPECT_EQ(keysOf(lost.deletedAfterCopy()), deleted);
    int instalments = 0, receipts = 0;
    for (const LostRow &r : lost.rows()) {
        instalments += r.table == QLatin1String("PARCELASCONTRATO");
        receipts += r.table == QLatin1String("RECEBIMENTOS");
    }
    ASSERT_GT(instalments, 0);
    ASSERT_GT(receipts, 0) << "the salvage sets aside the receipts of lost instalments";
    // Told in the user's words: the kind, the client, the amount.
    const LostRow *receipt = nullptr;
    for (const LostRow &r : lost.rows())
        if (r.table == QLatin1String("RECEBIMENTOS")) receipt = &r;
    ASSERT_NE(receipt, nullptr);
    EXPECT_TRUE(receipt->line().startsWith(QStringLiteral("Recebimento "))) << qPrintable(receipt->line());
    const QString paid =
            atCopy.value(QStringLiteral("RECEBIMENTOS")).value(receipt->key).split(QLatin1Char('|')).value(3);
    ASSERT_FALSE(paid.isEmpty());
    EXPECT_TRUE(
            receipt->line().contains(QStringLiteral("R$ ") + QString(paid).replace(QLatin1Char('.'), QLatin1Char(','))))
            << qPrintable(receipt->line() + QStringLiteral(" / ") + paid);
    EXPECT_FALSE(receipt->client.isEmpty());
    EXPECT_FALSE(receipt->client.startsWith(QStringLiteral("MUDADO"))); // as the copy had it
    EXPECT_TRUE(lost.listing().contains(QStringLiteral("excluídos depois"))) << qPrintable(lost.listing());

    // A refusal (a key taken meanwhile) puts nothing back.
    int taken = 0;
    for (const LostRow &r : lost.rows())
        if (r.table == QLatin1String("PARCELASCONTRATO")) taken = r.key;
    exec(salvaged, {QStringLiteral("INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VALOR) SELECT %1, "
                                   "MIN(CODCONTRATO), 1 FROM CONTRATOS")
                            .arg(taken)});
    const Snapshot withClash = snapshot(salvaged);
    EXPECT_THROW(lost.putBack(QStringLiteral("Operadora"), QStringLiteral("ESTAÇÃO 1")), sql::Error);
    EXPECT_EQ(snapshot(salvaged), withClash);
    EXPECT_EQ(scalar(salvaged, kInactiveTriggers), 0);
    exec(salvaged, {QStringLiteral("DELETE FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = %1").arg(taken)});

    const Snapshot ready = snapshot(salvaged);
    EXPECT_EQ(lost.putBack(QStringLiteral("Operadora"), QStringLiteral("ESTAÇÃO 1")), lost.rows().size());
    const Snapshot after = snapshot(salvaged);
    EXPECT_EQ(scalar(salvaged, kInactiveTriggers), 0);
    for (const QString &t : kTables) {
        Rows want = ready.value(t);
        const Rows copyRows = atCopy.value(t);
        for (auto it = copyRows.begin(); it != copyRows.end(); ++it)
            if (expected.contains({t, it.key()})) want.insert(it.key(), it.value());
        if (t != QLatin1String("HISTORICO_FINANCEIRO")) {
            EXPECT_EQ(after.value(t), want) << qPrintable(t);
            continue;
        }
        // The history also records the put-back: one row per sum of money, one for the whole.
        Rows added;
        const Rows now = after.value(t);
        for (auto it = now.begin(); it != now.end(); ++it)
            if (!want.contains(it.key()))
                added.insert(it.key(), it.value());
            else
                EXPECT_EQ(it.value(), want.value(it.key()));
        EXPECT_EQ(now.size() - added.size(), want.size());
        EXPECT_EQ(added.size(), receipts + 1);
        for (const QString &row : added)
            EXPECT_TRUE(row.contains(QStringLiteral("|Operadora|ESTAÇÃO 1|REPOSICAO DA COPIA|"))) << qPrintable(row);
    }
}

// A lost row the salvaged database refuses (another current slip for the same
// instalment) is listed apart with its reason; the rest still comes back.
TEST(LostRows, ARowTheSalvagedDatabaseRefusesIsListedApart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FreshDatabase fdb(5);
    fdb.disconnect();
    const QString copyDb = dir.filePath(QStringLiteral("copia.fdb"));
    ASSERT_TRUE(QFile::copy(fdb.path(), copyDb));
    QFile(copyDb).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const qint64 instalment =
            scalar(fdb.path(), QStringLiteral("SELECT MIN(CODPARCELACONTRATO) FROM PARCELASCONTRATO"));
    const QString slip =
            QStringLiteral("INSERT INTO BOLETOS (CODPARCELACONTRATO, BANCO, NOSSONUMERO, NOSSONUMEROTEXTO, "
                           "VENCIMENTO, VALOR, CODIGOBARRAS, LINHADIGITAVEL) VALUES (%1, '001', %2, '%2', "
                           "'2026-12-20', 10, '%3', '%4')")
                    .arg(instalment);
    exec(copyDb,
         {slip.arg(1).arg(QString(44, u'0'), QString(47, u'0')),
          QStringLiteral("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO) VALUES (990001, "
                         "'2026-12-10', 4, 'SÓ NA CÓPIA', '+', 'S')")});
    exec(fdb.path(),
         {QStringLiteral("SET GENERATOR GEN_BOLETOS TO 1000"), slip.arg(2).arg(QString(44, u'1'), QString(47, u'1'))});
    const Snapshot before = snapshot(fdb.path());

    LostRows lost(fdb.path(), copyDb, QDateTime(QDate(2026, 12, 12), QTime(18, 0)), sql::ServiceLogin {});
    lost.find();
    ASSERT_EQ(lost.blocked().size(), 1) << qPrintable(lost.listing());
    EXPECT_EQ(lost.blocked()[0].table, QStringLiteral("BOLETOS"));
    EXPECT_TRUE(lost.blocked()[0].reason.contains(QStringLiteral("já tem outro registro")))
            << qPrintable(lost.blocked()[0].reason);
    // The cash entry and its history row.
    QStringList tables;
    for (const LostRow &r : lost.rows())
        tables << r.table;
    tables.sort();
    EXPECT_EQ(tables, (QStringList {QStringLiteral("HISTORICO_FINANCEIRO"), QStringLiteral("MOVCAIXADIA")}));
    EXPECT_TRUE(lost.listing().contains(QStringLiteral("não podem voltar"))) << qPrintable(lost.listing());
    EXPECT_EQ(lost.countsText(), QStringLiteral("1 lançamento de caixa, 1 histórico financeiro"));

    EXPECT_EQ(lost.putBack({}, {}), 2);
    const Snapshot after = snapshot(fdb.path());
    EXPECT_EQ(after[QStringLiteral("BOLETOS")], before[QStringLiteral("BOLETOS")]);
    EXPECT_TRUE(after[QStringLiteral("MOVCAIXADIA")].value(990001).contains(QStringLiteral("SÓ NA CÓPIA")));
    EXPECT_EQ(after[QStringLiteral("MOVCAIXADIA")].size(), before[QStringLiteral("MOVCAIXADIA")].size() + 1);
    // The next cash entry does not draw the key that came back.
    EXPECT_GE(scalar(fdb.path(), QStringLiteral("SELECT GEN_ID(CODIGOS, 0) FROM RDB$DATABASE")), 990001);
}
