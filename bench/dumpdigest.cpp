/*
 * Hashes the text that a separate sqlite3 process prints.
 */
#include "dumpdigest.h"

#include <QCryptographicHash>
#include <QProcess>

QByteArray dumpDigest(const QString& databaseFile, const QStringList& tables)
{
    QProcess tool;
    // Tables a and b make one argument, ".dump a b".
    tool.start(QStringLiteral("sqlite3"),
               {databaseFile, QStringLiteral(".dump ") + tables.join(QLatin1Char(' '))});
    // A dump still running after 120 seconds also gives empty.
    if (!tool.waitForFinished(120000) || tool.exitCode() != 0)
        return {};
    return QCryptographicHash::hash(tool.readAllStandardOutput(), QCryptographicHash::Sha256).toHex();
}
