#include "safety/Copies.h"

#include "sql/BackupJob.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <set>

namespace safety {

namespace {

const QString kStamp = QStringLiteral("yyyy-MM-dd-HHmmss");
const QString kSuffix = QStringLiteral(".gbk");

// "<base>-AAAA-MM-DD-HHMMSS.gbk"
const QRegularExpression &copyName()
{
    static const QRegularExpression re(QStringLiteral("^(.+)-(\\d{4}-\\d{2}-\\d{2}-\\d{6})\\.gbk$"));
    return re;
}

QString baseOf(const QString &databasePath)
{
    QString base = QFileInfo(databasePath).completeBaseName();
    return base.isEmpty() ? QStringLiteral("velmora") : base;
}

QString stateText(CopyState s)
{
    switch (s) {
    case CopyState::Verified:
        return QStringLiteral("VERIFICADA");
    case CopyState::Failed:
        return QStringLiteral("FALHOU");
    case CopyState::Unverified:
        break;
    }
    return QStringLiteral("NAO_VERIFICADA");
}

QString countsText(const QMap<QString, qint64> &rows)
{
    QStringList parts;
    for (auto it = rows.begin(); it != rows.end(); ++it)
        parts << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
    return parts.join(QLatin1Char(','));
}

QMap<QString, qint64> countsOf(const QString &text)
{
    QMap<QString, qint64> rows;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype colon = part.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const qint64 n = part.mid(colon + 1).toLongLong(&ok);
        if (colon > 0 && ok) rows.insert(part.left(colon), n);
    }
    return rows;
}

} // namespace

std::optional<Keep> parseKeep(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3) return std::nullopt;
    int n[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        n[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || n[i] < 0 || n[i] > 1000) return std::nullopt;
    }
    if (n[0] + n[1] + n[2] == 0) return std::nullopt; // no copy kept at all
    return Keep {n[0], n[1], n[2]};
}

QString keepText(const Keep &keep)
{
    return QStringLiteral("%1,%2,%3").arg(keep.daily).arg(keep.weekly).arg(keep.monthly);
}

QString copyFileName(const QString &databasePath, const QDateTime &taken)
{
    return baseOf(databasePath) + QLatin1Char('-') + taken.toString(kStamp) + kSuffix;
}

QString infoFile(const QString &copyFile)
{
    return copyFile + QStringLiteral(".info");
}

bool writeInfo(const CopyInfo &info)
{
    QSaveFile f(infoFile(info.file));
    if (!f.open(QIODevice::WriteOnly)) return false;
    QString text;
    text += QStringLiteral("ESTADO=%1\n").arg(stateText(info.state));
    text += QStringLiteral("SHA256=%1\n").arg(QString::fromLatin1(info.sha256));
    text += QStringLiteral("ORIGEM=%1\n").arg(info.source);
    text += QStringLiteral("LINHAS=%1\n").arg(countsText(info.rows));
    if (!info.rowsAfter.isEmpty()) text += QStringLiteral("LINHAS_DEPOIS=%1\n").arg(countsText(info.rowsAfter));
    // One line: the reason may hold the server's several lines.
    if (!info.failure.isEmpty())
        text += QStringLiteral("FALHA=%1\n")
                        .arg(QString(info.failure).replace(QLatin1Char('\n'), QLatin1String(" | ")));
    f.write(text.toUtf8());
    return f.commit();
}

std::optional<CopyInfo> readInfo(const QString &copyFile)
{
    const QFileInfo fi(copyFile);
    const QRegularExpressionMatch m = copyName().match(fi.fileName());
    if (!m.hasMatch()) return std::nullopt;
    CopyInfo info;
    info.file = fi.absoluteFilePath();
    info.taken = QDateTime::fromString(m.captured(2), kStamp);
    if (!info.taken.isValid()) return std::nullopt;
    info.size = fi.size();
    QFile f(infoFile(info.file));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &raw : f.read(1 << 20).split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0) continue;
            const QString key = line.left(eq), value = line.mid(eq + 1);
            if (key == QLatin1String("ESTADO"))
                info.state = value == QLatin1String("VERIFICADA") ? CopyState::Verified
                             : value == QLatin1String("FALHOU")   ? CopyState::Failed
                                                                  : CopyState::Unverified;
            else if (key == QLatin1String("SHA256"))
                info.sha256 = value.toLatin1();
            else if (key == QLatin1String("ORIGEM"))
                info.source = value;
            else if (key == QLatin1String("LINHAS"))
                info.rows = countsOf(value);
            else if (key == QLatin1String("LINHAS_DEPOIS"))
                info.rowsAfter = countsOf(value);
            else if (key == QLatin1String("FALHA"))
                info.failure = value;
        }
    }
    return info;
}

QList<CopyInfo> listCopies(const QString &folder, const QString &databasePath)
{
    QList<CopyInfo> copies;
    const QString prefix = baseOf(databasePath) + QLatin1Char('-');
    const QDir dir(folder);
    for (const QFileInfo &fi : dir.entryInfoList({prefix + QStringLiteral("*") + kSuffix}, QDir::Files)) {
        const QRegularExpressionMatch m = copyName().match(fi.fileName());
        // "bd-2026-..." must not list the copies of "bd-velho".
        if (!m.hasMatch() || m.captured(1) + QLatin1Char('-') != prefix) continue;
        if (auto info = readInfo(fi.absoluteFilePath())) copies << *info;
    }
    std::sort(copies.begin(), copies.end(), [](const CopyInfo &a, const CopyInfo &b) { return a.taken > b.taken; });
    return copies;
}

QList<int> rotationRemoves(const QList<CopyInfo> &copies, const Keep &keep)
{
    std::vector<int> order(size_t(copies.size()));
    for (int i = 0; i < copies.size(); ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return copies[a].taken > copies[b].taken; });

    std::set<int> kept;
    // The newest verified copy, whatever else happens.
    int newestVerified = -1;
    for (int i : order)
        if (copies[i].state == CopyState::Verified) {
            newestVerified = i;
            kept.insert(i);
            break;
        }
    // For each kind of period: its key, then the newest good copy of each of the last `count` periods.
    const auto keepPeriods = [&](int count, const auto &periodOf) {
        if (count <= 0) return;
        QList<qint64> periods;
        QMap<qint64, int> best; // period -> copy
        for (int i : order) {
            if (copies[i].state == CopyState::Failed) continue;
            const qint64 p = periodOf(copies[i].taken.date());
            auto it = best.find(p);
            if (it == best.end()) {
                if (periods.size() >= count) continue; // periods come newest first
                periods << p;
                best.insert(p, i);
            } else if (copies[*it].state != CopyState::Verified && copies[i].state == CopyState::Verified) {
                *it = i; // a verified copy of the same period is worth more than a newer unproven one
            }
        }
        for (int i : best)
            kept.insert(i);
    };
    keepPeriods(keep.daily, [](const QDate &d) { return d.toJulianDay(); });
    keepPeriods(keep.weekly, [](const QDate &d) {
        int year = 0;
        const int week = d.weekNumber(&year);
        return qint64(year) * 100 + week;
    });
    keepPeriods(keep.monthly, [](const QDate &d) { return qint64(d.year()) * 100 + d.month(); });

    QList<int> removes;
    for (int i : order) {
        if (kept.count(i)) continue;
        // A failed copy stays until a verified one newer than it exists.
        if (copies[i].state == CopyState::Failed &&
            (newestVerified < 0 || copies[newestVerified].taken < copies[i].taken))
            continue;
        removes << i;
    }
    return removes;
}

QStringList removeLeftovers(const QString &folder)
{
    // Only the passing folders of copies: "<copy name>.parcial-XXXXXX".
    static const QRegularExpression leftover(QStringLiteral("^.+-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.gbk") +
                                             QRegularExpression::escape(QLatin1String(sql::BackupJob::kPartInfix)) +
                                             QStringLiteral(".+$"));
    QStringList removed;
    const QDir dir(folder);
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!leftover.match(fi.fileName()).hasMatch()) continue;
        const bool gone =
                fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively() : QFile::remove(fi.absoluteFilePath());
        if (gone) removed << fi.fileName();
    }
    return removed;
}

QByteArray fileSha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return {};
    return hash.result().toHex();
}

} // namespace safety
