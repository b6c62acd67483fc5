/*
 * XORs data with a repeating key that is derived from a passphrase by one hash.
 */
#include "keystream.h"

#include <QCryptographicHash>

QByteArray KeyStream::key(const QString& passphrase)
{
    return QCryptographicHash::hash(passphrase.toUtf8(), QCryptographicHash::Sha256);
}

QByteArray KeyStream::apply(const QByteArray& data, const QString& passphrase, qint64 offset)
{
    return applyWithKey(data, key(passphrase), offset);
}

QByteArray KeyStream::applyWithKey(const QByteArray& data, const QByteArray& key, qint64 offset)
{
    // An empty key would make the modulo below divide by zero.
    if (key.isEmpty())
        return data;
    QByteArray out(data);
    const qint64 keyLength = key.size();
    // With a 32-byte key and offset 30, byte 2 meets key byte 0.
    for (qint64 i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ key[(i + offset) % keyLength]);
    return out;
}
