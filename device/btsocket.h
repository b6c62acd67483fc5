#pragma once

#include "btserviceinfo.h"

#include <QBluetoothSocket>
#include <QIODevice>
#include <QPointer>

// One connection to a device service, as the socket workers see it: a sequential
// QIODevice that connects to a service of the device, closes, and reports its state and
// errors in the terms of an RFCOMM socket. The Bluetooth backend creates it; the
// workers never learn what carries the bytes.
//
// The reading and writing is forwarded to a transport device that the concrete
// socket attaches.
class BtSocket : public QIODevice
{
    Q_OBJECT
public:
    explicit BtSocket(QObject* parent = nullptr);
    ~BtSocket() override;

    virtual void connectToService(const BtServiceInfo& service, OpenMode mode = ReadWrite) = 0;
    virtual void disconnectFromService() = 0;
    virtual void abort() = 0;
    virtual QBluetoothSocket::SocketState state() const = 0;
    virtual QBluetoothSocket::SocketError error() const = 0;
    virtual QString peerName() const = 0;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    void close() override;

signals:
    void stateChanged(QBluetoothSocket::SocketState state);
    void errorOccurred(QBluetoothSocket::SocketError error);

protected:
    // The device that carries the bytes; its readyRead and bytesWritten are relayed.
    void attachTransport(QIODevice* transport);
    // Opens this device for the workers' reads and writes (unbuffered: the
    // transport buffers).
    void openForTransfer(OpenMode mode);

    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QPointer<QIODevice> m_transport;
};
