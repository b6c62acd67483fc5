#include "languagedatabaseinstaller.h"

#include "languagetable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSqlDatabase>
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

bool LanguageDatabaseInstaller::install()
{
    if (!QDir().mkpath(m_targetFolder)) {
        qWarning() << "[LangDb] Failed to create directory:" << m_targetFolder;
        return false;
    }

    const QString installed = installedDatabasePath();
    bool ok = true;
    if (!QFileInfo::exists(installed)) {
        ok = replaceDatabase();
    } else if (!isComplete(installed)) {
        qInfo() << "[LangDbCheck] the installed translation database is incomplete, the shipped one"
                   " replaces it";
        ok = replaceDatabase();
    }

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

namespace {
// Every TextID of every table, as "Table.TextID"; empty when the file is no intact
// translation database with each table's TextID and language columns.
QSet<QString> textIdsOf(const QString& databasePath, const QString& connection)
{
    QFile file(databasePath);
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3\0", 16))
        return {};
    file.close();

    QStringList columns{QStringLiteral("TextID")};
    for (const LanguageTable::Entry& entry : LanguageTable::entries())
        columns << entry.column;

    QSet<QString> ids;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        bool usable = db.open();
        QSqlQuery query(db);
        usable = usable && query.exec(QStringLiteral("PRAGMA quick_check;")) && query.next() &&
                 query.value(0).toString() == QLatin1String("ok");
        for (const QString& table : LanguageTable::tableNames()) {
            if (!usable)
                break;
            const QSqlRecord record = db.record(table);
            for (const QString& column : std::as_const(columns))
                usable = usable && record.contains(column);
            // Table names come from the program's own list, never from the file.
            usable = usable && query.exec(QStringLiteral("SELECT TextID FROM \"%1\";").arg(table));
            while (usable && query.next())
                ids.insert(table + QLatin1Char('.') + query.value(0).toString());
        }
        query = QSqlQuery();
        db.close();
        if (!usable)
            ids.clear();
    }
    QSqlDatabase::removeDatabase(connection);
    return ids;
}
} // namespace

QSet<QString> LanguageDatabaseInstaller::shippedTextIds() const
{
    // SQLite reads files only: the shipped copy may be a resource.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/shipped-translations-XXXXXX.sqlite"));
    QFile source(m_sourceDatabase);
    if (!copy.open() || !source.open(QIODevice::ReadOnly) || copy.write(source.readAll()) != source.size() ||
        !copy.flush()) {
        qWarning() << "[LangDbCheck] the shipped translation database cannot be read";
        return {};
    }
    copy.close();
    return textIdsOf(copy.fileName(), QStringLiteral("langDbShipped"));
}

bool LanguageDatabaseInstaller::isComplete(const QString& databasePath) const
{
    const QSet<QString> shipped = shippedTextIds();
    const QSet<QString> held = textIdsOf(databasePath, QStringLiteral("langDbCheck"));
    if (held.isEmpty()) {
        qInfo() << "[LangDbCheck] not an intact translation database with every table, language and text";
        return false;
    }
    QStringList missing;
    for (const QString& id : shipped) {
        if (!held.contains(id))
            missing << id;
    }
    if (!missing.isEmpty()) {
        missing.sort();
        qInfo().noquote() << "[LangDbCheck]" << missing.size() << "texts are missing, among them"
                          << missing.mid(0, 5).join(QStringLiteral(", "));
        return false;
    }
    // Without a readable shipped copy, only a database that is intact and has texts passes.
    return true;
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
    if (!isComplete(candidate.fileName())) {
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
