/*
 * Runs an RFCOMM connection through one QBluetoothSocket, which is attached to the base class as
 * its transport. Connecting first turns the program's service record into Qt's own; state changes
 * and errors are relayed as base class signals.
 */
#include "btplatformsocket.h"

BtPlatformSocket::BtPlatformSocket(QObject* parent)
    : BtSocket(parent)
    , m_socket(new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this))
{
    attachTransport(m_socket);
    connect(m_socket, &QBluetoothSocket::stateChanged, this, &BtSocket::stateChanged);
    connect(m_socket, &QBluetoothSocket::errorOccurred, this, &BtSocket::errorOccurred);
}

void BtPlatformSocket::connectToService(const BtServiceInfo& service, OpenMode mode)
{
    openForTransfer(mode);
    m_socket->connectToService(serviceRecord(service), mode);
}

QBluetoothServiceInfo BtPlatformSocket::serviceRecord(const BtServiceInfo& service)
{
    QBluetoothServiceInfo record;
    record.setDevice(service.device());
    record.setServiceUuid(service.serviceUuid());
    // A negative channel means none is known. The record then carries just the service UUID, and
    // Qt has to look the channel up.
    if (service.serverChannel() >= 0) {
        QBluetoothServiceInfo::Sequence rfcomm;
        rfcomm << QVariant::fromValue(QBluetoothUuid(QBluetoothUuid::ProtocolUuid::Rfcomm))
               << QVariant::fromValue(quint8(service.serverChannel()));
        // Qt reads the channel from a list of protocols, each itself a list of protocol id and
        // parameter. Channel 5 gives ((Rfcomm, 5)), so the inner sequence must be appended as one
        // element.
        QBluetoothServiceInfo::Sequence descriptors;
        descriptors.append(QVariant::fromValue(rfcomm));
        record.setAttribute(QBluetoothServiceInfo::ProtocolDescriptorList, descriptors);
    }
    return record;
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
