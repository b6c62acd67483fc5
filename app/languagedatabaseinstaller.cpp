#include "languagedatabaseinstaller.h"

#include "languagetable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

namespace {
// Readable by everyone, writable only by the owner: the translation database is
// replaced by this program alone.
constexpr QFileDevice::Permissions kInstalledPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
} // namespace

LanguageDatabaseInstaller::LanguageDatabaseInstaller(QString targetFolder, QString sourceDatabase,
                                                     QString sourceDescription)
    : m_targetFolder(std::move(targetFolder))
    , m_sourceDatabase(std::move(sourceDatabase))
    , m_sourceDescription(std::move(sourceDescription))
{
    if (!m_targetFolder.endsWith(QLatin1Char('/')))
        m_targetFolder += QLatin1Char('/');
}

QString LanguageDatabaseInstaller::installedDatabasePath() const
{
    return m_targetFolder + QLatin1String(fileStem) + QStringLiteral(".sqlite");
}

QString LanguageDatabaseInstaller::installedDescriptionPath() const
{
    return m_targetFolder + QLatin1String(fileStem) + QStringLiteral(".ini");
}

bool LanguageDatabaseInstaller::isRecentEnough(const QString& databasePath)
{
    const QString connection = QStringLiteral("langDbCheck");
    bool recent = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral(
                    "SELECT name FROM sqlite_master WHERE type='table' AND name='TechnicalSupport';"))) {
                recent = query.next();
                if (!recent)
                    qInfo()
                        << "[LangDbCheck] TechnicalSupport table not found, the database will be replaced";
            } else {
                qInfo() << "[LangDbCheck] ERROR running query:" << query.lastError().text();
            }
            db.close();
        } else {
            qInfo() << "[LangDbCheck] Failed to open database:" << db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return recent;
}

bool LanguageDatabaseInstaller::install()
{
    if (!QDir().mkpath(m_targetFolder)) {
        qWarning() << "[LangDb] Failed to create directory:" << m_targetFolder;
        return false;
    }

    const QString installed = installedDatabasePath();
    bool ok = true;
    if (!QFileInfo::exists(installed) || !isRecentEnough(installed))
        ok = replaceDatabase();

    const QString description = installedDescriptionPath();
    if (!QFileInfo::exists(description)) {
        if (QFile::copy(m_sourceDescription, description))
            QFile::setPermissions(description, kInstalledPermissions);
        else
            qWarning() << "[LangDb] Failed to copy the database description to" << description;
    }

    // A backup is only dropped once a database is in place again.
    if (QFileInfo::exists(backupPath()) && QFileInfo::exists(installed) && !QFile::remove(backupPath()))
        qWarning() << "[LangDb] Failed to delete old database backup:" << backupPath();
    return ok;
}

bool LanguageDatabaseInstaller::replaceDatabase()
{
    const QString installed = installedDatabasePath();
    const QString backup = backupPath();
    const bool hadInstalled = QFileInfo::exists(installed);

    if (hadInstalled) {
        QFile::remove(backup);
        if (!QFile::rename(installed, backup)) {
            qWarning() << "[LangDb] Could not set the installed database aside; keeping it";
            return true;
        }
    }

    if (QFile::copy(m_sourceDatabase, installed)) {
        QFile::setPermissions(installed, kInstalledPermissions);
        qInfo() << "[LangDb] Translation database installed at" << installed;
        return true;
    }

    qWarning() << "[LangDb] Failed to copy the translation database from" << m_sourceDatabase << "to"
               << installed;
    if (hadInstalled) {
        QFile::remove(installed);
        if (QFile::rename(backup, installed))
            qWarning() << "[LangDb] Restored the previous translation database";
        else
            qWarning() << "[LangDb] Could not restore the previous translation database from" << backup;
    }
    return false;
}

bool LanguageDatabaseInstaller::isCompleteTranslationDatabase(const QString& databasePath)
{
    QFile file(databasePath);
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3\0", 16))
        return false;
    file.close();

    QStringList columns{QStringLiteral("TextID")};
    for (const LanguageTable::Entry& entry : LanguageTable::entries())
        columns << entry.column;

    const QString connection = QStringLiteral("langDbDownloadCheck");
    bool complete = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery check(db);
            complete = check.exec(QStringLiteral("PRAGMA quick_check;")) && check.next() &&
                       check.value(0).toString() == QLatin1String("ok");
            for (const QString& table : LanguageTable::tableNames()) {
                if (!complete)
                    break;
                const QSqlRecord record = db.record(table);
                for (const QString& column : std::as_const(columns))
                    complete = complete && record.contains(column);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return complete;
}

bool LanguageDatabaseInstaller::installDownload(const QByteArray& data)
{
    if (!QDir().mkpath(m_targetFolder)) {
        qWarning() << "[LangDb] Could not create the folder of the translation database";
        return false;
    }
    QTemporaryFile candidate(m_targetFolder + QLatin1String(fileStem) + QStringLiteral("-XXXXXX.download"));
    if (!candidate.open() || candidate.write(data) != data.size() || !candidate.flush()) {
        qWarning() << "[LangDb] Could not write the downloaded translation database";
        return false;
    }
    candidate.close();
    if (!isCompleteTranslationDatabase(candidate.fileName())) {
        qWarning() << "[LangDb] The downloaded translation database is not usable; keeping the installed one";
        return false;
    }

    // The installed copy may be read-only; the new file keeps its permissions.
    const QString installed = installedDatabasePath();
    if (QFileInfo::exists(installed) &&
        !QFile::setPermissions(installed, QFile::permissions(installed) | QFileDevice::ReadOwner |
                                              QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                              QFileDevice::WriteUser)) {
        qWarning() << "[LangDb] The installed translation database cannot be made writable";
        return false;
    }
    QSaveFile target(installed);
    if (!target.open(QIODevice::WriteOnly) || target.write(data) != data.size() || !target.commit()) {
        qWarning() << "[LangDb] Could not replace the translation database";
        return false;
    }
    qInfo() << "[LangDb] Translation database replaced," << data.size() << "bytes";
    return true;
}
