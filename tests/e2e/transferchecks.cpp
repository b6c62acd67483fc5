/*
 * Gives the transfer tests reference values computed apart from the program's codec: seeded bytes
 * that repeat for the same seed, a CRC-32 from zlib, and the JSON inside a transfer file. A file
 * that can't be opened or parsed yields an empty object.
 */
#include "transferchecks.h"

#include "deploymentsettings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <zlib.h>

namespace TransferChecks {

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

quint32 zlibCrc32(const QByteArray& data)
{
    return quint32(crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

QJsonObject decipher(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    const QByteArray key = QCryptographicHash::hash(DeploymentSettings::transferPassphrase().toUtf8(),
                                                    QCryptographicHash::Sha256);
    // XOR with the same key restores the plain bytes; the 32-byte digest repeats, so byte 33 uses
    // key[1].
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % 32]);
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace TransferChecks
