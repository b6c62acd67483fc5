#pragma once

#include "btsimulatorconfig.h"
#include "btsocket.h"

#include <QAbstractSocket>

class QTcpSocket;

// A device service reached over TCP (the simulated device): the control service on
// the configured port, the database service on the next one. It carries exactly the
// bytes an RFCOMM socket would carry and reports states and errors as one would;
// like an RFCOMM socket it reports the peer's close by its state alone.
class BtSimulatedSocket : public BtSocket
{
    Q_OBJECT
public:
    explicit BtSimulatedSocket(const BtSimulatorConfig& config, QObject* parent = nullptr);
    ~BtSimulatedSocket() override;

    // Every open simulated link drops, as radio links do when the adapter goes off:
    // each socket, on its own thread, reports the close as a peer's close.
    static void dropAllLinks();

    void connectToService(const BtServiceInfo& service, OpenMode mode = ReadWrite) override;
    void disconnectFromService() override;
    void abort() override;
    QBluetoothSocket::SocketState state() const override;
    QBluetoothSocket::SocketError error() const override;
    QString peerName() const override;

    // The TCP port of a service; 0 for a service the device does not offer.
    static quint16 portForService(const BtSimulatorConfig& config, const QBluetoothUuid& serviceUuid);

protected:
    qint64 writeData(const char* data, qint64 size) override;

private:
    void onTcpStateChanged(QAbstractSocket::SocketState state);
    void onTcpError();
    void failServiceLookup();
    void dropLink();

    BtSimulatorConfig m_config;
    QTcpSocket* m_tcp;
    QBluetoothSocket::SocketError m_error = QBluetoothSocket::SocketError::NoSocketError;
    bool m_lookingUp = false;
};
