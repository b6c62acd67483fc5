/*
 * Answers the application's state, settings and database requests for the simulated device and
 * plays the configured link faults. Requests arrive in onRequest; a database request is counted
 * there, may trigger a link drop, waits while m_databaseUpAt has not expired, and otherwise goes
 * to answerDatabase, which packs a page of m_data under a message id. That id stays in
 * m_awaitingAck until the acknowledged signal removes it. The drop flags, the deadline and the
 * waiting list carry a dropped link over to the next linked signal.
 */
#include "simdatabaseservice.h"

#include "btdatabasecodec.h"
#include "devicesim.h"
#include "simconnection.h"
#include "t_clientrequests.h"
#include "t_serverresponses.h"

#include "intervals.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

#include <utility>

// The data set fills itself during member initialisation, so the body can shift its dates and
// append the failed results after the good ones.
SimDatabaseService::SimDatabaseService(DeviceSim* sim, const DeviceSimOptions& options)
    : QObject(sim)
    , m_sim(sim)
    , m_options(options)
    , m_data(options.seed, options.results, options.serialNumber, options.resetIndex)
    , m_settings(QSet<QString>(options.refusedSettings.cbegin(), options.refusedSettings.cend()))
{
    connect(sim, &DeviceSim::requestReceived, this, &SimDatabaseService::onRequest);
    // A device back in range: its database service comes some time after the control link.
    connect(sim, &DeviceSim::linked, this, [this](DeviceSimOptions::Service service) {
        // The short-circuit leaves the flag set when the database link comes up first; the control
        // link clears it, so later control links pass without effect.
        if (service != DeviceSimOptions::Service::Control || !std::exchange(m_databaseComesBack, false))
            return;
        // In this mode the drop left m_databaseUpAt expired, so nothing was queued and there is
        // only the service to resume.
        if (m_options.databaseRefusedMeanwhile) {
            QTimer::singleShot(m_options.databaseBackAfterMs, Qt::PreciseTimer, m_sim,
                               &DeviceSim::resumeDatabaseService);
            return;
        }
        // Replaces the endless deadline set at the drop; the timer below runs equally long and
        // then answers the queue.
        m_databaseUpAt = QDeadlineTimer(m_options.databaseBackAfterMs, Qt::PreciseTimer);
        QTimer::singleShot(m_options.databaseBackAfterMs, Qt::PreciseTimer, this, [this] {
            // The member list is emptied before the loop starts. These requests were counted and
            // pace-checked on arrival, hence the direct call.
            for (const auto& [name, payload] : std::exchange(m_waitingRequests, {}))
                answerDatabase(name, payload);
        });
    });
    connect(sim, &DeviceSim::acknowledged, this,
            [this](DeviceSimOptions::Service, qint64 id) { m_awaitingAck.remove(id); });
    m_data.takeDaysLater(options.daysLater);
    for (int i = 0; i < options.failedResults; ++i)
        m_data.addFailedResult();
    if (options.screening)
        m_settings.apply(QJsonObject{{"screening_mode", true}});
    // The timer is first started by a request on the database service, so a link without requests
    // is not dropped. Without this option the pointer stays null, which onRequest tests.
    if (options.dropWhenIdleMs > 0) {
        m_idleDrop = new QTimer(this);
        m_idleDrop->setSingleShot(true);
        m_idleDrop->setInterval(options.dropWhenIdleMs);
        connect(m_idleDrop, &QTimer::timeout, this, [this] {
            dropDatabaseLink(QStringLiteral("no request for %1 ms").arg(m_options.dropWhenIdleMs));
        });
    }
}

// m_dropped stays set afterwards: the request-count fault does not fire again and later requests
// no longer restart the idle timer.
void SimDatabaseService::dropDatabaseLink(const QString& why)
{
    m_dropped = true;
    // The answer to the last request goes with the link.
    m_recordRequestOpen = false;
    // Lets checkRecordPace accept the same start id again, since the page may have been lost with
    // the link.
    m_linkDroppedSince = true;
    if (m_options.dropBoth) {
        qInfo().noquote() << "[devicesim] fault: dropping both links:" << why;
        // Set before the links close, so that the linked handler finds it on reconnection. With
        // the endless deadline below, database requests queue until the control link is back.
        m_databaseComesBack = true;
        if (m_options.databaseRefusedMeanwhile)
            m_sim->pauseDatabaseService();
        else
            m_databaseUpAt = QDeadlineTimer(QDeadlineTimer::Forever);
        m_sim->dropAll();
        return;
    }
    qInfo().noquote() << "[devicesim] fault: dropping the database link:" << why;
    if (SimConnection* connection = m_sim->connection(DeviceSimOptions::Service::Database))
        connection->drop();
}

void SimDatabaseService::checkRecordPace(int afterId)
{
    ++m_recordRequests;
    if (m_options.paceFile.isEmpty())
        return;
    // The stopwatch is invalid until answerDatabase starts it, so the first request has no answer
    // to be measured against.
    if (!m_recordsAnswered.isValid()) {
        m_recordRequestOpen = true;
        return;
    }
    // The program's pause after the save of an answer, which comes after the answer
    // was written here.
    constexpr int kPauseAfterSaveMs = 50;
    // Nanoseconds keep the fraction that the note prints: 12340000 ns reads as 12.34 ms.
    const qint64 sinceAnswer = m_recordsAnswered.nsecsElapsed();
    QString early;
    // The exchange marks this request as open whichever branch follows. An open predecessor is
    // tested first, because the stopwatch then still counts from an older answer.
    if (std::exchange(m_recordRequestOpen, true))
        early = QStringLiteral("record request %1: while the one before is unanswered").arg(m_recordRequests);
    else if (sinceAnswer < qint64(Intervals::ms(kPauseAfterSaveMs)) * 1000000)
        early = QStringLiteral("record request %1: %2 ms after the answer before it")
                    .arg(m_recordRequests)
                    .arg(sinceAnswer / 1e6, 0, 'f', 2);
    else if (afterId == m_recordsAnsweredAfter && !m_linkDroppedSince)
        early = QStringLiteral("record request %1: after id %2 again").arg(m_recordRequests).arg(afterId);
    if (early.isEmpty())
        return;
    qWarning().noquote() << "[devicesim]" << early;
    // Appending collects the notes of successive requests; if the file does not open, the warning
    // above remains.
    QFile file(m_options.paceFile);
    if (file.open(QIODevice::Append))
        file.write(early.toUtf8() + '\n');
}

// Built afresh on each call, so a shadow sent after an erase, new results or changed settings
// shows them.
QJsonObject SimDatabaseService::shadow() const
{
    return QJsonObject{{"serialNumber", m_data.serialNumber()},
                       {"resetIndex", m_data.resetIndex()},
                       {"softwareVersion", m_options.firmware},
                       {"results", m_data.shadowResults()},
                       {"deviceModel", m_sim->options().model},
                       {"battery", QJsonObject{{"batteryLevel", 80}, {"isCharging", false}}},
                       {"availableMemory", 3.52},
                       {"settings", m_settings.toJson()},
                       {"screening_cfg", m_screeningCfg}};
}

void SimDatabaseService::onRequest(DeviceSimOptions::Service service, const QJsonObject& request)
{
    const t_ClientRequests names;
    const QString name = request.value(names.request).toString();
    if (m_idleDrop && !m_dropped && service == DeviceSimOptions::Service::Database)
        m_idleDrop->start();
    if (name == names.shadowState) {
        // The reply returns on the service that asked, while unrequested shadows go to the control
        // service.
        if (SimConnection* connection = m_sim->connection(service))
            connection->sendMessage(t_ServerResponses().shadowAvailable, shadow());
        return;
    }
    if (name == names.newSettings) {
        applyNewSettings(request.value(names.payload).toObject());
        return;
    }
    if (name != names.database && name != names.databaseAbe && name != names.databaseKer)
        return;
    if (name == names.database && service == DeviceSimOptions::Service::Database)
        checkRecordPace(request.value(names.payload).toObject().value(names.id).toInt());
    // Counted per request name and before the fault test: with dropAtRequest 3, requests 1 and 2
    // are served and the third closes the link unanswered.
    const int served = ++m_served[name];
    if (!m_dropped && name == m_options.dropOnRequest && served == m_options.dropAtRequest) {
        dropDatabaseLink(QStringLiteral("on %1 request %2").arg(name).arg(served));
        return;
    }
    if (!m_databaseUpAt.hasExpired()) {
        m_waitingRequests.append({name, request.value(names.payload).toObject()});
        return;
    }
    answerDatabase(name, request.value(names.payload).toObject());
    // The first frame request answered directly sets this off, so the new results appear while the
    // application is already fetching frames.
    if (name != names.database && !m_newResultsAdded && m_options.newResultsDuringSync > 0)
        announceNewResults();
}

// Writes to the database connection whichever service the request came on. Without that connection
// the request is discarded and no message id is used up.
void SimDatabaseService::answerDatabase(const QString& name, const QJsonObject& payload)
{
    SimConnection* connection = m_sim->connection(DeviceSimOptions::Service::Database);
    if (!connection)
        return;
    const t_ClientRequests names;
    // The id is needed before packing because it is part of the batch; sendPayload only adds the
    // frame.
    const qint64 id = connection->takeMessageId();
    bool hasMore = false;
    QByteArray batch;
    if (name == names.database) {
        const QJsonArray records = m_data.recordsAfter(
            payload.value(names.id).toInt(), m_options.recordsPerPage, &hasMore, m_options.withheldResults);
        batch = BtDatabaseCodec::packPatientBatch(records, id, hasMore, false);
    } else {
        const int patient = payload.value("patient_id").toInt();
        const QString eye = payload.value("eye").toString();
        const int number = payload.value("measurement_number").toInt();
        const int offset = payload.value(names.databaseOffset).toInt();
        const int limit = payload.value(names.databaseLimit).toInt();
        if (name == names.databaseAbe) {
            const QJsonArray frames = m_data.abeFrames(patient, eye, number, offset, limit, &hasMore);
            batch = BtDatabaseCodec::packAbeBatch(frames, id, hasMore, false);
        } else {
            const QJsonArray frames = m_data.kerFrames(patient, eye, number, offset, limit, &hasMore);
            batch = BtDatabaseCodec::packKerBatch(frames, id, hasMore, false);
        }
    }
    // Registered before the batch is written, so an acknowledgement always finds its id.
    m_awaitingAck.insert(id);
    connection->sendPayload(batch);
    // Only record pages feed checkRecordPace; frame batches leave its clock and flags alone.
    if (name == names.database) {
        m_recordsAnswered.start();
        m_recordsAnsweredAfter = payload.value(names.id).toInt();
        m_recordRequestOpen = false;
        m_linkDroppedSince = false;
    }
}

// Measurements taken for the current patient while the application synchronises.
void SimDatabaseService::announceNewResults()
{
    // Set before the timer fires, so another frame request in between does not add the results
    // twice.
    m_newResultsAdded = true;
    // The zero delay lets the current request handler finish before the data set grows.
    QTimer::singleShot(0, this, [this] {
        for (int i = 0; i < m_options.newResultsDuringSync; ++i)
            m_data.addResult();
        qInfo() << "[devicesim]" << m_options.newResultsDuringSync << "new results; the device now holds"
                << m_data.size();
        if (SimConnection* connection = m_sim->connection(DeviceSimOptions::Service::Control))
            connection->sendMessage(t_ServerResponses().shadowAvailable, shadow());
    });
}

// The order matters: a factory reset comes after the requested settings and so overrides them, and
// the shadow goes last to show the final state, even if nothing changed.
void SimDatabaseService::applyNewSettings(const QJsonObject& requested)
{
    const QStringList changed = m_settings.apply(requested);
    // A screening configuration travels with the settings it belongs to.
    if (requested.value(QLatin1String("screening_cfg")).isObject()) {
        m_screeningCfg = requested.value(QLatin1String("screening_cfg")).toObject();
        qInfo() << "[devicesim] screening configuration changed";
    }
    if (!changed.isEmpty())
        qInfo() << "[devicesim] settings changed:" << changed.join(QLatin1String(", "));
    if (requested.value(QLatin1String("factoryReset")).toBool()) {
        m_settings.restoreDefaults();
        qInfo() << "[devicesim] factory reset: default settings";
    }
    // A factory reset erases the results too, even without eraseData.
    if (requested.value(QLatin1String("eraseData")).toBool() ||
        requested.value(QLatin1String("factoryReset")).toBool()) {
        qInfo() << "[devicesim] erasing" << m_data.size() << "results";
        m_data.clear();
    }
    if (SimConnection* connection = m_sim->connection(DeviceSimOptions::Service::Control))
        connection->sendMessage(t_ServerResponses().shadowAvailable, shadow());
}
