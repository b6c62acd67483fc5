#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Configuration packages and log archives as stored on the computer: one compact
// UTF-8 JSON text {"files": [{"path", "filename", "content" (Base64)}]} scrambled
// with the key stream of the transfer passphrase, from the first byte of the file.
namespace TransferFile {

// Writes `object` at `path`. With `append` the scrambled text goes after the
// existing bytes and the key stream continues at the file's length. True when
// every byte was written; otherwise the file at `path` is left as it was.
bool save(const QJsonObject& object, const QString& passphrase, const QString& path, bool append);

// The JSON object of a whole transfer file; empty when the file cannot be read or
// does not hold an object (a wrong passphrase reads as such a file).
QJsonObject read(const QString& path, const QString& passphrase);

// The first packaged file of a decoded configuration package. False (and nothing
// written) without out-pointers or without a first object entry; otherwise the
// outputs are written and the result says whether the content was not empty.
bool extractFirstFile(const QJsonObject& config, QByteArray* outBytes, QString* outPath,
                      QString* outFilename);

} // namespace TransferFile
