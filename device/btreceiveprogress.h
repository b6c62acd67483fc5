#pragma once

#include <QMutex>
#include <QtGlobal>

// Whether a frame is being received on a connection and when its bytes last grew,
// so that the synchronisation's watchdog can tell a slow frame from a dead one. The
// connection's thread writes it, the watchdog reads it on the interface thread.
class BtReceiveProgress
{
public:
    // A frame opened, with `received` of its bytes already there.
    void frameStarted(qint64 received);
    // `received` bytes of the open frame are there; more than before counts as progress.
    void noteReceived(qint64 received);
    // No frame is open.
    void clear();

    bool isBusy() const;
    // A frame is open and its bytes have not grown for `ms` milliseconds or more.
    bool isStalled(int ms) const;

private:
    mutable QMutex m_mutex;
    bool m_busy = false;
    qint64 m_received = 0;
    qint64 m_lastProgressMs = 0; // 0 when idle
};
