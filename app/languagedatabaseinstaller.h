#pragma once

#include <QByteArray>
#include <QString>

// Puts the shipped translation database where the screens' local storage finds
// it ("Databases/<md5 of "Language">.sqlite" under the patients folder), keeping
// an installed copy that is recent enough (one with the TechnicalSupport table,
// for example a newer download), and adds the local-storage description file.
class LanguageDatabaseInstaller
{
public:
    static constexpr const char* fileStem = "4994a8ffeba4ac3140beb89e8d41f174";

    explicit LanguageDatabaseInstaller(
        QString targetFolder,
        QString sourceDatabase = QStringLiteral(":/assets/languages/4994a8ffeba4ac3140beb89e8d41f174.sqlite"),
        QString sourceDescription =
            QStringLiteral(":/assets/languages/4994a8ffeba4ac3140beb89e8d41f174.ini"));

    // Returns true when a usable database is in place afterwards.
    bool install();

    QString installedDatabasePath() const;
    QString installedDescriptionPath() const;
    QString backupPath() const { return installedDatabasePath() + QStringLiteral(".old"); }

    // True when the file is an SQLite database with the table TechnicalSupport.
    static bool isRecentEnough(const QString& databasePath);

    // Puts a downloaded translation database in place of the installed one when it
    // is complete: an intact SQLite file holding every table the screens read, each
    // with its TextID and language columns. It is checked under a temporary name
    // and then renamed over the installed file, so a failure leaves that file as it
    // was. False when nothing was replaced.
    bool installDownload(const QByteArray& data);
    static bool isCompleteTranslationDatabase(const QString& databasePath);

private:
    bool replaceDatabase();

    QString m_targetFolder;
    QString m_sourceDatabase;
    QString m_sourceDescription;
};
