#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class BVScreening;
class ScreeningMeasurement;
class QSqlDatabase;

// Screens a list of patient-log records on a thread of its own: for each record the
// latest measurement of each eye of its result set (all-records mode) or of its
// patient's latest result set (patient mode), in the display units of the records
// list, with the derived values added, against the active screening categories of
// the configuration it was given. One resultReady per record read, in record order,
// each block of them also in one resultsReady, then finished. The patient database is
// only read, through connections of its own. Stops between records when its thread is
// asked to.
class ScreeningWorker : public QObject
{
    Q_OBJECT
public:
    // A record to screen: a result set, or in patient mode a patient by study id.
    struct Record
    {
        QString studyId; // plain; empty for a set of no patient
        int patientId = 0;
        QString serialNumber;
        int resetIndex = 0;
    };
    // The records of maps {"studyID", "patientId", "serialNumber", "resetIndex"}; a
    // missing key reads as an empty text or 0.
    static QList<Record> recordsOf(const QVariantList& maps);

    explicit ScreeningWorker(QObject* parent = nullptr);
    ~ScreeningWorker() override;

    void setParams(const QVariantList& records, bool allRecordsMode, const QString& dbPath,
                   int cylinderNotation, int diopterPrecision, int axisPrecision, int keratometryIndex,
                   const QVariantMap& config);
    // The records to screen in place of those setParams gave.
    void setRecords(QList<Record> records) { m_records = std::move(records); }

    // The notation and rounding the records list displays: sphere, cylinder, axis and
    // spherical equivalent of each row that has them.
    void applyDisplayConfig(QList<QVariant>& rows) const;

    // What the batch screens of a result set's latest measurement of each eye (none:
    // null): the display notation and rounding, the corneal powers as the records
    // list shows them, and the derived values with the eye's prism.
    void prepareForScreening(ScreeningMeasurement* right, ScreeningMeasurement* left, double prismRight,
                             double prismLeft) const;

    // The derived screening values on the rows of one eye, or of both (the i-th rows
    // of the two lists pair up).
    void calculateHyperopia(QList<QVariant>& rows) const;
    void calculateMyopia(QList<QVariant>& rows) const;
    void calculateAstigmatism(QList<QVariant>& rows) const;
    void calculateAnisometropia(QList<QVariant>& rows, QList<QVariant>& otherEyeRows) const;
    void calculateStrabismus(QList<QVariant>& rows, double prism) const;
    void calculatekAstigmatism(QList<QVariant>& rows) const;
    void calculatekAnisometropia(QList<QVariant>& rows, QList<QVariant>& otherEyeRows) const;
    void calculateRmsHoa(QList<QVariant>& rows) const;

public slots:
    void run();

signals:
    void resultReady(int index, bool passed);
    // The verdicts of a block of records, also given one by one by resultReady before:
    // passed[k] is that of the record at indices[k]. For a receiver on another thread,
    // which one queued call serves better than one per record.
    void resultsReady(QList<int> indices, QList<bool> passed);
    void finished();
    // The database could not be opened, or records could not be read; finished follows.
    void error(QString message);

private:
    struct PatientSummary
    {
        int ageMonths;
        double prismRight;
        double prismLeft;
    };
    void screenRecords(const QSqlDatabase& db, const BVScreening& store);
    // The verdict of a result set from the latest measurements of its two eyes (none:
    // null); an eye without a measurement has nothing to fail.
    bool screenMeasurements(ScreeningMeasurement* right, ScreeningMeasurement* left,
                            const PatientSummary& patient, const BVScreening& store) const;
    // applyDisplayConfig of one row's values.
    void toDisplay(double& sphere, double& cylinder, double& axis, double& sphericalEquivalent) const;
    static bool interruptionRequested();

    QVariantMap m_configuration;
    QList<Record> m_records;
    bool m_allRecordsMode = true;
    QString m_dbPath;
    int m_cylinderNotation = 0;
    int m_diopterPrecision = 0;
    int m_axisPrecision = 2;
    int m_keratometryIndex = 3; // of the corneal powers screened, as the records list shows them
    const QString m_connectionName;
};
