#pragma once

#include "dbconnection.h"

#include <QSqlDatabase>
#include <QString>

// The connection of one record operation of the screens (a read or an edit of patients
// and results) on the patient database of a data folder.
//
// It opens only a file that exists: Qt's SQLite driver would otherwise create an empty
// file, which the start-up initialisation would have to tell apart from an old
// database. With Use::Concurrent the connection waits for another connection's write
// lock (a synchronisation storing results) instead of failing at once; every writer
// uses it, so an edit made during a synchronisation is not lost.
class RecordConnection
{
public:
    enum class Use { Read, Concurrent };

    RecordConnection(const QString& namePrefix, const QString& dataDir, Use use);

    bool open();
    QSqlDatabase& db() { return m_connection.db(); }

private:
    ScopedDbConnection m_connection;
    Use m_use;
};
