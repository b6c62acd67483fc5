#pragma once

#include <QString>
#include <QTemporaryDir>

// Gives a test its own empty data, config and cache folders for as long as it lives:
// every QStandardPaths location the program writes to points inside one temporary
// folder, so tests never touch the real user data and never see each other's.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const { return m_dir.path(); }
    // The application-local data folder the program will use.
    QString appDataDir() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldData;
    QByteArray m_oldConfig;
    QByteArray m_oldCache;
};
