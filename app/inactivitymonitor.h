#pragma once

#include <QObject>

class QTimer;

// The inactivity logout: 30 minutes without user input anywhere in the application
// end the session. While a device is connected the logout waits.
class InactivityMonitor : public QObject
{
    Q_OBJECT
public:
    static constexpr int inactivityPeriodMs = 1800000;

    // Watches every event of the application from construction on.
    explicit InactivityMonitor(QObject* parent = nullptr);

    void resetInactivityTimer();
    void pauseInactivityTimerForConnection();
    void resumeInactivityTimerAfterConnection();

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void inactivityLogout();

private:
    QTimer* m_inactivityTimer = nullptr;
    bool m_inactivityTimerPaused = false;
};
