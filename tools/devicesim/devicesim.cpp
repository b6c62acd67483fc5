/*
 * Simulates a device's two network services as a pair of TCP servers, with the database port
 * directly above the control port. Every accepted socket is wrapped in a SimConnection owned by
 * the simulator, whose signals are passed on together with the service they came from. An accepted
 * package leads to a delayed drop of all connections, as in a restart, while both servers go on
 * listening.
 */
#include "devicesim.h"

#include "intervals.h"
#include "simconnection.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// From accepting a configuration or firmware package to closing every connection.
constexpr int kRestartDelayMs = 1000;
} // namespace

DeviceSim::DeviceSim(const DeviceSimOptions& options, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_control(new QTcpServer(this))
    , m_database(new QTcpServer(this))
{
    connect(m_control, &QTcpServer::newConnection, this, [this] { accept(m_control, Service::Control); });
    connect(m_database, &QTcpServer::newConnection, this, [this] { accept(m_database, Service::Database); });
}

DeviceSim::~DeviceSim() = default;

bool DeviceSim::listen()
{
    close();
    const QHostAddress address(m_options.host);
    // The host must be a numeric address; names such as "localhost" are not resolved and end here.
    if (address.isNull()) {
        m_error = QStringLiteral("not an address: ") + m_options.host;
        return false;
    }
    // With port 0 the system picks the control port; the database port must be the
    // next one, so a few picks may be needed.
    const int attempts = m_options.port == 0 ? 50 : 1;
    // If the system picks 50000 and 50001 is taken, the control server is closed and another pick
    // is made. A fixed port gets one attempt.
    for (int i = 0; i < attempts; ++i) {
        if (!m_control->listen(address, m_options.port)) {
            m_error = m_control->errorString();
            return false;
        }
        const quint16 port = m_control->serverPort();
        if (port < 65535 && m_database->listen(address, port + 1))
            return true;
        m_error = m_database->errorString();
        m_control->close();
    }
    return false;
}

void DeviceSim::close()
{
    m_control->close();
    m_database->close();
}

quint16 DeviceSim::controlPort() const
{
    return m_control->serverPort();
}

quint16 DeviceSim::databasePort() const
{
    return m_database->serverPort();
}

void DeviceSim::setOptions(const DeviceSimOptions& options)
{
    m_options = options;
}

SimConnection* DeviceSim::connection(Service service) const
{
    // Gives the latest connection of the service, or null if there has been none.
    return service == Service::Control ? m_lastControl.data() : m_lastDatabase.data();
}

void DeviceSim::dropAll()
{
    for (SimConnection* connection : findChildren<SimConnection*>())
        connection->drop();
}

void DeviceSim::pauseDatabaseService()
{
    if (!m_database->isListening())
        return;
    // Remembered so that resuming uses the same port. Closing the server only stops new
    // connections; accepted ones stay open.
    m_databasePort = m_database->serverPort();
    m_database->close();
}

void DeviceSim::resumeDatabaseService()
{
    // A port of 0 means the service was never paused, so there is nothing to resume.
    if (m_database->isListening() || m_databasePort == 0)
        return;
    if (!m_database->listen(m_control->serverAddress(), m_databasePort))
        qWarning().noquote() << "[devicesim] the database service cannot listen again:"
                             << m_database->errorString();
}

void DeviceSim::accept(QTcpServer* server, Service service)
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        auto* connection = new SimConnection(socket, service, m_options, this);
        (service == Service::Control ? m_lastControl : m_lastDatabase) = connection;
        connect(connection, &SimConnection::closed, this, [this, connection, service] {
            emit connectionClosed(service);
            // Deleted later because the connection is still emitting its signal at this point.
            connection->deleteLater();
        });
        connect(connection, &SimConnection::linked, this, [this, service] { emit linked(service); });
        connect(connection, &SimConnection::restarting, this, [this] {
            qInfo() << "[devicesim] package accepted - restarting";
            // Drops whatever is connected when the timer fires, including connections opened
            // during the delay.
            QTimer::singleShot(Intervals::ms(kRestartDelayMs), this, &DeviceSim::dropAll);
        });
        connect(connection, &SimConnection::requestReceived, this,
                [this, service](const QJsonObject& request) { emit requestReceived(service, request); });
        connect(connection, &SimConnection::acknowledged, this,
                [this, service](qint64 id) { emit acknowledged(service, id); });
        emit connectionOpened(service);
    }
}
