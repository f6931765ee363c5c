// The admin library and the velmora-admin program: script splitting, creating
// databases, sample data, users and the settings file.

#include "DbTestHelpers.h"

#include <DbAdmin.h>
#include <SampleData.h>
#include <SqlScript.h>
#include "platform/Ufuncoes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace dbtest;
using velmora::test::FreshDatabase;
using velmora::test::scratchPath;

namespace {

struct AdminRun
{
    int code;
    QString out;
    QString err;
};
AdminRun runAdmin(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VELMORA_ADMIN_EXE), args);
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Digest of every row of every business table, in key order.
QByteArray contentDigest(const QString &path)
{
    sql::Database db;
    dbadmin::connectEmbedded(db, path);
    sql::Transaction tr(db);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const struct
    {
        const char *table;
        const char *key;
    } tables[] = {{"PESSOAS", "CODPESSOA"},
                  {"PESSOAFISICA", "CODPESSOA"},
                  {"BENEFICIARIOS", "CODBENEFICIARIO"},
                  {"OUTROSENDERECOS", "CODENDERECO"},
                  {"CONTRATOS", "CODCONTRATO"},
                  {"PARCELASCONTRATO", "CODPARCELACONTRATO"},
                  {"RECEBIMENTOS", "CODRECEBIMENTO"},
                  {"CONVENIADOS", "CODCONVENIADOS"},
                  {"MOVCAIXADIA", "CODMOVCX"},
                  {"EMPRESA", "CODEMPRESA"},
                  {"CONF", "CODCONF"}};
    for (const auto &t : tables) {
        for (const auto &r : rows(db, tr, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(t.table, t.key))) {
            for (auto it = r.begin(); it != r.end(); ++it)
                hash.addData((it.key() + '=' + it.value().toString() + ';').toUtf8());
            hash.addData("\n");
        }
    }
    for (const char *gen : {"GEN_PESSOAS", "GEN_PARCELASCONTRATO", "GEN_RECEBIMENTOS", "CODIGOS"})
        hash.addData(QByteArray::number(db.genId(gen, 0, tr)));
    tr.commit();
    db.disconnect();
    return hash.result().toHex();
}

} // namespace

TEST(Script, SplitsOnTheCurrentTerminatorOnly)
{
    using K = dbadmin::ScriptStatement::Kind;
    const QString script = QStringLiteral("/* header; with ; inside */\n"
                                          "CREATE TABLE T (A VARCHAR(10) DEFAULT ';');\n"
                                          "-- a comment; still a comment\n"
                                          "INSERT INTO T VALUES ('it''s; fine');\n"
                                          "COMMIT WORK;\n"
                                          "SET TERM ^ ;\n"
                                          "CREATE PROCEDURE P AS BEGIN INSERT INTO \"T;\" VALUES (1); END^\n"
                                          "SET TERM ; ^\n"
                                          "commit;\n"
                                          "SELECT 1 FROM RDB$DATABASE");
    const auto st = dbadmin::splitScript(script);
    ASSERT_EQ(st.size(), 6);
    EXPECT_EQ(st[0].text, "CREATE TABLE T (A VARCHAR(10) DEFAULT ';')");
    EXPECT_EQ(st[0].line, 2);
    EXPECT_EQ(st[1].text, "INSERT INTO T VALUES ('it''s; fine')");
    EXPECT_EQ(st[1].line, 4);
    EXPECT_EQ(st[2].kind, K::Commit);
    EXPECT_EQ(st[3].text, "CREATE PROCEDURE P AS BEGIN INSERT INTO \"T;\" VALUES (1); END");
    EXPECT_EQ(st[3].line, 7);
    EXPECT_EQ(st[4].kind, K::Commit);
    EXPECT_EQ(st[5].text, "SELECT 1 FROM RDB$DATABASE"); // no final terminator
}

TEST(Script, AFailingStatementNamesTheScriptAndLine)
{
    FreshDatabase fdb;
    try {
        dbadmin::runScript(fdb.db(), fdb.tr(), "CREATE TABLE OK1 (A INTEGER);\n\nCREATE TABLE UF (A INTEGER);\n",
                           "teste.sql");
        FAIL() << "not refused";
    } catch (const dbadmin::AdminError &e) {
        EXPECT_TRUE(e.message().startsWith("Erro em teste.sql, linha 3:")) << e.message().toStdString();
    }
}

TEST(Create, RefusesToOverwriteOrToWriteWhereItCannot)
{
    const QString existing = scratchPath();
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious data");
    }
    const struct
    {
        const char *name;
        QString path;
        const char *message;
    } cases[] = {
            {"existing file", existing, "já existe"},
            {"missing folder", scratchPath("-nope") + "/sub/x.fdb", "A pasta não existe"},
            {"empty path", QString(), "Informe o caminho"},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        try {
            dbadmin::createDatabase(tc.path);
            ADD_FAILURE() << "not refused";
        } catch (const dbadmin::AdminError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(tc.message))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(fileBytes(existing), QByteArray("precious data"));
    EXPECT_FALSE(QFileInfo::exists(scratchPath("-nope")));

    // The program says the same and fails.
    const AdminRun r = runAdmin({"create", existing});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("já existe"))) << r.err.toStdString();
    EXPECT_EQ(fileBytes(existing), QByteArray("precious data"));
}

TEST(Create, ProgramCreatesAndInfoTellsWhereAndHowManyClients)
{
    const QString path = scratchPath();
    const AdminRun created = runAdmin({"create", path, "--sample", "12"});
    ASSERT_EQ(created.code, 0) << created.err.toStdString();
    const AdminRun info = runAdmin({"info", path});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(path)) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("Clientes: 12 ")) << info.out.toStdString();

    const AdminRun missing = runAdmin({"info", path + ".nada"});
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains(QString::fromUtf8("não encontrado"))) << missing.err.toStdString();
    EXPECT_NE(runAdmin({"create"}).code, 0);
    EXPECT_NE(runAdmin({"create", scratchPath(), "--sample", "x"}).code, 0);
    QFile::remove(path);
}

TEST(Sample, SameNumberGivesTheSameDatabase)
{
    const QString a = scratchPath(), b = scratchPath(), c = scratchPath();
    dbadmin::createDatabase(a, {40});
    dbadmin::createDatabase(b, {40});
    dbadmin::createDatabase(c, {41});
    EXPECT_EQ(contentDigest(a), contentDigest(b));
    EXPECT_NE(contentDigest(a), contentDigest(c));
    for (const auto &p : {a, b, c})
        QFile::remove(p);
}

TEST(Sample, HoldsEveryKindOfRowTheWindowsShow)
{
    FreshDatabase fdb(300);
    const auto n = [&](const char *sql) { return fdb.scalar(QString::fromLatin1(sql)).toInt(); };
    EXPECT_EQ(n("SELECT COUNT(*) FROM PESSOAS"), 300);
    EXPECT_GT(n("SELECT COUNT(*) FROM PESSOAS WHERE STATUS = 'I'"), 0);
    EXPECT_GT(n("SELECT COUNT(*) FROM PESSOAS P WHERE NOT EXISTS (SELECT 1 FROM PESSOAFISICA F WHERE F.CODPESSOA = "
                "P.CODPESSOA)"),
              0);
    EXPECT_GT(n("SELECT COUNT(*) FROM BENEFICIARIOS"), 300 / 2);
    EXPECT_GT(n("SELECT COUNT(*) FROM OUTROSENDERECOS"), 0);
    const int contracts = n("SELECT COUNT(*) FROM CONTRATOS");
    EXPECT_GT(contracts, 250);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PARCELASCONTRATO"), contracts * 12);
    EXPECT_EQ(n("SELECT COUNT(DISTINCT NRCONTRATO) FROM CONTRATOS"), contracts);
    EXPECT_GT(n("SELECT COUNT(*) FROM PARCELASCONTRATO WHERE PAGO = 'S'"), contracts);
    EXPECT_GT(n("SELECT COUNT(*) FROM PARCELASCONTRATO WHERE PAGO IS NULL"), 0);
    EXPECT_GT(n("SELECT COUNT(*) FROM PARCELASCONTRATO WHERE VALOR <= 0"), 0);
    EXPECT_GT(n("SELECT COUNT(DISTINCT EXTRACT(YEAR FROM VENCIMENTO) * 12 + EXTRACT(MONTH FROM VENCIMENTO)) FROM "
                "PARCELASCONTRATO"),
              12);
    // Every paid instalment has its receipt; reversed ones stay as history of open instalments.
    EXPECT_EQ(n("SELECT COUNT(*) FROM PARCELASCONTRATO PC WHERE PC.PAGO = 'S' AND NOT EXISTS (SELECT 1 FROM "
                "RECEBIMENTOS R WHERE R.CODPARCELACONTRATO = PC.CODPARCELACONTRATO AND R.DATAEXTORNO IS NULL)"),
              0);
    EXPECT_GT(n("SELECT COUNT(*) FROM RECEBIMENTOS R JOIN PARCELASCONTRATO PC ON PC.CODPARCELACONTRATO = "
                "R.CODPARCELACONTRATO WHERE R.DATAEXTORNO IS NOT NULL AND PC.PAGO = 'N'"),
              0);
    EXPECT_GT(n("SELECT COUNT(*) FROM CONVENIADOS"), 0);
    EXPECT_GT(n("SELECT COUNT(*) FROM MOVCAIXADIA WHERE PAGO = 'S'"), 0);
    EXPECT_GT(n("SELECT COUNT(*) FROM MOVCAIXADIA WHERE PAGO = 'N'"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM EMPRESA"), 1);
    EXPECT_EQ(n("SELECT COUNT(*) FROM CONF"), 1);
    // Keys handed out later do not collide with the sample's.
    EXPECT_EQ(fdb.db().genId("GEN_PESSOAS", 1, fdb.tr()), 301);
    EXPECT_GT(fdb.db().genId("CODIGOS", 1, fdb.tr()), n("SELECT MAX(CODMOVCX) FROM MOVCAIXADIA"));
    EXPECT_GT(fdb.db().genId("GEN_PARCELASCONTRATO", 1, fdb.tr()),
              n("SELECT MAX(CODPARCELACONTRATO) FROM PARCELASCONTRATO"));
    // The procedures run over it.
    EXPECT_GT(rows(fdb.db(), fdb.tr(), QString::fromLatin1(kOpenReceivables)).size(), 0);
}

TEST(Users, PasswordIsShiftedByTheUsersOwnKey)
{
    FreshDatabase fdb;
    fdb.disconnect();
    const struct
    {
        const char *login;
        const char *password;
        bool admin;
    } users[] = {{"maria", "Sênha123", true}, {"JOSE", "zzzzzzzzzzzzzzz", false}, {"ana", "", false}};
    for (const auto &u : users) {
        SCOPED_TRACE(u.login);
        const int code = dbadmin::addUser(fdb.path(), u.login, QString::fromUtf8(u.password), u.admin);
        const auto r =
                rows(fdb.db(), fdb.tr(), QStringLiteral("SELECT * FROM USUARIOS WHERE CODUSUARIO = %1").arg(code));
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].value("LOGIN").toString(), QString::fromUtf8(u.login).toUpper());
        EXPECT_EQ(r[0].value("ADM").toString(), u.admin ? "T" : "F");
        EXPECT_EQ(r[0].value("STATUS").toString(), "A");
        const QByteArray stored = r[0].value("SENHA").toByteArray();
        // Stored in capitals, as the login window types it.
        EXPECT_EQ(stored, ShiftText(QString::fromUtf8(u.password).toUpper().toLatin1(), code).left(15));
        EXPECT_EQ(UnshiftText(stored, code), QString::fromUtf8(u.password).toUpper().toLatin1());
        fdb.disconnect();
    }
    const struct
    {
        const char *name;
        QString login, password;
        const char *message;
    } refused[] = {
            {"password of 16", "NOVO", "1234567890123456", "mais de 15"},
            {"login taken", "Maria", "x", "Já existe"},
            {"empty login", "  ", "x", "Informe o login"},
            {"outside WIN1252", "NOVO", QString::fromUtf8("senha€✓"), "Windows-1252"},
    };
    for (const auto &tc : refused) {
        SCOPED_TRACE(tc.name);
        try {
            dbadmin::addUser(fdb.path(), tc.login, tc.password, false);
            ADD_FAILURE() << "not refused";
        } catch (const dbadmin::AdminError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(tc.message))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(fdb.scalar("SELECT COUNT(*) FROM USUARIOS").toInt(), 3);
}

TEST(Settings, WriteSettingsPointsTheProgramAtTheEmbeddedFile)
{
    const QString ini = scratchPath(".ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[FOCO]\r\nFRelClientes=Tela\r\n");
    }
    const QString base = scratchPath("-home");
    const QString db = base + QString::fromLatin1(dbadmin::kLinuxDatabaseTail);
    dbadmin::writeSettings(ini, db);

    IniFile file(ini);
    ASSERT_TRUE(file.load());
    EXPECT_EQ(file.value("Dados", "MODO"), "SERVIDOR");
    EXPECT_EQ(file.value("Dados", "IP"), "");
    EXPECT_EQ(file.value("Dados", "TIPOSERVIDOR"), "L");
    EXPECT_EQ(UnshiftText(file.value("Dados", "SENHA"), kIniPasswordShift),
              QString::fromLatin1(dbadmin::kDefaultDbPassword));
    // The start-up rule for "L": IP + DIR + "/velmora/dados/bd.gdb".
    EXPECT_EQ(file.value("Dados", "IP") + file.value("Dados", "DIR") + "/velmora/dados/bd.gdb", db);
    EXPECT_EQ(file.value("FOCO", "FRelClientes"), "Tela"); // the rest of the file is kept
    EXPECT_EQ(file.keys("DADOS"), (QStringList {"MODO", "IP", "UNIDADE", "SENHA", "TIPOSERVIDOR", "DIR"}));

    try {
        dbadmin::writeSettings(ini, scratchPath());
        ADD_FAILURE() << "a name the program cannot compose was accepted";
    } catch (const dbadmin::AdminError &e) {
        EXPECT_TRUE(e.message().contains("/velmora/dados/bd.gdb")) << e.message().toStdString();
    }
}

namespace {
// The plan of the client sheet's instalments query on a new attachment.
QString clientSheetPlan(const QString &path)
{
    sql::Database db;
    dbadmin::connectEmbedded(db, path);
    sql::Transaction tr(db);
    sql::Query q(db, tr);
    q.setSql(QStringList {"SELECT C.*, PC.* FROM CONTRATOS C",
                          "JOIN PARCELASCONTRATO PC ON (PC.CODCONTRATO = C.CODCONTRATO)",
                          "WHERE C.CODPESSOA=:CODPESSOA"});
    const QString plan = q.plan();
    tr.commit();
    db.disconnect();
    return plan;
}
} // namespace

TEST(Statistics, TheSampleToolLeavesPlansOnTheIndexes)
{
    const QString path = scratchPath();
    // Below some hundreds of clients the plans use the indexes whatever their figures say.
    const AdminRun created = runAdmin({"create", path, "--sample", "600"});
    ASSERT_EQ(created.code, 0) << created.err.toStdString();
    const QString plan = clientSheetPlan(path);
    EXPECT_FALSE(plan.contains("NATURAL")) << plan.toStdString();
    EXPECT_TRUE(plan.contains("PC INDEX")) << plan.toStdString();
    QFile::remove(path);
}

TEST(Statistics, OnDemandAfterALoadMadeOutsideTheProgram)
{
    FreshDatabase fdb;
    dbadmin::addSampleData(fdb.db(), fdb.tr(), 600);
    fdb.disconnect();
    const QString stale = clientSheetPlan(fdb.path());
    EXPECT_TRUE(stale.contains("PC NATURAL")) << stale.toStdString();

    const AdminRun r = runAdmin({"statistics", fdb.path()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString indexes = QString::number(
            fdb.scalar("SELECT COUNT(*) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0").toInt());
    fdb.disconnect();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("Estatísticas recalculadas: %1 índices").arg(indexes)))
            << r.out.toStdString();
    const QString plan = clientSheetPlan(fdb.path());
    EXPECT_FALSE(plan.contains("NATURAL")) << plan.toStdString();

    const AdminRun missing = runAdmin({"statistics", fdb.path() + ".nada"});
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains(QString::fromUtf8("não encontrado"))) << missing.err.toStdString();
    EXPECT_NE(runAdmin({"statistics"}).code, 0);
}
