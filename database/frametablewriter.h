#pragma once

#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Writes the per-frame rows of one result into `aberrometry_db` and `keratometry_db`
// on an open connection, inside the caller's transaction. The statements are prepared
// once and reused for every frame. Frame values are stored at full precision; a
// missing or non-numeric value reads as 0, an element that is not an object as an
// empty object. Each operation stops at the first failure and reports it.
class FrameTableWriter
{
public:
    enum Kind { Aberrometry, Keratometry };

    // The measurement that the frames belong to, written into every row.
    struct Owner
    {
        int patientId = 0;
        QString eye;
        int measurementNumber = 0;
        int resultsId = 0;
    };

    explicit FrameTableWriter(QSqlDatabase& db);

    // Deletes the result's frames of that kind, then inserts `frames` (replace), or
    // only inserts them (append). False on the first failing statement.
    bool store(Kind kind, const Owner& owner, const QJsonArray& frames, bool replace);
    QString lastError() const { return m_lastError; }

    static QString frameKey(Kind kind);

private:
    bool prepare(Kind kind);
    bool fail(const QSqlQuery& query);

    QSqlQuery m_insert[2];
    QSqlQuery m_delete[2];
    bool m_prepared[2] = {false, false};
    QString m_lastError;
};
