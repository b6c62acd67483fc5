/*
 * Puts the shipped or a downloaded translation database into a target folder and keeps it
 * complete. The installed file is judged by the text IDs it holds and is then left alone, filled
 * in or replaced; where that fails, a checked copy in a temporary folder can serve for the run.
 * Fill-ins, downloads and such private copies are built and checked as a scratch file before they
 * take their final name. The shipped text IDs and a temporary copy of the shipped database are
 * cached between the checks, and the copy is dropped when an install ends.
 */
#include "languagedatabaseinstaller.h"

#include "dbconnection.h"
#include "languagetable.h"
#include "migrationrunner.h"
#include "requiredlanguagetexts.h"
#include "wholefile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

namespace {
// Readable by everyone, writable only by the owner: the translation database is
// replaced by this program alone.
constexpr QFileDevice::Permissions kInstalledPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Comparing the sizes catches a read that stopped early. A caller that passes no `ok` cannot tell
// a failed open from an empty file: both give no bytes.
QByteArray readAll(const QString& path, bool* ok = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    if (ok)
        *ok = opened && bytes.size() == file.size();
    return bytes;
}

// Writes `bytes` as a temporary file that SQLite can read by its name: the name is taken
// first, then written whole. False, with the system's text of why in `error`, when not.
bool writeWhole(QTemporaryFile& file, const QByteArray& bytes, QString* error)
{
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    // close() leaves the file on disk, and the object still removes it when destroyed.
    file.close();
    return WholeFile::write(file.fileName(), bytes, error);
}

// The names of the scratch files: the stem of a scratch database, a copy of the
// shipped one in the system's temporary folder.
QString scratchDatabaseName(const QString& stem, const QString& unique)
{
    // `unique` is either the XXXXXX that QTemporaryFile replaces or the six ? wildcards of the
    // clean-up. Building both here keeps the clean-up's pattern in step with the names really
    // made.
    return stem + QLatin1Char('-') + unique + QStringLiteral(".part");
}

QString shippedCopyName(const QString& unique)
{
    return QStringLiteral("shipped-translations-") + unique + QStringLiteral(".sqlite");
}

QString quoted(const QString& identifier)
{
    // Quotes inside the identifier are not doubled, so only names known to hold none may be
    // passed.
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// TextID and the language columns, as every table has them.
QStringList textColumns()
{
    QStringList columns{QStringLiteral("TextID")};
    for (const LanguageTable::Entry& entry : LanguageTable::entries())
        columns << entry.column;
    return columns;
}

// Every TextID of every table, as "Table.TextID"; empty when the file is no intact
// translation database with each table's TextID and language columns.
QSet<QString> textIdsOf(const QString& databasePath, const QString& connectionPrefix)
{
    // A download is checked on a thread of its own: the name is unique to this job.
    const QString connection = ScopedDbConnection::uniqueName(connectionPrefix);
    // The 16 bytes of the signature, closing zero included, are compared first, so an empty or
    // foreign file is turned away before SQLite opens it.
    QFile file(databasePath);
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3\0", 16))
        return {};
    file.close();

    const QStringList columns = textColumns();
    QSet<QString> ids;
    {
        // Read as the file stands: SQLite makes no write-ahead log or shared-memory file
        // beside a file opened as immutable, whatever its header says.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QUrl::fromLocalFile(databasePath).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=ro&immutable=1"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        // Each further check is joined to this flag, so after the first failure no other query
        // runs.
        bool usable = db.open();
        QSqlQuery query(db);
        usable = usable && query.exec(QStringLiteral("PRAGMA quick_check;")) && query.next() &&
                 query.value(0).toString() == QLatin1String("ok");
        for (const QString& table : LanguageTable::tableNames()) {
            if (!usable)
                break;
            const QSqlRecord record = db.record(table);
            for (const QString& column : columns)
                usable = usable && record.contains(column);
            // Table names come from the program's own list, never from the file.
            usable = usable && query.exec(QStringLiteral("SELECT TextID FROM %1;").arg(quoted(table)));
            while (usable && query.next())
                ids.insert(table + QLatin1Char('.') + query.value(0).toString());
        }
        // The query must let go of its result before the connection closes, and the block must end
        // before removeDatabase(), which needs every handle of the connection gone.
        query = QSqlQuery();
        db.close();
        // IDs gathered before a failure would make a damaged file look like one that merely lacks
        // texts.
        if (!usable)
            ids.clear();
    }
    QSqlDatabase::removeDatabase(connection);
    return ids;
}

// `bytes` of an SQLite file, its header set to the rollback journal where it says
// write-ahead log: a file on its own holds all its content, and SQLite then leaves no
// write-ahead log or shared-memory file beside it once a reader is done with it (a reader
// that may not write leaves them for ever).
QByteArray withRollbackJournal(QByteArray bytes)
{
    // Offsets in the SQLite header, where 2 means write-ahead log and 1 rollback journal: a pair
    // 2, 2 becomes 1, 1, and other pairs stay. `bytes` is a copy, so the caller's array keeps its
    // header.
    constexpr int kWriteVersion = 18;
    constexpr int kReadVersion = 19;
    if (bytes.size() > kReadVersion && bytes.startsWith(QByteArray("SQLite format 3\0", 16)) &&
        bytes[kWriteVersion] == 2 && bytes[kReadVersion] == 2) {
        bytes[kWriteVersion] = 1;
        bytes[kReadVersion] = 1;
    }
    return bytes;
}

// What `wanted` holds that `held` lacks, sorted.
QStringList missingFrom(const QSet<QString>& held, const QSet<QString>& wanted)
{
    QStringList missing;
    for (const QString& id : wanted) {
        if (!held.contains(id))
            missing << id;
    }
    // A QSet has no fixed order; sorting makes the few IDs shown in the log the same on each run.
    missing.sort();
    return missing;
}
} // namespace

LanguageDatabaseInstaller::LanguageDatabaseInstaller(QString targetFolder, QString sourceDatabase,
                                                     QString sourceDescription)
    : m_targetFolder(std::move(targetFolder))
    , m_sourceDatabase(std::move(sourceDatabase))
    , m_sourceDescription(std::move(sourceDescription))
{
    // The paths are made by plain joining, so the folder must end in a slash: "/data/lang" becomes
    // "/data/lang/".
    if (!m_targetFolder.endsWith(QLatin1Char('/')))
        m_targetFolder += QLatin1Char('/');
}

LanguageDatabaseInstaller::~LanguageDatabaseInstaller() = default;

QString LanguageDatabaseInstaller::installedDatabasePath() const
{
    return m_targetFolder + QLatin1String(fileStem) + QStringLiteral(".sqlite");
}

QString LanguageDatabaseInstaller::installedDescriptionPath() const
{
    return m_targetFolder + QLatin1String(fileStem) + QStringLiteral(".ini");
}

QString LanguageDatabaseInstaller::databasePathInUse() const
{
    // The member is set only while a private copy serves; empty means that the installed path
    // applies.
    return m_databaseInUse.isEmpty() ? installedDatabasePath() : m_databaseInUse;
}

QString LanguageDatabaseInstaller::storagePathInUse() const
{
    // Goes up two levels: "/a/Databases/x.sqlite" gives "/a". The private copy lies in a Databases
    // folder too, so the same step finds its root.
    return QFileInfo(QFileInfo(databasePathInUse()).absolutePath()).absolutePath();
}

void LanguageDatabaseInstaller::removeStaleScratchFiles() const
{
    // Files changed at or after this moment are kept, since another running instance may be
    // writing them.
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-kStaleScratchSeconds);
    const QString unique(6, QLatin1Char('?'));
    // Each with what SQLite may have left beside it (its journal, write-ahead log, shared memory).
    const std::pair<QString, QString> places[] = {
        {m_targetFolder, scratchDatabaseName(QLatin1String(fileStem), unique) + QLatin1Char('*')},
        {QDir::tempPath(), shippedCopyName(unique) + QLatin1Char('*')},
    };
    for (const auto& [folder, pattern] : places) {
        const QFileInfoList files = QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Hidden);
        for (const QFileInfo& file : files) {
            if (file.lastModified().toUTC() >= stale)
                continue; // an install of another run, under way
            if (QFile::remove(file.absoluteFilePath()))
                qInfo().noquote() << "[LangDb] Removed the scratch file of an install cut short:"
                                  << file.fileName();
        }
    }
}

// False means that the folder or the installed database could not be put in order, not that there
// are no translations: after a failed replacement a private copy may serve, and m_hasDatabaseInUse
// is then true all the same.
bool LanguageDatabaseInstaller::install()
{
    m_databaseInUse.clear();
    m_ownCopy.reset();
    m_writeError.clear();
    // Taken as true at first; only the branches that may end without any readable database set it
    // again.
    m_hasDatabaseInUse = true;
    removeStaleScratchFiles();
    if (!QDir().mkpath(m_targetFolder)) {
        qWarning() << "[LangDb] Failed to create directory:" << m_targetFolder;
        m_hasDatabaseInUse =
            useOwnCopy(shippedBytes(), QStringLiteral("cannot be installed: its folder cannot be made"));
        m_shippedCopy.reset();
        return false;
    }

    const QString installed = installedDatabasePath();
    bool ok = true;
    if (!QFileInfo::exists(installed)) {
        ok = replaceDatabase();
        if (!ok)
            m_hasDatabaseInUse = useOwnCopy(shippedBytes(), QStringLiteral("cannot be installed there"));
    } else {
        const Fit fit = fitOf(installed);
        switch (fit) {
        case Fit::Complete:
            break;
        case Fit::Unchecked:
            qWarning() << "[LangDbCheck] the installed translation database stays in use: whether it lacks "
                          "texts added by this program cannot be checked";
            break;
        case Fit::LacksAddedTexts: {
            bool read = false;
            const QByteArray bytes = readAll(installed, &read);
            // The filling in works on the bytes just read, so the installed file is untouched
            // until the result has passed its checks. If this fails, m_hasDatabaseInUse stays true
            // even without a private copy, because the installed file still holds every required
            // text.
            ok = read && writeComplete(bytes, m_targetFolder, installed);
            if (ok)
                qInfo()
                    << "[LangDb] The texts added since were filled in from the shipped translation database";
            else if (!useOwnCopy(
                         bytes,
                         QStringLiteral("lacks the texts added since, and they cannot be filled in there")))
                qWarning() << "[LangDb] The installed translation database stays in use without them";
            break;
        }
        case Fit::Unusable:
        case Fit::LacksRequiredTexts: {
            // An intact file that lacks required texts is still better than none. The private copy
            // is tried first in either case; when it fails too, this flag decides whether a
            // database counts as in use, so an unusable file leaves none.
            const bool readable = fit == Fit::LacksRequiredTexts;
            qInfo() << "[LangDbCheck] the installed translation database is incomplete, the shipped one"
                       " replaces it";
            ok = replaceDatabase();
            if (!ok)
                m_hasDatabaseInUse = useOwnCopy(shippedBytes(), QStringLiteral("is not complete, and it "
                                                                               "cannot be replaced there")) ||
                                     readable;
            break;
        }
        }
    }

    const QString description = installedDescriptionPath();
    // The tests run in order: a description is written only where it is missing, and a private
    // copy is made only if that fails and none is in use yet, since making one also tries to write
    // its description.
    if (!QFileInfo::exists(description) && !writeDescription(description) && m_databaseInUse.isEmpty()) {
        // Local storage refuses a database without its description.
        useOwnCopy(readAll(installed),
                   QStringLiteral("has no description file, and none can be put beside it"));
    }

    // A backup is only dropped once a database is in place again.
    if (QFileInfo::exists(backupPath()) && QFileInfo::exists(installed) && !QFile::remove(backupPath()))
        qWarning() << "[LangDb] Failed to delete old database backup:" << backupPath();
    // Removes the temporary file now rather than at the end of the program; the text IDs read from
    // it stay cached.
    m_shippedCopy.reset();
    return ok;
}

// The shipped copy takes the installed one's place in one rename, once it is written whole:
// a failure leaves the installed one as it was.
bool LanguageDatabaseInstaller::replaceDatabase()
{
    const QByteArray bytes = shippedBytes();
    // Empty bytes stand for a shipped file that could not be read; without this test they would
    // overwrite the installed database.
    if (bytes.isEmpty() || !putInPlace(bytes, installedDatabasePath()))
        return false;
    qInfo() << "[LangDb] Translation database installed at" << installedDatabasePath();
    return true;
}

bool LanguageDatabaseInstaller::writeDescription(const QString& path) const
{
    bool read = false;
    const QByteArray bytes = readAll(m_sourceDescription, &read);
    QString error;
    if (read && WholeFile::write(path, bytes, &error)) {
        QFile::setPermissions(path, kInstalledPermissions);
        return true;
    }
    // When the shipped description cannot be read, `error` is still empty, and noting it leaves
    // m_writeError free for a later cause.
    noteWriteError(error);
    qWarning().noquote() << "[LangDb] Could not write the database description" << path + ':'
                         << (read ? WholeFile::cause(error)
                                  : QStringLiteral("the shipped one cannot be read"));
    return false;
}

// Tests from the worst state to the mildest, so the first match decides. With A.1 and A.2 held,
// A.1 required and A.1 to A.3 shipped, nothing required is missing but A.3 is, which gives
// LacksAddedTexts. Texts held beyond the shipped ones do not matter.
LanguageDatabaseInstaller::Fit LanguageDatabaseInstaller::fitOf(const QString& databasePath) const
{
    const QSet<QString> held = textIdsOf(databasePath, QStringLiteral("langDbCheck"));
    if (held.isEmpty()) {
        qInfo() << "[LangDbCheck] not an intact translation database with every table and language";
        return Fit::Unusable;
    }
    const QStringList required = missingFrom(held, RequiredLanguageTexts::qualifiedTextIds());
    if (!required.isEmpty()) {
        qInfo().noquote() << "[LangDbCheck]" << required.size()
                          << "texts every edition holds are missing, among them"
                          << required.mid(0, 5).join(QStringLiteral(", "));
        return Fit::LacksRequiredTexts;
    }
    // Without a readable shipped copy nothing tells which texts this program added.
    const QSet<QString> shipped = shippedTextIds();
    if (shipped.isEmpty())
        return Fit::Unchecked;
    const QStringList added = missingFrom(held, shipped);
    if (!added.isEmpty()) {
        qInfo().noquote() << "[LangDbCheck]" << added.size() << "texts added by this program are missing:"
                          << added.mid(0, 5).join(QStringLiteral(", "));
        return Fit::LacksAddedTexts;
    }
    return Fit::Complete;
}

// Callers pass the target's own folder as `scratchFolder`, so the rename stays within one folder.
// The target is touched only after the scratch has been found complete; each earlier return leaves
// it as it was.
bool LanguageDatabaseInstaller::writeComplete(const QByteArray& bytes, const QString& scratchFolder,
                                              const QString& target) const
{
    QTemporaryFile scratch(
        QDir(scratchFolder).filePath(scratchDatabaseName(QLatin1String(fileStem), QStringLiteral("XXXXXX"))));
    QString error;
    if (!writeWhole(scratch, withRollbackJournal(bytes), &error)) {
        qWarning().noquote() << "[LangDb] Could not write a translation database in" << scratchFolder + ':'
                             << WholeFile::cause(error);
        noteWriteError(error);
        return false;
    }
    // The filling in writes through SQLite: what it leaves beside the scratch goes with it.
    const QString scratchName = scratch.fileName();
    // The name was copied beforehand because a rename changes scratch.fileName(): the guard has to
    // clear up around the old scratch name, not around the new target.
    const auto removeSideFiles = qScopeGuard([&scratchName] { removeDatabaseFiles(scratchName); });
    // The shipped database is checked against itself: no second copy of it is made for that,
    // where the disk may have room for one only.
    if (m_shippedTextIds.isEmpty() && bytes == shippedBytes())
        m_shippedTextIds = textIdsOf(scratch.fileName(), QStringLiteral("langDbShipped"));
    // Filling in is followed by a second check instead of being trusted. If it fails, the fit
    // stays LacksAddedTexts and the file is refused below.
    Fit fit = fitOf(scratch.fileName());
    if (fit == Fit::LacksAddedTexts && fillInAddedTexts(scratch.fileName()))
        fit = fitOf(scratch.fileName());
    if (fit == Fit::Unchecked)
        qWarning() << "[LangDb] The translation database is refused: it cannot be checked against the "
                      "shipped one";
    // Stricter than install(), which keeps an installed file that cannot be checked: here
    // Unchecked is refused as well.
    if (fit != Fit::Complete)
        return false;
    // A new file takes the scratch's name: no second copy of it is written.
    if (!QFileInfo::exists(target) && scratch.rename(target)) {
        // The object now goes by the target's name, and its destructor would delete the database
        // just installed.
        scratch.setAutoRemove(false);
        QFile::setPermissions(target, kInstalledPermissions);
        return true;
    }
    bool read = false;
    // Reached when the target exists or the rename failed. The scratch is read back because
    // filling in may have changed it from `bytes`.
    const QByteArray complete = readAll(scratch.fileName(), &read);
    return read && putInPlace(complete, target);
}

bool LanguageDatabaseInstaller::putInPlace(const QByteArray& bytes, const QString& target) const
{
    // The installed copy may be read-only; the new file keeps its permissions.
    const bool existed = QFileInfo::exists(target);
    // Read before the file is made writable, so that a failed write can put the former permissions
    // back.
    const QFileDevice::Permissions permissions = QFile::permissions(target);
    if (existed &&
        !QFile::setPermissions(target, permissions | QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser)) {
        qWarning() << "[LangDb] The translation database" << target << "cannot be made writable";
        return false;
    }
    QString error;
    if (!WholeFile::write(target, bytes, &error)) {
        qWarning().noquote() << "[LangDb] Could not write the translation database" << target + ':'
                             << WholeFile::cause(error);
        noteWriteError(error);
        if (existed)
            QFile::setPermissions(target, permissions);
        return false;
    }
    if (!existed)
        QFile::setPermissions(target, kInstalledPermissions);
    return true;
}

bool LanguageDatabaseInstaller::fillInAddedTexts(const QString& databasePath) const
{
    // ATTACH needs a file it can open by name, which the temporary copy provides.
    const QString shipped = shippedCopyPath();
    if (shipped.isEmpty())
        return false;
    QStringList columns;
    for (const QString& column : textColumns())
        columns << quoted(column);
    const QString columnList = columns.join(QStringLiteral(", "));
    const QString connection = ScopedDbConnection::uniqueName(QStringLiteral("langDbFillIn"));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        ok = db.open();
        QSqlQuery query(db);
        if (ok) {
            // The path is bound as a value, so a quote in a folder name cannot break the
            // statement.
            query.prepare(QStringLiteral("ATTACH DATABASE ? AS shipped;"));
            query.addBindValue(shipped);
            ok = query.exec();
        }
        // One transaction spans all tables: either every table gets its missing texts or the file
        // stays unchanged.
        ok = ok && db.transaction();
        // Table and column names come from the program's own lists.
        for (const QString& table : LanguageTable::tableNames()) {
            if (!ok)
                break;
            // With 1 and 2 in main and 1, 2 and 3 in shipped, only row 3 is added; rows 1 and 2
            // keep their wording even where it differs. Leaving out NULL matters: a single NULL in
            // the inner list would keep NOT IN from being true for any row, and nothing would be
            // added.
            ok = query.exec(
                QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM shipped.%1 WHERE TextID NOT "
                               "IN (SELECT TextID FROM main.%1 WHERE TextID IS NOT NULL);")
                    .arg(quoted(table), columnList));
        }
        if (ok)
            ok = db.commit();
        if (!ok) {
            // A failed statement leaves its error with the query, a failed open or commit with the
            // connection.
            const QSqlError error = query.lastError().isValid() ? query.lastError() : db.lastError();
            qWarning().noquote() << "[LangDb] The texts added by this program could not be filled in:"
                                 << error.text();
            if (db.isOpen())
                db.rollback();
        }
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

bool LanguageDatabaseInstaller::useOwnCopy(const QByteArray& bytes, const QString& why)
{
    const QString problem = QStringLiteral("[LangDb] The translation database %1 %2")
                                .arg(QDir::toNativeSeparators(installedDatabasePath()), why);
    // The folder lasts as long as this object. It is handed to the member only on success, so a
    // failed attempt removes its folder on return.
    auto own = std::make_unique<QTemporaryDir>();
    const QString folder = own->isValid() ? own->filePath(QStringLiteral("Databases")) : QString();
    const QString database = folder + QLatin1Char('/') + QLatin1String(fileStem) + QStringLiteral(".sqlite");
    if (folder.isEmpty() || !QDir().mkpath(folder) || !writeComplete(bytes, folder, database)) {
        qWarning().noquote() << problem +
                                    QStringLiteral("; no copy of the program's own could be made either");
        return false;
    }
    // A failure here is logged but does not undo the copy.
    writeDescription(folder + QLatin1Char('/') + QLatin1String(fileStem) + QStringLiteral(".ini"));
    m_ownCopy = std::move(own);
    m_databaseInUse = database;
    qWarning().noquote() << problem + QStringLiteral(
                                          "; it is left as it is, and the translations are read from the "
                                          "program's own copy %1 for this run")
                                          .arg(QDir::toNativeSeparators(database));
    return true;
}

void LanguageDatabaseInstaller::noteWriteError(const QString& error) const
{
    // Keeps the first cause since the start of the install or download; later failures often only
    // follow from it.
    if (m_writeError.isEmpty())
        m_writeError = error;
}

QByteArray LanguageDatabaseInstaller::shippedBytes() const
{
    bool read = false;
    const QByteArray bytes = readAll(m_sourceDatabase, &read);
    if (!read)
        qWarning() << "[LangDb] The shipped translation database cannot be read:" << m_sourceDatabase;
    // A partly read file counts as unreadable, so callers need to test only for empty bytes.
    return read ? bytes : QByteArray();
}

QString LanguageDatabaseInstaller::shippedCopyPath() const
{
    // Later checks share one copy. A failed attempt is not remembered, so the next call tries
    // again.
    if (m_shippedCopy)
        return m_shippedCopy->fileName();
    auto copy = std::make_unique<QTemporaryFile>(
        QDir(QDir::tempPath()).filePath(shippedCopyName(QStringLiteral("XXXXXX"))));
    const QByteArray bytes = shippedBytes();
    if (bytes.isEmpty())
        return QString();
    QString error;
    if (!writeWhole(*copy, bytes, &error)) {
        qWarning().noquote() << "[LangDbCheck] the shipped translation database cannot be copied into"
                             << QDir::tempPath() + " to check against:" << WholeFile::cause(error);
        noteWriteError(error);
        return QString();
    }
    m_shippedCopy = std::move(copy);
    return m_shippedCopy->fileName();
}

QSet<QString> LanguageDatabaseInstaller::shippedTextIds() const
{
    // Empty means not read yet or failed, and both lead to a new attempt; IDs once read are kept
    // for this object's lifetime.
    if (m_shippedTextIds.isEmpty()) {
        const QString copy = shippedCopyPath();
        if (!copy.isEmpty())
            m_shippedTextIds = textIdsOf(copy, QStringLiteral("langDbShipped"));
    }
    return m_shippedTextIds;
}

bool LanguageDatabaseInstaller::installDownload(const QByteArray& data)
{
    m_writeError.clear();
    removeStaleScratchFiles();
    if (!QDir().mkpath(m_targetFolder)) {
        qWarning() << "[LangDb] Could not create the folder of the translation database";
        return false;
    }
    // The download passes the same checks as an installed file: one that lacks only added texts is
    // filled in, one that lacks required texts is refused. A private copy in use stays in use, as
    // neither it nor its path is reset here.
    const bool written = writeComplete(data, m_targetFolder, installedDatabasePath());
    m_shippedCopy.reset();
    if (!written) {
        qWarning()
            << "[LangDb] The downloaded translation database was not installed; the installed one stays";
        return false;
    }
    qInfo() << "[LangDb] Translation database replaced," << data.size() << "bytes downloaded";
    return true;
}
