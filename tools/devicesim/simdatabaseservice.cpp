#include "simdatabaseservice.h"

#include "btdatabasecodec.h"
#include "devicesim.h"
#include "simconnection.h"
#include "t_clientrequests.h"
#include "t_serverresponses.h"

#include <QDebug>
#include <QTimer>

SimDatabaseService::SimDatabaseService(DeviceSim* sim, const DeviceSimOptions& options)
    : QObject(sim)
    , m_sim(sim)
    , m_options(options)
    , m_data(options.seed, options.results, options.serialNumber, options.resetIndex)
    , m_settings{{"language", "EN"},         {"diopter_precision", 0}, {"axis_precision", 0},
                 {"cyl_notation", 0},        {"eye_notation", 0},      {"keratometryUnit", 0},
                 {"keratometricIdx", 3},     {"va_notation", 0},       {"screening_mode", options.screening},
                 {"screening_pop_up", false}}
{
    connect(sim, &DeviceSim::requestReceived, this, &SimDatabaseService::onRequest);
    connect(sim, &DeviceSim::acknowledged, this,
            [this](DeviceSimOptions::Service, qint64 id) { m_awaitingAck.remove(id); });
}

QJsonObject SimDatabaseService::shadow() const
{
    // A serial number beginning with "K" names the model with the keratometer.
    const bool keratometer = m_data.serialNumber().startsWith(QLatin1Char('K'));
    return QJsonObject{{"serialNumber", m_data.serialNumber()},
                       {"resetIndex", m_data.resetIndex()},
                       {"softwareVersion", m_options.firmware},
                       {"deviceModel", keratometer ? 1 : 0},
                       {"battery", QJsonObject{{"batteryLevel", 76}, {"isCharging", false}}},
                       {"availableMemory", 61.5},
                       {"settings", m_settings},
                       {"screening_cfg", m_screeningCfg},
                       {"results", m_data.shadowResults()}};
}

void SimDatabaseService::onRequest(DeviceSimOptions::Service service, const QJsonObject& request)
{
    const t_ClientRequests names;
    const QString name = request.value(names.request).toString();
    if (name == names.shadowState) {
        if (SimConnection* connection = m_sim->connection(service))
            connection->sendMessage(t_ServerResponses().shadowAvailable, shadow());
        return;
    }
    // The device takes the changed settings (and a screening configuration sent with
    // them) and answers with its new shadow.
    if (name == names.newSettings) {
        const QJsonObject payload = request.value(names.payload).toObject();
        for (auto it = payload.constBegin(); it != payload.constEnd(); ++it) {
            if (it.key() == QLatin1String("screening_cfg"))
                m_screeningCfg = it.value().toObject();
            else
                m_settings.insert(it.key(), it.value());
        }
        if (SimConnection* connection = m_sim->connection(service))
            connection->sendMessage(t_ServerResponses().shadowAvailable, shadow());
        return;
    }
    if (name != names.database && name != names.databaseAbe && name != names.databaseKer)
        return;
    const int served = ++m_served[name];
    if (!m_dropped && name == m_options.dropOnRequest && served == m_options.dropAtRequest) {
        m_dropped = true;
        qInfo() << "[devicesim] fault: dropping the database link on" << name << "request" << served;
        if (SimConnection* connection = m_sim->connection(service))
            connection->drop();
        return;
    }
    answerDatabase(name, request.value(names.payload).toObject());
    if (name != names.database && !m_newResultsAdded && m_options.newResultsDuringSync > 0)
        announceNewResults();
}

void SimDatabaseService::answerDatabase(const QString& name, const QJsonObject& payload)
{
    SimConnection* connection = m_sim->connection(DeviceSimOptions::Service::Database);
    if (!connection)
        return;
    const t_ClientRequests names;
    const qint64 id = connection->takeMessageId();
    bool hasMore = false;
    QByteArray batch;
    if (name == names.database) {
        const QJsonArray records =
            m_data.recordsAfter(payload.value(names.id).toInt(), m_options.recordsPerPage, &hasMore);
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
    m_awaitingAck.insert(id);
    connection->sendPayload(batch);
}

// Measurements taken for the current patient while the application synchronises.
void SimDatabaseService::announceNewResults()
{
    m_newResultsAdded = true;
    QTimer::singleShot(0, this, [this] {
        for (int i = 0; i < m_options.newResultsDuringSync; ++i)
            m_data.addResult();
        qInfo() << "[devicesim]" << m_options.newResultsDuringSync << "new results; the device now holds"
                << m_data.size();
        if (SimConnection* connection = m_sim->connection(DeviceSimOptions::Service::Control))
            connection->sendMessage(t_ServerResponses().shadowAvailable, shadow());
    });
}
