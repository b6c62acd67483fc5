#pragma once

#include <QByteArray>
#include <QString>

// The byte-wise key stream shared by the patient-field cipher, the recovery-code
// file and the transfer files: byte i is XORed with byte ((i + offset) mod 32)
// of the SHA-256 digest of the passphrase's UTF-8 bytes. Applying it twice with
// the same passphrase and offset gives the input back. `offset` lets a writer
// continue the stream at the end of an existing file.
namespace KeyStream {
QByteArray key(const QString& passphrase);
QByteArray apply(const QByteArray& data, const QString& passphrase, qint64 offset = 0);
QByteArray applyWithKey(const QByteArray& data, const QByteArray& key, qint64 offset = 0);
} // namespace KeyStream
