// Stores synchronised records and frames through the persistent database worker, driven
// the way the facade drives it (hand-over, queued job, next hand-over at `finished`),
// and reports how fast it stores. Device data is written by the device's batch writer
// and decoded by the application's reader before the clock starts.
//
// Then the frame pages again, in runs that take turns between the worker and two peers
// that store the same rows straight through the SQLite C API (one transaction per
// page: the result's lookup, the delete of its frames, then one prepared insert reused
// for every frame, or prepared inserts of 32 frames each, as the worker's, and of fewer
// for the rest of a page), each on a copy of the same database with the records: the
// CPU time of the storing thread per result, median of the runs, and the SHA-256 of
// the sqlite3 program's dump of the frame tables each stored. A third peer is a like
// program of the synchronisation itself: one thread that asks a device thread for each
// page over loopback, reads and decodes it with the program's frame parser and batch
// reader, stores it as the second peer does and acknowledges it. With a pace, those runs
// wait that long after each page is stored, the worker and the peers alike, as a
// synchronisation waits for the device's next page: a thread that sleeps between pages
// costs more CPU per page than one that stores them back to back.
//
// Usage: bench_dbworker [records = 10000] [results with frames = 500] [records per packet = 50]
//                       [peer runs = 5] [pace in ms = 0]
#include "btdatabasecodec.h"
#include "btframe.h"
#include "btframeparser.h"
#include "cputime.h"
#include "dbcontroller.h"
#include "devicemessage.h"
#include "dumpdigest.h"
#include "framepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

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
    Feeder(DbController* worker, const char* job, int paceMs = 0)
        : m_worker(worker)
        , m_job(job)
        , m_paceMs(paceMs)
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
        if (m_paceMs > 0)
            QTimer::singleShot(m_paceMs, Qt::PreciseTimer, this, &Feeder::next);
        else
            next();
    }

    DbController* m_worker;
    const char* m_job;
    int m_paceMs;
    std::function<void(int)> m_handOver;
    int m_steps = 0;
    int m_next = 0;
    int m_failures = 0;
    QEventLoop m_loop;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

// One frame page to store: its frames and the result they belong to.
struct PeerPage
{
    FramePage page;
    int patientId;
    QString eye;
    int resultsId;
};

void sleepFor(int ms)
{
    if (ms > 0) {
        const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

// `count` frame pages, each taken from `take` (null: it failed), stored straight through
// the SQLite C API, up to `mostRows` frames (a power of two) to an insert, `stored` called
// after each; the CPU seconds of this thread, or -1 on a failure.
double storeThroughCApi(const QString& file, int count, int mostRows,
                        const std::function<const PeerPage*(int)>& take,
                        const std::function<void(int)>& stored)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return -1;
    const double start = CpuTime::threadMs() / 1e3;
    sqlite3_exec(db, "PRAGMA busy_timeout = 5000", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    QList<sqlite3_stmt*> statements;
    auto prepare = [db, &statements](const QString& sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v3(db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        statements << statement;
        return statement;
    };
    sqlite3_stmt* begin = prepare(QStringLiteral("BEGIN IMMEDIATE"));
    sqlite3_stmt* commit = prepare(QStringLiteral("COMMIT"));
    sqlite3_stmt* lookUp = prepare(QStringLiteral("SELECT id FROM results WHERE id = ? LIMIT 1"));
    sqlite3_stmt* remove[2] = {};
    // The insert of 2^i frames of each kind.
    QList<sqlite3_stmt*> insert[2];
    for (const FramePage::Kind kind : {FramePage::Aberrometry, FramePage::Keratometry}) {
        const QString table = kind == FramePage::Aberrometry ? QStringLiteral("aberrometry_db")
                                                             : QStringLiteral("keratometry_db");
        const QStringList columns = QStringList{"patient_id", "eye", "measurement_number"} +
                                    FramePage::columns(kind) + QStringList{"results_id"};
        remove[kind] = prepare(QStringLiteral("DELETE FROM %1 WHERE results_id = ?").arg(table));
        const QString row =
            QStringLiteral("(%1)").arg(QStringList(columns.size(), QStringLiteral("?")).join(','));
        for (int rows = 1; rows <= mostRows; rows *= 2)
            insert[kind] << prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                        .arg(table, columns.join(','), QStringList(rows, row).join(',')));
    }
    bool ok = true;
    auto run = [&ok](sqlite3_stmt* statement) {
        const int code = sqlite3_step(statement);
        ok = ok && (code == SQLITE_DONE || code == SQLITE_ROW);
        sqlite3_reset(statement);
    };
    for (int i = 0; i < count && ok; ++i) {
        const PeerPage* taken = take(i);
        if (!taken) {
            ok = false;
            break;
        }
        const PeerPage& p = *taken;
        const FramePage::Kind kind = p.page.kind();
        const int columnCount = int(FramePage::columns(kind).size());
        run(begin);
        sqlite3_bind_int(lookUp, 1, p.resultsId);
        ok = ok && sqlite3_step(lookUp) == SQLITE_ROW;
        sqlite3_reset(lookUp);
        sqlite3_bind_int(remove[kind], 1, p.resultsId);
        run(remove[kind]);
        const QByteArray eye = p.eye.toUtf8();
        for (int first = 0; first < p.page.frameCount();) {
            int level = int(insert[kind].size()) - 1;
            while ((1 << level) > p.page.frameCount() - first)
                --level;
            sqlite3_stmt* const statement = insert[kind].at(level);
            for (int r = 0; r < (1 << level); ++r) {
                const int base = r * (columnCount + 4);
                sqlite3_bind_int(statement, base + 1, p.patientId);
                sqlite3_bind_text(statement, base + 2, eye.constData(), int(eye.size()), SQLITE_STATIC);
                sqlite3_bind_int(statement, base + 3, 1);
                sqlite3_bind_int(statement, base + 4 + columnCount, p.resultsId);
                const double* values = p.page.frame(first + r);
                for (int c = 0; c < columnCount; ++c) {
                    if (FramePage::isWholeNumberColumn(kind, c))
                        sqlite3_bind_int(statement, base + 4 + c, FramePage::wholeNumber(values[c], 0));
                    else
                        sqlite3_bind_double(statement, base + 4 + c, values[c]);
                }
            }
            run(statement);
            first += 1 << level;
        }
        run(commit);
        stored(i);
    }
    for (sqlite3_stmt* statement : std::as_const(statements))
        sqlite3_finalize(statement);
    const double cpu = CpuTime::threadMs() / 1e3 - start;
    sqlite3_close(db);
    return ok ? cpu : -1;
}

// The like program of a synchronisation: one thread that asks a device for each page
// over a loopback connection, reads and decodes the page with the program's own frame
// parser and batch reader, stores it through the C API, acknowledges it and waits
// `paceMs` before it asks for the next. The device, another thread whose CPU is not
// counted, answers each request with the page's batch, as the simulated device writes
// it. The CPU seconds of the storing thread, or -1 on a failure.
class WirePeer
{
public:
    WirePeer(const QList<PeerPage>& pages, const QList<QByteArray>& batches)
        : m_pages(pages)
        , m_batches(batches)
    {}

    double run(const QString& file, int mostRows, int paceMs)
    {
        int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener);
            return -1;
        }
        m_link = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(m_link, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(listener);
            ::close(m_link);
            return -1;
        }
        const int device = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        const int one = 1;
        for (int end : {m_link, device})
            ::setsockopt(end, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::thread deviceThread([this, device] { serve(device); });
        const double cpu = storeThroughCApi(
            file, int(m_pages.size()), mostRows, [this](int i) { return take(i); },
            [this, paceMs](int) {
                sendAll(m_link, BtFrame::raw(DeviceMessage::acknowledgementText(m_messageId)));
                sleepFor(paceMs);
            });
        ::shutdown(m_link, SHUT_RDWR);
        deviceThread.join();
        ::close(m_link);
        ::close(device);
        return cpu;
    }

private:
    static bool sendAll(int socket, const QByteArray& bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n =
                ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }
    // The next frame's payload from the socket; empty when the connection ended.
    static QByteArray nextFrame(int socket, BtFrameParser& parser)
    {
        for (;;) {
            BtFrameParser::Frame frame;
            BtFrameParser::Step step = BtFrameParser::Step::FrameStarted;
            while (step == BtFrameParser::Step::FrameStarted)
                step = parser.next(&frame);
            if (step == BtFrameParser::Step::Frame)
                return frame.payload;
            if (step != BtFrameParser::Step::NeedMore)
                return {};
            char buffer[16384];
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0)
                return {};
            parser.append(QByteArray(buffer, n));
        }
    }

    const PeerPage* take(int i)
    {
        const PeerPage& local = m_pages.at(i);
        const bool abe = local.page.kind() == FramePage::Aberrometry;
        const DeviceMessage::FramePageRequest request{abe ? QStringLiteral("databaseAbe")
                                                          : QStringLiteral("databaseKer"),
                                                      local.patientId,
                                                      local.eye,
                                                      1,
                                                      0,
                                                      abe ? 80 : 170,
                                                      QStringLiteral("bin_v2")};
        if (!sendAll(m_link, BtFrame::raw(DeviceMessage::framePageRequestText(request))))
            return nullptr;
        const QByteArray payload = nextFrame(m_link, m_parser);
        m_taken = PeerPage{FramePage(), local.patientId, local.eye, local.resultsId};
        if (!BtDatabaseCodec::toFramePage(payload, &m_taken.page))
            return nullptr;
        m_messageId = BtDatabaseCodec::messageId(payload);
        return &m_taken;
    }

    static bool receiveAll(int socket, char* data, qsizetype size)
    {
        for (qsizetype got = 0; got < size;) {
            const ssize_t n = ::recv(socket, data + got, size_t(size - got), 0);
            if (n <= 0)
                return false;
            got += n;
        }
        return true;
    }
    // A raw frame of the program's (a request or an acknowledgement), its payload unread.
    static bool skipFrame(int socket)
    {
        char word[4];
        if (!receiveAll(socket, word, 4))
            return false;
        QByteArray payload(qsizetype(BtFrame::readLengthWord(word) & BtFrame::kLengthMask),
                           Qt::Uninitialized);
        return receiveAll(socket, payload.data(), payload.size());
    }

    // The device: each request answered with its page, each acknowledgement read.
    void serve(int socket)
    {
        for (int i = 0; i < m_batches.size(); ++i) {
            if (!skipFrame(socket))
                return;
            QByteArray batch = m_batches.at(i);
            BtDatabaseCodec::setMessageId(batch, i + 1);
            if (!sendAll(socket, BtFrame::raw(batch)) || !skipFrame(socket))
                return;
        }
    }

    const QList<PeerPage>& m_pages;
    const QList<QByteArray>& m_batches;
    int m_link = -1;
    BtFrameParser m_parser;
    PeerPage m_taken;
    qint64 m_messageId = -1;
};

// A copy of the database at `source` under a data directory of its own.
QString copyDatabase(const QString& source, const QString& dataDir)
{
    const QString target = DbController::databaseFilePath(dataDir);
    QDir().mkpath(QFileInfo(target).path());
    QFile::remove(target);
    QFile::copy(source, target);
    return target;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int recordCount = args.value(1, QStringLiteral("10000")).toInt();
    const int framedResults = qMin(recordCount, args.value(2, QStringLiteral("500")).toInt());
    const int perPacket = qMax(1, args.value(3, QStringLiteral("50")).toInt());
    const int peerRuns = qMax(0, args.value(4, QStringLiteral("5")).toInt());
    const int paceMs = qMax(0, args.value(5, QStringLiteral("0")).toInt());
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
    const QByteArray abeBatch = BtDatabaseCodec::packAbeBatch(frames(80, false), 1, false, true);
    const QByteArray kerBatch = BtDatabaseCodec::packKerBatch(frames(170, true), 2, false, true);
    const QJsonObject abePayload = payloadOf(abeBatch);
    const QJsonObject kerPayload = payloadOf(kerBatch);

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

    // The peer runs start from the records as stored, frames and all removed again.
    const QString recordsFile = dir.filePath(QStringLiteral("records.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("template"));
        db.setDatabaseName(DbController::databaseFilePath(dir.path()));
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("DELETE FROM aberrometry_db"));
        query.exec(QStringLiteral("DELETE FROM keratometry_db"));
        query.exec(QStringLiteral("VACUUM INTO '%1'").arg(recordsFile));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("template"));
    QList<PeerPage> peerPages;
    QList<QByteArray> wireBatches;
    for (int i = 0; i < pages.size(); ++i) {
        wireBatches << (i % 2 ? kerBatch : abeBatch);
        const FramePage::Kind kind = i % 2 ? FramePage::Keratometry : FramePage::Aberrometry;
        peerPages << PeerPage{FramePage::fromJson(pages.at(i), kind), pages.at(i).value("patient_id").toInt(),
                              pages.at(i).value("eye").toString(), pageResultIds.at(i)};
    }
    QList<double> workerCpu;
    // The peers: one frame to an insert, and up to 32.
    const int peerRows[2] = {1, 32};
    QList<double> peerCpu[2];
    QList<double> wireCpu;
    QByteArray workerDigest;
    QByteArray peerDigest[2];
    QByteArray wireDigest;
    WirePeer wirePeer(peerPages, wireBatches);
    for (int run = 0; run < peerRuns && framedResults > 0; ++run) {
        for (int turn = 0; turn < 4; ++turn) {
            // 0 the worker, 1 and 2 the peers, 3 the like program; each first in one run of four.
            const int who = (turn + run) % 4;
            const QString runDir = dir.filePath(QStringLiteral("run%1-%2").arg(run).arg(who));
            const QString file = copyDatabase(recordsFile, runDir);
            if (who == 1 || who == 2) {
                peerCpu[who - 1] << storeThroughCApi(
                    file, int(peerPages.size()), peerRows[who - 1], [&](int i) { return &peerPages.at(i); },
                    [paceMs](int) { sleepFor(paceMs); });
                if (peerDigest[who - 1].isEmpty())
                    peerDigest[who - 1] = dumpDigest(file, {"aberrometry_db", "keratometry_db"});
                continue;
            }
            if (who == 3) {
                wireCpu << wirePeer.run(file, peerRows[1], paceMs);
                if (wireDigest.isEmpty())
                    wireDigest = dumpDigest(file, {"aberrometry_db", "keratometry_db"});
                continue;
            }
            QThread storing;
            auto* runWorker = new DbController(runDir);
            runWorker->moveToThread(&storing);
            storing.start();
            clockid_t clock{};
            QMetaObject::invokeMethod(
                runWorker, [&clock] { pthread_getcpuclockid(pthread_self(), &clock); },
                Qt::BlockingQueuedConnection);
            Feeder feeder(runWorker, "processFrameData", paceMs);
            const double start = CpuTime::clockMs(clock) / 1e3;
            feeder.run(
                [&](int i) { runWorker->setFramesToSave(pages.at(i), serial, 1, 0, pageResultIds.at(i)); },
                int(pages.size()));
            workerCpu << (feeder.failures() ? -1 : CpuTime::clockMs(clock) / 1e3 - start);
            storing.quit();
            storing.wait();
            delete runWorker;
            if (workerDigest.isEmpty())
                workerDigest = dumpDigest(file, {"aberrometry_db", "keratometry_db"});
        }
    }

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
    if (!workerCpu.isEmpty()) {
        std::printf(
            "frames of %d results, %d runs each, taking turns, %d ms after each page: CPU of the "
            "storing thread per result, median: worker %.3f ms, SQLite C API peer %.3f ms (one frame to "
            "an insert), %.3f ms (up to 32 frames to an insert)\n",
            framedResults, peerRuns, paceMs, median(workerCpu) * 1000.0 / framedResults,
            median(peerCpu[0]) * 1000.0 / framedResults, median(peerCpu[1]) * 1000.0 / framedResults);
        auto printRuns = [framedResults](const char* who, const QList<double>& runs) {
            std::printf("  %s", who);
            for (double cpu : runs)
                std::printf(" %.3f", cpu * 1000.0 / framedResults);
            std::printf("\n");
        };
        printRuns("worker runs:             ", workerCpu);
        printRuns("peer runs, 1 to an insert:", peerCpu[0]);
        printRuns("peer runs, 32 to an insert:", peerCpu[1]);
        std::printf("  like program, one thread asking for each page over loopback, reading, storing (32 to "
                    "an insert) and acknowledging it: median %.3f ms\n",
                    median(wireCpu) * 1000.0 / framedResults);
        printRuns("like program runs:        ", wireCpu);
        const bool same =
            workerDigest == peerDigest[0] && workerDigest == peerDigest[1] && workerDigest == wireDigest;
        std::printf("  SHA-256 of the frame tables' dump: worker %s, peers %s, %s and %s%s\n",
                    workerDigest.constData(), peerDigest[0].constData(), peerDigest[1].constData(),
                    wireDigest.constData(), same ? " (the same)" : " (DIFFERENT)");
    }
    bool peerFailed = std::count(workerCpu.begin(), workerCpu.end(), -1.0) > 0;
    for (const QList<double>& runs : peerCpu)
        peerFailed = peerFailed || std::count(runs.begin(), runs.end(), -1.0) > 0;
    peerFailed = peerFailed || std::count(wireCpu.begin(), wireCpu.end(), -1.0) > 0;
    return records.failures() + frameFeeder.failures() == 0 && !peerFailed ? 0 : 2;
}
