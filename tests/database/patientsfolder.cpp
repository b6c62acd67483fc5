/*
 * Lays out a temporary application data folder with an empty patient database and holds the
 * program's clock at a fixed noon while the object lives. The constructor notes in m_valid whether
 * folder and database were made, so a test checks isValid() before anything else. addPatient()
 * then writes straight into that database file by SQL.
 */
#include "patientsfolder.h"

#include "clock.h"
#include "columnnames.h"
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "syncfixtures.h"

#include <QDir>

PatientsFolder::PatientsFolder()
    : m_dir(m_env.appDataDir() + QStringLiteral("/patients"))
{
    m_valid = QDir().mkpath(m_dir) && SyncFixtures::createDatabase(m_dir);
    Clock::setSource([] { return QDateTime(QDate(2024, 2, 28), QTime(12, 0)); });
}

PatientsFolder::~PatientsFolder()
{
    Clock::reset();
}

QString PatientsFolder::databasePath() const
{
    return DbController::databaseFilePath(m_dir);
}

bool PatientsFolder::addPatient(const QString& plainStudyId, const QVariantMap& columns) const
{
    QVariantMap row{{QStringLiteral("study_ID"), DbTest::enc(plainStudyId)}};
    // A "study_ID" among the given columns would replace the one above, since insert() overwrites
    // an existing key.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        row.insert(it.key(), encryptedColumns.contains(it.key())
                                 ? QVariant(DbTest::enc(it.value().toString()))
                                 : it.value());
    return DbTest::insertRow(databasePath(), QStringLiteral("patients"), row) > 0;
}
