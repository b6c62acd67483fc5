/*
 * Registers a SQLite connection with Qt under its own name for the lifetime of one object; open
 * and close in between act on that registration without removing it.
 */
#include "dbconnection.h"

#include <QAtomicInteger>
#include <QThread>

QString ScopedDbConnection::uniqueName(const QString& prefix)
{
    static QAtomicInteger<quint64> serial;
    return prefix + QLatin1Char('_') +
           QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId())) + QLatin1Char('_') +
           QString::number(serial.fetchAndAddRelaxed(1) + 1);
}

ScopedDbConnection::ScopedDbConnection(const QString& namePrefix, const QString& filePath,
                                       const QString& connectOptions)
    : m_name(uniqueName(namePrefix))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(filePath);
    if (!connectOptions.isEmpty())
        m_db.setConnectOptions(connectOptions);
}

ScopedDbConnection::~ScopedDbConnection()
{
    if (m_db.isOpen())
        m_db.close();
    // Qt reports a connection as still in use while a QSqlDatabase handle to it exists, so the
    // member is emptied before its name is removed.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool ScopedDbConnection::open()
{
    return m_db.open();
}

void ScopedDbConnection::close()
{
    if (m_db.isOpen())
        m_db.close();
}
