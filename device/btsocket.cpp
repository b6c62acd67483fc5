/*
 * Presents an attached transport as one sequential device: reads, writes, byte counts and close
 * are passed to it, and its readyRead and bytesWritten are relayed. A concrete socket attaches the
 * transport and calls openForTransfer() before data flows.
 */
#include "btsocket.h"

BtSocket::BtSocket(QObject* parent)
    : QIODevice(parent)
{}

BtSocket::~BtSocket() = default;

void BtSocket::attachTransport(QIODevice* transport)
{
    // A weak pointer: once the transport is destroyed, it counts as empty, and reads and writes
    // return -1.
    m_transport = transport;
    connect(transport, &QIODevice::readyRead, this, &QIODevice::readyRead);
    connect(transport, &QIODevice::bytesWritten, this, &QIODevice::bytesWritten);
}

void BtSocket::openForTransfer(OpenMode mode)
{
    QIODevice::open(mode | Unbuffered);
}

qint64 BtSocket::bytesAvailable() const
{
    return QIODevice::bytesAvailable() + (m_transport ? m_transport->bytesAvailable() : 0);
}

qint64 BtSocket::bytesToWrite() const
{
    return m_transport ? m_transport->bytesToWrite() : 0;
}

void BtSocket::close()
{
    if (m_transport)
        m_transport->close();
    QIODevice::close();
}

qint64 BtSocket::readData(char* data, qint64 maxSize)
{
    if (!m_transport || !m_transport->isOpen())
        return -1;
    return m_transport->read(data, maxSize);
}

qint64 BtSocket::writeData(const char* data, qint64 size)
{
    if (!m_transport || !m_transport->isOpen())
        return -1;
    return m_transport->write(data, size);
}
