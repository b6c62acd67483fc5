// Stores synchronised records and frames through the persistent database worker, driven
// the way the facade drives it (hand-over, queued job, next hand-over at `finished`),
// and reports how fast it stores. Device data is written by the device's batch writer
// and decoded by the application's reader before the clock starts.
//
// Usage: bench_dbworker [records = 10000] [results with frames = 500] [records per packet = 50]
#include "btdatabasecodec.h"
#include "dbcontroller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {
QJsonObject payloadOf(const QByteArray& batch)
{
    return BtDatabaseCodec::toServerResponseJson(batch).value(QStringLiteral("payload")).toObject();
}

QJsonObject record(int id)
{
    QJsonObject r{{"id", id},
                  {"patient_id", (id + 1) / 2},
                  {"datetime", QStringLiteral("%1/01/2026 10:%2:00")
                                   .arg(1 + id % 28, 2, 10, QLatin1Char('0'))
                                   .arg(id % 60, 2, 10, QLatin1Char('0'))},
                  {"eye", id % 2 ? "OD" : "OS"},
                  {"measurement_number", 1},
                  {"acq_time", 10},
                  {"sphere", -1.25 - 0.25 * (id % 8)},
                  {"cylinder", -0.5},
                  {"axis", id % 180},
                  {"se", -1.5},
                  {"pupil", 5.25},
                  {"num_spots", 300},
                  {"k1_mm", 7.8},
                  {"k2_mm", 7.6},
                  {"k1_diopter", 43.25},
                  {"k2_diopter", 44.5},
                  {"softwareVersion", "8.1.0"},
                  {"distance", 12.5},
                  {"temporal_rxs_count", 80},
                  {"temporal_ker_count", 170}};
    for (int i = 1; i <= 21; ++i)
        r.insert(QStringLiteral("zk%1").arg(i), 0.01 * i);
    return r;
}

QJsonArray frames(int count, bool keratometry)
{
    QJsonArray out;
    for (int n = 0; n < count; ++n) {
        if (keratometry)
            out.append(QJsonObject{{"nframe", n},
                                   {"distance", 12.0},
                                   {"pupil_size", 4.5},
                                   {"kavg", 43.5},
                                   {"k1", 43.0},
                                   {"k2", 44.0},
                                   {"angle", n % 180}});
        else
            out.append(QJsonObject{{"nframe", n},
                                   {"pupil", 5.0},
                                   {"num_spots", 280},
                                   {"m", -1.5},
                                   {"j0", 0.25},
                                   {"j45", -0.25},
                                   {"m_chern", -1.25}});
    }
    return out;
}

// Feeds the worker one job at a time, like the facade, and waits for the last answer.
class Feeder : public QObject
{
public:
    Feeder(DbController* worker, const char* job)
        : m_worker(worker)
        , m_job(job)
    {
        connect(worker, &DbController::finished, this, &Feeder::onFinished, Qt::QueuedConnection);
    }

    // Each step hands one packet over; returns the elapsed milliseconds.
    qint64 run(std::function<void(int)> handOver, int steps)
    {
        m_handOver = std::move(handOver);
        m_steps = steps;
        m_next = 0;
        QElapsedTimer clock;
        clock.start();
        if (steps == 0)
            return 0;
        next();
        m_loop.exec();
        return clock.elapsed();
    }
    int failures() const { return m_failures; }

private:
    void next()
    {
        if (m_next == m_steps) {
            m_loop.quit();
            return;
        }
        m_handOver(m_next++);
        QMetaObject::invokeMethod(m_worker, m_job, Qt::QueuedConnection);
    }
    void onFinished(const QString& status)
    {
        if (!status.isEmpty())
            ++m_failures;
        next();
    }

    DbController* m_worker;
    const char* m_job;
    std::function<void(int)> m_handOver;
    int m_steps = 0;
    int m_next = 0;
    int m_failures = 0;
    QEventLoop m_loop;
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int recordCount = args.value(1, QStringLiteral("10000")).toInt();
    const int framedResults = qMin(recordCount, args.value(2, QStringLiteral("500")).toInt());
    const int perPacket = qMax(1, args.value(3, QStringLiteral("50")).toInt());
    const QString serial = QStringLiteral("BV000001");

    QTemporaryDir dir;
    {
        DbController init(dir.path());
        QString status = QStringLiteral("no answer");
        QObject::connect(&init, &DbController::finished, [&](const QString& s) { status = s; });
        init.initializeDatabase();
        if (!status.isEmpty()) {
            std::fprintf(stderr, "cannot create the database: %s\n", qPrintable(status));
            return 1;
        }
    }

    // Packets as the database connection delivers them: packed by the device, decoded here.
    QList<QJsonObject> packets;
    for (int first = 1; first <= recordCount; first += perPacket) {
        QJsonArray batch;
        for (int id = first; id < first + perPacket && id <= recordCount; ++id)
            batch.append(record(id));
        packets << payloadOf(BtDatabaseCodec::packPatientBatch(batch, first, first + perPacket <= recordCount,
                                                               /*compact*/ false));
    }
    const QJsonObject abePayload =
        payloadOf(BtDatabaseCodec::packAbeBatch(frames(80, false), 1, false, true));
    const QJsonObject kerPayload =
        payloadOf(BtDatabaseCodec::packKerBatch(frames(170, true), 2, false, true));

    QThread thread;
    auto* worker = new DbController(dir.path());
    worker->moveToThread(&thread);
    thread.start();

    Feeder records(worker, "processData");
    const qint64 recordsMs =
        records.run([&](int i) { worker->setInfoToSave(packets.at(i), serial, 1); }, int(packets.size()));

    // Frame pages, one aberrometry page of 80 and one keratometry page of 170 per result,
    // completed with the result's key fields as the synchronisation does.
    QList<QJsonObject> pages;
    QList<int> pageResultIds;
    for (int id = 1; id <= framedResults; ++id) {
        for (const QJsonObject& payload : {abePayload, kerPayload}) {
            QJsonObject page = payload;
            page.insert("patient_id", (id + 1) / 2);
            page.insert("eye", id % 2 ? "OD" : "OS");
            page.insert("measurement_number", 1);
            pages << page;
            pageResultIds << id; // local ids follow the device ids in a fresh database
        }
    }
    Feeder frameFeeder(worker, "processFrameData");
    const qint64 framesMs = frameFeeder.run(
        [&](int i) { worker->setFramesToSave(pages.at(i), serial, 1, 0, pageResultIds.at(i)); },
        int(pages.size()));

    QElapsedTimer pendingClock;
    pendingClock.start();
    const auto pending = DbController::listResultsWithPendingFrames(dir.path(), serial, 1);
    const qint64 pendingMs = pendingClock.elapsed();

    thread.quit();
    thread.wait();
    delete worker;

    const int frameCount = framedResults * (80 + 170);
    auto perSecond = [](qint64 count, qint64 ms) {
        return ms > 0 ? double(count) * 1000.0 / double(ms) : 0.0;
    };
    std::printf("records: %d in %lld packets of %d, %lld ms, %.0f records/s, %d failed packets\n",
                recordCount, qlonglong(packets.size()), perPacket, qlonglong(recordsMs),
                perSecond(recordCount, recordsMs), records.failures());
    if (framedResults > 0)
        std::printf("frames:  %d of %d results in %lld pages, %lld ms, %.0f frames/s, %d failed pages\n",
                    frameCount, framedResults, qlonglong(pages.size()), qlonglong(framesMs),
                    perSecond(frameCount, framesMs), frameFeeder.failures());
    std::printf("pending-frames list over %d results: %lld rows in %lld ms\n", recordCount,
                qlonglong(pending.size()), qlonglong(pendingMs));
    return records.failures() + frameFeeder.failures() == 0 ? 0 : 2;
}
