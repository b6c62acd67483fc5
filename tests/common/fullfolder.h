#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// A folder on a file system of its own that is full for as long as it lives: writing a
// file of more than `room` bytes into it fails with "No space left on device" (with some
// room, part way through, as when a disk fills up during a write). It is a tmpfs of `size`
// bytes mounted on a temporary folder and filled up after `files` were written into it. Mounting is done
// only in a mount namespace of the test's own (tests/common/privatemounts.sh), so that no
// mount is ever seen outside the test or outlives it; elsewhere the folder is not made
// and the test skips with `whyNot`.
class FullFolder
{
public:
    explicit FullFolder(const QMap<QString, QByteArray>& files = {}, qint64 room = 0,
                        qint64 size = 64 * 1024);
    ~FullFolder();
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    bool isFull() const { return m_full; }
    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    bool mount(qint64 size);
    bool fill(qint64 room);

    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_full = false;
    QString m_whyNot;
};
