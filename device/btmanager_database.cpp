// The database connection: opened after the firmware gate, repaired by a soft reset
// while the control connection stays up.
#include "btmanager.h"

#include "btservices.h"
#include "btsocketworker.h"
#include "btthreadedsocketworker.h"
#include "intervals.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>

// Settles the framing of the session once the firmware is known. Newer firmware gets the new
// framing and a database connection. Older firmware keeps the legacy framing only if the control
// connection already runs in it, and gets no database connection.
void BtManager::lockProtocolFromFirmware(bool newFirmware)
{
    int framing = BtSocketWorker::NewRawFrame;
    if (newFirmware) {
        uiProtocolMode = BtSocketWorker::NewRawFrame;
        protocolAttempts = 0;
        dbAllowedByFirmware = true;
    } else {
        if (uiProtocolMode == BtSocketWorker::LegacyQDataStreamFrame) {
            // Any count above 0 makes startConnecting choose the legacy framing again on a
            // reconnect.
            protocolAttempts = 2;
            framing = BtSocketWorker::LegacyQDataStreamFrame;
        } else {
            uiProtocolMode = BtSocketWorker::NewRawFrame;
            protocolAttempts = 0;
        }
        dbConnectScheduled = false;
        dbAllowedByFirmware = false;
    }
    // No worker is left out here, unlike after a detection, where the worker that reported the
    // framing already uses it.
    applyFramingToWorkers(framing, nullptr);
    // Comes last because scheduling refuses while the firmware flag is unset or the framing is
    // still legacy.
    if (newFirmware)
        scheduleConnectToDatabaseService(Waits::dbAfterFirmware);
}

void BtManager::scheduleConnectToDatabaseService(int ms)
{
    // A call while a worker exists or a connect is already waiting does nothing, so repeated calls
    // cannot stack up timers.
    if (!dbAllowedByFirmware || uiProtocolMode == BtSocketWorker::LegacyQDataStreamFrame || dbWorker ||
        dbConnectScheduled || userDisconnect || state != ProjectEnums::CONNECTED)
        return;
    dbConnectScheduled = true;
    ms = std::max(ms, 0);
    qInfo().noquote() << "[Bt Manager] DB RFCOMM scheduled in" << ms << "ms";
    QTimer::singleShot(Intervals::ms(ms), this, [this] {
        dbConnectScheduled = false;
        // The session may have ended or changed during the wait, and nothing stops this timer, so
        // the conditions are checked again.
        if (dbAllowedByFirmware && !dbWorker && !userDisconnect && state == ProjectEnums::CONNECTED &&
            uiProtocolMode != BtSocketWorker::LegacyQDataStreamFrame)
            connectToDatabaseService();
    });
}

// Takes address and name from the control connection's service, so that one must have been chosen
// first.
BtServiceInfo BtManager::createDbService() const
{
    const QBluetoothDeviceInfo device(serviceInfo.device().address(), serviceInfo.device().name(), 0);
    return BtServices::serviceRecord(device, BtServices::databaseServiceUuid(), BtServices::kDatabaseChannel);
}

// Opens at most one database worker. The session state is not checked here; the timers and
// attemptReconnectNow do that before they call.
void BtManager::connectToDatabaseService()
{
    if (!dbAllowedByFirmware || dbWorker)
        return;
    dbWorker = new BtThreadedSocketWorker(QStringLiteral("DB"), this);
    dbWorker->setProtocolFrameMode(BtSocketWorker::ProtocolFrameMode(uiProtocolMode));
    // Start in the framing the control connection already proved.
    if (handshakeOk)
        dbWorker->applyProtocolFrameMode(uiProtocolMode);

    using Worker = BtThreadedSocketWorker;
    connect(dbWorker, &Worker::deviceConnected, this, &BtManager::handleDbConnectionEstablished);
    connect(dbWorker, &Worker::deviceDisconnected, this, &BtManager::dbConnectionClosed);
    // Shared with the control connection: connectionError tells the two apart by the sender.
    connect(dbWorker, &Worker::connectionError, this, &BtManager::connectionError);
    connect(dbWorker, &Worker::protocolFrameModeDetected, this, &BtManager::onProtocolFrameModeDetected);
    connect(dbWorker, &Worker::dbRxFrameDropped, this, &BtManager::dbRxFrameDropped);
    connect(dbWorker, &Worker::serverResponded, this, &BtManager::serverResponded);
    connect(dbWorker, &Worker::framePageReceived, this, &BtManager::framePageReceived);
    // The worker posts every call to its own thread, in order: a request leaves this
    // thread at once instead of one more turn of its event loop later.
    connect(this, &BtManager::dbSocketSendData, dbWorker, &Worker::sendRequest);
    connect(this, &BtManager::dbSocketSendBinary, dbWorker, &Worker::sendBinaryPayload);

    dbWorker->setFramePageSink(framePageSink);
    // A worker that went promised nothing: the new one is told to look until it
    // promises to look by itself.
    pacedRequest->look();
    dbWorker->setPacedRequest(pacedRequest);
    dbWorker->setServiceToConnect(createDbService());
    // Last, so that the signals, sink, paced request and service are in place before the worker
    // starts.
    dbWorker->connectToDevice();
}

void BtManager::handleDbConnectionEstablished()
{
    dbSoftResetScheduled = false;
    dbSoftResetRetries = 0;
    dbResetRequested = false;
    dbSoftResetActive = false;
    dbConnected = true;
    // Requests that waited go out in the order they came, ahead of whatever the listeners of
    // dbConnectionEstablished send.
    while (!pendingDbRequests.isEmpty())
        emit dbSocketSendData(pendingDbRequests.takeFirst());
    emit dbConnectionEstablished();
}

void BtManager::endDbSoftReset()
{
    // Nothing of it is left: the next close of a database connection is a loss of its own,
    // which starts a soft reset of its own.
    dbResetRequested = false;
    dbSoftResetActive = false;
    dbSoftResetScheduled = false;
    dbSoftResetRetries = 0;
}

// `reconnectScheduled` is true when the connection has already closed and the caller sets the
// reconnect timer, so the next close counts as a failed retry. With false, the close still to come
// sets the timer and is not counted.
void BtManager::startDbSoftReset(bool reconnectScheduled)
{
    dbSoftResetRetries = 0;
    dbSoftResetScheduled = reconnectScheduled;
    dbResetRequested = true;
    dbSoftResetActive = true;
    dropPendingSyncRequests("the database connection is reset");
    emit resetDatabaseConnectionRequired();
}

void BtManager::scheduleDbSoftResetReconnect(int delay)
{
    qInfo().noquote() << "[Bt Manager] DB soft reset: reconnect in" << delay << "ms";
    QTimer::singleShot(Intervals::ms(delay), this, [this] {
        if (!dbSoftResetActive)
            return;
        // Without the control connection there is nothing to repair; ending the reset keeps its
        // flags from affecting a later close.
        if (state != ProjectEnums::CONNECTED)
            endDbSoftReset();
        else if (!dbWorker)
            connectToDatabaseService();
    });
}

void BtManager::dbConnectionClosed()
{
    // A late close from an earlier worker must not delete the current one. A direct call has no
    // sender and passes.
    if (!dbWorker || (sender() && sender() != dbWorker))
        return;
    dbConnected = false;
    dbWorker->deleteLater();
    // Cleared before any reconnect, since connectToDatabaseService refuses while a worker is set.
    dbWorker = nullptr;

    if (dbSoftResetActive || dbResetRequested) {
        dbResetRequested = false;
        if (state != ProjectEnums::CONNECTED) {
            endDbSoftReset();
            return;
        }
        // The close that begins a requested reset finds the flag false and is not counted. Each
        // later close is a failed reconnect; the fourth exceeds the limit of 3 and hands over to
        // the general reconnect schedule.
        if (dbSoftResetScheduled && ++dbSoftResetRetries > kDbSoftResetRetries) {
            endDbSoftReset();
            scheduleReconnectAttempt();
            return;
        }
        dbSoftResetScheduled = true;
        // The nominal waits grow with the failures: 1000 ms at first, then 1500, 2000 and 2500.
        scheduleDbSoftResetReconnect(Waits::dbSoftResetFirst + Waits::dbSoftResetStep * dbSoftResetRetries);
        return;
    }

    // The legacy framing has no soft reset: while connected, the close changes nothing further.
    if (uiProtocolMode == BtSocketWorker::LegacyQDataStreamFrame) {
        if (state == ProjectEnums::BTON || state == ProjectEnums::PAIRING) {
            disconnectFromDevice();
            startScanning();
        }
        return;
    }
    if (userDisconnect) {
        if (state != ProjectEnums::BTOFF && state != ProjectEnums::SCANNING) {
            disconnectFromDevice();
            startScanning();
        }
        return;
    }
    // The device or the link dropped the database connection.
    if (state == ProjectEnums::CONNECTED && uiWorker) {
        startDbSoftReset(true);
        scheduleDbSoftResetReconnect(Waits::dbSoftResetFirst);
    } else {
        // With the control connection gone too, the whole link has to be reconnected; an attempt
        // already scheduled is left as it is.
        scheduleReconnectAttempt();
    }
}

void BtManager::handleDbConnectionError()
{
    // During a soft reset the worker's close drives the next step.
    if (dbSoftResetActive)
        return;
    // The flags are set before the disconnect, so the close it causes is taken as a step of this
    // reset and schedules the reconnect.
    startDbSoftReset(false);
    if (dbWorker)
        dbWorker->disconnectFromDevice();
}

// Unlike an error, a requested reset also starts over during a running soft reset, with the retry
// count back at 0.
void BtManager::resetDatabaseConnection()
{
    dropPendingSyncRequests("the database connection is reset");
    emit resetDatabaseConnectionRequired();
    dbSoftResetActive = true;
    dbSoftResetRetries = 0;
    dbSoftResetScheduled = false;
    if (dbWorker)
        dbWorker->disconnectFromDevice();
    dbResetRequested = true;
}

// Read only when a worker is created, so a running database connection keeps the sink it started
// with.
void BtManager::setFramePageSink(std::shared_ptr<FramePageSink> sink)
{
    framePageSink = std::move(sink);
}

void BtManager::resetDbSocketFrameParser()
{
    if (dbWorker)
        dbWorker->resetBlockSize();
}

void BtManager::abortPartialDbFrame()
{
    if (dbWorker)
        dbWorker->abortPartialDbFrame();
}

bool BtManager::isDbFrameBeingReceived() const
{
    // Without a worker this is false, as is the stall check, so a missing connection never counts
    // as a stalled one.
    return dbWorker && dbWorker->isDbRxBusy();
}

bool BtManager::isDbFrameReceiveStalled(int ms) const
{
    return dbWorker && dbWorker->isDbRxStalled(ms);
}
