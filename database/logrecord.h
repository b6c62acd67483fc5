#pragma once

#include <QString>

// One row of the Patient Log's records list: a result set on the Results tab, a
// patient on the Patients tab (patient id and reset index 0, no serial number).
struct LogRecord
{
    int patientId = 0;
    QString patientName;
    QString date; // the day of its latest result, as stored
    int resetIndex = 0;
    QString serialNumber;
    QString studyId; // plain text
    bool isConnected = false;
};
