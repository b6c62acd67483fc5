#pragma once

#include "devicesimoptions.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

class QTcpServer;
class SimConnection;

// The simulated device: listens for the control service on one port and for the
// database service on the next, and plays the device on every connection it
// accepts. The devicesim program runs one; tests can run one in-process.
class DeviceSim : public QObject
{
    Q_OBJECT
public:
    using Service = DeviceSimOptions::Service;

    explicit DeviceSim(const DeviceSimOptions& options, QObject* parent = nullptr);
    ~DeviceSim() override;

    // Listens on options.host at options.port and the next port (a free pair when
    // the port is 0). False, with errorString() set, when either port is taken.
    bool listen();
    void close();
    quint16 controlPort() const;
    quint16 databasePort() const;
    QString errorString() const { return m_error; }

    DeviceSimOptions options() const { return m_options; }
    // Applies to connections accepted from now on (host and port to the next listen).
    void setOptions(const DeviceSimOptions& options);

    // The newest connection of a service (null when there is none).
    SimConnection* connection(Service service) const;
    // Closes every connection.
    void dropAll();
    // The database service refuses every connection (as a device whose RFCOMM service
    // is not up refuses a connect) until it is resumed.
    void pauseDatabaseService();
    void resumeDatabaseService();

signals:
    void connectionOpened(DeviceSimOptions::Service service);
    void connectionClosed(DeviceSimOptions::Service service);
    void linked(DeviceSimOptions::Service service);
    void requestReceived(DeviceSimOptions::Service service, const QJsonObject& request);
    void acknowledged(DeviceSimOptions::Service service, qint64 messageId);

private:
    void accept(QTcpServer* server, Service service);

    DeviceSimOptions m_options;
    QTcpServer* m_control;
    QTcpServer* m_database;
    QPointer<SimConnection> m_lastControl;
    QPointer<SimConnection> m_lastDatabase;
    QString m_error;
    quint16 m_databasePort = 0;
};
