#include "safety/AutoCopy.h"

#include "platform/IniFile.h"
#include "platform/Logging.h"
#include "platform/Paths.h"
#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace safety {

namespace {

const QString kSection = QStringLiteral("COPIAS");

QStringList params(const sql::ServiceLogin &login)
{
    QStringList p {QStringLiteral("user_name=") + login.user};
    if (!login.password.isEmpty()) p << QStringLiteral("password=") + login.password;
    return p;
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

QMap<QString, qint64> countRows(const QString &databaseName, const sql::ServiceLogin &login)
{
    sql::Database db;
    db.setDatabaseName(databaseName);
    db.params() = params(login);
    db.connect();
    sql::Transaction tr(db);
    QStringList tables;
    {
        sql::Query q(db, tr);
        q.setSql(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, "
                                "0) = 0 AND RDB$VIEW_BLR IS NULL AND COALESCE(RDB$RELATION_TYPE, 0) = 0 ORDER BY 1"));
        q.open();
        for (; !q.eof(); q.next())
            tables << q.field(0).asString();
    }
    QMap<QString, qint64> rows;
    for (const QString &t : tables) {
        sql::Query q(db, tr);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM ") + quoted(t));
        q.open();
        rows.insert(t, q.field(0).asLargeInt());
    }
    tr.commit();
    db.disconnect();
    return rows;
}

namespace {

QString localPath(const QString &databaseName)
{
    return sql::LocateDatabase(databaseName).path;
}

void removeCopy(const QString &file)
{
    QFile::remove(file);
    QFile::remove(infoFile(file));
}

} // namespace

QDateTime systemClock()
{
    return QDateTime::currentDateTime();
}

QString CopySettings::defaultFolder()
{
    return Paths::userDataDir() + QStringLiteral("/copias");
}

CopySettings CopySettings::read()
{
    CopySettings s;
    s.enabled = ReadIniString(kSection, QStringLiteral("ATIVAS")).trimmed().toUpper() != QLatin1String("N");
    s.folder = ReadIniString(kSection, QStringLiteral("PASTA")).trimmed();
    s.secondFolder = ReadIniString(kSection, QStringLiteral("SEGUNDA_PASTA")).trimmed();
    if (const auto keep = parseKeep(ReadIniString(kSection, QStringLiteral("MANTER")))) s.keep = *keep;
    bool ok = false;
    const int days = ReadIniString(kSection, QStringLiteral("PERIODO_DIAS")).toInt(&ok);
    if (ok && days >= 1) s.periodDays = days;
    return s;
}

bool CopySettings::write() const
{
    return WriteIniString(kSection, QStringLiteral("ATIVAS"), enabled ? QStringLiteral("S") : QStringLiteral("N")) &&
           WriteIniString(kSection, QStringLiteral("PASTA"), folder) &&
           WriteIniString(kSection, QStringLiteral("SEGUNDA_PASTA"), secondFolder) &&
           WriteIniString(kSection, QStringLiteral("MANTER"), keepText(keep)) &&
           WriteIniString(kSection, QStringLiteral("PERIODO_DIAS"), QString::number(periodDays));
}

bool CopySchedule::dueAtStart(const QDateTime &now, const std::optional<QDateTime> &newest) const
{
    return !newest || *newest < now.addDays(-m_days);
}

bool CopySchedule::dueAtClose(const QDateTime &now, const std::optional<QDateTime> &newest) const
{
    return !newest || newest->date() <= now.date().addDays(-m_days);
}

std::optional<QDateTime> newestCopy(const QString &folder, const QString &databasePath)
{
    for (const CopyInfo &c : listCopies(folder, localPath(databasePath)))
        if (c.state != CopyState::Failed) return c.taken;
    return std::nullopt;
}

void CancelPoint::cancel()
{
    std::function<void()> step;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cancelled = true;
        step = m_step;
    }
    if (step) step();
}

void CancelPoint::attach(std::function<void()> cancelStep)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_step = std::move(cancelStep);
    if (m_cancelled && m_step) m_step();
}

void CancelPoint::detach()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_step = nullptr;
}

QString verifyCopy(CopyInfo &copy, const sql::ServiceLogin &login, CancelPoint *cancel,
                   const sql::Service::LineSink &log)
{
    const auto verdict = [&](const QString &failure) {
        copy.state = failure.isEmpty() ? CopyState::Verified : CopyState::Failed;
        copy.failure = failure;
        if (!writeInfo(copy))
            qCWarning(lcSafety).noquote() << "A descrição da cópia" << copy.file << "não pôde ser gravada.";
        return failure;
    };
    if (!copy.sha256.isEmpty() && fileSha256(copy.file) != copy.sha256)
        return verdict(QStringLiteral("O arquivo da cópia mudou depois de gravado (está danificado)."));
    if (copy.rows.isEmpty())
        return verdict(QStringLiteral("Não há contagem de linhas do banco de origem para comparar."));

    QTemporaryDir scratch(copy.file + QLatin1String(sql::BackupJob::kPartInfix) + QStringLiteral("XXXXXX"));
    if (!scratch.isValid())
        return verdict(QStringLiteral("Não foi possível gravar na pasta \"%1\" para verificar a cópia.")
                               .arg(QFileInfo(copy.file).absolutePath()));
    QStringList lines;
    sql::RestoreJob job(copy.file, scratch.filePath(QStringLiteral("verificacao.fdb")), login);
    if (cancel) cancel->attach([&job] { job.cancel(); });
    try {
        job.run([&](const QString &line) {
            lines << line;
            if (log) log(line);
        });
    } catch (const sql::ServiceCancelled &) {
        if (cancel) cancel->detach();
        return QStringLiteral("Verificação cancelada.");
    } catch (const sql::Error &e) {
        if (cancel) cancel->detach();
        if (cancel && cancel->cancelled()) return QStringLiteral("Verificação cancelada.");
        return verdict(QStringLiteral("A cópia não pôde ser restaurada: ") + e.message());
    }
    if (cancel) cancel->detach();

    // The rows restored against the rows the source had at the copy's moment.
    const QMap<QString, qint64> restored = sql::RestoredRowCounts(lines);
    QStringList wrong;
    for (auto it = copy.rows.begin(); it != copy.rows.end(); ++it) {
        const qint64 after = copy.rowsAfter.value(it.key(), it.value());
        const qint64 lo = qMin(it.value(), after), hi = qMax(it.value(), after);
        // The restore names no table it had no rows for.
        const qint64 got = restored.value(it.key(), 0);
        if (got < lo || got > hi)
            wrong << QStringLiteral("%1: %2 registros no banco, %3 na cópia").arg(it.key()).arg(it.value()).arg(got);
    }
    if (!wrong.isEmpty())
        return verdict(QStringLiteral("A cópia não confere com o banco: ") + wrong.join(QStringLiteral("; ")));
    return verdict({});
}

CopyMaker::CopyMaker(const QString &databaseName, const CopySettings &settings, const sql::ServiceLogin &login,
                     Clock clock)
    : m_database(databaseName.trimmed()), m_settings(settings), m_login(login), m_clock(std::move(clock))
{ }

CopyOutcome CopyMaker::run(const sql::Service::LineSink &log)
{
    CopyOutcome out;
    const QString folder = QDir(m_settings.effectiveFolder()).absolutePath();
    if (!QDir().mkpath(folder)) {
        out.failure = QStringLiteral("Não foi possível criar a pasta das cópias de segurança \"%1\".")
                              .arg(QDir::toNativeSeparators(folder));
        return out;
    }
    out.leftovers = removeLeftovers(folder);

    const QString dbPath = localPath(m_database);
    QDateTime taken = m_clock();
    taken.setTime(QTime(taken.time().hour(), taken.time().minute(), taken.time().second()));
    QString file = QDir(folder).filePath(copyFileName(dbPath, taken));
    while (QFileInfo::exists(file)) { // two copies in one second
        taken = taken.addSecs(1);
        file = QDir(folder).filePath(copyFileName(dbPath, taken));
    }

    CopyInfo info;
    info.file = file;
    info.taken = taken;
    info.source = m_database;
    const bool remote = sql::LocateDatabase(m_database).isRemote();
    QStringList lines;
    try {
        // A server sends no counts with a streamed backup: count around it.
        if (remote) info.rows = countRows(m_database, m_login);
        sql::BackupJob job(m_database, file, m_login);
        m_cancel.attach([&job] { job.cancel(); });
        job.run([&](const QString &line) {
            lines << line;
            if (log) log(line);
        });
        m_cancel.detach();
        if (remote) info.rowsAfter = countRows(m_database, m_login);
    } catch (const sql::ServiceCancelled &) {
        m_cancel.detach();
        out.cancelled = true;
        return out;
    } catch (const sql::Error &e) {
        m_cancel.detach();
        if (m_cancel.cancelled()) {
            out.cancelled = true;
        } else {
            out.failure = QStringLiteral("A cópia de segurança não foi feita.\n\n") + e.message();
        }
        return out;
    }
    if (m_cancel.cancelled()) { // cancelled as the backup ended: the user gave it up
        QFile::remove(file);
        out.cancelled = true;
        return out;
    }
    if (!remote) info.rows = sql::BackedUpRowCounts(lines);
    info.sha256 = fileSha256(file);
    info.size = QFileInfo(file).size();
    writeInfo(info);
    out.file = file;

    if (log) log(QStringLiteral("Verificando a cópia..."));
    const QString failure = verifyCopy(info, m_login, &m_cancel, log);
    if (m_cancel.cancelled()) {
        out.cancelled = true; // the copy stands, not yet proven
        return out;
    }
    out.verified = failure.isEmpty();
    if (!out.verified) {
        out.failure = QStringLiteral("A cópia de segurança \"%1\" não passou na verificação: %2")
                              .arg(QDir::toNativeSeparators(file), failure);
        qCWarning(lcSafety).noquote() << out.failure;
    }
    if (out.verified && !m_settings.secondFolder.trimmed().isEmpty()) copyToSecond(info, out);
    rotate(folder, out);
    if (!m_settings.secondFolder.trimmed().isEmpty() && QFileInfo(m_settings.secondFolder).isDir())
        rotate(m_settings.secondFolder, out);
    return out;
}

void CopyMaker::copyToSecond(const CopyInfo &info, CopyOutcome &out)
{
    const QString second = QDir(m_settings.secondFolder.trimmed()).absolutePath();
    const QString shown = QDir::toNativeSeparators(second);
    if (!QFileInfo(second).isDir()) {
        out.warnings << QStringLiteral("A segunda pasta das cópias \"%1\" não está disponível agora (disco "
                                       "desligado ou rede fora do ar). A cópia ficou só em \"%2\".")
                                .arg(shown, QDir::toNativeSeparators(QFileInfo(info.file).absolutePath()));
        return;
    }
    removeLeftovers(second);
    const QString name = QFileInfo(info.file).fileName();
    const QString target = QDir(second).filePath(name);
    // Under a passing name until complete and checked, as the first copy.
    QTemporaryDir part(target + QLatin1String(sql::BackupJob::kPartInfix) + QStringLiteral("XXXXXX"));
    const QString passing = part.filePath(name);
    if (!part.isValid() || !QFile::copy(info.file, passing) || fileSha256(passing) != info.sha256 ||
        !QFile::rename(passing, target)) {
        out.warnings << QStringLiteral("Não foi possível gravar a cópia na segunda pasta \"%1\". A cópia ficou só "
                                       "em \"%2\".")
                                .arg(shown, QDir::toNativeSeparators(QFileInfo(info.file).absolutePath()));
        return;
    }
    CopyInfo there = info;
    there.file = target;
    writeInfo(there);
}

void CopyMaker::rotate(const QString &folder, CopyOutcome &out)
{
    const QList<CopyInfo> copies = listCopies(folder, localPath(m_database));
    for (int i : rotationRemoves(copies, m_settings.keep)) {
        removeCopy(copies[i].file);
        out.removed << copies[i].file;
    }
}

QString putInPlace(const QString &newFile, const QString &databasePath, const QDateTime &now)
{
    const QFileInfo db(databasePath);
    const QString path = db.absoluteFilePath();
    // The file in use is set aside, under a name nothing else has.
    const QString stem = db.absolutePath() + QLatin1Char('/') + db.completeBaseName() +
                         QStringLiteral("-antes-da-copia-") + now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString ext = db.suffix().isEmpty() ? QString() : QLatin1Char('.') + db.suffix();
    QString aside = stem + ext;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo::exists(aside + QStringLiteral(".em-uso")); ++n)
        aside = stem + QStringLiteral("-%1").arg(n) + ext;
    if (!QFile::rename(path, aside))
        throw sql::Error(QStringLiteral("Não foi possível pôr de lado o banco de dados atual \"%1\". Nada foi mudado.")
                                 .arg(QDir::toNativeSeparators(path)));
    if (!QFile::rename(newFile, path)) {
        QFile::rename(aside, path);
        throw sql::Error(QStringLiteral("Não foi possível pôr o banco novo no lugar de \"%1\". Nada foi mudado.")
                                 .arg(QDir::toNativeSeparators(path)));
    }
    // The run mark (data/RunMark.h) describes the file set aside, not the new one.
    const QString mark = path + QStringLiteral(".em-uso");
    if (QFileInfo::exists(mark)) QFile::rename(mark, aside + QStringLiteral(".em-uso"));
    return aside;
}

QString restoreInPlace(const QString &copyFile, const QString &databasePath, const sql::ServiceLogin &login,
                       const QDateTime &now, const sql::Service::LineSink &log)
{
    const QFileInfo db(databasePath);
    if (sql::LocateDatabase(databasePath).isRemote() || !db.isFile())
        throw sql::Error(QStringLiteral("O banco de dados \"%1\" não é um arquivo deste computador.")
                                 .arg(QDir::toNativeSeparators(databasePath)));
    const QString path = db.absoluteFilePath();
    QTemporaryDir part(path + QLatin1String(sql::BackupJob::kPartInfix) + QStringLiteral("XXXXXX"));
    if (!part.isValid())
        throw sql::Error(QStringLiteral("Não foi possível gravar na pasta \"%1\".")
                                 .arg(QDir::toNativeSeparators(db.absolutePath())));
    const QString restored = part.filePath(db.fileName());
    sql::RestoreJob(copyFile, restored, login).run(log);
    const QString aside = putInPlace(restored, path, now);
    if (log) log(QStringLiteral("Banco atual guardado como %1").arg(QDir::toNativeSeparators(aside)));
    return aside;
}

QList<CopyInfo> allCopies(const CopySettings &settings, const QString &databasePath)
{
    const QString path = localPath(databasePath);
    QList<CopyInfo> copies = listCopies(settings.effectiveFolder(), path);
    if (!settings.secondFolder.trimmed().isEmpty() && QFileInfo(settings.secondFolder).isDir())
        copies << listCopies(settings.secondFolder, path);
    std::stable_sort(copies.begin(), copies.end(),
                     [](const CopyInfo &a, const CopyInfo &b) { return a.taken > b.taken; });
    return copies;
}

std::optional<CopyInfo> newestVerifiedCopy(const CopySettings &settings, const QString &databasePath)
{
    for (const CopyInfo &c : allCopies(settings, databasePath))
        if (c.state == CopyState::Verified) return c;
    return std::nullopt;
}

} // namespace safety
