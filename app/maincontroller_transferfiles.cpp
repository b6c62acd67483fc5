/*
 * Passes the encryption, reading and unpacking of transfer files on to TransferFile with arguments
 * and results unchanged, and itself decides only which user-selected paths are accepted.
 */
#include "maincontroller.h"
#include "screenpath.h"
#include "transferfile.h"

#include <QDir>

bool MainController::saveEncryptedJsonObject(const QJsonObject& object, const QString& passphrase,
                                             QString path, bool append)
{
    return TransferFile::save(object, passphrase, path, append);
}

QJsonObject MainController::decryptFile(const QString& path, const QString& passphrase)
{
    return TransferFile::read(path, passphrase);
}

bool MainController::extractImportPayloadFromConfig(QJsonObject config, QByteArray* outBytes,
                                                    QString* outPath, QString* outFilename)
{
    return TransferFile::extractFirstFile(config, outBytes, outPath, outFilename);
}

QString MainController::resolveUserSelectedPath(const QString& raw)
{
    const QString trimmed = raw.trimmed();
    // A relative name would otherwise land at the root of the file system.
    if (trimmed.startsWith(QLatin1String("content://")) || trimmed.startsWith(QLatin1String("file:")) ||
        QDir::isAbsolutePath(trimmed))
        return ScreenPath::toLocalPath(trimmed);
    return QString();
}
