#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// A folder on a file system of its own that is full for as long as it lives (or until
// makeRoom()): writing a file of more than `room` bytes into it fails with "No space left
// on device" (with some room, part way through, as when a disk fills up during a write).
// It is a tmpfs of `size` bytes (room and the files must fit in it) mounted on a temporary
// folder and filled up after `files` were written into it. Mounting is done only in a
// mount namespace of the test's own (tests/common/privatemounts.sh), so that no mount is
// ever seen outside the test or outlives it; elsewhere the folder is not made and the
// test skips with `whyNot`.
class FullFolder
{
public:
    explicit FullFolder(const QMap<QString, QByteArray>& files = {}, qint64 room = 0,
                        qint64 size = 64 * 1024);
    // A folder that takes no file or folder after the first `count` made in it (its file
    // system has no inode left for another), with `size` bytes of room: a file made in it
    // can still be written, but nothing new can be made beside it.
    struct Entries
    {
        int count;
    };
    FullFolder(Entries entries, qint64 size);
    ~FullFolder();
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    bool isFull() const { return m_full; }
    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Gives the folder its room back (what filled it goes), as a disk that was cleared.
    bool makeRoom();
    // Remounts the file system read-only, as `mount -o remount,ro` does: from then on a
    // file cannot be made in the folder ("Read-only file system"). False when it could not.
    bool makeReadOnly();

private:
    bool mount(qint64 size);
    bool fill(qint64 room);

    QTemporaryDir m_dir;
    bool m_mounted = false;
    int m_inodes = 0; // of the file system; 0: its default
    bool m_full = false;
    QString m_whyNot;
};
