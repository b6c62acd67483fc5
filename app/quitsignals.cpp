/*
 * Turns SIGTERM and SIGINT into an orderly end of the event loop. The handler sends the signal
 * number through a socket pair, the notifier wakes onSignal() in the loop, and end() stops the
 * program according to whether exec() has started. The application's loop must therefore be run
 * through exec(), which keeps the flags end() relies on.
 */
#include "quitsignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_pair[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT};

void handle(int number)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = char(number);
    // Nothing but a write here: the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(g_pair[0], &byte, 1);
    errno = saved;
}
} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    // On failure m_notifier stays null, which tells the destructor that no handlers were
    // installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pair) != 0) {
        qWarning() << "[main] No socket pair for the termination signals: they end the program at once";
        return;
    }
    m_notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::onSignal);
    struct sigaction action = {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // The default actions return before the sockets close, so a late signal does not write to a
    // closed descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals)
        sigaction(number, &action, nullptr);
    delete m_notifier;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
}

void QuitSignals::onSignal()
{
    char byte = 0;
    if (::read(g_pair[1], &byte, 1) != 1)
        return;
    qInfo().noquote() << "[main]" << (byte == SIGINT ? "SIGINT" : "SIGTERM") << "received: the program ends";
    end();
}
#else
QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{}

QuitSignals::~QuitSignals() = default;

void QuitSignals::onSignal() {}
#endif

int QuitSignals::exec()
{
    // An exit() issued before the loop starts would not keep it from running, so the flag is
    // checked here.
    if (m_cameBeforeTheLoop)
        return 0;
    m_loopRuns = true;
    // A widget application's loop as QApplication::exec runs it (accessibility included).
    const int result = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                           ? QGuiApplication::exec()
                           : QCoreApplication::exec();
    m_loopRuns = false;
    return result;
}

void QuitSignals::end()
{
    if (m_loopRuns) {
        QCoreApplication::quit();
        return;
    }
    // quit() acts only on the application's loop; exit() also ends the loop of a message
    // open before it, which then returns.
    m_cameBeforeTheLoop = true;
    QCoreApplication::exit(0);
}
