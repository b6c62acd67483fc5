/*
 * Points three XDG variables into a temporary folder and restores them at the end. They belong to
 * the whole process, so it must be made before the code under test looks up its folders.
 */
#include "testenvironment.h"

#include <QStandardPaths>
#include <QtGlobal>

TestEnvironment::TestEnvironment()
    : m_oldData(qgetenv("XDG_DATA_HOME"))
    , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    , m_oldCache(qgetenv("XDG_CACHE_HOME"))
{
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (m_dir.path() + QStringLiteral("/cache")).toUtf8());
}

TestEnvironment::~TestEnvironment()
{
    // A variable that was unset comes back empty, which the XDG rules treat alike.
    qputenv("XDG_DATA_HOME", m_oldData);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_CACHE_HOME", m_oldCache);
}

QString TestEnvironment::appDataDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}
