#pragma once

#include "btsocket.h"

#include <QBluetoothServiceInfo>

// An RFCOMM socket of the platform's Bluetooth stack.
class BtPlatformSocket : public BtSocket
{
    Q_OBJECT
public:
    explicit BtPlatformSocket(QObject* parent = nullptr);

    void connectToService(const BtServiceInfo& service, OpenMode mode = ReadWrite) override;
    void disconnectFromService() override;
    void abort() override;
    QBluetoothSocket::SocketState state() const override;
    QBluetoothSocket::SocketError error() const override;
    QString peerName() const override;

private:
    // The platform's record of the service: its id and RFCOMM on its server channel.
    static QBluetoothServiceInfo serviceRecord(const BtServiceInfo& service);

    QBluetoothSocket* m_socket;
};
