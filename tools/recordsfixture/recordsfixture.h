#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// Writes result sets and patients straight into a patient database made by the
// program (its schema in place), as the synchronisation and the patient edits would
// have left them: day-first dates, enciphered study ids and names. For the tools
// and runs that need a Patient Log with rows: the records-page benchmark, the
// screenshots and the whole-program runs.
namespace RecordsFixture {

struct ResultSet
{
    QString serialNumber;
    int resetIndex = 1;
    int patientId = 0; // the device's patient number
    QDateTime measured;
    QString studyId; // empty: assigned to no patient
    double sphere = -1.25;
    double cylinder = -0.5;
};

struct Patient
{
    QString studyId;
    QString name;
};

// Each set becomes one result of each eye; the patients' last measurement dates
// follow their sets. One transaction; false (nothing stored) on failure.
bool store(const QString& patientsDir, const QList<ResultSet>& sets, const QList<Patient>& patients);

// Gives every stored result `aberrometry` aberrometry and `keratometry` keratometry
// frames, as a synchronisation that copied them all would have, and writes the log
// back into the file. One transaction; false on failure.
bool addFrames(const QString& patientsDir, int aberrometry, int keratometry);

} // namespace RecordsFixture
