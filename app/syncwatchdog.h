#pragma once

#include "devicesessionstate.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

class BtManager;
class DeviceSession;
class DeviceSynchronisation;
class QTimer;

// The one database timer of the synchronisation: the sync watchdog that watches
// every request, or the timer that resets the database connection. An expiry of
// the watchdog waits longer, drops a stalled frame, repeats the request or resets
// the database connection. It is one timer, started anew for each request (one a
// frame page), not one made and deleted each time.
class SyncWatchdog : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWatchdogRetries = 3;

    SyncWatchdog(DeviceSynchronisation& sync, DeviceSessionState& state, DeviceSession& link,
                 QObject* parent = nullptr);

    void armSyncWatchdog(int ms);
    // As armSyncWatchdog, for a request that goes out at `sent`.
    void armSyncWatchdogFrom(QDeadlineTimer sent, int ms);
    // The database connection is reset when this runs out.
    void armDatabaseResetTimer();
    void stopDatabaseTimer();
    bool isDatabaseTimerActive() const;

private:
    void start(int ms);
    void onTimeout();
    void onDatabaseWatchdogTimeout();
    void softReset();

    DeviceSynchronisation& m_sync;
    DeviceSessionState& m_state;
    DeviceSession& m_link;
    QTimer* m_databaseTimer = nullptr;
    // Set while the timer resets the database connection of this manager instead.
    QPointer<BtManager> m_resetOf;
    bool m_resets = false;
    bool m_verbose = false;
};
