#pragma once

#include "screeningmeasurement.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <optional>

class SqliteStatement;

// Reads what a screening batch needs from the patient database in three steps, so that
// a batch costs the same per record however many results the database holds: the
// listed patients; one pass over the keys of every result, which finds the latest
// measurement (highest id) of each eye of each result set and the latest result set
// of each listed patient; and the listed sets' latest measurements, fetched by id.
// The statements are stepped through SQLite's own interface (numbers as numbers, texts
// as UTF-8), and result sets are keyed by numbers: a serial number is numbered once.
// Each read returns false on failure, with the driver's text in lastError().
class ScreeningBatchReader
{
public:
    // A result set: device patient number, the number of its device serial number
    // (serialNumber()), reset index.
    struct SetKey
    {
        int patientId = 0;
        int serial = 0;
        int resetIndex = 0;
        bool operator==(const SetKey&) const = default;
    };
    struct Patient
    {
        QString birthday; // as stored (enciphered)
        QVariant prismRight;
        QVariant prismLeft;
    };
    static constexpr int kMeasurementNumbers = 41;
    // One stored measurement, as the result row screening evaluates.
    class Measurement
    {
    public:
        // The result row in typed form: the stored values in their fields, display and
        // screeningAvailable true, the derived values 0 and unavailable.
        ScreeningMeasurement toScreeningMeasurement() const;

    private:
        friend class ScreeningBatchReader;
        std::array<double, kMeasurementNumbers> m_numbers{}; // the numeric columns read, in their order
        // The reader's own text, unshared: copied on many threads at once it counts no
        // references. Valid while the reader lives.
        QString m_serialNumber;
    };
    struct LatestMeasurements
    {
        std::optional<Measurement> right;
        std::optional<Measurement> left;
    };

    explicit ScreeningBatchReader(QSqlDatabase db);

    // The number of a serial number among this reader's: the same text, the same number.
    int serialNumber(const QString& text);
    SetKey setKey(int patientId, const QString& serialNumber, int resetIndex)
    {
        return {patientId, this->serialNumber(serialNumber), resetIndex};
    }

    // Patients by enciphered study identifier, of those asked for.
    bool readPatients(const QSet<QString>& studyIds);
    // The latest measurement of each eye of every result set and, for each patient
    // asked for, the result set of the patient's latest measurement by date and time
    // to the second (a tie goes to the measurement stored last; a date of neither
    // stored form never counts as the latest).
    bool readResultKeys(const QSet<QString>& studyIds);
    // The latest measurements of the result sets asked for; after readResultKeys.
    bool readLatestMeasurements(const QSet<SetKey>& sets);

    const Patient* patient(const QString& studyId) const;
    const SetKey* latestSet(const QString& studyId) const;
    const LatestMeasurements* latestMeasurements(const SetKey& set) const;
    QString lastError() const { return m_lastError; }

private:
    struct LatestIds
    {
        qint64 right = 0;
        qint64 left = 0;
    };
    using MeasurementRows = QList<std::pair<qint64, std::array<double, kMeasurementNumbers>>>;
    int serialNumber(QByteArrayView utf8);
    // That of a serial number column, as the driver's text of it reads.
    int serialNumber(const SqliteStatement& row, int column);
    // The numeric columns of the measurements ids[from] .. ids[to - 1]; false with the
    // driver's text in `error` on failure.
    static bool fetchMeasurements(QSqlDatabase& db, const QList<qint64>& ids, qsizetype from, qsizetype to,
                                  MeasurementRows* rows, QString* error);
    // readResultKeys without patients: only the latest ids of each eye of every set.
    bool readLatestIdsOfSets();
    // After the rows: false with the driver's text when a step failed.
    bool readToTheEnd(const SqliteStatement& statement);

    QSqlDatabase m_db;
    QString m_lastError;
    QHash<QString, int> m_serialsByText;
    QHash<QByteArray, int> m_serialsByBytes;
    QList<QString> m_serialTexts; // by number
    QHash<QString, Patient> m_patients;
    QHash<QString, SetKey> m_latestSets;
    QHash<SetKey, LatestIds> m_latestIds;
    QHash<SetKey, LatestMeasurements> m_measurements;
};

size_t qHash(const ScreeningBatchReader::SetKey& key, size_t seed = 0);
