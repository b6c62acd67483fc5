/*
 * Reads in bulk what screening needs for many studies: patient data, the set measured last for a
 * study, and the newest measurement of either eye in a set. Each read runs one query over a whole
 * table and picks the wanted rows in C++, which avoids a query per study. readLatestSets finds the
 * SetKeys that readLatestMeasurements takes, so it comes first. Results gather in member
 * containers that no read clears, and the lookups point into them. A failed query returns false
 * and leaves its text in m_lastError.
 */
#include "screeningbatchreader.h"

#include <QHashFunctions>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {
// The numeric columns of a measurement, in the order Measurement keeps them.
const char* const kMeasurementColumns =
    "measurement_number, sphere, cylinder, axis, se, measure_mode, k_error_type, k1_mm, k2_mm, "
    "k1_diopter, k2_diopter, k1_axis, k2_axis, k_avg_mm, k_avg_diopter, k_cyl_diopter, k_cyl_axis, pupil, "
    "patient_id, reset_index, zk1, zk2, zk3, zk4, zk5, zk6, zk7, zk8, zk9, zk10, zk11, zk12, zk13, zk14, "
    "zk15, zk16, zk17, zk18, zk19, zk20, zk21";
// Index of zk1 in the list above, counted from 0. Key zk0 therefore reads column zk1, and key zk20
// reads zk21 at index 40, so m_numbers needs 41 entries. Reordering the columns means changing
// this, the indices in rowKeys and those in readLatestMeasurements together.
constexpr int kFirstZernike = 20;

// How a key of the result row gets its value.
enum class Source { Number, Integer, Serial, True, ScreeningAvailable, Zero, False };
struct RowKey
{
    QString key;
    Source source;
    // Index into m_numbers for Number and Integer; the other sources keep -1 and toResultRow does
    // not read it for them.
    int column = -1;
};

// The keys of a result row in the map's own order, so that a row is built by
// appending. Derived values start as 0 and unavailable.
const std::vector<RowKey>& rowKeys()
{
    static const std::vector<RowKey> keys = [] {
        std::vector<RowKey> out{
            {QStringLiteral("display"), Source::True},
            {QStringLiteral("goodResultNumber"), Source::Integer, 0},
            {QStringLiteral("s"), Source::Number, 1},
            {QStringLiteral("c"), Source::Number, 2},
            {QStringLiteral("a"), Source::Number, 3},
            {QStringLiteral("se"), Source::Number, 4},
            {QStringLiteral("measureMode"), Source::Integer, 5},
            {QStringLiteral("kErrorType"), Source::Integer, 6},
            {QStringLiteral("k1Mm"), Source::Number, 7},
            {QStringLiteral("k2Mm"), Source::Number, 8},
            {QStringLiteral("k1Diopter"), Source::Number, 9},
            {QStringLiteral("k2Diopter"), Source::Number, 10},
            {QStringLiteral("k1Axis"), Source::Number, 11},
            {QStringLiteral("k2Axis"), Source::Number, 12},
            {QStringLiteral("kAvgMm"), Source::Number, 13},
            {QStringLiteral("kAvgDiopter"), Source::Number, 14},
            {QStringLiteral("kCylDiopter"), Source::Number, 15},
            {QStringLiteral("kCylAxis"), Source::Number, 16},
            {QStringLiteral("spotSize"), Source::Number, 17},
            {QStringLiteral("patientId"), Source::Integer, 18},
            {QStringLiteral("resetIndex"), Source::Integer, 19},
            {QStringLiteral("serialNumber"), Source::Serial},
            {QStringLiteral("screeningAvailable"), Source::ScreeningAvailable},
        };
        for (int j = 0; j < 21; ++j)
            out.push_back({QStringLiteral("zk%1").arg(j), Source::Number, kFirstZernike + j});
        for (const char* key : {"hyperopia", "myopia", "astigmatism", "anisometropia", "strabismus",
                                "kAnisometropia", "kAstigmatism", "rmshoa"})
            out.push_back({QString::fromLatin1(key), Source::Zero});
        for (const char* key : {"anisometropiaAvailable", "kAnisometropiaAvailable", "rmshoaAvailable"})
            out.push_back({QString::fromLatin1(key), Source::False});
        // Text order puts zk10 before zk2, so appending in numeric order would not do. toResultRow
        // inserts with the end as its hint, which is quick only while each key sorts after the one
        // before.
        std::sort(out.begin(), out.end(), [](const RowKey& a, const RowKey& b) { return a.key < b.key; });
        return out;
    }();
    return keys;
}

// A stored date in the sortable form "yyyy-MM-dd HH:mm[:ss]"; empty for a text of
// neither stored form, which never counts as the latest.
const char* const kSortableDate =
    "CASE WHEN d GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9] [0-9][0-9]:[0-9][0-9]' "
    "OR d GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]' "
    "THEN substr(d, 7, 4) || '-' || substr(d, 4, 2) || '-' || substr(d, 1, 2) || ' ' || substr(d, 12) "
    "ELSE '' END";
} // namespace

// Keys that compare equal must hash alike, so a field may be mixed in here only if equality
// compares it too.
size_t qHash(const ScreeningBatchReader::SetKey& key, size_t seed)
{
    return qHashMulti(seed, key.patientId, key.serialNumber, key.resetIndex);
}

// Walks rowKeys and takes each value from the source named there. The source also fixes the type
// in the map: int for Integer, double for Zero, bool for the flags.
QVariantMap ScreeningBatchReader::Measurement::toResultRow(bool screeningAvailable) const
{
    QVariantMap row;
    for (const RowKey& key : rowKeys()) {
        QVariant value;
        switch (key.source) {
        case Source::Number:
            value = m_numbers[key.column];
            break;
        case Source::Integer:
            value = int(m_numbers[key.column]);
            break;
        case Source::Serial:
            value = m_serialNumber;
            break;
        case Source::True:
            value = true;
            break;
        case Source::ScreeningAvailable:
            value = screeningAvailable;
            break;
        case Source::Zero:
            value = 0.0;
            break;
        case Source::False:
            value = false;
            break;
        }
        row.insert(row.cend(), key.key, value);
    }
    return row;
}

// QSqlDatabase is a handle to a connection that Qt lets only its own thread use, so the reads must
// run in that thread.
ScreeningBatchReader::ScreeningBatchReader(QSqlDatabase db)
    : m_db(std::move(db))
{}

// Forward-only must be set before exec; it spares caching the rows, and the reads only step with
// next. m_lastError changes on failure only, so it can still hold an old text after a success.
bool ScreeningBatchReader::execute(QSqlQuery& query, const QString& sql)
{
    query.setForwardOnly(true);
    if (query.exec(sql))
        return true;
    m_lastError = query.lastError().text();
    return false;
}

// An id without a row is not an error: it stays absent and patient() returns null for it. The
// prisms are kept as raw QVariants because the stored value may be text.
bool ScreeningBatchReader::readPatients(const QSet<QString>& studyIds)
{
    QSqlQuery query(m_db);
    if (!execute(query, QStringLiteral("SELECT study_ID, patient_birthday, subjective_prism_right, "
                                       "subjective_prism_left FROM patients")))
        return false;
    while (query.next()) {
        const QString studyId = query.value(0).toString();
        if (studyIds.contains(studyId))
            m_patients.insert(studyId, Patient{query.value(1).toString(), query.value(2), query.value(3)});
    }
    return true;
}

bool ScreeningBatchReader::readLatestSets(const QSet<QString>& studyIds)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // trim lets the patterns match despite outer spaces. 05/03/2024 09:15 becomes 2024-03-05
    // 09:15, which MAX can compare as text, while the stored form would rank by day first. A null
    // date matches neither pattern and ends as the empty text.
    const QString sql =
        QStringLiteral("SELECT study_ID, patient_id, device_serial_number, reset_index, "
                       "MAX(%1), MAX(id) FROM (SELECT study_ID, patient_id, "
                       "device_serial_number, reset_index, trim(datetime) AS d, id FROM results "
                       "WHERE study_ID IS NOT NULL) "
                       "GROUP BY study_ID, patient_id, device_serial_number, reset_index")
            .arg(QLatin1String(kSortableDate));
    if (!execute(query, sql))
        return false;
    struct Latest
    {
        QString date;
        qint64 id = 0;
    };
    QHash<QString, Latest> latest;
    while (query.next()) {
        const QString studyId = query.value(0).toString();
        if (!studyIds.contains(studyId))
            continue;
        const Latest candidate{query.value(4).toString(), query.value(5).toLongLong()};
        const auto it = latest.constFind(studyId);
        // The date decides and the id only breaks a tie: with equal dates, id 52 beats id 40. An
        // empty date loses to a real one, yet a study whose sets all lack a date still gets the
        // set with the highest id.
        if (it != latest.cend() && std::tie(it->date, it->id) >= std::tie(candidate.date, candidate.id))
            continue;
        latest.insert(studyId, candidate);
        m_latestSets.insert(
            studyId, SetKey{query.value(1).toInt(), query.value(2).toString(), query.value(3).toInt()});
    }
    return true;
}

// Takes the row with the highest id for each eye of a set, whatever its date, and files it under
// that set.
bool ScreeningBatchReader::readLatestMeasurements(const QSet<SetKey>& sets)
{
    QSqlQuery query(m_db);
    const QString sql = QStringLiteral("SELECT device_serial_number, eye, %1 FROM results WHERE id IN "
                                       "(SELECT MAX(id) FROM results "
                                       "GROUP BY patient_id, device_serial_number, reset_index, eye)")
                            .arg(QLatin1String(kMeasurementColumns));
    if (!execute(query, sql))
        return false;
    // The serial number and the eye come before the numeric columns, so patient_id, index 18 in
    // the list, is query column 20 and reset_index is 21.
    constexpr int kFirstNumber = 2;
    const int patientIdColumn = kFirstNumber + 18;
    const int resetIndexColumn = kFirstNumber + 19;
    while (query.next()) {
        const SetKey set{query.value(patientIdColumn).toInt(), query.value(0).toString(),
                         query.value(resetIndexColumn).toInt()};
        if (!sets.contains(set))
            continue;
        const QString eye = query.value(1).toString();
        const bool right = eye == QLatin1String("OD");
        // Any other eye text is dropped; otherwise it would be filed as a left eye.
        if (!right && eye != QLatin1String("OS"))
            continue;
        Measurement measurement;
        measurement.m_serialNumber = set.serialNumber;
        for (int i = 0; i < int(measurement.m_numbers.size()); ++i)
            measurement.m_numbers[i] = query.value(kFirstNumber + i).toDouble();
        // The first eye found creates the entry and the other eye joins it; an eye without a row
        // keeps its default content.
        LatestMeasurements& latest = m_measurements[set];
        (right ? latest.right : latest.left) = std::move(measurement);
    }
    return true;
}

// Null when the id was not read. The pointer refers to an entry of m_patients, so do not hold it
// across another read or beyond the reader's life; the two lookups below work the same way.
const ScreeningBatchReader::Patient* ScreeningBatchReader::patient(const QString& studyId) const
{
    const auto it = m_patients.constFind(studyId);
    return it == m_patients.cend() ? nullptr : &*it;
}

const ScreeningBatchReader::SetKey* ScreeningBatchReader::latestSet(const QString& studyId) const
{
    const auto it = m_latestSets.constFind(studyId);
    return it == m_latestSets.cend() ? nullptr : &*it;
}

const ScreeningBatchReader::LatestMeasurements*
ScreeningBatchReader::latestMeasurements(const SetKey& set) const
{
    const auto it = m_measurements.constFind(set);
    return it == m_measurements.cend() ? nullptr : &*it;
}
