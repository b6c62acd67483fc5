#pragma once

#include <QObject>

class QSocketNotifier;

// The termination signals a session sends at log-out (SIGTERM) and the terminal's
// interrupt (SIGINT) end the program as its own Quit does: the event loop is asked
// to quit and the usual teardown follows. The handler only writes a byte to a socket
// pair; the rest runs in the event loop. One instance, made after the application
// object; without POSIX signals it does nothing.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

private:
    void onSignal();

    QSocketNotifier* m_notifier = nullptr;
};
