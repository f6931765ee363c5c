#include <TerminationSignals.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

namespace {

// Runs the event loop until the signal (raised from inside it) ends it; a
// safety timer ends it with another code if the signal is lost.
int runUntilSignal(int signo)
{
    QTimer::singleShot(0, [signo] { std::raise(signo); });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    safety.start(5000);
    return QCoreApplication::exec();
}

} // namespace

TEST(TerminationSignals, TermAndIntQuitTheEventLoopInsteadOfKillingTheProgram)
{
    // A handler that ignores the signal stands in for the database engine's.
    std::signal(SIGTERM, SIG_IGN);
    QuitOnTerminationSignals();
    EXPECT_EQ(runUntilSignal(SIGTERM), 0);
    QuitOnTerminationSignals(); // again: still one pipe, still working
    EXPECT_EQ(runUntilSignal(SIGINT), 0);
}
