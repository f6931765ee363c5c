#include "sql/BackupJob.h"
#include "sql/Logging.h"

#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <ibase.h>
#include <iberror.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace sql {

namespace {

QString withServerText(const QString &what, const Error &e)
{
    if (dynamic_cast<const ServiceCancelled *>(&e)) return e.message();
    if (e.codes().isEmpty()) return what.isEmpty() ? e.message() : what + QStringLiteral("\n\n") + e.message();
    return what + QStringLiteral("\n\nMensagem do servidor:\n") + e.message();
}

QString commonFailure(const Error &e, const QString &database)
{
    if (e.hasCode(isc_login))
        return QStringLiteral("O servidor de banco de dados recusou o usuário ou a senha. Confira a senha gravada na "
                              "configuração.");
    if (e.hasCode(isc_network_error) || e.hasCode(isc_unavailable))
        return QStringLiteral("Não foi possível falar com o servidor de banco de dados de \"%1\".").arg(database);
    return {};
}

// A folder of its own beside the target, where the service writes. A
// cancelled embedded service may still be about to create its file after
// the call returned; once the folder is gone it cannot, so removing the
// folder leaves nothing behind.
class PartFolder
{
public:
    explicit PartFolder(const QString &target)
    {
        const QFileInfo info(target);
        QTemporaryDir dir(info.absoluteFilePath() + QLatin1String(BackupJob::kPartInfix) + QStringLiteral("XXXXXX"));
        if (!dir.isValid())
            throw Error(QStringLiteral("Não foi possível gravar na pasta \"%1\": %2")
                                .arg(info.absolutePath(), dir.errorString()));
        dir.setAutoRemove(false);
        m_path = dir.path();
        m_file = m_path + QLatin1Char('/') + info.fileName();
    }
    ~PartFolder() { remove(); }
    PartFolder(const PartFolder &) = delete;
    PartFolder &operator=(const PartFolder &) = delete;

    const QString &file() const { return m_file; }
    void remove()
    {
        for (int i = 0; i < 50 && QFileInfo::exists(m_path); ++i)
            QDir(m_path).removeRecursively();
    }

private:
    QString m_path, m_file;
};

QString quotedIdentifier(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QStringList params(const ServiceLogin &login)
{
    QStringList p {QStringLiteral("user_name=") + login.user};
    if (!login.password.isEmpty()) p << QStringLiteral("password=") + login.password;
    return p;
}

} // namespace

QString BackupFailureText(const Error &e, const QString &database)
{
    QString what = commonFailure(e, database);
    if (what.isEmpty() && (e.hasCode(isc_io_error) || e.hasCode(isc_io_open_err) || e.hasCode(isc_bad_db_format) ||
                           e.hasCode(isc_no_priv)))
        what = QStringLiteral("Não foi possível abrir o banco de dados de origem \"%1\".").arg(database);
    if (what.isEmpty() && !e.codes().isEmpty()) what = QStringLiteral("O backup não foi concluído.");
    return withServerText(what, e);
}

QString RestoreFailureText(const Error &e, const QString &database)
{
    QString what = commonFailure(e, database);
    if (what.isEmpty() && e.hasCode(isc_gbak_db_exists))
        what = QStringLiteral("O banco de dados \"%1\" já existe. Escolha um nome novo.").arg(database);
    if (what.isEmpty() &&
        (e.hasCode(isc_gbak_inv_bkup_ver) || e.hasCode(isc_gbak_inv_bkup_ver2) || e.hasCode(isc_gbak_invalid_data)))
        what = QStringLiteral("O arquivo não é um backup válido.");
    if (what.isEmpty() && (e.hasCode(isc_io_error) || e.hasCode(isc_io_open_err) || e.hasCode(isc_no_priv)))
        what = QStringLiteral("Não foi possível criar o banco de dados \"%1\". Escolha uma pasta onde o servidor "
                              "de banco de dados possa gravar.")
                       .arg(database);
    if (what.isEmpty() && !e.codes().isEmpty()) what = QStringLiteral("A restauração não foi concluída.");
    return withServerText(what, e);
}

namespace {

QMap<QString, qint64> rowCounts(const QStringList &log, const QRegularExpression &table,
                                const QRegularExpression &records)
{
    QMap<QString, qint64> counts;
    QString current;
    for (const QString &line : log) {
        const auto t = table.match(line);
        if (t.hasMatch()) {
            current = t.captured(1);
            counts.insert(current, 0);
            continue;
        }
        // Big tables get a line every 10000 rows before their total: the last one counts.
        const auto r = records.match(line);
        if (r.hasMatch() && !current.isEmpty()) counts.insert(current, r.captured(1).toLongLong());
    }
    return counts;
}

} // namespace

QMap<QString, qint64> RestoredRowCounts(const QStringList &log)
{
    static const QRegularExpression table(QStringLiteral("restoring data for table (\\S+)"));
    static const QRegularExpression records(QStringLiteral("^gbak:\\s*(\\d+) records restored"));
    return rowCounts(log, table, records);
}

QMap<QString, qint64> BackedUpRowCounts(const QStringList &log)
{
    static const QRegularExpression table(QStringLiteral("writing data for table (\\S+)"));
    static const QRegularExpression records(QStringLiteral("^gbak:\\s*(\\d+) records written"));
    return rowCounts(log, table, records);
}

BackupJob::BackupJob(const QString &source, const QString &destination, const ServiceLogin &login)
    : m_source(source.trimmed()), m_destination(destination.trimmed())
{
    m_service.setUser(login.user);
    m_service.setPassword(login.password);
}

void BackupJob::run(const Service::LineSink &log)
{
    if (m_source.isEmpty()) throw Error(QStringLiteral("Informe o banco de dados de origem."));
    if (m_destination.isEmpty()) throw Error(QStringLiteral("Informe o arquivo de destino do backup."));
    const QFileInfo dest(m_destination);
    if (dest.isDir()) throw Error(QStringLiteral("\"%1\" é uma pasta. Informe o nome do arquivo.").arg(m_destination));
    if (dest.exists() && !m_replace) throw Error(QStringLiteral("O arquivo \"%1\" já existe.").arg(m_destination));
    const QString folder = dest.absolutePath();
    if (!QFileInfo(folder).isDir()) throw Error(QStringLiteral("A pasta \"%1\" não existe.").arg(folder));

    // The temporary folder is made here, so an unwritable folder is known before the service starts.
    try {
        PartFolder part(dest.absoluteFilePath());
        m_service.backup(m_source, part.file(), log);
        if (m_service.isCancelled()) throw ServiceCancelled();
        if (QFileInfo(part.file()).size() == 0) throw Error(QStringLiteral("O backup não gravou nada."));
        if (m_replace) {
            if (std::rename(QFile::encodeName(part.file()).constData(), QFile::encodeName(m_destination).constData()) !=
                0)
                throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(m_destination));
        } else if (!QFile::rename(part.file(), m_destination)) {
            throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(m_destination));
        }
    } catch (const ServiceCancelled &) {
        throw;
    } catch (const Error &e) {
        throw Error(BackupFailureText(e, m_source), e.sqlState(), e.codes());
    }
}

RestoreJob::RestoreJob(const QString &backupFile, const QString &newDatabase, const ServiceLogin &login)
    : m_file(backupFile.trimmed()), m_database(newDatabase.trimmed()), m_login(login)
{
    m_service.setUser(login.user);
    m_service.setPassword(login.password);
}

bool RestoreJob::databaseExists() const
{
    const DatabaseLocation where = LocateDatabase(m_database);
    if (!where.isRemote()) return QFileInfo::exists(where.path);
    // A server's files are seen only by attaching.
    Database db;
    db.setDatabaseName(m_database);
    db.params() = params(m_login);
    try {
        db.connect();
    } catch (const Error &e) {
        if (e.hasCode(isc_login) || e.hasCode(isc_network_error) || e.hasCode(isc_unavailable)) throw;
        return false;
    }
    db.disconnect();
    return true;
}

void RestoreJob::removeDatabase(const QString &name) const
{
    const DatabaseLocation where = LocateDatabase(name);
    if (!where.isRemote()) {
        QFile::remove(where.path);
        return;
    }
    try {
        Database::dropDatabase(name, m_login.user, m_login.password);
    } catch (const Error &e) {
        // Nothing there, or a half file the server cannot open: nothing more to do from here.
        qCWarning(lcSql).noquote() << "O banco restaurado pela metade" << name
                                   << "não pôde ser apagado:" << e.message();
    }
}

void RestoreJob::checkCounts(const QString &name, const QStringList &log) const
{
    const QMap<QString, qint64> expected = RestoredRowCounts(log);
    if (expected.isEmpty()) throw Error(QStringLiteral("O registro da restauração não lista nenhuma tabela."));
    Database db;
    db.setDatabaseName(name);
    db.params() = params(m_login);
    db.connect();
    Transaction tr(db);
    QStringList wrong;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        Query q(db, tr);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM ") + quotedIdentifier(it.key()));
        q.open();
        const qint64 found = q.field(0).asLargeInt();
        q.close();
        if (found != it.value())
            wrong << QStringLiteral("%1: %2 registros no backup, %3 no banco").arg(it.key()).arg(it.value()).arg(found);
    }
    tr.commit();
    db.disconnect();
    if (!wrong.isEmpty())
        throw Error(QStringLiteral("O banco restaurado não confere com o backup:\n") + wrong.join(QLatin1Char('\n')));
}

void RestoreJob::run(const Service::LineSink &log)
{
    if (m_file.isEmpty()) throw Error(QStringLiteral("Informe o arquivo de backup."));
    if (m_database.isEmpty()) throw Error(QStringLiteral("Informe o banco de dados novo."));
    if (!QFileInfo(m_file).isFile()) throw Error(QStringLiteral("O arquivo \"%1\" não existe.").arg(m_file));
    const DatabaseLocation where = LocateDatabase(m_database);
    std::unique_ptr<PartFolder> part; // a local database is restored in here, then moved out
    try {
        if (databaseExists())
            throw Error(QStringLiteral("O banco de dados \"%1\" já existe. Escolha um nome novo; a restauração "
                                       "nunca substitui um banco.")
                                .arg(m_database));
        if (!where.isRemote()) {
            const QString folder = QFileInfo(where.path).absolutePath();
            if (!QFileInfo(folder).isDir()) throw Error(QStringLiteral("A pasta \"%1\" não existe.").arg(folder));
            part = std::make_unique<PartFolder>(QFileInfo(where.path).absoluteFilePath());
        }
    } catch (const ServiceCancelled &) {
        throw;
    } catch (const Error &e) {
        throw Error(RestoreFailureText(e, m_database), e.sqlState(), e.codes());
    }
    const QString target = part ? part->file() : m_database; // what the service restores into

    QStringList lines;
    try {
        m_service.restore(m_file, target, [&](const QString &line) {
            lines << line;
            if (log) log(line);
        });
        if (m_service.isCancelled()) throw ServiceCancelled();
        if (log) log(QStringLiteral("Verificando o banco restaurado..."));
        const int errors = m_service.validate(target, log);
        if (errors > 0)
            throw Error(QStringLiteral("A validação encontrou %1 erro(s) no banco restaurado.").arg(errors));
        checkCounts(target, lines);
        if (part && !QFile::rename(target, where.path))
            throw Error(QStringLiteral("Não foi possível dar ao banco restaurado o nome \"%1\".").arg(m_database));
        if (log) log(QStringLiteral("Banco restaurado e verificado: %1").arg(m_database));
    } catch (const ServiceCancelled &) {
        if (!part) removeDatabase(target);
        throw;
    } catch (const Error &e) {
        // The name was free before the restore began, so what is there now is this restore's.
        if (!part && !e.hasCode(isc_gbak_db_exists)) removeDatabase(target);
        throw Error(RestoreFailureText(e, m_database), e.sqlState(), e.codes());
    }
}

} // namespace sql
