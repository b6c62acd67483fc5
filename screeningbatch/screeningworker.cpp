/*
 * Turns a list of records into pass or fail verdicts against the screening categories of a
 * configuration. run() opens a connection on the batch thread and hands it to screenRecords(),
 * which makes all its database reads first and then evaluates from memory, sharing blocks of
 * records among threads. Each thread takes copies of a record's two measurements, brings them to
 * display form, adds the derived values and asks its own store for the verdict. setParams(), and
 * setRecords() if used, must come before the thread starts, because the fields are not locked. The
 * row-list methods apply the same conversions to lists of maps and take no part in the batch.
 */
#include "screeningworker.h"

#include "bvscreening.h"
#include "clock.h"
#include "deploymentsettings.h"
#include "fieldcipher.h"
#include "intervals.h"
#include "patientage.h"
#include "screeningbatchreader.h"
#include "screeningderivedvalues.h"
#include "screeningmeasurement.h"
#include "unitdisplayconversion.h"

#include <QDebug>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {
// How long a read waits for a writer's lock before it fails.
constexpr int kBusyTimeoutMs = 5000;
// Verdicts are delivered in blocks of this many records.
constexpr qsizetype kRecordsPerDelivery = 8192;
// Threads that screen a block together, the batch thread among them.
constexpr int kMaxScreeningThreads = 8;

const QString kS = QStringLiteral("s");
const QString kC = QStringLiteral("c");
const QString kA = QStringLiteral("a");
const QString kSe = QStringLiteral("se");

using MapStep = void (*)(QVariantMap&);

// Calls f on the map each element holds, changing it in place (no copy of the row).
template <typename F> void forEachRow(QList<QVariant>& rows, F f)
{
    for (QVariant& row : rows) {
        if (row.metaType() == QMetaType::fromType<QVariantMap>()) {
            // The type check above makes this cast valid. The non-const data() detaches the
            // variant first, so a map shared with another QVariant is not changed through this
            // one.
            f(*static_cast<QVariantMap*>(row.data()));
        } else {
            // Whatever is not a QVariantMap is converted and the result stored back, so after the
            // loop each element holds a map, an empty one with f's additions if nothing could be
            // converted.
            QVariantMap map = row.toMap();
            f(map);
            row = map;
        }
    }
}

// A two-eye value: the i-th rows of the two lists get the value of their pair, and
// rows beyond the shorter list (no partner) 0 and unavailable.
void pairUp(QList<QVariant>& rowsA, QList<QVariant>& rowsB, const QString& key,
            void (*calculate)(QVariantMap&, QVariantMap&))
{
    // With 3 rows against 2, pairs is 2: rows 0 and 1 are calculated together, and row 2 of the
    // longer list gets 0 and false.
    const qsizetype pairs = std::min(rowsA.size(), rowsB.size());
    const QString flagKey = key + QStringLiteral("Available");
    for (QList<QVariant>* rows : {&rowsA, &rowsB}) {
        // The counter lives in the lambda, which is made anew for each list, so it starts at 0
        // both times. Paired rows return early but must still be visited: forEachRow turns them
        // into maps, which the casts below depend on.
        forEachRow(*rows, [&key, &flagKey, pairs, i = qsizetype(0)](QVariantMap& row) mutable {
            if (i++ < pairs)
                return;
            row.insert(key, 0.0);
            row.insert(flagKey, false);
        });
    }
    // Every element holds a map from here on.
    for (qsizetype i = 0; i < pairs; ++i)
        calculate(*static_cast<QVariantMap*>(rowsA[i].data()), *static_cast<QVariantMap*>(rowsB[i].data()));
}
} // namespace

// Qt's connection names are shared by the whole process, and adding a name already in use replaces
// that connection. A unique name keeps a batch still winding down apart from the one started after
// it.
ScreeningWorker::ScreeningWorker(QObject* parent)
    : QObject(parent)
    , m_connectionName(QUuid::createUuid().toString())
{}

ScreeningWorker::~ScreeningWorker()
{
    // run() removes the connection itself, so this acts only if one is still registered under the
    // name.
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

QList<ScreeningWorker::Record> ScreeningWorker::recordsOf(const QVariantList& maps)
{
    QList<Record> records;
    records.reserve(maps.size());
    // An element that is no map still gives a record, with empty texts and zeros. Skipping it
    // would shift the indices that the verdicts are reported by.
    for (const QVariant& value : maps) {
        const QVariantMap map = value.toMap();
        records.append(Record{map.value(QStringLiteral("studyID")).toString(),
                              map.value(QStringLiteral("patientId")).toInt(),
                              map.value(QStringLiteral("serialNumber")).toString(),
                              map.value(QStringLiteral("resetIndex")).toInt()});
    }
    return records;
}

void ScreeningWorker::setParams(const QVariantList& records, bool allRecordsMode, const QString& dbPath,
                                int cylinderNotation, int diopterPrecision, int axisPrecision,
                                int keratometryIndex, const QVariantMap& config)
{
    m_records = recordsOf(records);
    m_allRecordsMode = allRecordsMode;
    m_dbPath = dbPath;
    m_cylinderNotation = cylinderNotation;
    m_diopterPrecision = diopterPrecision;
    m_axisPrecision = axisPrecision;
    m_keratometryIndex = keratometryIndex;
    m_configuration = config;
}

bool ScreeningWorker::interruptionRequested()
{
    // Looks at the calling thread, so it has to be called on the batch thread; the helper threads
    // of screenRecords() need the batch thread's own pointer instead.
    return QThread::currentThread()->isInterruptionRequested();
}

void ScreeningWorker::run()
{
    BVScreening store;
    store.useConfiguration(m_configuration);
    {
        // Added here and not in the constructor because a Qt SQL connection may be used only on
        // the thread that created it. The braces end the handle's life before removeDatabase(),
        // which must not run while a handle or query on the connection exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_dbPath);
        // Read-only: a missing file is an error, never an empty database created in
        // its place (which the next start would take for a legacy file).
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(Intervals::ms(kBusyTimeoutMs)));
        // The path is tested first because SQLite takes an empty name as a request for a temporary
        // database, not as an error.
        if (m_dbPath.isEmpty() || !db.open()) {
            const QString reason =
                m_dbPath.isEmpty() ? QStringLiteral("no database file") : db.lastError().text();
            emit error(QStringLiteral("ScreeningWorker: could not open database: ") + reason);
        } else {
            screenRecords(db, store);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    // Reached after a failed open and after an interruption too. The controller quits the thread
    // and deletes the worker on this signal, so no path may leave without it.
    emit finished();
}

void ScreeningWorker::screenRecords(const QSqlDatabase& db, const BVScreening& store)
{
    if (m_records.isEmpty())
        return;
    const FieldCipher cipher(DeploymentSettings::fieldCipherPassphrase());
    // Taken once, so that every age in the batch is counted to the same day even if it runs past
    // midnight.
    const QDate today = Clock::today();

    // The enciphered study identifier of each record; the cipher is deterministic, so
    // the database's identifiers are compared in that form.
    QList<QString> studyIds(m_records.size());
    // Each distinct identifier is enciphered once: a patient with 50 records costs one encryption
    // and 49 lookups.
    QHash<QString, QString> enciphered;
    QSet<QString> wantedPatients;
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (i % 4096 == 0 && interruptionRequested())
            return;
        const QString& plain = m_records[i].studyId;
        // The record's entry in studyIds stays empty, which is how the later steps recognise a
        // record without a patient.
        if (plain.isEmpty())
            continue;
        auto it = enciphered.find(plain);
        if (it == enciphered.end())
            it = enciphered.insert(plain, cipher.encrypt(plain));
        studyIds[i] = *it;
        wantedPatients.insert(*it);
    }

    ScreeningBatchReader reader(db);
    QString readError;
    // Keeps the text of the first failed read only, since later steps may fail or be skipped as a
    // consequence of it.
    const auto read = [&readError, &reader](bool ok) {
        if (!ok && readError.isEmpty())
            readError = reader.lastError();
        return ok;
    };
    // A read with nothing to ask for is skipped and counts as done, so that it does not make
    // records unread.
    const bool patientsRead = wantedPatients.isEmpty() || read(reader.readPatients(wantedPatients));
    const bool keysNeeded = m_allRecordsMode || !wantedPatients.isEmpty();
    // In all-records mode the records name their result sets themselves, so no patient's latest
    // set is asked for and the set passed is empty.
    const bool keysRead =
        !keysNeeded || read(reader.readResultKeys(m_allRecordsMode ? QSet<QString>() : wantedPatients));
    if (interruptionRequested())
        return;

    // The result set of each record; none in patient mode for a patient without one.
    QList<std::optional<ScreeningBatchReader::SetKey>> sets(m_records.size());
    // Records that name the same result set share one entry, so its measurements are fetched once.
    QSet<ScreeningBatchReader::SetKey> wantedSets;
    wantedSets.reserve(m_records.size());
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (m_allRecordsMode) {
            const Record& record = m_records[i];
            // The key must come from this reader: it holds the reader's own number for the serial
            // text, which means nothing to another reader.
            sets[i] = reader.setKey(record.patientId, record.serialNumber, record.resetIndex);
        } else if (const ScreeningBatchReader::SetKey* latest = reader.latestSet(studyIds[i])) {
            sets[i] = *latest;
        }
        if (sets[i])
            wantedSets.insert(*sets[i]);
    }
    // The measurements are fetched by the ids the key pass found, so without that pass there is
    // nothing to fetch and every record depending on it stays unread.
    const bool measurementsRead =
        keysRead && (wantedSets.isEmpty() || read(reader.readLatestMeasurements(wantedSets)));

    // Deciphering and age calculation are done here once per patient, before the threads start,
    // which then only look the summary up.
    QHash<QString, PatientSummary> patients;
    for (const QString& studyId : std::as_const(wantedPatients)) {
        if (const ScreeningBatchReader::Patient* patient = reader.patient(studyId)) {
            patients.insert(studyId,
                            PatientSummary{PatientAge::months(cipher.decrypt(patient->birthday), today),
                                           ScreeningDerivedValues::prismValue(patient->prismRight),
                                           ScreeningDerivedValues::prismValue(patient->prismLeft)});
        }
    }
    // Stands in for a record without a study identifier and for an identifier that has no patient
    // row.
    const PatientSummary unknownPatient{PatientAge::unknownMonths, 0.0, 0.0};

    // The verdict of each record: none when it was not read.
    enum Verdict : signed char { Unread = -1, Failed = 0, Passed = 1 };
    // Called on several threads at once: it only reads what is shared.
    const auto verdictOf = [&](qsizetype i, const BVScreening& evaluator) {
        // at(), constFind() and as_const() matter here: non-const access to a Qt container may
        // detach it, which is a write, and several threads would then race on it.
        const QString& studyId = studyIds.at(i);
        const std::optional<ScreeningBatchReader::SetKey>& set = sets.at(i);
        // keysRead separates a patient known to have no results from one whose results could not
        // be looked up; the latter must fall through to Unread.
        if (!m_allRecordsMode && (studyId.isEmpty() || (keysRead && !set)))
            return Passed; // a patient without results has nothing to fail
        // A failed patient read affects only records that name a patient. Past this line the set
        // is present: all-records mode always fills it, and patient mode has returned above if it
        // is missing.
        if (!measurementsRead || (!studyId.isEmpty() && !patientsRead))
            return Unread;
        std::optional<ScreeningMeasurement> right;
        std::optional<ScreeningMeasurement> left;
        if (const auto* latest = std::as_const(reader).latestMeasurements(*set)) {
            if (latest->right)
                right = latest->right->toScreeningMeasurement();
            if (latest->left)
                left = latest->left->toScreeningMeasurement();
        }
        const auto patient = std::as_const(patients).constFind(studyId);
        // The pointers lead to this call's own copies, which screenMeasurements() changes in
        // place; the reader's measurements stay as they are for other records of the same set.
        return screenMeasurements(right ? &*right : nullptr, left ? &*left : nullptr,
                                  patient == patients.cend() ? unknownPatient : *patient, evaluator)
                   ? Passed
                   : Failed;
    };

    // The records are screened in blocks, each shared out among threads with a store of
    // their own (a store builds its evaluator on first use); the verdicts of a block
    // are then delivered in record order, each and in one batch.
    QThread* const batchThread = QThread::currentThread();
    // A count of 12 becomes 8, the batch thread and seven helpers; a count of 1 leaves the batch
    // thread to work alone.
    const int threadCount = std::clamp(QThread::idealThreadCount(), 1, kMaxScreeningThreads);
    std::vector<std::unique_ptr<BVScreening>> helperStores;
    for (int t = 1; t < threadCount; ++t) {
        helperStores.push_back(std::make_unique<BVScreening>());
        helperStores.back()->useConfiguration(m_configuration);
    }
    // One byte per record, written without a lock because no two threads write the same element. A
    // std::vector<bool> would not do, as its neighbouring bits share memory.
    std::vector<signed char> verdicts(size_t(m_records.size()), Unread);
    int unread = 0;
    for (qsizetype first = 0; first < m_records.size(); first += kRecordsPerDelivery) {
        // 20000 records make blocks starting at 0, 8192 and 16384, the last ending at 20000.
        const qsizetype end = std::min<qsizetype>(first + kRecordsPerDelivery, m_records.size());
        const auto screenRange = [&](qsizetype from, qsizetype to, const BVScreening& evaluator) {
            // The batch thread's flag is asked for by pointer, since currentThread() in a helper
            // would give the helper, which nobody interrupts.
            for (qsizetype i = from; i < to && !batchThread->isInterruptionRequested(); ++i)
                verdicts[size_t(i)] = verdictOf(i, evaluator);
        };
        // Rounded up so that the shares cover the block. With 10 records and 8 threads the share
        // is 17 / 8 = 2: the batch thread takes 0 and 1, four helpers start at 2, 4, 6 and 8, and
        // the loop ends at 10 without starting the rest.
        const qsizetype share = (end - first + threadCount - 1) / threadCount;
        std::vector<std::thread> helpers;
        for (int t = 1; t < threadCount && first + t * share < end; ++t)
            helpers.emplace_back(screenRange, first + t * share, std::min(end, first + (t + 1) * share),
                                 std::cref(*helperStores[size_t(t - 1)]));
        screenRange(first, std::min(end, first + share), store);
        // Joined before the verdicts are read, and before any return: destroying a std::thread
        // that is still joinable ends the process.
        for (std::thread& helper : helpers)
            helper.join();
        // An interrupted block may hold records nobody screened. Leaving here drops the whole
        // block, so they are not counted below as read failures.
        if (interruptionRequested())
            return;
        QList<int> indices;
        QList<bool> passed;
        for (qsizetype i = first; i < end; ++i) {
            const signed char verdict = verdicts[size_t(i)];
            // Unread records get no verdict, so the indices delivered can have gaps and a receiver
            // must go by the index, not by position.
            if (verdict == Unread) {
                ++unread;
                continue;
            }
            emit resultReady(int(i), verdict == Passed);
            indices.append(int(i));
            passed.append(verdict == Passed);
        }
        if (!indices.isEmpty())
            emit resultsReady(indices, passed);
    }
    // Failures are reported once for the batch, after the verdicts of the other records, and not
    // once per record.
    if (unread > 0) {
        qWarning().noquote() << "[ScreeningWorker]" << unread << "records could not be read:" << readError;
        emit error(
            QStringLiteral("ScreeningWorker: %1 records could not be read: %2").arg(unread).arg(readError));
    }
}

bool ScreeningWorker::screenMeasurements(ScreeningMeasurement* right, ScreeningMeasurement* left,
                                         const PatientSummary& patient, const BVScreening& store) const
{
    prepareForScreening(right, left, patient.prismRight, patient.prismLeft);
    bool passed = true;
    // passes() stands before the && so that it is called for the second eye even when the first
    // has failed. With both eyes null the loop does nothing and the result is true.
    for (const ScreeningMeasurement* eye : {right, left}) {
        if (eye)
            passed = store.passes(*eye, patient.ageMonths) && passed;
    }
    return passed;
}

void ScreeningWorker::prepareForScreening(ScreeningMeasurement* right, ScreeningMeasurement* left,
                                          double prismRight, double prismLeft) const
{
    namespace Derived = ScreeningDerivedValues;
    using M = ScreeningMeasurement;
    for (const auto& [eye, prism] : {std::pair{right, prismRight}, std::pair{left, prismLeft}}) {
        if (!eye)
            continue;
        double sphere = eye->number(M::S);
        double cylinder = eye->number(M::C);
        double axis = eye->number(M::A);
        double sphericalEquivalent = eye->number(M::Se);
        // Converted first and written back, so that the derived values below are calculated on a
        // measurement that already holds the displayed numbers.
        toDisplay(sphere, cylinder, axis, sphericalEquivalent);
        eye->set(M::S, sphere);
        eye->set(M::C, cylinder);
        eye->set(M::A, axis);
        eye->set(M::Se, sphericalEquivalent);
        // The corneal powers as the records list shows them, as the CSV export screens them.
        Derived::calculateCornealPowers(*eye, m_keratometryIndex);
        Derived::calculateHyperopia(*eye);
        Derived::calculateMyopia(*eye);
        Derived::calculateAstigmatism(*eye);
        Derived::calculateStrabismus(*eye, prism);
        Derived::calculatekAstigmatism(*eye);
        Derived::calculateRmsHoa(*eye);
    }
    // These compare the eyes, so they need both; with one eye missing the values stay 0 and
    // unavailable, as toScreeningMeasurement() left them. The left eye goes first in both calls.
    if (right && left) {
        Derived::calculateAnisometropia(*left, *right);
        Derived::calculatekAnisometropia(*left, *right);
    }
}

void ScreeningWorker::applyDisplayConfig(QList<QVariant>& rows) const
{
    forEachRow(rows, [this](QVariantMap& row) {
        const auto sphereAt = row.find(kS);
        const auto cylinderAt = row.find(kC);
        const auto axisAt = row.find(kA);
        // A row lacking any of the three is left untouched, because the notation step needs them
        // together.
        if (sphereAt == row.end() || cylinderAt == row.end() || axisAt == row.end())
            return;
        double sphere = sphereAt->toDouble();
        double cylinder = cylinderAt->toDouble();
        double axis = axisAt->toDouble();
        double sphericalEquivalent = row.value(kSe).toDouble();
        toDisplay(sphere, cylinder, axis, sphericalEquivalent);
        *sphereAt = sphere;
        *cylinderAt = cylinder;
        *axisAt = axis;
        // A row without a spherical equivalent is converted with 0 in its place and has the key
        // afterwards.
        row.insert(kSe, sphericalEquivalent);
    });
}

void ScreeningWorker::toDisplay(double& sphere, double& cylinder, double& axis,
                                double& sphericalEquivalent) const
{
    using namespace UnitDisplayConversion;
    // The notation comes before the rounding, so that what is rounded is the converted value;
    // rounding first would carry the rounding error into the conversion.
    applyCylinderNotation(Variant::MeasurementMap, sphere, cylinder, axis, sphericalEquivalent,
                          m_cylinderNotation);
    for (double* value : {&sphere, &cylinder, &sphericalEquivalent})
        UnitDisplayConversion::applyDiopterPrecision(*value, m_diopterPrecision);
    UnitDisplayConversion::applyAxisPrecision(Variant::MeasurementMap, axis, m_axisPrecision);
}

void ScreeningWorker::calculateHyperopia(QList<QVariant>& rows) const
{
    // The cast picks the overload that takes a map; the same name also takes a
    // ScreeningMeasurement, and a template parameter cannot choose between them.
    forEachRow(rows, MapStep(ScreeningDerivedValues::calculateHyperopia));
}

void ScreeningWorker::calculateMyopia(QList<QVariant>& rows) const
{
    forEachRow(rows, MapStep(ScreeningDerivedValues::calculateMyopia));
}

void ScreeningWorker::calculateAstigmatism(QList<QVariant>& rows) const
{
    forEachRow(rows, MapStep(ScreeningDerivedValues::calculateAstigmatism));
}

void ScreeningWorker::calculateAnisometropia(QList<QVariant>& rows, QList<QVariant>& otherEyeRows) const
{
    // No cast is needed here, since pairUp() declares the function type it takes and that selects
    // the map overload.
    pairUp(rows, otherEyeRows, QStringLiteral("anisometropia"),
           ScreeningDerivedValues::calculateAnisometropia);
}

void ScreeningWorker::calculateStrabismus(QList<QVariant>& rows, double prism) const
{
    // A lambda, because the step needs the prism beside the row; the same prism applies to every
    // row, so the list should hold one eye of one patient.
    forEachRow(rows, [prism](QVariantMap& row) { ScreeningDerivedValues::calculateStrabismus(row, prism); });
}

void ScreeningWorker::calculatekAstigmatism(QList<QVariant>& rows) const
{
    forEachRow(rows, MapStep(ScreeningDerivedValues::calculatekAstigmatism));
}

void ScreeningWorker::calculatekAnisometropia(QList<QVariant>& rows, QList<QVariant>& otherEyeRows) const
{
    pairUp(rows, otherEyeRows, QStringLiteral("kAnisometropia"),
           ScreeningDerivedValues::calculatekAnisometropia);
}

void ScreeningWorker::calculateRmsHoa(QList<QVariant>& rows) const
{
    forEachRow(rows, MapStep(ScreeningDerivedValues::calculateRmsHoa));
}
