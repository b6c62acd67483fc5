/*
 * Screens a batch of records against the configured guideline and reports pass or fail for a
 * record by its index. setParams() must store the input before run() starts; run() opens a
 * read-only connection, hands it to screenRecords() and emits finished() at the end, after errors
 * as well. screenRecords() first gathers the wanted patients and result sets, reads them in bulk,
 * and only then goes through the records one at a time. For each it can judge, screenRows() brings
 * both eyes' rows to display form, adds the derived values in place and asks the BVScreening store
 * for the verdict.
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
#include "unitdisplayconversion.h"

#include <QDebug>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QUuid>

#include <optional>

namespace {
// How long a read waits for a writer's lock before it fails.
constexpr int kBusyTimeoutMs = 5000;

const QString kS = QStringLiteral("s");
const QString kC = QStringLiteral("c");
const QString kA = QStringLiteral("a");
const QString kSe = QStringLiteral("se");

// Calls f on the map each element holds, changing it in place (no copy of the row).
template <typename F> void forEachRow(QList<QVariant>& rows, F f)
{
    for (QVariant& row : rows) {
        if (row.metaType() == QMetaType::fromType<QVariantMap>()) {
            // The non-const data() detaches the variant first, so another holder of the same row
            // does not see the change.
            f(*static_cast<QVariantMap*>(row.data()));
        } else {
            // Any other type is converted and stored back as a map; one that cannot be converted
            // becomes an empty map before f sees it.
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
    // With one right row and no left row, pairs is 0 and the right row gets 0.0 and false without
    // calculate being called.
    const qsizetype pairs = std::min(rowsA.size(), rowsB.size());
    const QString flagKey = key + QStringLiteral("Available");
    for (QList<QVariant>* rows : {&rowsA, &rowsB}) {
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

// The row of an eye that is screened; none when the list has none.
const QVariantMap* screenedRow(const QList<QVariant>& rows)
{
    for (const QVariant& row : rows) {
        if (row.metaType() != QMetaType::fromType<QVariantMap>())
            continue;
        // The returned pointer refers to the map inside the list, so it holds only while the list
        // is left unchanged.
        const auto* map = static_cast<const QVariantMap*>(row.constData());
        if (map->value(QStringLiteral("screeningAvailable")).toBool())
            return map;
    }
    return nullptr;
}
} // namespace

// Qt keeps connections by name for the whole program, and adding one under a name in use replaces
// the old one; a fresh UUID keeps workers apart.
ScreeningWorker::ScreeningWorker(QObject* parent)
    : QObject(parent)
    , m_connectionName(QUuid::createUuid().toString())
{}

ScreeningWorker::~ScreeningWorker()
{
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void ScreeningWorker::setParams(const QVariantList& records, bool allRecordsMode, const QString& dbPath,
                                int cylinderNotation, int diopterPrecision, int axisPrecision,
                                int keratometryIndex, const QVariantMap& config)
{
    m_records = records;
    m_allRecordsMode = allRecordsMode;
    m_dbPath = dbPath;
    m_cylinderNotation = cylinderNotation;
    m_diopterPrecision = diopterPrecision;
    m_axisPrecision = axisPrecision;
    m_keratometryIndex = keratometryIndex;
    m_configuration = config;
}

// Asks the thread that executes the call, so it answers for this worker only when called from the
// thread run() is on.
bool ScreeningWorker::interruptionRequested()
{
    return QThread::currentThread()->isInterruptionRequested();
}

void ScreeningWorker::run()
{
    BVScreening store;
    store.useConfiguration(m_configuration);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_dbPath);
        // Read-only: a missing file is an error, never an empty database created in
        // its place (which the next start would take for a legacy file).
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(Intervals::ms(kBusyTimeoutMs)));
        // The empty path is caught before open() because SQLite takes an empty file name as a new
        // temporary database.
        if (m_dbPath.isEmpty() || !db.open()) {
            const QString reason =
                m_dbPath.isEmpty() ? QStringLiteral("no database file") : db.lastError().text();
            emit error(QStringLiteral("ScreeningWorker: could not open database: ") + reason);
        } else {
            screenRecords(db, store);
            db.close();
        }
    }
    // db has gone out of scope in the block above: Qt warns about a connection removed while a
    // QSqlDatabase still refers to it.
    QSqlDatabase::removeDatabase(m_connectionName);
    emit finished();
}

void ScreeningWorker::screenRecords(const QSqlDatabase& db, const BVScreening& store)
{
    if (m_records.isEmpty())
        return;
    const FieldCipher cipher(DeploymentSettings::fieldCipherPassphrase());
    const QDate today = Clock::today();

    // The enciphered study identifier of each record; the cipher is deterministic, so
    // the database's identifiers are compared in that form.
    QList<QString> studyIds(m_records.size());
    // Each distinct identifier is enciphered once, and later records of the same patient reuse the
    // text.
    QHash<QString, QString> enciphered;
    QSet<QString> wantedPatients;
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (i % 4096 == 0 && interruptionRequested())
            return;
        const QString plain = m_records[i].toMap().value(QStringLiteral("studyID")).toString();
        // Such a record keeps an empty text in studyIds and adds no wanted patient; the loop over
        // the records below tells it by that.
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
    // Keeps the text of the first failed read, since a later failure would replace the reader's
    // own last error.
    const auto read = [&readError, &reader](bool ok) {
        if (!ok && readError.isEmpty())
            readError = reader.lastError();
        return ok;
    };
    const bool patientsRead = wantedPatients.isEmpty() || read(reader.readPatients(wantedPatients));
    // In patient mode with no identifier at all the key read must be skipped: an empty set tells
    // readResultKeys() to read every set without finding latest ones.
    const bool keysNeeded = m_allRecordsMode || !wantedPatients.isEmpty();
    const bool keysRead =
        !keysNeeded || read(reader.readResultKeys(m_allRecordsMode ? QSet<QString>() : wantedPatients));
    if (interruptionRequested())
        return;

    // The result set of each record; none in patient mode for a patient without one.
    QList<std::optional<ScreeningBatchReader::SetKey>> sets(m_records.size());
    QSet<ScreeningBatchReader::SetKey> wantedSets;
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (m_allRecordsMode) {
            const QVariantMap record = m_records[i].toMap();
            sets[i] = ScreeningBatchReader::SetKey{record.value(QStringLiteral("patientId")).toInt(),
                                                   record.value(QStringLiteral("serialNumber")).toString(),
                                                   record.value(QStringLiteral("resetIndex")).toInt()};
        } else if (const ScreeningBatchReader::SetKey* latest = reader.latestSet(studyIds[i])) {
            sets[i] = *latest;
        }
        // Records that share a result set add it once, so its measurements are read once.
        if (sets[i])
            wantedSets.insert(*sets[i]);
    }
    // readLatestMeasurements() looks up ids that readResultKeys() collected, so it is not tried
    // after a failed key read.
    const bool measurementsRead =
        keysRead && (wantedSets.isEmpty() || read(reader.readLatestMeasurements(wantedSets)));

    // Birthdays are deciphered and ages worked out here once per patient, not again for each
    // record.
    QHash<QString, PatientSummary> patients;
    for (const QString& studyId : std::as_const(wantedPatients)) {
        if (const ScreeningBatchReader::Patient* patient = reader.patient(studyId)) {
            patients.insert(studyId,
                            PatientSummary{PatientAge::months(cipher.decrypt(patient->birthday), today),
                                           ScreeningDerivedValues::prismValue(patient->prismRight),
                                           ScreeningDerivedValues::prismValue(patient->prismLeft)});
        }
    }
    const PatientSummary unknownPatient{PatientAge::unknownMonths, 0.0, 0.0};

    int unread = 0;
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (interruptionRequested())
            return;
        const QString& studyId = studyIds[i];
        // keysRead matters: after a failed key read a missing set means unknown, not no results,
        // so the record falls through to the unread count instead of passing.
        if (!m_allRecordsMode && (studyId.isEmpty() || (keysRead && !sets[i]))) {
            emit resultReady(int(i), true); // a patient without results has nothing to fail
            continue;
        }
        // A record without an identifier needs no patient data, so a failed patient read does not
        // stop it. Unread records get no resultReady().
        if (!measurementsRead || (!studyId.isEmpty() && !patientsRead)) {
            ++unread;
            continue;
        }
        QList<QVariant> right;
        QList<QVariant> left;
        // sets[i] has a value here: all-records mode fills it for every record, and in patient
        // mode the test above has skipped the records without one. A set with no measurement
        // leaves both lists empty, which screenRows() passes.
        if (const auto* latest = reader.latestMeasurements(*sets[i])) {
            if (latest->right)
                right.append(latest->right->toResultRow(true));
            if (latest->left)
                left.append(latest->left->toResultRow(true));
        }
        const auto patient = patients.constFind(studyId);
        emit resultReady(
            int(i), screenRows(right, left, patient == patients.cend() ? unknownPatient : *patient, store));
    }
    if (unread > 0) {
        qWarning().noquote() << "[ScreeningWorker]" << unread << "records could not be read:" << readError;
        emit error(
            QStringLiteral("ScreeningWorker: %1 records could not be read: %2").arg(unread).arg(readError));
    }
}

// The order counts: notation and precision first, so the derived values are computed from the
// values as displayed, then the corneal powers, then the derived values, and the verdict last,
// when the rows hold them all. Both lists are changed in place.
bool ScreeningWorker::screenRows(QList<QVariant>& right, QList<QVariant>& left, const PatientSummary& patient,
                                 const BVScreening& store) const
{
    applyDisplayConfig(right);
    applyDisplayConfig(left);
    // The corneal powers as the records list shows them, as the CSV export screens them.
    for (QList<QVariant>* rows : {&right, &left}) {
        forEachRow(*rows, [this](QVariantMap& row) {
            ScreeningDerivedValues::calculateCornealPowers(row, m_keratometryIndex);
        });
    }
    calculateHyperopia(right);
    calculateHyperopia(left);
    calculateMyopia(right);
    calculateMyopia(left);
    calculateAstigmatism(right);
    calculateAstigmatism(left);
    calculateAnisometropia(left, right);
    calculateStrabismus(left, patient.prismLeft);
    calculateStrabismus(right, patient.prismRight);
    calculatekAstigmatism(right);
    calculatekAstigmatism(left);
    calculatekAnisometropia(left, right);
    calculateRmsHoa(right);
    calculateRmsHoa(left);

    // An eye without a measurement has nothing to fail.
    bool passed = true;
    for (const QList<QVariant>* rows : {&right, &left}) {
        // passes() comes first in the expression, so the second eye is evaluated even when the
        // first has failed. One failing eye fails the record.
        if (const QVariantMap* row = screenedRow(*rows))
            passed = store.passes(*row, patient.ageMonths) && passed;
    }
    return passed;
}

// A row without all three of s, c and a is left as it is. Otherwise a missing se reads as 0 and is
// added by the insert below.
void ScreeningWorker::applyDisplayConfig(QList<QVariant>& rows) const
{
    using namespace UnitDisplayConversion;
    forEachRow(rows, [this](QVariantMap& row) {
        const auto sphereAt = row.find(kS);
        const auto cylinderAt = row.find(kC);
        const auto axisAt = row.find(kA);
        if (sphereAt == row.end() || cylinderAt == row.end() || axisAt == row.end())
            return;
        double sphere = sphereAt->toDouble();
        double cylinder = cylinderAt->toDouble();
        double axis = axisAt->toDouble();
        double sphericalEquivalent = row.value(kSe).toDouble();
        applyCylinderNotation(Variant::MeasurementMap, sphere, cylinder, axis, sphericalEquivalent,
                              m_cylinderNotation);
        for (double* value : {&sphere, &cylinder, &sphericalEquivalent})
            UnitDisplayConversion::applyDiopterPrecision(*value, m_diopterPrecision);
        UnitDisplayConversion::applyAxisPrecision(Variant::MeasurementMap, axis, m_axisPrecision);
        *sphereAt = sphere;
        *cylinderAt = cylinder;
        *axisAt = axis;
        row.insert(kSe, sphericalEquivalent);
    });
}

void ScreeningWorker::calculateHyperopia(QList<QVariant>& rows) const
{
    forEachRow(rows, ScreeningDerivedValues::calculateHyperopia);
}

void ScreeningWorker::calculateMyopia(QList<QVariant>& rows) const
{
    forEachRow(rows, ScreeningDerivedValues::calculateMyopia);
}

void ScreeningWorker::calculateAstigmatism(QList<QVariant>& rows) const
{
    forEachRow(rows, ScreeningDerivedValues::calculateAstigmatism);
}

void ScreeningWorker::calculateAnisometropia(QList<QVariant>& rows, QList<QVariant>& otherEyeRows) const
{
    pairUp(rows, otherEyeRows, QStringLiteral("anisometropia"),
           ScreeningDerivedValues::calculateAnisometropia);
}

// The prism belongs to the patient, not to the measurement, so the caller passes the value of the
// matching eye.
void ScreeningWorker::calculateStrabismus(QList<QVariant>& rows, double prism) const
{
    forEachRow(rows, [prism](QVariantMap& row) { ScreeningDerivedValues::calculateStrabismus(row, prism); });
}

void ScreeningWorker::calculatekAstigmatism(QList<QVariant>& rows) const
{
    forEachRow(rows, ScreeningDerivedValues::calculatekAstigmatism);
}

void ScreeningWorker::calculatekAnisometropia(QList<QVariant>& rows, QList<QVariant>& otherEyeRows) const
{
    pairUp(rows, otherEyeRows, QStringLiteral("kAnisometropia"),
           ScreeningDerivedValues::calculatekAnisometropia);
}

void ScreeningWorker::calculateRmsHoa(QList<QVariant>& rows) const
{
    forEachRow(rows, ScreeningDerivedValues::calculateRmsHoa);
}
