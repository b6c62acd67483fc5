#pragma once

#include <QProcess>
#include <QString>

// For as long as it lives, another program holds the SQLite database file `path` locked
// for its writes (tests/common/dblockholder.cpp): no connection of this process can read
// a file in the rollback journal mode. Locks of this process's own would not conflict with
// its connections, so the lock is taken by a process of its own.
class LockedByAnotherProgram
{
public:
    explicit LockedByAnotherProgram(const QString& path);
    ~LockedByAnotherProgram();
    LockedByAnotherProgram(const LockedByAnotherProgram&) = delete;
    LockedByAnotherProgram& operator=(const LockedByAnotherProgram&) = delete;

    bool isLocked() const { return m_locked; }
    // What the holder said when it could not take the lock.
    QString whyNot() const { return m_whyNot; }
    // Lets the file go, as the other program ends.
    void release();

private:
    QProcess m_holder;
    bool m_locked = false;
    QString m_whyNot;
};
