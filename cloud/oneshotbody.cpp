/*
 * Presents a head, an optional file and a tail to the reader as one sequential stream. m_read, the
 * count of bytes handed out so far, is the only position kept: readData() compares it with the
 * sizes of the parts to choose the source of the next bytes. The total is fixed in the
 * constructor, before the first read.
 */
#include "oneshotbody.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

OneShotBody::OneShotBody(QByteArray head, std::unique_ptr<QIODevice> file, QByteArray tail, QObject* parent)
    : QIODevice(parent)
    , m_head(std::move(head))
    , m_file(std::move(file))
    , m_tail(std::move(tail))
{
    // Nothing here opens the file, so it must arrive already open for reading.
    m_fileSize = m_file ? m_file->size() : 0;
    m_length = m_head.size() + m_fileSize + m_tail.size();
    // Unbuffered keeps QIODevice from reading ahead, so m_read follows what the reader has really
    // taken.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

OneShotBody::~OneShotBody() = default;

qint64 OneShotBody::bytesAvailable() const
{
    return m_length - m_read + QIODevice::bytesAvailable();
}

bool OneShotBody::atEnd() const
{
    return m_read >= m_length && QIODevice::bytesAvailable() == 0;
}

qint64 OneShotBody::readData(char* data, qint64 maxSize)
{
    // For a sequential device -1 means the end, while 0 would only mean that no data is there yet.
    if (m_read >= m_length)
        return -1;
    qint64 done = 0;
    // One call can cross from one part into the next; each pass copies from a single part.
    while (done < maxSize && m_read < m_length) {
        qint64 got = 0;
        if (m_read < m_head.size()) {
            got = std::min<qint64>(maxSize - done, m_head.size() - m_read);
            std::memcpy(data + done, m_head.constData() + m_read, size_t(got));
        } else if (m_read < m_head.size() + m_fileSize) {
            got = m_file->read(data + done, std::min(maxSize - done, m_head.size() + m_fileSize - m_read));
            // The file shrank, cannot be read, or has grown by the time its announced
            // size is sent: the body cannot hold what the file now is, so it fails
            // and the request ends in an error.
            const bool shrank = got <= 0;
            if (shrank || (m_read + got == m_head.size() + m_fileSize && m_file->size() != m_fileSize)) {
                qWarning() << "[API Controller] A file changed its size while it was sent; the request "
                              "fails.";
                m_fileChanged = true;
                setErrorString(QStringLiteral("the file changed while it was sent"));
                return -1;
            }
        } else {
            // With a head of 10 bytes and a file of 100, m_read = 115 gives offset 5 in the tail.
            const qint64 at = m_read - m_head.size() - m_fileSize;
            got = std::min<qint64>(maxSize - done, m_tail.size() - at);
            std::memcpy(data + done, m_tail.constData() + at, size_t(got));
        }
        done += got;
        m_read += got;
    }
    return done;
}
