#include "DbAdmin.h"

#include "SampleData.h"
#include "SqlScript.h"

#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/IndexStatistics.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include "data/SchemaVersion.h"

#include "platform/Paths.h"
#include "platform/Ufuncoes.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#ifndef VELMORA_DB_SOURCE_DIR
#define VELMORA_DB_SOURCE_DIR ""
#endif
#ifndef VELMORA_REPORTS_SOURCE_DIR
#define VELMORA_REPORTS_SOURCE_DIR ""
#endif

namespace dbadmin {

AdminError::AdminError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) { }

QString dbDir()
{
    const auto holdsSchema = [](const QString &dir) {
        return !dir.isEmpty() && QFileInfo::exists(dir + QStringLiteral("/schema.sql"));
    };
    const QString fromEnv = qEnvironmentVariable("VELMORA_DB_DIR");
    if (holdsSchema(fromEnv)) return QDir(fromEnv).absolutePath();
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/db");
        if (holdsSchema(beside)) return beside;
        // installed: <prefix>/bin/velmora-admin and <prefix>/share/velmora/db
        const QString shared =
                QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/velmora/db"));
        if (holdsSchema(shared)) return shared;
    }
    const QString source = QString::fromUtf8(VELMORA_DB_SOURCE_DIR);
    if (holdsSchema(source)) return source;
    throw AdminError(QStringLiteral("Pasta db/ com schema.sql não encontrada (procurada em VELMORA_DB_DIR, "
                                    "ao lado do programa, em share/velmora/db e em %1).")
                             .arg(source));
}

QStringList creationScripts()
{
    return {QStringLiteral("schema.sql"), QStringLiteral("reference.sql")};
}

void runScript(sql::Database &db, sql::Transaction &tr, const QString &script, const QString &name)
{
    for (const ScriptStatement &st : splitScript(script)) {
        try {
            if (st.kind == ScriptStatement::Kind::Commit) {
                if (tr.inTransaction()) tr.commit();
            } else {
                db.executeImmediate(st.text, tr);
            }
        } catch (const sql::Error &e) {
            throw AdminError(QStringLiteral("Erro em %1, linha %2: %3").arg(name).arg(st.line).arg(e.message()));
        }
    }
    if (tr.inTransaction()) tr.commit();
}

namespace {

QString readScript(const QString &dir, const QString &file)
{
    QFile f(dir + QLatin1Char('/') + file);
    if (!f.open(QIODevice::ReadOnly))
        throw AdminError(QStringLiteral("Não foi possível ler %1: %2").arg(f.fileName(), f.errorString()));
    return QString::fromUtf8(f.readAll());
}

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

void setForcedWrites(const QString &path, bool on)
{
    // The data layer has no switch for this header flag: a bare attachment
    // through the OO API with isc_dpb_force_write sets it.
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper status(master->getStatus());
    Firebird::IProvider *provider = master->getDispatcher();
    Firebird::IXpbBuilder *dpb = nullptr;
    Firebird::IAttachment *att = nullptr;
    try {
        dpb = master->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertInt(&status, isc_dpb_force_write, on ? 1 : 0);
        const QByteArray file = QFile::encodeName(absolute(path));
        att = provider->attachDatabase(&status, file.constData(), dpb->getBufferLength(&status),
                                       dpb->getBuffer(&status));
        att->detach(&status);
        att = nullptr;
        dpb->dispose();
        provider->release();
        status.dispose();
    } catch (const Firebird::FbException &e) {
        char text[1024];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        if (att) att->release();
        if (dpb) dpb->dispose();
        provider->release();
        status.dispose();
        throw AdminError(QStringLiteral("Não foi possível ajustar a gravação síncrona de %1: %2")
                                 .arg(absolute(path), QString::fromLocal8Bit(text)));
    }
}

void connectEmbedded(sql::Database &db, const QString &path)
{
    const QString abs = absolute(path);
    if (!QFileInfo(abs).isFile()) throw AdminError(QStringLiteral("Banco de dados não encontrado: %1").arg(abs));
    db.setDatabaseName(abs);
    db.params().clear();
    db.params() << QStringLiteral("user_name=SYSDBA");
    try {
        db.connect();
    } catch (const sql::Error &e) {
        throw AdminError(QStringLiteral("Não foi possível abrir %1: %2").arg(abs, e.message()));
    }
}

void createDatabase(const QString &path, const CreateOptions &options)
{
    if (path.trimmed().isEmpty()) throw AdminError(QStringLiteral("Informe o caminho do novo banco de dados."));
    const QString abs = absolute(path);
    const QFileInfo info(abs);
    if (info.exists()) throw AdminError(QStringLiteral("O arquivo já existe e não será sobrescrito: %1").arg(abs));
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir()) throw AdminError(QStringLiteral("A pasta não existe: %1").arg(folder.absoluteFilePath()));
    if (!folder.isWritable())
        throw AdminError(QStringLiteral("Sem permissão para gravar na pasta: %1").arg(folder.absoluteFilePath()));
    if (options.sampleClients < 0)
        throw AdminError(QStringLiteral("O número de clientes de exemplo não pode ser negativo."));

    const QString dir = dbDir();
    QStringList scripts;
    for (const QString &file : creationScripts())
        scripts << readScript(dir, file);

    try {
        sql::Database::createDatabase(abs, QStringLiteral("SYSDBA"));
    } catch (const sql::Error &e) {
        throw AdminError(QStringLiteral("Não foi possível criar %1: %2").arg(abs, e.message()));
    }
    try {
        setForcedWrites(abs, false);
        sql::Database db;
        connectEmbedded(db, abs);
        sql::Transaction tr(db);
        for (int i = 0; i < scripts.size(); ++i)
            runScript(db, tr, scripts[i], creationScripts()[i]);
        if (options.sampleClients > 0) {
            try {
                addSampleData(db, tr, options.sampleClients);
            } catch (const sql::Error &e) {
                throw AdminError(QStringLiteral("Erro ao gerar os dados de exemplo: %1").arg(e.message()));
            }
        }
        // The sample stands for what happened before any history was kept:
        // its receipts get no history rows.
        if (tr.inTransaction()) tr.commit();
        migrate(db, options.schemaVersion);
        if (options.sampleClients > 0 && schema::readSchemaVersion(db, tr) >= schema::kCollectionVersion) {
            try {
                addDemonstrationCollection(db, tr);
                tr.commit();
            } catch (const sql::Error &e) {
                throw AdminError(QStringLiteral("Erro ao gravar a cobrança de demonstração: %1").arg(e.message()));
            }
        }
        if (tr.inTransaction()) tr.commit();
        if (options.readyReports) {
            catalogueReadyReports(db, tr);
            tr.commit();
        }
        // The indexes were made on empty tables: their selectivity says so
        // until it is recomputed, and the plans ignore them.
        recomputeStatistics(db);
        db.disconnect();
        if (options.forcedWrites) setForcedWrites(abs, true);
    } catch (...) {
        // Leave nothing half built behind.
        QFile::remove(abs);
        throw;
    }
}

QList<Migration> migrations()
{
    const QDir folder(dbDir() + QStringLiteral("/migrations"));
    static const QRegularExpression name(QStringLiteral("^(\\d{4})-.+\\.sql$"));
    QMap<int, QString> found;
    for (const QString &file : folder.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = name.match(file);
        if (!m.hasMatch()) continue;
        const int version = m.captured(1).toInt();
        if (found.contains(version))
            throw AdminError(QStringLiteral("Duas migrações para a versão %1 em %2: %3 e %4.")
                                     .arg(version)
                                     .arg(folder.absolutePath(), QFileInfo(found[version]).fileName(), file));
        found.insert(version, folder.absoluteFilePath(file));
    }
    QList<Migration> out;
    for (int version = schema::kBaseSchemaVersion + 1; version <= schema::kSchemaVersion; ++version) {
        if (!found.contains(version))
            throw AdminError(
                    QStringLiteral("Falta a migração para a versão %1 do esquema em %2 "
                                   "(um arquivo %3-nome.sql).")
                            .arg(version)
                            .arg(folder.absolutePath(), QStringLiteral("%1").arg(version, 4, 10, QLatin1Char('0'))));
        out.append({version, found[version]});
    }
    return out;
}

void runMigration(sql::Database &db, sql::Transaction &tr, const QString &script, const QString &name)
{
    try {
        for (const ScriptStatement &st : splitScript(script)) {
            if (st.kind == ScriptStatement::Kind::Commit)
                throw AdminError(QStringLiteral("Erro em %1, linha %2: uma migração roda numa só transação e "
                                                "não pode ter COMMIT.")
                                         .arg(name)
                                         .arg(st.line));
            try {
                db.executeImmediate(st.text, tr);
            } catch (const sql::Error &e) {
                throw AdminError(QStringLiteral("Erro em %1, linha %2: %3").arg(name).arg(st.line).arg(e.message()));
            }
        }
        if (!tr.inTransaction()) tr.start();
        tr.commit();
    } catch (...) {
        if (tr.inTransaction()) {
            try {
                tr.rollback();
            } catch (const sql::Error &) {
                // The attachment is gone; the server drops the transaction with it.
            }
        }
        throw;
    }
}

namespace {
// VERSAO_ESQUEMA with its one row, for a database made before it existed. The
// table must be committed before a migration's last statement can set it.
void ensureVersionTable(sql::Database &db)
{
    sql::Transaction tr(db);
    if (!schema::hasVersionTable(db, tr)) {
        db.executeImmediate(QStringLiteral("CREATE TABLE VERSAO_ESQUEMA (VERSAO INTEGER NOT NULL)"), tr);
        tr.commit();
    }
    sql::Query rows(db, tr);
    rows.setSql(QStringLiteral("SELECT COUNT(*) FROM VERSAO_ESQUEMA"));
    rows.open();
    const bool empty = rows.field(0).asInteger() == 0;
    rows.close();
    if (empty)
        db.executeImmediate(
                QStringLiteral("INSERT INTO VERSAO_ESQUEMA (VERSAO) VALUES (%1)").arg(schema::kBaseSchemaVersion), tr);
    if (tr.inTransaction()) tr.commit();
}

int currentVersion(sql::Database &db)
{
    sql::Transaction tr(db);
    const int version = schema::readSchemaVersion(db, tr);
    if (tr.inTransaction()) tr.commit();
    return version;
}
} // namespace

int migrate(sql::Database &db, int target)
{
    if (target < 0) target = schema::kSchemaVersion;
    int from = 0;
    try {
        from = currentVersion(db);
    } catch (const sql::Error &e) {
        throw AdminError(QStringLiteral("Não foi possível ler a versão do esquema: %1").arg(e.message()));
    }
    if (from > schema::kSchemaVersion)
        throw AdminError(QStringLiteral("O banco está na versão %1 do esquema, mais nova que a versão %2 que este "
                                        "velmora-admin conhece. Use o velmora-admin da versão do programa que "
                                        "atualizou o banco.")
                                 .arg(from)
                                 .arg(schema::kSchemaVersion));
    if (from >= target) return from;
    QList<QPair<Migration, QString>> pending;
    for (const Migration &m : migrations())
        if (m.version > from && m.version <= target) {
            QFile f(m.file);
            if (!f.open(QIODevice::ReadOnly))
                throw AdminError(QStringLiteral("Não foi possível ler %1: %2").arg(m.file, f.errorString()));
            pending.append({m, QString::fromUtf8(f.readAll())});
        }
    try {
        ensureVersionTable(db);
    } catch (const sql::Error &e) {
        throw AdminError(QStringLiteral("Não foi possível criar a tabela VERSAO_ESQUEMA: %1").arg(e.message()));
    }
    int at = from;
    for (const auto &[m, script] : pending) {
        const QString name = QFileInfo(m.file).fileName();
        sql::Transaction tr(db);
        try {
            runMigration(db, tr, script, name);
            at = currentVersion(db);
        } catch (const AdminError &e) {
            throw AdminError(e.message() +
                             QStringLiteral("\nNada de %1 foi gravado; o banco ficou na versão %2.").arg(name).arg(at));
        } catch (const sql::Error &e) {
            throw AdminError(
                    QStringLiteral("Erro em %1: %2\nO banco ficou na versão %3.").arg(name, e.message()).arg(at));
        }
        if (at != m.version)
            throw AdminError(
                    QStringLiteral("A migração %1 não registrou a versão %2 em VERSAO_ESQUEMA (o banco diz %3).")
                            .arg(name)
                            .arg(m.version)
                            .arg(at));
    }
    return from;
}

UpgradeResult upgradeDatabase(const QString &path)
{
    sql::Database db;
    connectEmbedded(db, path);
    {
        sql::Transaction tr(db);
        bool velmora = false;
        try {
            velmora = schema::looksLikeVelmora(db, tr);
            if (tr.inTransaction()) tr.commit();
        } catch (const sql::Error &e) {
            throw AdminError(QStringLiteral("Não foi possível ler %1: %2").arg(absolute(path), e.message()));
        }
        if (!velmora)
            throw AdminError(QStringLiteral("%1 não é um banco de dados do Velmora (faltam as tabelas de clientes, "
                                            "contratos e parcelas); nada foi alterado.")
                                     .arg(absolute(path)));
    }
    UpgradeResult result;
    result.from = migrate(db);
    result.to = currentVersion(db);
    sql::Transaction tr(db);
    result.reportsAdded = catalogueReadyReports(db, tr);
    try {
        tr.commit();
    } catch (const sql::Error &e) {
        throw AdminError(QStringLiteral("Não foi possível cadastrar os relatórios prontos: %1").arg(e.message()));
    }
    recomputeStatistics(db);
    db.disconnect();
    return result;
}

int recomputeStatistics(sql::Database &db)
{
    sql::Transaction tr(db);
    try {
        return sql::recomputeIndexStatistics(db, tr);
    } catch (const sql::Error &e) {
        throw AdminError(
                QStringLiteral("Não foi possível recalcular as estatísticas dos índices: %1").arg(e.message()));
    }
}

int recomputeStatistics(const QString &path)
{
    sql::Database db;
    connectEmbedded(db, path);
    const int n = recomputeStatistics(db);
    db.disconnect();
    return n;
}

namespace {
const char *const kReadyList = "modelos-prontos.txt";

QString readyListFile()
{
    for (const QString &dir : {Paths::reportsDir(), QString::fromUtf8(VELMORA_REPORTS_SOURCE_DIR) + QLatin1Char('/')}) {
        const QString file = dir + QString::fromLatin1(kReadyList);
        if (dir.size() > 1 && QFileInfo(file).isFile()) return file;
    }
    return {};
}
} // namespace

QList<ReadyReport> readyReports()
{
    QList<ReadyReport> out;
    const QString list = readyListFile();
    if (list.isEmpty()) return out;
    QFile f(list);
    if (!f.open(QIODevice::ReadOnly))
        throw AdminError(QStringLiteral("Não foi possível ler %1: %2").arg(list, f.errorString()));
    const QDir folder = QFileInfo(list).absoluteDir();
    for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const int sep = line.indexOf(QLatin1Char(';'));
        if (sep <= 0) continue;
        const ReadyReport r {line.left(sep).trimmed(), line.mid(sep + 1).trimmed()};
        if (r.name.isEmpty() || !folder.exists(r.name + QStringLiteral(".rtm"))) continue;
        out.append(r);
    }
    return out;
}

QStringList catalogueReadyReports(sql::Database &db, sql::Transaction &tr)
{
    QStringList added;
    try {
        sql::Query exists(db, tr);
        exists.setSql(QStringLiteral("SELECT COUNT(*) FROM RELATORIOS WHERE NOME = :NOME AND TIPO = :TIPO"));
        sql::Query ins(db, tr);
        ins.setSql(QStringLiteral("INSERT INTO RELATORIOS (CODRELATORIO, CODEMPRESA, NOME, TIPO) "
                                  "VALUES (GEN_ID(CODIGOS, 1), (SELECT MIN(CODEMPRESA) FROM EMPRESA), :NOME, :TIPO)"));
        for (const ReadyReport &r : readyReports()) {
            exists.close();
            exists.paramByName(QStringLiteral("NOME")).setValue(r.name);
            exists.paramByName(QStringLiteral("TIPO")).setValue(r.type);
            exists.open();
            const bool there = exists.field(0).asInteger() > 0;
            exists.close();
            if (there) continue;
            ins.paramByName(QStringLiteral("NOME")).setValue(r.name);
            ins.paramByName(QStringLiteral("TIPO")).setValue(r.type);
            ins.execSql();
            added << r.type + QStringLiteral(": ") + r.name;
        }
    } catch (const sql::Error &e) {
        throw AdminError(QStringLiteral("Não foi possível cadastrar os relatórios prontos: %1").arg(e.message()));
    }
    return added;
}

QStringList installReports(const QString &path)
{
    sql::Database db;
    connectEmbedded(db, path);
    sql::Transaction tr(db);
    const QStringList added = catalogueReadyReports(db, tr);
    try {
        tr.commit();
    } catch (const sql::Error &e) {
        throw AdminError(QStringLiteral("Não foi possível cadastrar os relatórios prontos: %1").arg(e.message()));
    }
    db.disconnect();
    return added;
}

DatabaseInfo databaseInfo(const QString &path)
{
    DatabaseInfo info;
    info.path = absolute(path);
    sql::Database db;
    connectEmbedded(db, info.path);
    sql::Transaction tr(db);
    try {
        sql::Query q(db, tr);
        q.setSql(QStringLiteral("SELECT (SELECT COUNT(*) FROM PESSOAS) AS CLIENTES, "
                                "(SELECT COUNT(*) FROM PESSOAS WHERE STATUS = 'A') AS ATIVOS, "
                                "(SELECT COUNT(*) FROM CONTRATOS) AS CONTRATOS, "
                                "(SELECT COUNT(*) FROM PARCELASCONTRATO) AS PARCELAS, "
                                "(SELECT COUNT(*) FROM PARCELASCONTRATO WHERE PAGO = 'N' OR PAGO IS NULL) AS ABERTAS, "
                                "(SELECT COUNT(*) FROM USUARIOS WHERE STATUS = 'A') AS USUARIOS "
                                "FROM RDB$DATABASE"));
        q.open();
        info.clients = q.fieldByName(QStringLiteral("CLIENTES")).asInteger();
        info.activeClients = q.fieldByName(QStringLiteral("ATIVOS")).asInteger();
        info.contracts = q.fieldByName(QStringLiteral("CONTRATOS")).asInteger();
        info.instalments = q.fieldByName(QStringLiteral("PARCELAS")).asInteger();
        info.openInstalments = q.fieldByName(QStringLiteral("ABERTAS")).asInteger();
        info.users = q.fieldByName(QStringLiteral("USUARIOS")).asInteger();
        q.close();
        tr.commit();
    } catch (const sql::Error &e) {
        throw AdminError(QStringLiteral("%1 não parece um banco do Velmora: %2").arg(info.path, e.message()));
    }
    db.disconnect();
    return info;
}

namespace {
// The login window turns what is typed into capitals, character by character
// (a capital that is two letters or that Windows-1252 lacks leaves the
// character as it is), so a password stored any other way could never be typed.
QString typedUpperCase(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QString upper = QString(c).toUpper();
        const bool keep = upper.size() == 1 &&
                          (Win1252::fromUnicode(upper[0].unicode()) >= 0 || Win1252::fromUnicode(c.unicode()) < 0);
        out += keep ? upper[0] : c;
    }
    return out;
}
} // namespace

int addUser(const QString &path, const QString &loginText, const QString &typedPassword, bool admin)
{
    const QString login = typedUpperCase(loginText.trimmed());
    const QString password = typedUpperCase(typedPassword);
    if (login.isEmpty()) throw AdminError(QStringLiteral("Informe o login."));
    if (login.size() > kMaxLoginLength)
        throw AdminError(QStringLiteral("Login com mais de %1 caracteres.").arg(kMaxLoginLength));
    if (password.size() > kMaxPasswordLength)
        throw AdminError(QStringLiteral("Senha com mais de %1 caracteres.").arg(kMaxPasswordLength));
    if (!Win1252::canEncode(password) || !Win1252::canEncode(login))
        throw AdminError(QStringLiteral("Login ou senha com caractere que o banco não guarda (fora do Windows-1252)."));

    sql::Database db;
    connectEmbedded(db, path);
    sql::Transaction tr(db);
    int code = 0;
    try {
        sql::Query exists(db, tr);
        exists.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM USUARIOS WHERE LOGIN = :LOGIN AND STATUS = 'A'"));
        exists.paramByName(QStringLiteral("LOGIN")).setValue(login);
        exists.open();
        const bool taken = exists.field(0).asInteger() > 0;
        exists.close();
        if (taken) throw AdminError(QStringLiteral("Já existe um usuário ativo com o login %1.").arg(login));

        code = int(db.genId(QStringLiteral("CODIGOS"), 1, tr));
        sql::Query ins(db, tr);
        ins.setSql(QStringLiteral("INSERT INTO USUARIOS (CODUSUARIO, LOGIN, SENHA, ADM, STATUS) "
                                  "VALUES (:CODUSUARIO, :LOGIN, :SENHA, :ADM, 'A')"));
        ins.paramByName(QStringLiteral("CODUSUARIO")).setValue(code);
        ins.paramByName(QStringLiteral("LOGIN")).setValue(login);
        ins.paramByName(QStringLiteral("SENHA")).setValue(ShiftText(Win1252::encode(password), code));
        ins.paramByName(QStringLiteral("ADM")).setValue(admin ? QStringLiteral("T") : QStringLiteral("F"));
        ins.execSql();
        tr.commit();
    } catch (const sql::Error &e) {
        throw AdminError(QStringLiteral("Não foi possível gravar o usuário: %1").arg(e.message()));
    }
    db.disconnect();
    return code;
}

void writeSettings(const QString &iniPath, const QString &dbPath)
{
    const QString abs = absolute(dbPath);
    const QString tail = QString::fromLatin1(kLinuxDatabaseTail);
    if (!abs.endsWith(tail))
        throw AdminError(QStringLiteral("O programa só acha bancos cujo caminho termina em %1 "
                                        "(por exemplo ~/.local/share%1); %2 não serve.")
                                 .arg(tail, abs));
    IniFile ini(iniPath);
    ini.load();
    // Order and values as the installation dialog writes them for a database
    // on this machine reached without a host name: the embedded engine.
    const QString section = QStringLiteral("DADOS");
    ini.setValue(section, QStringLiteral("MODO"), QStringLiteral("SERVIDOR"));
    ini.setValue(section, QStringLiteral("IP"), QString());
    ini.setValue(section, QStringLiteral("UNIDADE"), QStringLiteral("C:\\"));
    ini.setValue(section, QStringLiteral("SENHA"),
                 ShiftText(QString::fromLatin1(kDefaultDbPassword), kIniPasswordShift));
    ini.setValue(section, QStringLiteral("TIPOSERVIDOR"), QStringLiteral("L"));
    ini.setValue(section, QStringLiteral("DIR"), abs.left(abs.size() - tail.size()));
    if (!ini.save())
        throw AdminError(QStringLiteral("Não foi possível gravar o arquivo de configuração %1").arg(iniPath));
}

} // namespace dbadmin
