#include "tempdatabase.h"

#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "syncfixtures.h"

TempDatabase::TempDatabase()
    : m_valid(m_dir.isValid() && SyncFixtures::createDatabase(m_dir.path()))
{}

QString TempDatabase::path() const
{
    return DbController::databaseFilePath(m_dir.path());
}

int TempDatabase::count(const QString& table) const
{
    // The table name is one of the schema's, given by the test.
    return DbTest::scalar(path(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}
