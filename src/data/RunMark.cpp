#include "data/RunMark.h"

#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Service.h"
#include "sql/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

#include <unistd.h>

namespace runmark {

namespace {

struct MarkText
{
    bool readable = false;
    qint64 pid = 0;
    QString boot; // the system's boot id when the run began
    QString started; // the process's start, in clock ticks since boot
    int errors = 0;
};

QString bootId()
{
    QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
}

// When the process started (field 22 of /proc/PID/stat); empty when it is gone.
// A number is given again to other processes, never with the same start.
QString processStart(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray stat = f.readAll();
    // the name in parentheses may hold blanks; the fields after it start at the 3rd
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 1).trimmed().split(' ');
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

MarkText readMark(const QString &file)
{
    MarkText m;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return m;
    bool pidSeen = false;
    for (const QByteArray &raw : f.read(4096).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        bool ok = true;
        if (key == QLatin1String("PID")) {
            m.pid = value.toLongLong(&ok);
            pidSeen = ok && m.pid >= 0;
        } else if (key == QLatin1String("BOOT")) {
            m.boot = value;
        } else if (key == QLatin1String("PARTIDA")) {
            m.started = value;
        } else if (key == QLatin1String("ERROS")) {
            m.errors = value.toInt(&ok);
            if (!ok || m.errors < 0) return MarkText {};
        }
    }
    m.readable = pidSeen;
    return m;
}

// The run that wrote the mark is still going (this one, or another): the
// same process, started at the same moment since the same boot.
bool stillRunning(const MarkText &m)
{
    if (m.pid <= 0 || m.started.isEmpty() || m.boot != bootId()) return false;
    return processStart(m.pid) == m.started;
}

} // namespace

QString markFile(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteFilePath() + QStringLiteral(".em-uso");
}

RunMark::RunMark(const QString &databasePath) : m_file(markFile(databasePath)) { }

bool RunMark::needsCheck() const
{
    if (!QFileInfo::exists(m_file)) return false;
    const MarkText m = readMark(m_file);
    if (!m.readable || m.errors > 0) return true;
    return !stillRunning(m);
}

int RunMark::pendingErrors() const
{
    return readMark(m_file).errors;
}

bool RunMark::begin(int pendingErrors)
{
    m_pending = qMax(0, pendingErrors);
    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const qint64 pid = ::getpid();
    const QString text = QStringLiteral("PID=%1\nPARTIDA=%2\nBOOT=%3\nINICIO=%4\nERROS=%5\n")
                                 .arg(pid)
                                 .arg(processStart(pid), bootId(), QDateTime::currentDateTime().toString(Qt::ISODate))
                                 .arg(m_pending);
    f.write(text.toUtf8());
    m_begun = f.commit();
    return m_begun;
}

void RunMark::end()
{
    if (!m_begun) return;
    m_begun = false;
    if (m_pending == 0) {
        QFile::remove(m_file);
        return;
    }
    // The run is over; the damage is not.
    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(QStringLiteral("PID=0\nERROS=%1\n").arg(m_pending).toUtf8());
    f.commit();
}

namespace {

QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Rows with no value in a column that must have one. The engine's validation
// looks at pages and records, not at values, and such a row makes every
// backup of the database fail to restore.
void checkRequiredValues(const QString &databasePath, const QString &user, const QString &password, CheckResult &result)
{
    sql::Database db;
    db.setDatabaseName(databasePath);
    db.params() << QStringLiteral("user_name=") + user;
    if (!password.isEmpty()) db.params() << QStringLiteral("password=") + password;
    db.connect();
    sql::Transaction tr(db);
    QList<QPair<QString, QStringList>> required; // table, its columns, in order
    {
        sql::Query q(db, tr);
        q.setSql(
                QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
                               "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                               "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL "
                               "AND COALESCE(R.RDB$RELATION_TYPE, 0) = 0 AND F.RDB$COMPUTED_BLR IS NULL "
                               "AND COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) = 1 "
                               "ORDER BY 1, RF.RDB$FIELD_POSITION"));
        q.open();
        for (; !q.eof(); q.next()) {
            const QString table = q.field(0).asString();
            if (required.isEmpty() || required.last().first != table) required.append({table, {}});
            required.last().second << q.field(1).asString();
        }
    }
    for (const auto &[table, columns] : required) {
        QStringList empty;
        for (const QString &c : columns)
            empty << quotedName(c) + QStringLiteral(" IS NULL");
        sql::Query q(db, tr);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                         .arg(quotedName(table), empty.join(QStringLiteral(" OR "))));
        q.open();
        const qint64 rows = q.field(0).asLargeInt();
        if (rows <= 0) continue;
        result.errors += int(qMin<qint64>(rows, 1000000));
        if (!result.tables.contains(table)) result.tables << table;
        result.lines << QStringLiteral("Error: %1 row(s) without a value in a required column (%2) in table %3")
                                .arg(rows)
                                .arg(columns.join(QStringLiteral(", ")), table);
    }
    tr.commit();
    db.disconnect();
}

} // namespace

CheckResult validateDatabase(const QString &databasePath, const QString &user, const QString &password)
{
    CheckResult result;
    // "Relation 137 (PARCELASCONTRATO) : 1 ERRORS found", after the time of day.
    static const QRegularExpression relation(QStringLiteral("Relation \\d+ \\((.+)\\) : \\d+ ERRORS found"));
    sql::Service service;
    service.setUser(user);
    service.setPassword(password);
    try {
        result.errors = service.validate(databasePath, [&](const QString &line) {
            result.lines << line;
            const QRegularExpressionMatch m = relation.match(line);
            if (m.hasMatch() && !result.tables.contains(m.captured(1))) result.tables << m.captured(1);
        });
        // Reading a table the engine found damaged could stop the engine itself.
        if (result.errors == 0) checkRequiredValues(databasePath, user, password, result);
    } catch (const sql::Error &e) {
        result.failure = e.message().trimmed();
        if (result.failure.isEmpty()) result.failure = QStringLiteral("o banco de dados recusou a verificação");
    }
    return result;
}

namespace {

QString tableInWords(const QString &table)
{
    static const QHash<QString, QString> words {
            {QStringLiteral("UF"), QStringLiteral("estados")},
            {QStringLiteral("CIDADES"), QStringLiteral("cidades")},
            {QStringLiteral("RAMOATIVIDADE"), QStringLiteral("ramos de atividade")},
            {QStringLiteral("PESSOAS"), QStringLiteral("clientes")},
            {QStringLiteral("PESSOAFISICA"), QStringLiteral("dados pessoais dos clientes")},
            {QStringLiteral("BENEFICIARIOS"), QStringLiteral("beneficiários")},
            {QStringLiteral("OUTROSENDERECOS"), QStringLiteral("outros endereços")},
            {QStringLiteral("CONTRATOS"), QStringLiteral("contratos")},
            {QStringLiteral("NRCONTRATO_RESERVA"), QStringLiteral("números de contrato reservados")},
            {QStringLiteral("PARCELASCONTRATO"), QStringLiteral("parcelas dos contratos")},
            {QStringLiteral("RECEBIMENTOS"), QStringLiteral("recebimentos")},
            {QStringLiteral("CONVENIADOS"), QStringLiteral("conveniados")},
            {QStringLiteral("MOVCAIXADIA"), QStringLiteral("caixa")},
            {QStringLiteral("EMPRESA"), QStringLiteral("dados da empresa")},
            {QStringLiteral("CONF"), QStringLiteral("configurações")},
            {QStringLiteral("RELATORIOS"), QStringLiteral("modelos de relatório")},
            {QStringLiteral("USUARIOS"), QStringLiteral("usuários")},
            {QStringLiteral("ACESSO"), QStringLiteral("direitos dos usuários")},
            {QStringLiteral("HISTORICO_FINANCEIRO"), QStringLiteral("histórico financeiro")},
            {QStringLiteral("RECIBOS_EMITIDOS"), QStringLiteral("recibos emitidos")},
            {QStringLiteral("COBRANCA"), QStringLiteral("configurações de cobrança")},
            {QStringLiteral("BOLETOS"), QStringLiteral("boletos")},
            {QStringLiteral("ESTATISTICAS_INDICES"), QStringLiteral("estatísticas dos índices")},
    };
    if (table.startsWith(QLatin1String("RDB$")) || table.startsWith(QLatin1String("MON$")))
        return QStringLiteral("tabelas internas do banco");
    return words.value(table, table);
}

} // namespace

QString damageText(const CheckResult &result, const QString &databasePath, bool foundBefore)
{
    const QString path = QDir::toNativeSeparators(databasePath);
    QString text = foundBefore ? QStringLiteral("O banco de dados \"%1\" tinha erros na última verificação. ").arg(path)
                               : QStringLiteral("O Velmora não foi encerrado normalmente da última vez (foi "
                                                "interrompido, ou o computador desligou com ele aberto). ");
    if (!result.failure.isEmpty()) {
        text += QStringLiteral("Não foi possível verificar o banco de dados \"%1\": %2.").arg(path, result.failure);
    } else {
        QStringList where;
        for (const QString &t : result.tables) {
            const QString w = tableInWords(t);
            if (!where.contains(w)) where << w;
        }
        text += QStringLiteral("A verificação do banco de dados \"%1\" encontrou %2 %3")
                        .arg(path)
                        .arg(result.errors)
                        .arg(result.errors == 1 ? QStringLiteral("erro") : QStringLiteral("erros"));
        text += where.isEmpty() ? QStringLiteral(".")
                                : QStringLiteral(" em: %1.").arg(where.join(QStringLiteral(", ")));
    }
    text += QStringLiteral(
            "\n\nContinuar a trabalhar neste banco pode perder dados ou interromper o programa. Restaure a "
            "cópia de segurança mais recente num banco novo (Utilitários > Backup, \"Restaurar um "
            "backup num banco de dados novo\") e indique-o na Instalação do Sistema, ou chame o suporte "
            "técnico para reparar este banco antes de continuar.\n\nO banco será verificado de novo a "
            "cada início do programa, até que não tenha erros.");
    return text;
}

} // namespace runmark
