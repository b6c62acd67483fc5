#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The measurements a simulated device holds: result records in every measure mode
// with their aberrometry and keratometry frames, generated from a seed and a size,
// and the pages the device serves of them.
class SimDataSet
{
public:
    enum MeasureMode { Both = 0, RefractionOnly = 1, KeratometryOnly = 2 };

    struct Result
    {
        QJsonObject record;
        int abeFrames = 0;
        int kerFrames = 0;
        // A measurement that failed: the database holds it like any other, and the
        // shadow lists it without displaying it.
        bool failed = false;
    };

    SimDataSet() = default;
    SimDataSet(quint32 seed, int size, QString serialNumber = QStringLiteral("SIM000001"),
               int resetIndex = 1);

    QString serialNumber() const { return m_serialNumber; }
    int resetIndex() const { return m_resetIndex; }
    int size() const { return int(m_results.size()); }
    const QList<Result>& results() const { return m_results; }
    int totalAbeFrames() const;
    int totalKerFrames() const;

    // Adds one more result (a measurement taken while the application is connected).
    void addResult();
    // Adds a measurement that failed: no values, no frames.
    void addFailedResult();
    // Forgets every result (the device's patient data erased).
    void clear() { m_results.clear(); }
    // The measurements were taken this many days later (another device, or the same one
    // after a reset, holds other measurements under the same ids).
    void takeDaysLater(int days);

    // Up to `limit` records with an id above `afterId`; *hasMore when more follow. The
    // newest `withheld` records are never sent (a device whose shadow lists more than
    // its database gives).
    QJsonArray recordsAfter(int afterId, int limit, bool* hasMore, int withheld = 0) const;
    // One page of a result's frames; an unknown result has none.
    QJsonArray abeFrames(int patientId, const QString& eye, int measurementNumber, int offset, int limit,
                         bool* hasMore) const;
    QJsonArray kerFrames(int patientId, const QString& eye, int measurementNumber, int offset, int limit,
                         bool* hasMore) const;

    // The "results" object of the device shadow: the newest patient's measurements,
    // those that failed among them.
    QJsonObject shadowResults() const;

    // The 21 OSA/ANSI Zernike coefficients (µm, j = 0 to 20) that a device measures of an
    // eye of this refraction (minus cylinder) over a pupil of this diameter (mm): the
    // refraction's second-order terms, no piston or tilts, and small higher-order terms
    // chosen by `variant`.
    static QList<double> measuredWavefront(double sphere, double cylinder, int axis, double pupilDiameter,
                                           int variant);

private:
    // Where the next measurement goes: its id, patient, eye and measurement number.
    QJsonObject nextMeasurementPlace() const;
    const Result* find(int patientId, const QString& eye, int measurementNumber) const;
    QJsonArray framePage(bool abe, int patientId, const QString& eye, int measurementNumber, int offset,
                         int limit, bool* hasMore) const;

    QString m_serialNumber;
    int m_resetIndex = 1;
    quint32 m_seed = 1;
    int m_daysLater = 0;
    QList<Result> m_results;
};
