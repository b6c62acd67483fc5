#pragma once

#include "btsocket.h"

// An RFCOMM socket of the platform's Bluetooth stack.
class BtPlatformSocket : public BtSocket
{
    Q_OBJECT
public:
    explicit BtPlatformSocket(QObject* parent = nullptr);

    void connectToService(const QBluetoothServiceInfo& service, OpenMode mode = ReadWrite) override;
    void disconnectFromService() override;
    void abort() override;
    QBluetoothSocket::SocketState state() const override;
    QBluetoothSocket::SocketError error() const override;
    QString peerName() const override;

private:
    QBluetoothSocket* m_socket;
};
