/*
 * Carries a device service over TCP and translates TCP states and errors into those of a Bluetooth
 * socket. connectToService() picks the port by service id; an unknown id goes through a pretended
 * lookup that fails a moment later. Received bytes come in through the BtSocket base, while writes
 * go straight to the connected descriptor when they can. A lock-protected set of live sockets lets
 * any thread ask them to drop their links, with the work done on each socket's own thread.
 */
#include "btsimulatedsocket.h"

#include "btservices.h"

#include <QMutex>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace {
// The sockets alive, on whichever threads they live.
QMutex liveSocketsLock;
// Function-local, so the set is built on first use; callers hold liveSocketsLock while they touch
// it.
QSet<BtSimulatedSocket*>& liveSockets()
{
    static QSet<BtSimulatedSocket*> sockets;
    return sockets;
}

QBluetoothSocket::SocketState toBluetoothState(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::UnconnectedState:
        return QBluetoothSocket::SocketState::UnconnectedState;
    case QAbstractSocket::HostLookupState:
        return QBluetoothSocket::SocketState::ServiceLookupState;
    case QAbstractSocket::ConnectingState:
        return QBluetoothSocket::SocketState::ConnectingState;
    case QAbstractSocket::ConnectedState:
        return QBluetoothSocket::SocketState::ConnectedState;
    case QAbstractSocket::BoundState:
        return QBluetoothSocket::SocketState::BoundState;
    case QAbstractSocket::ClosingState:
        return QBluetoothSocket::SocketState::ClosingState;
    case QAbstractSocket::ListeningState:
        return QBluetoothSocket::SocketState::ListeningState;
    }
    return QBluetoothSocket::SocketState::UnconnectedState;
}

QBluetoothSocket::SocketError toBluetoothError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return QBluetoothSocket::SocketError::HostNotFoundError;
    case QAbstractSocket::ConnectionRefusedError:
        // A refused connection means that nothing listens on the service's port, which for a
        // Bluetooth socket is a service not found.
        return QBluetoothSocket::SocketError::ServiceNotFoundError;
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
        return QBluetoothSocket::SocketError::NetworkError;
    case QAbstractSocket::OperationError:
        return QBluetoothSocket::SocketError::OperationError;
    default:
        return QBluetoothSocket::SocketError::UnknownSocketError;
    }
}
} // namespace

BtSimulatedSocket::BtSimulatedSocket(const BtSimulatorConfig& config, QObject* parent)
    : BtSocket(parent)
    , m_config(config)
    , m_tcp(new QTcpSocket(this))
{
    attachTransport(m_tcp);
    connect(m_tcp, &QAbstractSocket::stateChanged, this, &BtSimulatedSocket::onTcpStateChanged);
    connect(m_tcp, &QAbstractSocket::errorOccurred, this, &BtSimulatedSocket::onTcpError);
    const QMutexLocker locker(&liveSocketsLock);
    liveSockets().insert(this);
}

BtSimulatedSocket::~BtSimulatedSocket()
{
    // Waits while dropAllLinks() walks the set, so a socket found there is not yet destroyed.
    const QMutexLocker locker(&liveSocketsLock);
    liveSockets().remove(this);
}

void BtSimulatedSocket::dropAllLinks()
{
    const QMutexLocker locker(&liveSocketsLock);
    // A queued call only posts an event, so no link is dropped under the lock, and each abort
    // happens on the thread that owns the socket. Qt discards calls still pending for a destroyed
    // socket.
    for (BtSimulatedSocket* socket : std::as_const(liveSockets()))
        QMetaObject::invokeMethod(socket, &BtSimulatedSocket::dropLink, Qt::QueuedConnection);
}

void BtSimulatedSocket::dropLink()
{
    if (m_tcp->state() != QAbstractSocket::UnconnectedState)
        m_tcp->abort();
}

quint16 BtSimulatedSocket::portForService(const BtSimulatorConfig& config, const QBluetoothUuid& serviceUuid)
{
    if (serviceUuid == BtServices::controlServiceUuid())
        return config.controlPort();
    if (serviceUuid == BtServices::databaseServiceUuid())
        return config.databasePort();
    return 0;
}

void BtSimulatedSocket::connectToService(const BtServiceInfo& service, OpenMode mode)
{
    if (state() != QBluetoothSocket::SocketState::UnconnectedState)
        return;
    m_error = QBluetoothSocket::SocketError::NoSocketError;
    openForTransfer(mode);
    const quint16 port = portForService(m_config, service.serviceUuid());
    if (port == 0) {
        // The lookup fails from the event loop, so the caller sees ServiceLookupState first and
        // can still cancel it by disconnecting or aborting.
        m_lookingUp = true;
        emit stateChanged(QBluetoothSocket::SocketState::ServiceLookupState);
        QTimer::singleShot(0, this, &BtSimulatedSocket::failServiceLookup);
        return;
    }
    m_tcp->connectToHost(m_config.host(), port, mode);
}

void BtSimulatedSocket::failServiceLookup()
{
    if (!m_lookingUp)
        return;
    // Cleared before the signals, so a slot asking state() gets UnconnectedState.
    m_lookingUp = false;
    m_error = QBluetoothSocket::SocketError::ServiceNotFoundError;
    emit errorOccurred(m_error);
    emit stateChanged(QBluetoothSocket::SocketState::UnconnectedState);
}

void BtSimulatedSocket::disconnectFromService()
{
    if (m_lookingUp) {
        // With the flag cleared, the failServiceLookup() still waiting in the event loop returns
        // without an error.
        m_lookingUp = false;
        emit stateChanged(QBluetoothSocket::SocketState::UnconnectedState);
        return;
    }
    m_tcp->disconnectFromHost();
}

void BtSimulatedSocket::abort()
{
    m_lookingUp = false;
    m_tcp->abort();
}

// A write leaves at once, as on an RFCOMM link. While nothing waits in the TCP socket's
// own buffer it goes to the connected socket directly: through the buffer, Qt would
// switch its write notifier on and off again, and each switch wakes the thread's event
// loop once more. What the socket does not take at once, or refuses, takes Qt's way,
// which also reports the error.
qint64 BtSimulatedSocket::writeData(const char* data, qint64 size)
{
    qint64 sent = 0;
#ifdef Q_OS_UNIX
    // Bytes already buffered in the TCP socket must leave first, so only an empty buffer allows
    // the direct way.
    if (m_tcp->state() == QAbstractSocket::ConnectedState && m_tcp->bytesToWrite() == 0) {
        sent = qMax<qint64>(
            0, ::send(int(m_tcp->socketDescriptor()), data, size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL));
        // Qt's socket does not know of bytes sent directly, so their bytesWritten() is emitted
        // here.
        if (sent > 0)
            emit bytesWritten(sent);
        if (sent == size)
            return size;
    }
#endif
    const qint64 written = BtSocket::writeData(data + sent, size - sent);
    if (written > 0)
        m_tcp->flush();
    // If send() took 60 of 100 bytes, the other 40 went through Qt; should that have failed, 60 is
    // returned. Only when nothing was taken either way does the caller get the error value.
    return written < 0 && sent == 0 ? written : sent + qMax<qint64>(0, written);
}

QBluetoothSocket::SocketState BtSimulatedSocket::state() const
{
    // The TCP socket is still unconnected during the pretended lookup, so the flag has to decide
    // first.
    if (m_lookingUp)
        return QBluetoothSocket::SocketState::ServiceLookupState;
    return toBluetoothState(m_tcp->state());
}

QBluetoothSocket::SocketError BtSimulatedSocket::error() const
{
    return m_error;
}

QString BtSimulatedSocket::peerName() const
{
    return m_config.name();
}

void BtSimulatedSocket::onTcpStateChanged(QAbstractSocket::SocketState state)
{
    // An RFCOMM link sends each write at once; without this, small writes wait for the
    // peer's delayed TCP acknowledgement and every paced exchange gains tens of ms.
    if (state == QAbstractSocket::ConnectedState)
        m_tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    emit stateChanged(toBluetoothState(state));
}

void BtSimulatedSocket::onTcpError()
{
    // The state change that goes with the close is the whole report; error() keeps its value.
    if (m_tcp->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    m_error = toBluetoothError(m_tcp->error());
    emit errorOccurred(m_error);
}
