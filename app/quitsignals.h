#pragma once

#include <QObject>

class QSocketNotifier;

// The termination signals a session sends at log-out (SIGTERM) and the terminal's
// interrupt (SIGINT) end the program as its own Quit does: the event loop is asked
// to quit and the usual teardown follows. The handler only writes a byte to a socket
// pair; the rest runs in the event loop. A signal that comes while a message shown before
// the application's loop runs its own loop ends that loop too, and the application's loop
// is then not run. One instance, made after the application object; without POSIX signals
// it does nothing.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Runs the application's event loop and returns its result; 0 without running it when
    // a termination signal came before it.
    int exec();

private:
    void onSignal();
    void end();

    QSocketNotifier* m_notifier = nullptr;
    bool m_loopRuns = false;
    bool m_cameBeforeTheLoop = false;
};
