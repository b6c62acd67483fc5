// The control connection: connecting, the framing of a session, errors, closing and
// reconnection.
#include "btmanager.h"

#include "btscanner.h"
#include "btservices.h"
#include "btsocketworker.h"
#include "btthreadedsocketworker.h"
#include "devicemessage.h"
#include "intervals.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>

void BtManager::connectToDevice(QString mac)
{
    targetMac = mac;
    if (!reconnecting) {
        reconnectAttempts = 0;
        protocolAttempts = 0;
        uiProtocolMode = BtSocketWorker::NewRawFrame;
        handshakeOk = false;
        dbConnectScheduled = false;
        dbAllowedByFirmware = false;
        if (state != ProjectEnums::CONNECTED)
            dropPendingDbRequests("a new connection starts");
    } else if (handshakeOk) {
        // Keep the framing that worked.
        protocolAttempts = uiProtocolMode == BtSocketWorker::LegacyQDataStreamFrame ? 2 : 0;
    }
    userDisconnect = false;

    const bool scannerExisted = scanner != nullptr;
    if (scanner)
        scanner->stopScanning();
    if (state == ProjectEnums::BTOFF || state == ProjectEnums::CONNECTED)
        return;

    const PairedDeviceInfo* paired = nullptr;
    for (const PairedDeviceInfo& device : std::as_const(pairedDevices))
        if (device.serviceInfo.device().address().toString() == mac)
            paired = &device;
    if (paired) {
        serviceInfo = paired->serviceInfo;
        if (scannerExisted)
            scheduleMacStartConnecting(Waits::connectAfterScanStop);
        else
            startConnecting();
        return;
    }

    const BtServiceInfo* discovered = nullptr;
    for (const BtServiceInfo& service : std::as_const(discoveredServices))
        if (service.device().address().toString() == mac)
            discovered = &service;
    if (discovered) {
        serviceInfo = BtServices::serviceRecord(discovered->device(), BtServices::controlServiceUuid(),
                                                BtServices::kControlChannel);
        scheduleMacStartConnecting(scannerExisted ? Waits::connectAfterScanStop : Waits::connectDiscovered);
        return;
    }
    if (verbose)
        qDebug() << "[Bt Manager] Unknown device" << mac;
}

void BtManager::scheduleMacStartConnecting(int ms)
{
    setState(ProjectEnums::PAIRING);
    const unsigned int generation = ++connectGeneration;
    QTimer::singleShot(Intervals::ms(ms), this, [this, generation] {
        // A newer connect, a scan that dropped the workers or a disconnect wins.
        if (generation != connectGeneration)
            return;
        if (state != ProjectEnums::BTOFF && state != ProjectEnums::CONNECTED)
            startConnecting();
    });
}

void BtManager::startConnecting()
{
    // Never open a new worker while an old one may still hold the device.
    if (uiWorker || dbWorker) {
        dropStaleMacSocketWorkers();
        scheduleMacStartConnecting(Waits::connectAfterScanStop);
        return;
    }

    uiWorker = new BtThreadedSocketWorker(QStringLiteral("UI"), this);
    // The first attempt after a manual connect uses the new framing, every further
    // attempt without an answer from the device the legacy one.
    uiProtocolMode =
        protocolAttempts > 0 ? BtSocketWorker::LegacyQDataStreamFrame : BtSocketWorker::NewRawFrame;
    ++protocolAttempts;
    qInfo().noquote() << "[Bt Manager] Control RFCOMM attempt" << protocolAttempts << "in framing"
                      << uiProtocolMode;
    uiWorker->setProtocolFrameMode(BtSocketWorker::ProtocolFrameMode(uiProtocolMode));

    using Worker = BtThreadedSocketWorker;
    connect(uiWorker, &Worker::bluetoothSecurityRequested, this, &BtManager::bluetoothSecurityRequested);
    connect(uiWorker, &Worker::badSecurityCode, this, &BtManager::badSecurityCode);
    connect(uiWorker, &Worker::deviceConnected, this, &BtManager::connectionEstablished);
    connect(uiWorker, &Worker::deviceDisconnected, this, &BtManager::uiConnectionClosed);
    connect(uiWorker, &Worker::connectionError, this, &BtManager::connectionError);
    connect(uiWorker, &Worker::dbOutboundInfoAckFlushed, this, &BtManager::dbOutboundInfoAckFlushed);
    connect(uiWorker, &Worker::serverResponded, this, &BtManager::onUiServerResponded);
    connect(uiWorker, &Worker::framePageReceived, this, &BtManager::framePageReceived);
    connect(uiWorker, &Worker::protocolFrameModeDetected, this, &BtManager::onProtocolFrameModeDetected);
    connect(this, &BtManager::uiSocketSendData, uiWorker, &Worker::sendRequest, Qt::QueuedConnection);
    connect(this, &BtManager::uiSocketSendBinary, uiWorker, &Worker::sendBinaryPayload, Qt::QueuedConnection);
    connect(this, &BtManager::startTimer, uiWorker, &Worker::startPairingTimer);

    uiWorker->setServiceToConnect(serviceInfo);
    uiWorker->connectToDevice();
    setState(ProjectEnums::PAIRING);
}

void BtManager::releaseWorker(BtThreadedSocketWorker*& worker)
{
    if (!worker)
        return;
    worker->disconnect(this);
    disconnect(this, nullptr, worker, nullptr);
    worker->disconnectFromDevice();
    worker->deleteLater();
    worker = nullptr;
}

void BtManager::dropStaleMacSocketWorkers()
{
    releaseWorker(uiWorker);
    releaseWorker(dbWorker);
    dbConnected = false;
    dbSoftResetActive = false;
    dbSoftResetScheduled = false;
}

void BtManager::connectionEstablished()
{
    reconnectAttempts = 0;
    userDisconnect = false;
    handshakeOk = true;
    addPairedDevice(serviceInfo);
    state = ProjectEnums::CONNECTED;
    const QString alias = pairedDevices.isEmpty() ? QString() : pairedDevices.first().alias;
    emit bluetoothStatusChanged(ProjectEnums::CONNECTED, alias, QString(), QString());
}

void BtManager::onUiServerResponded(QJsonObject response)
{
    if (!handshakeOk) {
        const QString name = DeviceMessage::responseName(response);
        if (name == serverResponses.pairingAccepted || name == serverResponses.securityRequest) {
            handshakeOk = true;
            protocolAttempts = 0;
            reconnectAttempts = 0;
        }
    }
    emit serverResponded(response);
}

void BtManager::onProtocolFrameModeDetected(int mode)
{
    if (mode != BtSocketWorker::NewRawFrame && mode != BtSocketWorker::LegacyQDataStreamFrame)
        return;
    uiProtocolMode = mode;
    protocolAttempts = mode == BtSocketWorker::LegacyQDataStreamFrame ? 2 : 0;
    applyFramingToWorkers(mode, sender());
}

void BtManager::applyFramingToWorkers(int mode, QObject* except)
{
    for (BtThreadedSocketWorker* worker : {uiWorker, dbWorker})
        if (worker && worker != except)
            worker->applyProtocolFrameMode(mode);
}

void BtManager::uiConnectionClosed()
{
    if (uiWorker) {
        // The cause of a lost link (the "Connection lost" report) follows the close.
        uiWorker->deleteAfterItsReports();
        uiWorker = nullptr;
    }
    const bool reconnectWanted = !userDisconnect;
    switch (state) {
    case ProjectEnums::CONNECTED:
        if (uiProtocolMode == BtSocketWorker::LegacyQDataStreamFrame || !reconnectWanted) {
            // The session ends here; no reconnection follows.
            if (uiProtocolMode == BtSocketWorker::LegacyQDataStreamFrame)
                handshakeOk = false;
            dropPendingDbRequests("the session ended");
            state = ProjectEnums::SCANNING;
            startScanning();
        } else {
            setState(ProjectEnums::BTON);
            scheduleReconnectAttempt();
        }
        break;
    case ProjectEnums::BTOFF:
    case ProjectEnums::SCANNING:
        // The adapter went off, or a scan began, while the link was up: the owner may
        // have gone on showing the link while it lived. It is gone now.
        setState(state);
        break;
    default:
        setState(ProjectEnums::BTON);
        if (reconnectWanted)
            scheduleReconnectAttempt();
        break;
    }
}

bool BtManager::isDatabaseWorker(QObject* object) const
{
    // A worker that was just forgotten still names itself.
    const auto* worker = qobject_cast<BtThreadedSocketWorker*>(object);
    return worker && (worker == dbWorker || worker->workerName() == QLatin1String("DB"));
}

void BtManager::connectionError(QBluetoothSocket::SocketError e)
{
    if (userDisconnect)
        return;
    if (isDatabaseWorker(sender()) && (dbSoftResetActive || (state == ProjectEnums::CONNECTED && uiWorker))) {
        handleDbConnectionError();
        return;
    }

    using E = QBluetoothSocket::SocketError;
    switch (e) {
    case E::UnknownSocketError:
        emit connectionErrorOccurred(ProjectEnums::UNKOWN_CONN_ERROR);
        break;
    case E::RemoteHostClosedError:
        emit connectionErrorOccurred(ProjectEnums::HOST_CLOSED_CONNECTION);
        break;
    case E::HostNotFoundError:
    case E::ServiceNotFoundError:
        emit connectionErrorOccurred(ProjectEnums::NO_HOST_AVAILABLE);
        break;
    case E::NetworkError:
        emit connectionErrorOccurred(ProjectEnums::READ_WRITE_ERROR);
        break;
    default:
        break;
    }

    // In the legacy framing an error ends a session; an attempt of a reconnection that
    // tries that framing failed, and the reconnection goes on (the schedule is bounded and
    // says when it gives up).
    const bool reconnectionAttempt = reconnectAttempts > 0 && state != ProjectEnums::CONNECTED;
    if (uiProtocolMode == BtSocketWorker::NewRawFrame || reconnectionAttempt) {
        disconnectWorkersLater();
        scheduleReconnectAttempt();
    } else {
        disconnectFromDevice();
    }
}

void BtManager::disconnectFromDevice()
{
    userDisconnect = true;
    reconnectAttempts = 0;
    reconnectScheduled = false;
    // A reconnect waiting on its timer would otherwise undo the user's disconnect.
    reconnectTimer->stop();
    handshakeOk = false;
    protocolAttempts = 0;
    uiProtocolMode = BtSocketWorker::NewRawFrame;
    dbConnected = false;
    dbConnectScheduled = false;
    dbAllowedByFirmware = false;
    ++connectGeneration;
    dropPendingDbRequests("the session ended");
    disconnectWorkersLater();
}

// Calls into a worker run later on its own thread; what it reports comes back
// queued, so a worker never re-enters the manager from inside the manager's own call.
void BtManager::disconnectWorkersLater()
{
    for (BtThreadedSocketWorker* worker : {uiWorker, dbWorker})
        if (worker)
            worker->disconnectFromDevice();
}

void BtManager::socketErrorDetected()
{
    if (uiWorker)
        uiWorker->socketErrorDetected();
}

void BtManager::scheduleReconnectAttempt()
{
    if (targetMac.isEmpty() || state == ProjectEnums::BTOFF || reconnectScheduled)
        return;
    if (reconnectAttempts >= kReconnectAttempts) {
        giveUpReconnecting();
        return;
    }
    const int delay = std::min(Waits::firstReconnect << reconnectAttempts, Waits::longestReconnect);
    ++reconnectAttempts;
    reconnectScheduled = true;
    qInfo().noquote() << "[Bt Manager] Reconnect attempt" << reconnectAttempts << "of" << kReconnectAttempts
                      << "in" << delay << "ms";
    reconnectTimer->start(Intervals::ms(delay));
}

void BtManager::giveUpReconnecting()
{
    qWarning().noquote() << "[Bt Manager] Reconnect gave up after" << kReconnectAttempts << "attempts";
    // Nothing more happens until the user connects again, which sets a new target;
    // the closes and errors of the last attempt find no target and report nothing more.
    targetMac.clear();
    // Only the database connection could not be brought back: the device cannot be
    // synchronised, and a control link kept up would go on showing it connected. The
    // session ends as a lost link does.
    const bool onlyDatabaseLost = state == ProjectEnums::CONNECTED && uiWorker;
    if (!uiWorker || onlyDatabaseLost)
        dropPendingDbRequests("the reconnection gave up");
    if (onlyDatabaseLost)
        disconnectWorkersLater();
    emit connectionErrorOccurred(ProjectEnums::NO_HOST_AVAILABLE);
}

void BtManager::attemptReconnectNow()
{
    reconnectScheduled = false;
    if (targetMac.isEmpty() || state == ProjectEnums::BTOFF)
        return;
    if (!uiWorker) {
        reconnecting = true;
        connectToDevice(targetMac);
        reconnecting = false;
        return;
    }
    if (state == ProjectEnums::CONNECTED && dbAllowedByFirmware && !dbWorker) {
        // Only the database link is down.
        dbResetRequested = true;
        dbSoftResetActive = true;
        connectToDatabaseService();
    }
}

void BtManager::localDevicePairingError(QBluetoothLocalDevice::Error error)
{
    if (userDisconnect)
        return;
    if (verbose)
        qDebug() << "[Bt Manager] Adapter error" << error;
    bluetoothTurnedOn();
    emit connectionErrorOccurred(ProjectEnums::PAIRING_ERROR);
    scheduleReconnectAttempt();
}

void BtManager::localDevicePairingFinished(QBluetoothAddress address, QBluetoothLocalDevice::Pairing pairing)
{
    // The device's own security exchange grants access; the system's pairing is not used.
    if (verbose)
        qDebug() << "[Bt Manager] Pairing finished" << address.toString() << pairing;
}
