// Which connection carries what the application sends.
#include "btmanager.h"

#include "btsocketworker.h"
#include "btthreadedsocketworker.h"

#include <QDebug>

namespace {
bool isDatabaseRequest(const t_ClientRequests& names, const QString& name)
{
    return name == names.database || name == names.databaseAbe || name == names.databaseKer;
}

bool isFileTransferRequest(const t_ClientRequests& names, const QString& name)
{
    return name == names.fileTransfer || name == names.fileExport || name == names.fileImport ||
           name == names.firmware;
}
} // namespace

// With the database connection up, the text goes straight to its worker. Otherwise the request
// takes the general route, where it may be queued or refused.
bool BtManager::sendFramePageRequest(const DeviceMessage::FramePageRequest& request)
{
    if (!(dbWorker && dbConnected))
        return sendRequestToServer(DeviceMessage::framePageRequest(request));
    dbWorker->sendRequestText(DeviceMessage::framePageRequestText(request));
    return true;
}

// False means nothing was placed, because the database connection is down or in a soft reset, and
// the caller still has the request to deal with.
bool BtManager::placeFramePageRequest(const DeviceMessage::FramePageRequest& request, QDeadlineTimer due,
                                      std::function<void()> beforeSend)
{
    if (!(dbWorker && dbConnected) || dbSoftResetActive)
        return false;
    // The worker is woken only if place() returns true. The result of this method is true either
    // way.
    if (pacedRequest->place({DeviceMessage::framePageRequestText(request), due, std::move(beforeSend)}))
        dbWorker->lookForPacedRequest();
    return true;
}

bool BtManager::takeBackFramePageRequest()
{
    return pacedRequest->takeBack();
}

// True means handed to a connection or queued, not delivered. Database requests use the database
// connection and wait for it if need be; other requests are refused when there is no control
// connection. A firmware request, for example, goes to the control connection while uiWorker
// exists.
bool BtManager::sendRequestToServer(QJsonObject request)
{
    const QString name = request.value(clientRequests.request).toString();
    // Sessions of older firmware have no database connection and carry their
    // transfers on the control connection.
    const bool fileTransferOnDatabase =
        isFileTransferRequest(clientRequests, name) && !fileTransferUsesUiSocket && !uiWorker;

    if (isDatabaseRequest(clientRequests, name) || fileTransferOnDatabase) {
        if (dbWorker && dbConnected) {
            emit dbSocketSendData(request);
            return true;
        }
        // Queued before a connection is asked for, so the request is already waiting when the
        // connection comes up.
        pendingDbRequests.append(request);
        qInfo().noquote() << "[Bt Manager] Queue DB request until DB RFCOMM is up:" << name;
        scheduleConnectToDatabaseService(0);
        // In legacy mode without a worker the connection is also started at once, on top of the
        // scheduled attempt.
        if (uiProtocolMode == BtSocketWorker::LegacyQDataStreamFrame && !dbWorker)
            connectToDatabaseService();
        return true;
    }

    if (!uiWorker)
        return false;
    emit uiSocketSendData(request);
    if (name == clientRequests.securityResponse)
        emit startTimer();
    return true;
}

// Binary data is never queued: without a worker on the chosen database route the call returns
// false. With a control connection, the database route is taken only in legacy mode and only while
// file transfers are not set to the control connection.
bool BtManager::sendBinaryRequestToServer(QByteArray data)
{
    const bool onDatabase =
        !uiWorker || (uiProtocolMode == BtSocketWorker::LegacyQDataStreamFrame && !fileTransferUsesUiSocket);
    if (onDatabase) {
        if (!dbWorker)
            return false;
        emit dbSocketSendBinary(data);
        return true;
    }
    emit uiSocketSendBinary(data);
    return true;
}

void BtManager::setFileTransferUsesUiSocket(bool useUiSocket)
{
    fileTransferUsesUiSocket = useUiSocket;
}

// Reaches only the worker that exists now; without one the setting is not remembered here.
void BtManager::setDbInfoAckSuppressed(bool suppressed)
{
    if (dbWorker)
        dbWorker->setSuppressInfoAcks(suppressed);
}

// Picks requests by name, so queued file transfers stay in the queue. dropPendingDbRequests
// empties it whatever the requests are.
void BtManager::dropPendingSyncRequests(const char* why)
{
    const qsizetype dropped = pendingDbRequests.removeIf([this](const QJsonObject& request) {
        return isDatabaseRequest(clientRequests, request.value(clientRequests.request).toString());
    });
    if (dropped > 0)
        qInfo().noquote() << "[Bt Manager] Dropped" << dropped << "queued synchronisation requests:" << why;
}

void BtManager::dropPendingDbRequests(const char* why)
{
    if (pendingDbRequests.isEmpty())
        return;
    qInfo().noquote() << "[Bt Manager] Dropped" << pendingDbRequests.size() << "queued DB requests:" << why;
    pendingDbRequests.clear();
}
