#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1}; // [0] written by the handler, [1] read by the event loop
volatile std::sig_atomic_t g_received = 0;

// Only async-signal-safe work here: tell the event loop through the pipe. The
// interrupted code may look at errno right after the handler returns.
void onSignal(int signo)
{
    const int savedErrno = errno;
    g_received = 1;
    const char byte = static_cast<char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = savedErrno;
}

bool openPipe()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return false;
    // A burst of signals must never block the handler, nor the reader.
    ::fcntl(g_pipe[0], F_SETFL, ::fcntl(g_pipe[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    return true;
}

} // namespace

void QuitOnTerminationSignals()
{
    if (g_pipe[0] < 0 && !openPipe()) return; // the engine keeps its handlers; nothing else breaks
    // One reader per application object (tests create more than one in a run).
    static QPointer<QSocketNotifier> reader;
    if (!reader && QCoreApplication::instance()) {
        auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
        reader = notifier;
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
            char bytes[64];
            while (::read(g_pipe[1], bytes, sizeof bytes) > 0) { }
            // exit() rather than quit(): no window gets to ask a question nobody
            // will answer, and the loops of open dialogs end too. The main loop may
            // not have started yet (a signal at the login window), and it clears
            // the request when it starts; so every loop that runs from now on is
            // ended again at once.
            if (!notifier->property("ending").toBool()) {
                notifier->setProperty("ending", true);
                auto *again = new QTimer(notifier);
                QObject::connect(again, &QTimer::timeout, [] { QCoreApplication::exit(0); });
                again->start(0);
            }
            QCoreApplication::exit(0);
        });
    }
    struct sigaction action
    { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGINT);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested()
{
    return g_received != 0;
}
