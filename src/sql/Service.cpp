#include "sql/Service.h"
#include "sql/Logging.h"

#include "sql/Private.h"

#include <ibase.h>

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <vector>

namespace sql {
using namespace detail;

QString DatabaseLocation::serviceManager() const
{
    return isRemote() ? host + QStringLiteral(":service_mgr") : QStringLiteral("service_mgr");
}

DatabaseLocation LocateDatabase(const QString &databaseName)
{
    const QString name = databaseName.trimmed();
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    // "C:\..." is a drive, not a host; a path separator before the colon makes it part of a local path.
    if (colon > 1) {
        const QString head = name.left(colon);
        if (!head.contains(QLatin1Char('\\')) && !head.startsWith(QLatin1Char('/')) &&
            !head.startsWith(QLatin1Char('.')))
            return {head, name.mid(colon + 1)};
    }
    return {QString(), name};
}

namespace {

// Parameter blocks and the answer of a query, as the services API lays them out.
class ServiceHandle
{
public:
    ServiceHandle(const DatabaseLocation &where, const QString &user, const QString &password)
    {
        m_svc = call([&](Firebird::ThrowStatusWrapper &st) {
            Firebird::IXpbBuilder *spb = util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
            Firebird::IService *svc = nullptr;
            try {
                spb->insertString(&st, isc_spb_user_name, (user.isEmpty() ? QStringLiteral("SYSDBA") : user).toUtf8());
                if (!password.isEmpty()) spb->insertString(&st, isc_spb_password, password.toUtf8().constData());
                const QByteArray manager = where.serviceManager().toUtf8();
                errno = 0; // see Database.cpp: a stale EINTR stalls the engine's file checks
                svc = provider()->attachServiceManager(&st, manager.constData(), spb->getBufferLength(&st),
                                                       spb->getBuffer(&st));
            } catch (...) {
                spb->dispose();
                throw;
            }
            spb->dispose();
            return svc;
        });
    }
    ~ServiceHandle() { detach(); }
    ServiceHandle(const ServiceHandle &) = delete;
    ServiceHandle &operator=(const ServiceHandle &) = delete;

    void detach()
    {
        if (!m_svc) return;
        try {
            call([&](Firebird::ThrowStatusWrapper &st) {
                errno = 0;
                m_svc->detach(&st);
                return 0;
            });
        } catch (const Error &e) {
            qCWarning(lcSql).noquote()
                    << "O servidor recusou o fim da conexão ao serviço; ela foi liberada assim mesmo:" << e.message();
            m_svc->release();
        }
        m_svc = nullptr;
    }

    template<class Fill>
    void start(Fill &&fill)
    {
        call([&](Firebird::ThrowStatusWrapper &st) {
            Firebird::IXpbBuilder *spb = util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_START, nullptr, 0);
            try {
                fill(st, spb);
                m_svc->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
            } catch (...) {
                spb->dispose();
                throw;
            }
            spb->dispose();
            return 0;
        });
    }

    // One query; the answer's clusters are in `answer`.
    void query(const QByteArray &send, const QByteArray &receive, std::vector<unsigned char> &answer)
    {
        call([&](Firebird::ThrowStatusWrapper &st) {
            m_svc->query(&st, unsigned(send.size()), reinterpret_cast<const unsigned char *>(send.constData()),
                         unsigned(receive.size()), reinterpret_cast<const unsigned char *>(receive.constData()),
                         unsigned(answer.size()), answer.data());
            return 0;
        });
    }

private:
    Firebird::IService *m_svc = nullptr;
};

int readInt(const unsigned char *p, int length)
{
    return int(isc_portable_integer(p, short(length)));
}

// What one answer held.
struct Answer
{
    QByteArray data; // the text or backup bytes of isc_info_svc_line / isc_info_svc_to_eof
    int stdinWanted = 0; // isc_info_svc_stdin: bytes the service is ready to take
    bool waiting = false; // timeout, data not ready or truncated: ask again
};

Answer parse(const std::vector<unsigned char> &buf)
{
    Answer a;
    const unsigned char *p = buf.data();
    const unsigned char *end = p + buf.size();
    while (p < end && *p != isc_info_end) {
        const unsigned char tag = *p++;
        switch (tag) {
        case isc_info_svc_line:
        case isc_info_svc_to_eof: {
            if (end - p < 2) return a;
            const int len = readInt(p, 2);
            p += 2;
            if (len > end - p) return a;
            a.data.append(reinterpret_cast<const char *>(p), len);
            p += len;
            break;
        }
        case isc_info_svc_stdin:
            if (end - p < 4) return a;
            a.stdinWanted = readInt(p, 4);
            p += 4;
            break;
        case isc_info_truncated:
        case isc_info_svc_timeout:
        case isc_info_data_not_ready:
            a.waiting = true;
            break;
        default:
            return a; // an answer this code did not ask for
        }
    }
    return a;
}

QByteArray timeoutItem(int seconds)
{
    QByteArray send;
    send.append(char(isc_info_svc_timeout));
    const quint32 s = quint32(seconds);
    for (int i = 0; i < 4; ++i)
        send.append(char((s >> (8 * i)) & 0xff));
    return send;
}

QByteArray encodePath(const DatabaseLocation &where, const QString &path)
{
    return where.isRemote() ? path.toUtf8() : QFile::encodeName(path);
}

void checkCancelled(const std::atomic<bool> &cancelled)
{
    if (cancelled) throw ServiceCancelled();
}

QString lineText(const QByteArray &data)
{
    QString line = QString::fromUtf8(data);
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
}

// Reads the service's text output line by line until it ends. Cancelled,
// the rest is read and dropped: a detached service runs on in the engine
// with its own attachment (Firebird 3 cannot stop it), and must not outlive
// the call, or the caller would remove files and the engine still hold them.
void readLines(ServiceHandle &svc, const std::atomic<bool> &cancelled, const Service::LineSink &log)
{
    const QByteArray send = timeoutItem(1);
    const QByteArray receive(1, char(isc_info_svc_line));
    std::vector<unsigned char> buf(16 * 1024);
    for (;;) {
        const bool stopping = cancelled;
        svc.query(send, receive, buf);
        const Answer a = parse(buf);
        if (!a.data.isEmpty()) {
            if (log && !stopping) log(lineText(a.data));
            continue;
        }
        if (!a.waiting) break;
    }
    checkCancelled(cancelled);
}

QString megabytes(qint64 bytes)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

} // namespace

Service::Service() = default;
Service::~Service() = default;

void Service::backup(const QString &databaseName, const QString &file, const LineSink &log)
{
    runBackup(databaseName, file, log, 0);
}

void Service::backupIgnoringDamage(const QString &databaseName, const QString &file, const LineSink &log)
{
    runBackup(databaseName, file, log,
              isc_spb_bkp_ignore_checksums | isc_spb_bkp_ignore_limbo | isc_spb_bkp_no_garbage_collect);
}

void Service::runBackup(const QString &databaseName, const QString &file, const LineSink &log, int options)
{
    m_cancelled = false;
    const DatabaseLocation where = LocateDatabase(databaseName);
    if (where.path.isEmpty()) throw Error(QStringLiteral("Informe o banco de dados de origem."));
    if (file.trimmed().isEmpty()) throw Error(QStringLiteral("Informe o arquivo de destino do backup."));
    ServiceHandle svc(where, m_user, m_password);
    checkCancelled(m_cancelled);
    if (!where.isRemote()) {
        // The embedded engine runs the backup in this process: it writes the file itself.
        svc.start([&](Firebird::ThrowStatusWrapper &st, Firebird::IXpbBuilder *spb) {
            spb->insertTag(&st, isc_action_svc_backup);
            spb->insertString(&st, isc_spb_dbname, encodePath(where, where.path).constData());
            spb->insertString(&st, isc_spb_bkp_file, QFile::encodeName(file).constData());
            if (options) spb->insertInt(&st, isc_spb_options, options);
            spb->insertTag(&st, isc_spb_verbose);
        });
        readLines(svc, m_cancelled, log);
        return;
    }

    // A server writes files as its own user, where it may not reach: it
    // streams the backup here instead.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(file, out.errorString()));
    svc.start([&](Firebird::ThrowStatusWrapper &st, Firebird::IXpbBuilder *spb) {
        spb->insertTag(&st, isc_action_svc_backup);
        spb->insertString(&st, isc_spb_dbname, encodePath(where, where.path).constData());
        spb->insertString(&st, isc_spb_bkp_file, "stdout");
        if (options) spb->insertInt(&st, isc_spb_options, options);
    });
    if (log) log(QStringLiteral("gbak: backup feito pelo servidor %1, recebido por este computador").arg(where.host));
    // No timeout here: the server answers a data request only when it has data or has ended.
    const QByteArray send;
    const QByteArray receive(1, char(isc_info_svc_to_eof));
    std::vector<unsigned char> buf(32 * 1024);
    qint64 received = 0, reported = 0;
    for (;;) {
        checkCancelled(m_cancelled);
        svc.query(send, receive, buf);
        const Answer a = parse(buf);
        if (!a.data.isEmpty()) {
            if (out.write(a.data) != a.data.size())
                throw Error(
                        QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(file, out.errorString()));
            received += a.data.size();
            if (log && received - reported >= 4 * 1024 * 1024) {
                reported = received;
                log(QStringLiteral("gbak: %1 MB recebidos").arg(megabytes(received)));
            }
            continue;
        }
        if (!a.waiting) break;
    }
    if (!out.flush())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(file, out.errorString()));
    out.close();
    if (log) log(QStringLiteral("gbak: %1 MB recebidos, backup completo").arg(megabytes(received)));
}

void Service::restore(const QString &file, const QString &databaseName, const LineSink &log)
{
    runRestore(file, databaseName, log, 0);
}

void Service::restoreWithoutIndexes(const QString &file, const QString &databaseName, const LineSink &log)
{
    runRestore(file, databaseName, log, isc_spb_res_deactivate_idx);
}

void Service::runRestore(const QString &file, const QString &databaseName, const LineSink &log, int options)
{
    m_cancelled = false;
    const DatabaseLocation where = LocateDatabase(databaseName);
    if (where.path.isEmpty()) throw Error(QStringLiteral("Informe o banco de dados novo."));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler o arquivo de backup \"%1\": %2").arg(file, in.errorString()));
    ServiceHandle svc(where, m_user, m_password);
    checkCancelled(m_cancelled);
    svc.start([&](Firebird::ThrowStatusWrapper &st, Firebird::IXpbBuilder *spb) {
        spb->insertTag(&st, isc_action_svc_restore);
        spb->insertString(&st, isc_spb_bkp_file, where.isRemote() ? "stdin" : QFile::encodeName(file).constData());
        spb->insertString(&st, isc_spb_dbname, encodePath(where, where.path).constData());
        spb->insertInt(&st, isc_spb_options, isc_spb_res_create | options);
        spb->insertTag(&st, isc_spb_verbose);
    });
    if (!where.isRemote()) {
        in.close();
        readLines(svc, m_cancelled, log);
        return;
    }

    // The server reads the backup from this process: it says how many bytes
    // it takes next, and must not get more.
    QByteArray receive;
    receive.append(char(isc_info_svc_line));
    receive.append(char(isc_info_svc_stdin));
    std::vector<unsigned char> buf(16 * 1024);
    QByteArray send = timeoutItem(1);
    for (;;) {
        checkCancelled(m_cancelled);
        svc.query(send, receive, buf);
        send = timeoutItem(1);
        const Answer a = parse(buf);
        if (!a.data.isEmpty() && log) log(lineText(a.data));
        if (a.stdinWanted > 0) {
            const QByteArray chunk = in.read(qMin<qint64>(a.stdinWanted, 32 * 1024));
            if (chunk.isEmpty() && !in.atEnd())
                throw Error(QStringLiteral("Não foi possível ler o arquivo de backup \"%1\": %2")
                                    .arg(file, in.errorString()));
            // An empty chunk tells the service that the file has ended.
            QByteArray data;
            data.append(char(isc_info_svc_line));
            data.append(char(chunk.size() & 0xff));
            data.append(char((chunk.size() >> 8) & 0xff));
            data.append(chunk);
            send = data;
            continue;
        }
        if (a.data.isEmpty() && !a.waiting) return;
    }
}

void Service::repair(const QString &databaseName, const LineSink &log)
{
    m_cancelled = false;
    const DatabaseLocation where = LocateDatabase(databaseName);
    ServiceHandle svc(where, m_user, m_password);
    svc.start([&](Firebird::ThrowStatusWrapper &st, Firebird::IXpbBuilder *spb) {
        spb->insertTag(&st, isc_action_svc_repair);
        spb->insertString(&st, isc_spb_dbname, encodePath(where, where.path).constData());
        spb->insertInt(&st, isc_spb_options, isc_spb_rpr_mend_db | isc_spb_rpr_full | isc_spb_rpr_ignore_checksum);
    });
    readLines(svc, m_cancelled, log);
}

int Service::validate(const QString &databaseName, const LineSink &log)
{
    m_cancelled = false;
    const DatabaseLocation where = LocateDatabase(databaseName);
    ServiceHandle svc(where, m_user, m_password);
    svc.start([&](Firebird::ThrowStatusWrapper &st, Firebird::IXpbBuilder *spb) {
        spb->insertTag(&st, isc_action_svc_validate);
        spb->insertString(&st, isc_spb_dbname, encodePath(where, where.path).constData());
    });
    int errors = 0;
    readLines(svc, m_cancelled, [&](const QString &line) {
        // "Relation 130 (PESSOAS) : 2 ERRORS found"
        const qsizetype at = line.indexOf(QLatin1String(" ERRORS found"));
        if (at > 0) {
            const qsizetype from = line.lastIndexOf(QLatin1Char(' '), at - 1) + 1;
            errors += qMax(1, line.mid(from, at - from).toInt());
        }
        if (log) log(line);
    });
    return errors;
}

} // namespace sql
