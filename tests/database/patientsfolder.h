#pragma once

#include "testenvironment.h"

#include <QString>
#include <QVariantMap>

// The program's data layout in a temporary application data folder: a patients folder
// holding a current, empty patient database, with the settings and screening folders
// beside it, and "today" fixed to 28/02/2024 (noon) while the object lives.
class PatientsFolder
{
public:
    PatientsFolder();
    ~PatientsFolder();

    bool isValid() const { return m_valid; }
    QString appDataDir() const { return m_env.appDataDir(); }
    QString dir() const { return m_dir; }
    QString databasePath() const;

    // Inserts a patient; the enciphered columns are given plain. False on failure.
    bool addPatient(const QString& plainStudyId, const QVariantMap& columns = {}) const;

private:
    TestEnvironment m_env;
    QString m_dir;
    bool m_valid = false;
};
