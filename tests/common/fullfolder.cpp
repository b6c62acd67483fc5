/*
 * Mounts a small tmpfs on a temporary folder and uses up either its bytes or its inodes. The first
 * constructor mounts, writes the given files and then lets fill() take the remaining space with a
 * file named .filler, less the room asked for; the second only limits the inodes. Each step that
 * fails leaves its reason in m_whyNot and m_full false. The destructor unmounts before the
 * temporary folder itself is removed.
 */
#include "fullfolder.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace {
// Set by privatemounts.sh once the test runs in a mount namespace of its own.
constexpr char kPrivateMounts[] = "BRENVIK_PRIVATE_MOUNTS";
} // namespace

FullFolder::FullFolder(const QMap<QString, QByteArray>& files, qint64 room, qint64 size)
{
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder");
        return;
    }
    // Room is added to a base of 64 KiB: with a room of 40960 and the default size, the file
    // system gets 65536 + 40960 = 106496 bytes. A larger size given by the caller wins.
    if (!mount(qMax(size, 64 * 1024 + qMax<qint64>(room, 0))))
        return;
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        QFile out(m_dir.filePath(file.key()));
        if (!out.open(QIODevice::WriteOnly) || out.write(file.value()) != file.value().size()) {
            m_whyNot = QStringLiteral("the folder's files could not be written");
            return;
        }
    }
    // Comes last, since the files could not be written once the filler has taken the space.
    m_full = fill(room);
}

// An inode limit of count + 1: with a count of 1 the mount gets nr_inodes=2, one for the root and
// one for the single entry.
FullFolder::FullFolder(Entries entries, qint64 size)
    : m_inodes(entries.count + 1) // and its root folder
{
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder");
        return;
    }
    // No filler is written here, so m_full says only that the limited file system is mounted.
    m_full = mount(size);
}

FullFolder::~FullFolder()
{
#ifdef Q_OS_LINUX
    // Detaching works even while a file in the folder is still open. It runs before m_dir is
    // destroyed, so the folder is no longer a mount point when it is removed.
    if (m_mounted)
        umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
}

bool FullFolder::mount(qint64 size)
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsEmpty(kPrivateMounts)) {
        m_whyNot = QStringLiteral("the test does not run in a mount namespace of its own (ctest's "
                                  "*_fulldisk runs do)");
        return false;
    }
    // Never in the namespace of the machine's first process, whatever the variable says.
    const QString own = QFileInfo(QStringLiteral("/proc/self/ns/mnt")).symLinkTarget();
    const QString first = QFileInfo(QStringLiteral("/proc/1/ns/mnt")).symLinkTarget();
    // An empty target means the link could not be read, which counts as not the test's own.
    if (own.isEmpty() || own == first) {
        m_whyNot = QStringLiteral("the mount namespace is not the test's own");
        return false;
    }
    // Large enough for the files and the room asked for (see the constructor).
    const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0700";
    const QByteArray inodes = m_inodes > 0 ? ",nr_inodes=" + QByteArray::number(m_inodes) : QByteArray();
    // The leading :: picks the system call over the member of the same name.
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                (options + inodes).constData()) != 0) {
        m_whyNot = QStringLiteral("a tmpfs could not be mounted: ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    m_mounted = true;
    return true;
#else
    Q_UNUSED(size);
    m_whyNot = QStringLiteral("only Linux mounts a file system for the test");
    return false;
#endif
}

bool FullFolder::makeRoom()
{
    return m_full && QFile::remove(m_dir.filePath(QStringLiteral(".filler")));
}

// Writes until the system reports no space, then cuts `room` bytes off the end. A filler of 100000
// bytes with a room of 40960 is cut to 59040.
bool FullFolder::fill(qint64 room)
{
#ifdef Q_OS_LINUX
    const QByteArray filler = QFile::encodeName(m_dir.filePath(QStringLiteral(".filler")));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        m_whyNot = QStringLiteral("the folder could not be filled");
        return false;
    }
    // Real zeros are written because a file merely extended by ftruncate would be a hole and take
    // no space.
    const QByteArray block(4096, '\0');
    int error = 0;
    for (;;) {
        // A write taken in part returns a positive count and the loop goes on; the next one then
        // fails with the error.
        if (::write(fd, block.constData(), size_t(block.size())) < 0) {
            error = errno;
            break;
        }
    }
    // What is left is less than a block: a byte at a time takes the rest.
    while (error == ENOSPC && ::write(fd, block.constData(), 1) == 1) {
    }
    // Asks for the length instead of adding up counts, as writes may have been partial.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const bool roomMade = room <= 0 || (size >= room && ::ftruncate(fd, size - room) == 0);
    ::close(fd);
    if (error != ENOSPC || !roomMade) {
        m_whyNot = QStringLiteral("the folder did not fill up: ") + QString::fromLocal8Bit(strerror(error));
        return false;
    }
    return true;
#else
    return false;
#endif
}

bool FullFolder::makeReadOnly()
{
#ifdef Q_OS_LINUX
    // A remount replaces the mount's flags, so nosuid and nodev are given again.
    return m_mounted && ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr,
                                MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
#else
    return false;
#endif
}
