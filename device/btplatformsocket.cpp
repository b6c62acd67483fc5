#include "btplatformsocket.h"

BtPlatformSocket::BtPlatformSocket(QObject* parent)
    : BtSocket(parent)
    , m_socket(new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this))
{
    attachTransport(m_socket);
    connect(m_socket, &QBluetoothSocket::stateChanged, this, &BtSocket::stateChanged);
    connect(m_socket, &QBluetoothSocket::errorOccurred, this, &BtSocket::errorOccurred);
}

void BtPlatformSocket::connectToService(const QBluetoothServiceInfo& service, OpenMode mode)
{
    openForTransfer(mode);
    m_socket->connectToService(service, mode);
}

void BtPlatformSocket::disconnectFromService()
{
    m_socket->disconnectFromService();
}

void BtPlatformSocket::abort()
{
    m_socket->abort();
}

QBluetoothSocket::SocketState BtPlatformSocket::state() const
{
    return m_socket->state();
}

QBluetoothSocket::SocketError BtPlatformSocket::error() const
{
    return m_socket->error();
}

QString BtPlatformSocket::peerName() const
{
    return m_socket->peerName();
}
