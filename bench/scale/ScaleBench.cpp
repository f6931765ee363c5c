// See CMakeLists.txt beside this file for the modes. Start-up is timed from
// VELMORA_T0_NS (wall-clock nanoseconds taken by the caller just before it
// started this process) to the main window being exposed, so loading the
// program and attaching the embedded engine are part of it.
#include "admin/UAccess.h"
#include "admin/ULogin.h"
#include "app/Openers.h"
#include "app/Startup.h"
#include "clients/ClientSearch.h"
#include "data/UDm.h"
#include "forms/SearchSql.h"
#include "platform/Paths.h"
#include "sql/Error.h"

#include <QApplication>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

double wallNow()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double monotonicNow()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

long peakKb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double sinceT0()
{
    const double t0 = qEnvironmentVariable("VELMORA_T0_NS").toDouble() * 1e-9;
    return t0 > 0 ? wallNow() - t0 : -1;
}

// Until the window is on screen and its first paint is done.
void waitShown(QWidget *w)
{
    while (!w->windowHandle() || !w->windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
}

int search(const QString &path, const QString &prefix, int reps)
{
    TDm dm;
    dm.Connect(path, {QStringLiteral("user_name=SYSDBA")});
    clients::ClientSearch search(dm);
    double bestTime = 1e9;
    int rows = 0;
    for (int r = 0; r < reps; ++r) {
        const double t = monotonicNow();
        search.searchByName(prefix);
        rows = dm.QPesqClientes.recordCount(); // to the last row
        bestTime = std::min(bestTime, monotonicNow() - t);
    }
    // The statement as it ran, the typed text as a literal: what isql-fb runs beside it.
    QString statement = dm.QPesqClientes.sql().join(QLatin1Char(' ')).simplified();
    QString literal = prefix;
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    statement.replace(QStringLiteral(":%1").arg(QLatin1String(searchsql::PrefixParam)),
                      QLatin1Char('\'') + literal + QLatin1Char('\''));
    std::printf("SQL %s\n", qPrintable(statement));
    std::printf("RESULT what=search seconds=%.4f rows=%d peak_kb=%ld\n", bestTime, rows, peakKb());
    return 0;
}

int startupVelmora(const QString &settings)
{
    Paths::setSettingsFile(settings);
    Openers openers;
    openers.loginGate = [] { return LoginGate(*Dm); };
    openers.checkAccess = [](const QString &functionName) { return admin::CheckAccess(*Dm, functionName); };
    double shown = -1;
    const int code = RunVelmora(
            openers, [] { return false; },
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->isFullScreen()) waitShown(w);
                shown = sinceT0();
                return 0;
            });
    if (code != 0 || shown < 0) {
        std::fprintf(stderr, "the main window did not open (code %d)\n", code);
        return 1;
    }
    std::printf("RESULT what=startup-velmora seconds=%.4f rows=0 peak_kb=%ld\n", shown, peakKb());
    return 0;
}

int startupBare(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"));
    db.setDatabaseName(path);
    db.setUserName(QStringLiteral("SYSDBA"));
    if (!db.open()) {
        std::fprintf(stderr, "QIBASE: %s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Velmora"));
    w.showFullScreen();
    waitShown(&w);
    std::printf("RESULT what=startup-bare seconds=%.4f rows=0 peak_kb=%ld\n", sinceT0(), peakKb());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    try {
        if (args.size() >= 4 && args[1] == QLatin1String("search"))
            return search(args[2], args[3], args.size() > 4 ? std::max(1, args[4].toInt()) : 3);
        if (args.size() == 3 && args[1] == QLatin1String("startup-velmora")) return startupVelmora(args[2]);
        if (args.size() == 3 && args[1] == QLatin1String("startup-bare")) return startupBare(args[2]);
    } catch (const sql::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::fprintf(stderr, "uso: scale_bench search BANCO PREFIXO [N] | startup-velmora INI | startup-bare BANCO\n");
    return 2;
}
