#pragma once

#include <QDeadlineTimer>
#include <QObject>

class QTimer;

// The wait of a synchronisation for room on a full disk. The records that found the
// disk full are tried again one recheck at a time, SessionWaits::fullDiskRecheck after
// the last failure, until a save succeeds or SessionWaits::fullDiskWait has passed
// since the wait began, however often the saves failed meanwhile. What the link does
// neither ends the wait nor begins it again.
class RoomWait : public QObject
{
    Q_OBJECT
public:
    explicit RoomWait(QObject* parent = nullptr);

    bool isWaiting() const { return m_waiting; }
    // Begins the wait, or goes on with the one that runs: one recheck is due a recheck
    // period from now, in place of one still due. False, with the wait over and nothing
    // due, once its time has passed.
    bool recheckLater();
    // Room was found, or the synchronisation stopped.
    void end();

signals:
    void recheckDue();

private:
    QTimer* m_recheck;
    QDeadlineTimer m_deadline;
    bool m_waiting = false;
};
