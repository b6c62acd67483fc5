#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// Puts the shipped translation database where the screens' local storage finds
// it ("Databases/<md5 of "Language">.sqlite" under the patients folder), keeping
// an installed copy that is complete (for example a newer download), and adds the
// local-storage description file.
//
// Complete means: an intact SQLite file holding every table the screens read, each
// with its TextID and language columns, and every TextID of the shipped database,
// so that no text the program shows is blank.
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

    // Puts a downloaded translation database in place of the installed one when it
    // is complete. It is checked under a temporary name and then renamed over the
    // installed file, so a failure leaves that file as it was. False when nothing
    // was replaced.
    bool installDownload(const QByteArray& data);
    bool isComplete(const QString& databasePath) const;

private:
    bool replaceDatabase();
    QSet<QString> shippedTextIds() const;

    QString m_targetFolder;
    QString m_sourceDatabase;
    QString m_sourceDescription;
};
