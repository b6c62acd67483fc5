#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Independent checks of the file transfers: reproducible package bytes, zlib's CRC-32
// and a decipher of transfer files that does not use the program's own code.
namespace TransferChecks {
QByteArray randomBytes(int size, quint32 seed);
quint32 zlibCrc32(const QByteArray& data);
QJsonObject decipher(const QString& path);
} // namespace TransferChecks
