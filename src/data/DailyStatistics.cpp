#include "data/DailyStatistics.h"

#include "data/SchemaVersion.h"
#include "platform/Logging.h"

#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/IndexStatistics.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QElapsedTimer>
#include <QThread>

namespace dailystats {

Outcome run(const QString &databaseName, const QStringList &params, const QDate &today, const QString &workstation)
{
    sql::Database db;
    db.setDatabaseName(databaseName);
    db.params() = params;
    db.connect();
    sql::Transaction tr(db);
    if (schema::readSchemaVersion(db, tr) < schema::kStatisticsVersion) {
        tr.commit();
        db.disconnect();
        return Outcome::Unavailable;
    }
    try {
        sql::Query claim(db, tr);
        claim.setSql(QStringLiteral("INSERT INTO ESTATISTICAS_INDICES (DIA, ESTACAO) VALUES (:DIA, :ESTACAO)"));
        claim.paramByName(QStringLiteral("DIA")).setValue(today);
        claim.paramByName(QStringLiteral("ESTACAO")).setValue(workstation.left(63));
        claim.execSql();
    } catch (const sql::Error &e) {
        tr.rollback();
        if (!e.isLockConflict() && e.refusal() != sql::Refusal::Duplicate) {
            db.disconnect();
            throw;
        }
        // The day's row is there: committed, or still held by the workstation
        // at it (the engine names the key in both cases).
        sql::Query done(db, tr);
        done.setSql(QStringLiteral("SELECT COUNT(*) FROM ESTATISTICAS_INDICES WHERE DIA = :DIA"));
        done.paramByName(QStringLiteral("DIA")).setValue(today);
        done.open();
        const bool committed = done.field(0).asInteger() > 0;
        done.close();
        tr.commit();
        db.disconnect();
        return committed ? Outcome::AlreadyToday : Outcome::Elsewhere;
    }
    sql::recomputeIndexStatistics(db, tr); // commits the claim with it
    db.disconnect();
    return Outcome::Done;
}

Background::Background(const QString &databaseName, const QStringList &params, const QString &workstation)
{
    m_thread.reset(QThread::create([databaseName, params, workstation] {
        QElapsedTimer clock;
        clock.start();
        try {
            if (run(databaseName, params, QDate::currentDate(), workstation) == Outcome::Done)
                qCInfo(lcData).noquote() << "Estatísticas dos índices recalculadas em" << clock.elapsed() << "ms";
        } catch (const sql::Error &e) {
            // The plans stay as they were; the next start of the day tries again.
            qCWarning(lcData).noquote() << "Não foi possível recalcular as estatísticas dos índices:" << e.message();
        } catch (const std::exception &e) {
            qCWarning(lcData).noquote() << "Não foi possível recalcular as estatísticas dos índices:"
                                        << QString::fromLocal8Bit(e.what());
        }
    }));
    m_thread->setObjectName(QStringLiteral("estatisticas"));
    m_thread->start(QThread::LowPriority);
}

Background::~Background()
{
    wait();
}

void Background::wait()
{
    if (m_thread) m_thread->wait();
}

} // namespace dailystats
