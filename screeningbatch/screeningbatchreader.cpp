/*
 * Reads what a batch screening needs from the database in a few large passes and answers lookups
 * from memory. readPatients() and readResultKeys() scan whole tables and keep the wanted patients,
 * each set's latest measurement ids and each wanted patient's latest set; readLatestMeasurements()
 * depends on those ids and fetches the wide rows by id, over several connections when there are
 * many. Serial numbers are interned, so a set is keyed by small integers. A read that fails
 * returns false and leaves its text in m_lastError. The lookups at the end return null for what
 * was not found.
 */
#include "screeningbatchreader.h"

#include "rowvalue.h"
#include "sqlitestatement.h"

#include <QHashFunctions>
#include <QSqlError>
#include <QThread>

#include <algorithm>
#include <limits>
#include <thread>
#include <tuple>
#include <vector>

namespace {
// The numeric columns of a measurement, in the order Measurement keeps them.
const char* const kMeasurementColumns =
    "measurement_number, sphere, cylinder, axis, se, measure_mode, k_error_type, k1_mm, k2_mm, "
    "k1_diopter, k2_diopter, k1_axis, k2_axis, k_avg_mm, k_avg_diopter, k_cyl_diopter, k_cyl_axis, pupil, "
    "patient_id, reset_index, zk1, zk2, zk3, zk4, zk5, zk6, zk7, zk8, zk9, zk10, zk11, zk12, zk13, zk14, "
    "zk15, zk16, zk17, zk18, zk19, zk20, zk21";
// The position of zk1 in the list above: 20 columns come before it. Columns count from zk1 and
// fields from Zk0, so zk1 fills Zk0 and zk21 fills Zk0 + 20.
constexpr int kFirstZernike = 20;

// The field of each numeric column, in their order; integer columns are read as the
// export and the screens read them, the driver's value converted to an int (a NULL as
// 0, a fraction rounded), never cast.
struct ColumnField
{
    ScreeningMeasurement::Field field;
    bool integer = false;
};

const std::array<ColumnField, ScreeningBatchReader::kMeasurementNumbers>& columnFields()
{
    using M = ScreeningMeasurement;
    static const auto fields = [] {
        // Entry i must describe column i of kMeasurementColumns, as values are matched by position
        // alone; a column added to one list has to be added to the other at the same place.
        std::array<ColumnField, ScreeningBatchReader::kMeasurementNumbers> out{{
            {M::GoodResultNumber, true},
            {M::S},
            {M::C},
            {M::A},
            {M::Se},
            {M::MeasureMode, true},
            {M::KErrorType, true},
            {M::K1Mm},
            {M::K2Mm},
            {M::K1Diopter},
            {M::K2Diopter},
            {M::K1Axis},
            {M::K2Axis},
            {M::KAvgMm},
            {M::KAvgDiopter},
            {M::KCylDiopter},
            {M::KCylAxis},
            {M::SpotSize},
            {M::PatientId, true},
            {M::ResetIndex, true},
        }};
        for (int j = 0; j < 21; ++j)
            out[size_t(kFirstZernike + j)] = {M::Field(M::Zk0 + j)};
        return out;
    }();
    return fields;
}

constexpr int kIdsPerFetch = 500;
// A connection of its own reads at least this many fetches; at most this many read.
constexpr qsizetype kFetchesPerThread = 8;
constexpr int kMaxReadThreads = 8;

// A stored date ("dd/MM/yyyy HH:mm:ss" or "dd/MM/yyyy HH:mm", blanks around allowed)
// as the number yyyyMMddHHmmss, which orders like the time; -1 for any other text.
qint64 sortableDate(QByteArrayView text)
{
    text = text.trimmed();
    if (text.size() != 16 && text.size() != 19)
        return -1;
    const auto digits = [&text](int from, int count, qint64* out) {
        for (int i = from; i < from + count; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return false;
            *out = *out * 10 + (c - '0');
        }
        return true;
    };
    const auto separator = [&text](int at, char c) {
        return text[at] == c;
    };
    qint64 value = 0;
    // Read year, month, day, then time, so "05/03/2024 14:07" builds 202403051407, and the missing
    // seconds are added as 00 at the return: 20240305140700. Only digits and separators are
    // checked, not whether the day or hour exists.
    const bool ok = digits(6, 4, &value) && digits(3, 2, &value) && digits(0, 2, &value) &&
                    digits(11, 2, &value) && digits(14, 2, &value) && separator(2, '/') &&
                    separator(5, '/') && separator(10, ' ') && separator(13, ':') &&
                    (text.size() == 16 || (separator(16, ':') && digits(17, 2, &value)));
    if (!ok)
        return -1;
    return text.size() == 16 ? value * 100 : value;
}

// A stored measurement as RowValue::storedNumber reads the driver's value: NULL is NaN.
double storedNumber(const SqliteStatement& row, int column)
{
    switch (row.type(column)) {
    case SqliteStatement::Type::Integer:
    case SqliteStatement::Type::Real:
        return row.real(column);
    case SqliteStatement::Type::Null:
        return std::numeric_limits<double>::quiet_NaN();
    default:
        return RowValue::storedNumber(row.value(column));
    }
}

// Looks up a text's bytes in a hash of texts without copying them.
QByteArray lookupKey(QByteArrayView utf8)
{
    // The result refers to the caller's bytes and is valid only as long as they are; it serves for
    // lookups, and inserts make a copy with toByteArray().
    return QByteArray::fromRawData(utf8.data(), utf8.size());
}
} // namespace

size_t qHash(const ScreeningBatchReader::SetKey& key, size_t seed)
{
    return qHashMulti(seed, key.patientId, key.serial, key.resetIndex);
}

// Numbers and fields are matched by position. Fields without a column, such as the derived values,
// stay at their initial 0.
ScreeningMeasurement ScreeningBatchReader::Measurement::toScreeningMeasurement() const
{
    ScreeningMeasurement out;
    const auto& fields = columnFields();
    for (size_t i = 0; i < fields.size(); ++i)
        out.set(fields[i].field, m_numbers[i]);
    out.setFlag(ScreeningMeasurement::Display, true);
    out.setFlag(ScreeningMeasurement::ScreeningAvailable, true);
    out.setSerialNumber(m_serialNumber);
    return out;
}

ScreeningBatchReader::ScreeningBatchReader(QSqlDatabase db)
    : m_db(std::move(db))
{}

// Gives equal texts the same number, which is the text's index in m_serialTexts. This overload and
// the one for a row both end in the table keyed by UTF-8 bytes, so a serial given as text and one
// from the database agree; the table keyed by QString only saves the conversion for repeats.
int ScreeningBatchReader::serialNumber(const QString& text)
{
    const auto it = m_serialsByText.constFind(text);
    if (it != m_serialsByText.cend())
        return *it;
    const QByteArray utf8 = text.toUtf8();
    const int number = serialNumber(QByteArrayView(utf8));
    m_serialsByText.insert(text, number);
    return number;
}

int ScreeningBatchReader::serialNumber(QByteArrayView utf8)
{
    const auto it = m_serialsByBytes.constFind(lookupKey(utf8));
    if (it != m_serialsByBytes.cend())
        return *it;
    const int number = int(m_serialTexts.size());
    m_serialTexts.append(QString::fromUtf8(utf8));
    m_serialsByBytes.insert(utf8.toByteArray(), number);
    return number;
}

int ScreeningBatchReader::serialNumber(const SqliteStatement& row, int column)
{
    return row.type(column) == SqliteStatement::Type::Real ? serialNumber(row.textValue(column))
                                                           : serialNumber(row.text(column));
}

// next() returns false both at the end of the rows and on an error, so the read loops are followed
// by this check.
bool ScreeningBatchReader::readToTheEnd(const SqliteStatement& statement)
{
    if (statement.ok())
        return true;
    m_lastError = statement.errorText();
    return false;
}

bool ScreeningBatchReader::readPatients(const QSet<QString>& studyIds)
{
    QSet<QByteArray> wanted;
    for (const QString& studyId : studyIds)
        wanted.insert(studyId.toUtf8());
    SqliteStatement row(m_db, "SELECT study_ID, patient_birthday, subjective_prism_right, "
                              "subjective_prism_left FROM patients");
    while (row.next()) {
        // The view is over the statement's current row and is gone after the next step, so what is
        // kept is copied with textValue().
        const QByteArrayView studyId = row.text(0);
        if (wanted.contains(lookupKey(studyId)))
            m_patients.insert(row.textValue(0), Patient{row.textValue(1), row.value(2), row.value(3)});
    }
    return readToTheEnd(row);
}

bool ScreeningBatchReader::readResultKeys(const QSet<QString>& studyIds)
{
    // An empty set means no patient filter: only the latest ids per set are collected, and
    // latestSet() gains no entries.
    if (studyIds.isEmpty())
        return readLatestIdsOfSets();
    // The patient columns are needed to find each patient's latest set.
    QSet<QByteArray> wanted;
    for (const QString& studyId : studyIds)
        wanted.insert(studyId.toUtf8());
    SqliteStatement row(m_db, "SELECT id, patient_id, device_serial_number, reset_index, "
                              "CASE eye WHEN 'OD' THEN 1 WHEN 'OS' THEN 2 ELSE 0 END, study_ID, "
                              "datetime FROM results");
    struct Latest
    {
        qint64 date = -1;
        qint64 id = 0;
        SetKey set;
    };
    QHash<QByteArray, Latest> latestOfPatient;
    while (row.next()) {
        const qint64 id = row.int64(0);
        const SetKey set{row.intValue(1), serialNumber(row, 2), row.intValue(3)};
        const int eye = row.intValue(4); // 1 right, 2 left
        if (eye == 1 || eye == 2) {
            LatestIds& ids = m_latestIds[set];
            qint64& latest = eye == 1 ? ids.right : ids.left;
            // The highest id counts as the latest measurement of an eye, whatever its date says.
            latest = std::max(latest, id);
        }
        const QByteArrayView studyId = row.text(5);
        // The ids above are taken from each row, wanted patient or not; the search for the latest
        // set is limited to the wanted ones.
        if (studyId.isEmpty() || !wanted.contains(lookupKey(studyId)))
            continue;
        // The patient's latest measurement names the latest set: a set counts with its
        // latest measurement.
        const Latest candidate{sortableDate(row.text(6)), id, set};
        // Dates are compared first and ids break a tie. A date that cannot be read is -1 and loses
        // to any readable one, so 20240305140700 wins over it even with a lower id.
        const auto it = latestOfPatient.find(lookupKey(studyId));
        if (it == latestOfPatient.end())
            latestOfPatient.insert(studyId.toByteArray(), candidate);
        else if (std::tie(it->date, it->id) < std::tie(candidate.date, candidate.id))
            *it = candidate;
    }
    for (auto it = latestOfPatient.cbegin(); it != latestOfPatient.cend(); ++it)
        m_latestSets.insert(QString::fromUtf8(it.key()), it->set);
    return readToTheEnd(row);
}

// SQLite groups the results of each set by the index of the sets' eyes without reading
// the wide result rows, and gives each set once with its two latest ids.
bool ScreeningBatchReader::readLatestIdsOfSets()
{
    // MAX skips NULL, so an eye without rows in the group gives NULL, which reads as 0 and counts
    // as no measurement.
    SqliteStatement row(m_db, "SELECT patient_id, device_serial_number, reset_index, "
                              "MAX(CASE eye WHEN 'OD' THEN id END), MAX(CASE eye WHEN 'OS' THEN id END) "
                              "FROM results GROUP BY patient_id, device_serial_number, reset_index");
    while (row.next()) {
        const qint64 right = row.int64(3);
        const qint64 left = row.int64(4);
        if (right <= 0 && left <= 0)
            continue;
        // A NULL key column reads as 0 or "", as in the records: such groups are one set.
        LatestIds& ids = m_latestIds[SetKey{row.intValue(0), serialNumber(row, 1), row.intValue(2)}];
        // Two groups can fall on the same key, so the higher id is kept: right ids 12 and 40 give
        // 40.
        ids.right = std::max(ids.right, right);
        ids.left = std::max(ids.left, left);
    }
    return readToTheEnd(row);
}

bool ScreeningBatchReader::readLatestMeasurements(const QSet<SetKey>& sets)
{
    // The measurements to read, by id, with the set and eye each one is the latest of.
    struct Wanted
    {
        const SetKey* set;
        bool right;
    };
    QHash<qint64, Wanted> wanted;
    wanted.reserve(sets.size() * 2);
    m_measurements.reserve(m_measurements.size() + sets.size());
    for (const SetKey& set : sets) {
        const auto it = m_latestIds.constFind(set);
        if (it == m_latestIds.cend())
            continue;
        // The pointer refers to the key inside m_latestIds, which must not change until the rows
        // have been merged below.
        if (it->right > 0)
            wanted.insert(it->right, Wanted{&it.key(), true});
        if (it->left > 0)
            wanted.insert(it->left, Wanted{&it.key(), false});
    }
    QList<qint64> ids = wanted.keys();
    std::sort(ids.begin(), ids.end());

    // Many measurements are read by several connections at once, each a share of the
    // ids; the batch's own connection reads the first.
    const qsizetype fetches = (ids.size() + kIdsPerFetch - 1) / kIdsPerFetch;
    const int parts = int(std::clamp<qsizetype>(
        std::min<qsizetype>(fetches / kFetchesPerThread, QThread::idealThreadCount()), 1, kMaxReadThreads));
    // 12300 ids make 25 fetches, so 3 parts if the machine has as many threads, and 27 / 3 * 500 =
    // 4500 ids a share; the last part reads the remaining 3300. Below 16 fetches there is one part
    // and no helper thread.
    const qsizetype share = (fetches + parts - 1) / parts * kIdsPerFetch;
    // Each part writes only to its own slot, so the threads need no lock.
    std::vector<MeasurementRows> read(static_cast<size_t>(parts));
    std::vector<QString> errors(static_cast<size_t>(parts));
    // Taken before the helpers start: a Qt connection may be used only in the thread that made it,
    // so each helper opens its own with the same file and options.
    const QString databaseName = m_db.databaseName();
    const QString connectOptions = m_db.connectOptions();
    const auto readShare = [&](int part) {
        const qsizetype from = part * share;
        const qsizetype to = std::min(ids.size(), from + share);
        if (part == 0) {
            fetchMeasurements(m_db, ids, from, to, &read[0], &errors[0]);
            return;
        }
        const QString name = QStringLiteral("screening_read_%1_%2").arg(quintptr(this)).arg(part);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(databaseName);
            db.setConnectOptions(connectOptions);
            if (db.open())
                fetchMeasurements(db, ids, from, to, &read[size_t(part)], &errors[size_t(part)]);
            else
                errors[size_t(part)] = db.lastError().text();
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::vector<std::thread> helpers;
    for (int part = 1; part < parts; ++part)
        helpers.emplace_back(readShare, part);
    readShare(0);
    // Helpers hold references to the locals above, so each must have ended before the results are
    // read or the function returns.
    for (std::thread& helper : helpers)
        helper.join();

    for (int part = 0; part < parts; ++part) {
        if (!errors[size_t(part)].isEmpty()) {
            m_lastError = errors[size_t(part)];
            return false;
        }
        for (auto& [id, numbers] : read[size_t(part)]) {
            const Wanted row = wanted.value(id);
            Measurement measurement;
            const QString& serial = m_serialTexts.at(row.set->serial);
            // Shares the characters without counting references, so the reader must outlive the
            // measurements taken from it. Growing m_serialTexts moves the strings but not their
            // characters.
            measurement.m_serialNumber = QString::fromRawData(serial.constData(), serial.size());
            measurement.m_numbers = numbers;
            LatestMeasurements& latest = m_measurements[*row.set];
            (row.right ? latest.right : latest.left) = std::move(measurement);
        }
    }
    return true;
}

bool ScreeningBatchReader::fetchMeasurements(QSqlDatabase& db, const QList<qint64>& ids, qsizetype from,
                                             qsizetype to, MeasurementRows* rows, QString* error)
{
    const QByteArray sql = QStringLiteral("SELECT id, %1 FROM results WHERE id IN (%2)")
                               .arg(QLatin1String(kMeasurementColumns),
                                    QStringList(kIdsPerFetch, QStringLiteral("?")).join(QLatin1Char(',')))
                               .toUtf8();
    SqliteStatement row(db, sql.constData());
    rows->reserve(to - from);
    for (qsizetype first = from; first < to && row.ok(); first += kIdsPerFetch) {
        row.reset();
        // Placeholders are numbered from 1, and all 500 are bound anew. For 1200 ids the third
        // fetch binds 200 and fills 300 with -1.
        for (int i = 0; i < kIdsPerFetch; ++i)
            row.bind(i + 1, first + i < to ? ids[first + i] : qint64(-1)); // -1: no row
        const auto& fields = columnFields();
        while (row.next()) {
            std::array<double, kMeasurementNumbers> numbers{};
            for (int i = 0; i < kMeasurementNumbers; ++i)
                numbers[size_t(i)] =
                    fields[size_t(i)].integer ? row.intValue(1 + i) : storedNumber(row, 1 + i);
            rows->append({row.int64(0), numbers});
        }
    }
    // A row that could not be read ends the rows with an error.
    if (!row.ok()) {
        *error = row.errorText();
        return false;
    }
    return true;
}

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

// Null when the set was not asked for or has no measurement of either eye; otherwise at least one
// eye is present.
const ScreeningBatchReader::LatestMeasurements*
ScreeningBatchReader::latestMeasurements(const SetKey& set) const
{
    const auto it = m_measurements.constFind(set);
    return it == m_measurements.cend() ? nullptr : &*it;
}
