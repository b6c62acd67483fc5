#pragma once

#include "devicesessionstate.h"

#include <QObject>

class DeviceSession;
class DeviceSynchronisation;
class QTimer;

// The one database timer of the synchronisation: the sync watchdog that watches
// every request, or the timer that resets the database connection. An expiry of
// the watchdog waits longer, drops a stalled frame, repeats the request or resets
// the database connection.
class SyncWatchdog : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWatchdogRetries = 3;

    SyncWatchdog(DeviceSynchronisation& sync, DeviceSessionState& state, DeviceSession& link,
                 QObject* parent = nullptr);

    void armSyncWatchdog(int ms);
    // The database connection is reset when this runs out.
    void armDatabaseResetTimer();
    void stopDatabaseTimer();
    bool isDatabaseTimerActive() const;

private:
    void onDatabaseWatchdogTimeout();
    void softReset();

    DeviceSynchronisation& m_sync;
    DeviceSessionState& m_state;
    DeviceSession& m_link;
    QTimer* m_databaseTimer = nullptr;
    bool m_verbose = false;
};
