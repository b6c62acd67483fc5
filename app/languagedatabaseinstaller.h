#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>

class QTemporaryDir;
class QTemporaryFile;

// Puts the shipped translation database where the screens' local storage finds
// it ("Databases/<md5 of "Language">.sqlite" under the patients folder), keeping
// an installed copy that is complete (for example a newer download), and adds the
// local-storage description file.
//
// Complete means: an intact SQLite file holding every table the screens read, each
// with its TextID and language columns, and every TextID of the shipped database,
// so that no text the program shows is blank. A copy that holds every text each
// edition of the database holds but lacks texts this program added is completed from
// the shipped database; anything less is replaced by the shipped copy.
//
// When the installed copy can be neither used nor completed or replaced, or its
// description file cannot be restored (its folder cannot be written), it stays as it
// is and the program reads a complete copy of its own, in a temporary folder that lives
// as long as this object.
class LanguageDatabaseInstaller
{
public:
    static constexpr const char* fileStem = "4994a8ffeba4ac3140beb89e8d41f174";

    explicit LanguageDatabaseInstaller(
        QString targetFolder,
        QString sourceDatabase = QStringLiteral(":/assets/languages/4994a8ffeba4ac3140beb89e8d41f174.sqlite"),
        QString sourceDescription =
            QStringLiteral(":/assets/languages/4994a8ffeba4ac3140beb89e8d41f174.ini"));
    ~LanguageDatabaseInstaller();

    // Returns true when a complete database is installed afterwards.
    bool install();
    // False when install() left the program no database the screens can read: none could be
    // installed, nor copied into a folder of the program's own (a full disk, the file-size
    // limit), and none usable was there before.
    bool hasDatabaseInUse() const { return m_hasDatabaseInUse; }
    // The system's text of why the first write of the last install() or installDownload()
    // failed (a full disk, a file past the size limit); empty when none failed.
    QString writeError() const { return m_writeError; }

    QString targetFolder() const { return m_targetFolder; }
    QString installedDatabasePath() const;
    QString installedDescriptionPath() const;
    QString backupPath() const { return installedDatabasePath() + QStringLiteral(".old"); }

    // The database the program reads: the installed one, or the program's own copy
    // when install() could not make the installed one complete.
    QString databasePathInUse() const;
    // The folder whose "Databases" holds databasePathInUse(): the offline storage
    // path under which the screens' local storage opens it as "Language".
    QString storagePathInUse() const;

    // Puts a downloaded translation database in place of the installed one when it
    // holds every table, language column and text each edition holds; texts this
    // program added that it lacks are taken from the shipped database. It is checked
    // and completed under a temporary name, then written over the installed file, so
    // a failure leaves that file as it was. False when nothing was replaced. It takes a
    // while: it may run on another thread, on an installer of its own.
    bool installDownload(const QByteArray& data);

    // How long a scratch file of an install may stand unchanged before a later install
    // takes it for the left-over of one that was cut short.
    static constexpr int kStaleScratchSeconds = 3600;

private:
    // Unchecked: whether it lacks texts this program added cannot be told, as the shipped
    // database cannot be read to compare (its copy in the temporary folder cannot be made).
    enum class Fit { Unusable, LacksRequiredTexts, LacksAddedTexts, Unchecked, Complete };

    // Removes the scratch files that an install cut short left behind: its scratch
    // databases in the target folder and its copies of the shipped one.
    void removeStaleScratchFiles() const;

    Fit fitOf(const QString& databasePath) const;
    bool replaceDatabase();
    // Writes `bytes` over `target` whole (also a read-only one, whose permissions it keeps),
    // or leaves it as it was and says why in the log.
    bool putInPlace(const QByteArray& bytes, const QString& target) const;
    // Writes the shipped description file at `path`, whole or not at all; the log says why not.
    bool writeDescription(const QString& path) const;
    // Writes `bytes` to `target` as a complete database: rows this program added that
    // they lack are first filled in from the shipped copy, in a scratch file in
    // `scratchFolder`. False, with `target` untouched, when they are not complete then,
    // cannot be checked, or a file cannot be written (the log says which and why).
    bool writeComplete(const QByteArray& bytes, const QString& scratchFolder, const QString& target) const;
    bool fillInAddedTexts(const QString& databasePath) const;
    // Makes the program read a complete database made from `bytes` in a folder of its
    // own, for as long as this object lives; `why` ends the log line that says so.
    bool useOwnCopy(const QByteArray& bytes, const QString& why);
    // Keeps the system's text of a failed write, unless an earlier one of this install is kept.
    void noteWriteError(const QString& error) const;
    QByteArray shippedBytes() const;
    // A file copy of the shipped database (SQLite reads files only; it may be a resource),
    // kept while install() or installDownload() runs.
    QString shippedCopyPath() const;
    QSet<QString> shippedTextIds() const;

    QString m_targetFolder;
    QString m_sourceDatabase;
    QString m_sourceDescription;
    QString m_databaseInUse;
    bool m_hasDatabaseInUse = true;
    mutable QString m_writeError;
    std::unique_ptr<QTemporaryDir> m_ownCopy;
    mutable std::unique_ptr<QTemporaryFile> m_shippedCopy;
    mutable QSet<QString> m_shippedTextIds;
};
