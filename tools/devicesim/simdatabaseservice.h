#pragma once

#include "devicesimoptions.h"
#include "simdataset.h"
#include "simsettings.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>

#include <utility>

class DeviceSim;

// What the simulated device answers about its state and measurements: the shadow on
// the control service, the pages of records and frames on the database service, the
// faults tied to the synchronisation, and the check that every batch is acknowledged.
class QTimer;

class SimDatabaseService : public QObject
{
    Q_OBJECT
public:
    SimDatabaseService(DeviceSim* sim, const DeviceSimOptions& options);

    SimDataSet& data() { return m_data; }
    // Batches sent and not acknowledged yet.
    int unacknowledged() const { return int(m_awaitingAck.size()); }
    int requestsServed(const QString& name) const { return m_served.value(name); }

    QJsonObject shadow() const;
    SimSettings& settings() { return m_settings; }

private:
    void onRequest(DeviceSimOptions::Service service, const QJsonObject& request);
    void answerDatabase(const QString& name, const QJsonObject& payload);
    void announceNewResults();
    void dropDatabaseLink(const QString& why);
    // Notes a record request that comes early or asks again (DeviceSimOptions::paceFile).
    void checkRecordPace(int afterId);
    // "newSettings": the settings it may change, then an erase or a factory reset;
    // the device answers with its shadow.
    void applyNewSettings(const QJsonObject& requested);

    DeviceSim* m_sim;
    DeviceSimOptions m_options;
    SimDataSet m_data;
    QJsonObject m_screeningCfg;
    QHash<QString, int> m_served;
    QSet<qint64> m_awaitingAck;
    bool m_dropped = false;
    QTimer* m_idleDrop = nullptr;
    bool m_newResultsAdded = false;
    // The last records answer: when it was written and the id it was asked after.
    QElapsedTimer m_recordsAnswered;
    int m_recordsAnsweredAfter = -1;
    int m_recordRequests = 0;
    bool m_recordRequestOpen = false; // a record request not answered yet
    bool m_linkDroppedSince = false;  // since the last records answer
    bool m_databaseComesBack = false;
    // Until then the database service answers nothing; the requests wait, in order.
    QDeadlineTimer m_databaseUpAt;
    QList<std::pair<QString, QJsonObject>> m_waitingRequests;
    SimSettings m_settings;
};
