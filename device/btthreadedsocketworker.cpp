#include "btthreadedsocketworker.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMetaMethod>
#include <QMetaObject>
#include <QThread>

BtThreadedSocketWorker::BtThreadedSocketWorker(QString workerName, QObject* parent)
    : QObject(parent)
    , name(std::move(workerName))
    , thread(new QThread(this))
{
    thread->setObjectName(QStringLiteral("Bt link ") + name);
    // Something on the new thread to run the construction on; the worker takes its
    // place once it exists.
    auto* home = new QObject;
    home->moveToThread(thread);
    thread->start();
    QMetaObject::invokeMethod(
        home,
        [this, home] {
            worker = new BtSocketWorker(name);
            // Worker and socket end on their own thread, when it finishes.
            connect(thread, &QThread::finished, worker, &QObject::deleteLater);
            home->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    relaySignals();
}

BtThreadedSocketWorker::~BtThreadedSocketWorker()
{
    worker->disconnect(this);
    thread->quit();
    if (!thread->wait(QDeadlineTimer(kStopWaitMs))) {
        // Destroying a running thread would end the program: leave it, and its
        // worker, to the process's end.
        qWarning().noquote() << "[Bt Link]" << name << "thread did not end within" << kStopWaitMs << "ms";
        thread->setParent(nullptr);
    }
}

void BtThreadedSocketWorker::relaySignals()
{
    // The worker emits on its thread: these reach this object queued.
    connect(worker, &BtSocketWorker::deviceConnected, this, &BtThreadedSocketWorker::deviceConnected);
    connect(worker, &BtSocketWorker::deviceDisconnected, this, &BtThreadedSocketWorker::deviceDisconnected);
    connect(worker, &BtSocketWorker::connectionError, this, &BtThreadedSocketWorker::connectionError);
    connect(worker, &BtSocketWorker::serverResponded, this, &BtThreadedSocketWorker::serverResponded);
    connect(worker, &BtSocketWorker::framePageReceived, this, &BtThreadedSocketWorker::framePageReceived);
    connect(worker, &BtSocketWorker::protocolFrameModeDetected, this,
            &BtThreadedSocketWorker::protocolFrameModeDetected);
    // Each acknowledgement sent ends with a flush: it is passed to this thread only while
    // something listens (on the database connection nothing does), so that a page
    // received does not wake the owner's thread once more. Posted like the others, it
    // keeps its place among them.
    connect(
        worker, &BtSocketWorker::dbOutboundInfoAckFlushed, worker,
        [this] {
            static const QMetaMethod flushed =
                QMetaMethod::fromSignal(&BtThreadedSocketWorker::dbOutboundInfoAckFlushed);
            if (isSignalConnected(flushed))
                QMetaObject::invokeMethod(
                    this, [this] { emit dbOutboundInfoAckFlushed(); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(worker, &BtSocketWorker::bluetoothSecurityRequested, this,
            &BtThreadedSocketWorker::bluetoothSecurityRequested);
    connect(worker, &BtSocketWorker::badSecurityCode, this, &BtThreadedSocketWorker::badSecurityCode);
    connect(worker, &BtSocketWorker::dbRxFrameDropped, this, &BtThreadedSocketWorker::dbRxFrameDropped);
    connect(worker, &BtSocketWorker::reportsFlushed, this, &QObject::deleteLater);
}

template <typename Call> void BtThreadedSocketWorker::post(Call call)
{
    BtSocketWorker* target = worker;
    QMetaObject::invokeMethod(
        target, [target, call] { call(*target); }, Qt::QueuedConnection);
}

void BtThreadedSocketWorker::deleteAfterItsReports()
{
    // The worker's reports come queued in the order it sent them, so its answer to
    // this call comes after every one sent before it.
    post([](BtSocketWorker& target) { emit target.reportsFlushed(); });
}

bool BtThreadedSocketWorker::isDbRxBusy() const
{
    return worker->isDbRxBusy();
}

bool BtThreadedSocketWorker::isDbRxStalled(int ms) const
{
    return worker->isDbRxStalled(ms);
}

void BtThreadedSocketWorker::setServiceToConnect(BtServiceInfo service)
{
    post([service](BtSocketWorker& w) { w.setServiceToConnect(service); });
}

void BtThreadedSocketWorker::setFramePageSink(std::shared_ptr<FramePageSink> sink)
{
    post([sink](BtSocketWorker& w) { w.setFramePageSink(sink); });
}

void BtThreadedSocketWorker::setPacedRequest(std::shared_ptr<PacedRequest> request)
{
    post([request](BtSocketWorker& w) { w.setPacedRequest(request); });
}

void BtThreadedSocketWorker::lookForPacedRequest()
{
    post([](BtSocketWorker& w) { w.lookForPacedRequest(); });
}

void BtThreadedSocketWorker::setProtocolFrameMode(BtSocketWorker::ProtocolFrameMode mode)
{
    post([mode](BtSocketWorker& w) { w.setProtocolFrameMode(mode); });
}

void BtThreadedSocketWorker::applyProtocolFrameMode(int mode)
{
    post([mode](BtSocketWorker& w) { w.applyProtocolFrameMode(mode); });
}

void BtThreadedSocketWorker::connectToDevice()
{
    post([](BtSocketWorker& w) { w.connectToDevice(); });
}

void BtThreadedSocketWorker::disconnectFromDevice()
{
    post([](BtSocketWorker& w) { w.disconnectFromDevice(); });
}

void BtThreadedSocketWorker::socketErrorDetected()
{
    post([](BtSocketWorker& w) { w.socketErrorDetected(); });
}

void BtThreadedSocketWorker::startPairingTimer()
{
    post([](BtSocketWorker& w) { w.startPairingTimer(); });
}

void BtThreadedSocketWorker::sendRequest(QJsonObject request)
{
    post([request](BtSocketWorker& w) { w.sendRequest(request); });
}

void BtThreadedSocketWorker::sendRequestText(QByteArray json)
{
    post([json](BtSocketWorker& w) { w.sendRequestText(json); });
}

void BtThreadedSocketWorker::sendBinaryPayload(QByteArray payload)
{
    post([payload](BtSocketWorker& w) { w.sendBinaryPayload(payload); });
}

void BtThreadedSocketWorker::setSuppressInfoAcks(bool suppress)
{
    post([suppress](BtSocketWorker& w) { w.setSuppressInfoAcks(suppress); });
}

void BtThreadedSocketWorker::resetBlockSize()
{
    post([](BtSocketWorker& w) { w.resetBlockSize(); });
}

void BtThreadedSocketWorker::abortPartialDbFrame()
{
    post([](BtSocketWorker& w) { w.abortPartialDbFrame(); });
}
