#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Reads the result sets of the patient database (results sharing device patient
// number, serial number and reset index) for the Patient Log's lists, in one pass over
// the index of the sets' keys: SQLite gives the results set by set, and the latest date
// of each set, its newest result and that result's study id are found while they pass.
// Texts are read as UTF-8 and made once each however many sets share them (serial
// numbers, days, study ids, which are deciphered once each).
class ResultSetReader
{
public:
    struct ResultSet
    {
        int patientId = 0;
        QString serialNumber;
        int resetIndex = 0;
        QString day;          // the date part of its latest result by date and time, as stored
        QString studyId;      // plain, of its newest stored result
        qint64 newestId = 0;  // the id of its newest stored result
        QString lastDateTime; // its latest date-time as stored; only with search texts
        QString customId;     // of its newest stored result; only with search texts
    };

    // The sets of the serial number (all when it is empty) whose latest day lies within
    // the bounds ("yyyy-MM-dd", inclusive, empty for none), the set whose newest result
    // was stored last first; with searchTexts the texts a search matches as well. An
    // empty list when the statement fails.
    static QList<ResultSet> read(const QSqlDatabase& db, const QString& serialNumber, const QString& dateFrom,
                                 const QString& dateTo, bool searchTexts);
};

Q_DECLARE_TYPEINFO(ResultSetReader::ResultSet, Q_RELOCATABLE_TYPE);
