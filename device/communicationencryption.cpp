/*
 * Enciphers a payload with the eight bytes of a 64-bit key and deciphers it again. Enciphering
 * compresses first, computes the integrity field over the result, puts a random byte in front and
 * then chains the XOR; deciphering undoes these steps in reverse, led by the flags byte and not by
 * the object's own settings. A key has to be set before either direction, and without one both
 * return empty. The text overloads only wrap the byte versions in UTF-8 and Base64 conversions.
 */
#include "communicationencryption.h"

#include "btcompression.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QtDebug>
#include <QtEndian>

#include <cstdlib>

CommunicationEncryption::CommunicationEncryption()
{
    seedGenerator();
}

CommunicationEncryption::CommunicationEncryption(quint64 key)
    : m_keyValue(key)
{
    seedGenerator();
    splitKey();
}

void CommunicationEncryption::seedGenerator()
{
    // The other side need not know the seed: it only varies the leading body byte, which
    // deciphering drops.
    std::srand(uint(QDateTime::currentMSecsSinceEpoch() & 0xFFFF));
}

void CommunicationEncryption::setKey(quint64 key)
{
    m_keyValue = key;
    splitKey();
}

void CommunicationEncryption::splitKey()
{
    // Without the clear, a second setKey would append behind the old bytes, and the index i % 8
    // would go on using the old key. Key 0x0102030405060708 gives the bytes 08, 07 and so on down
    // to 01.
    m_keyBytes.clear();
    m_keyBytes.reserve(8);
    for (int i = 0; i < 8; ++i)
        m_keyBytes.append(char((m_keyValue >> (8 * i)) & 0xFFu));
}

QByteArray CommunicationEncryption::encryptToByteArray(QByteArray plaintext)
{
    if (m_keyBytes.isEmpty()) {
        qWarning("No key set.");
        m_lastStatus = StatusNoKey;
        return {};
    }

    QByteArray payload = plaintext;
    char flags = 0;
    if (m_compressionPolicy == CompressionAlways) {
        payload = qCompress(payload, 9);
        flags |= FlagCompressed;
    } else if (m_compressionPolicy == CompressionAuto) {
        const QByteArray compressed = qCompress(payload, 9);
        // qCompress adds a length field and zlib framing, so a short text often grows. At equal
        // size the plain form is kept and the flag stays clear.
        if (compressed.size() < payload.size()) {
            payload = compressed;
            flags |= FlagCompressed;
        }
    }

    QByteArray integrity;
    // The field covers the payload as it is sent, after compression, so the receiver can check it
    // before inflating anything.
    if (m_integrityMode == IntegrityHash) {
        integrity = QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
        flags |= FlagHash;
    } else if (m_integrityMode == IntegrityChecksum) {
        const quint16 checksum = qChecksum(payload);
        integrity.resize(2);
        qToBigEndian<quint16>(checksum, integrity.data());
        flags |= FlagChecksum;
    }

    QByteArray body;
    body.reserve(1 + integrity.size() + payload.size());
    // The chaining carries this byte into all the bytes after it, so one plaintext can give
    // different cipher texts.
    body.append(char(std::rand() & 0xFF));
    body.append(integrity);
    body.append(payload);

    char previous = 0;
    // With key bytes 08 07, the body 41 42 becomes 49 (41^08), then 0C (42^07^49).
    for (qsizetype i = 0; i < body.size(); ++i) {
        body[i] = char(body.at(i) ^ m_keyBytes.at(i % 8) ^ previous);
        previous = body.at(i);
    }

    QByteArray result;
    result.reserve(2 + body.size());
    result.append(kVersion);
    result.append(flags);
    result.append(body);
    m_lastStatus = StatusOk;
    return result;
}

QByteArray CommunicationEncryption::encryptToByteArray(const QString& plaintext)
{
    return encryptToByteArray(plaintext.toUtf8());
}

QString CommunicationEncryption::encryptToString(QByteArray plaintext)
{
    return QString::fromLatin1(encryptToByteArray(plaintext).toBase64());
}

QString CommunicationEncryption::encryptToString(const QString& plaintext)
{
    return QString::fromLatin1(encryptToByteArray(plaintext.toUtf8()).toBase64());
}

QByteArray CommunicationEncryption::decryptToByteArray(QByteArray cipher)
{
    if (m_keyBytes.isEmpty()) {
        qWarning("No key set.");
        m_lastStatus = StatusNoKey;
        return {};
    }
    if (cipher.size() < 3)
        return {};
    if (cipher.at(0) != kVersion) {
        qWarning("Invalid version or not a cyphertext.");
        m_lastStatus = StatusUnknownVersion;
        return {};
    }

    const int flags = uchar(cipher.at(1));
    QByteArray body = cipher.mid(2);
    char previous = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        // The chain runs over enciphered bytes, so the value is kept before it is overwritten:
        // 0C^07^49 gives 42 again.
        const char enciphered = body.at(i);
        body[i] = char(enciphered ^ m_keyBytes.at(i % 8) ^ previous);
        previous = enciphered;
    }
    body.remove(0, 1); // the random byte

    // Enciphering sets at most one of the two integrity flags. The stored field is cut off first,
    // so that the check runs over the same bytes it was computed from.
    if (flags & FlagChecksum) {
        if (body.size() < 2) {
            m_lastStatus = StatusIntegrityFailed;
            return {};
        }
        const quint16 stored = qFromBigEndian<quint16>(body.constData());
        body.remove(0, 2);
        if (qChecksum(body) != stored) {
            m_lastStatus = StatusIntegrityFailed;
            return {};
        }
    } else if (flags & FlagHash) {
        if (body.size() < 20) {
            m_lastStatus = StatusIntegrityFailed;
            return {};
        }
        const QByteArray stored = body.left(20);
        body.remove(0, 20);
        if (QCryptographicHash::hash(body, QCryptographicHash::Sha1) != stored) {
            m_lastStatus = StatusIntegrityFailed;
            return {};
        }
    }

    if (flags & FlagCompressed) // a payload that does not inflate comes back empty
        body = BtCompression::uncompressBounded(body, BtCompression::kMaxFrameSize);

    m_lastStatus = StatusOk;
    return body;
}

QByteArray CommunicationEncryption::decryptToByteArray(const QString& cipher)
{
    return decryptToByteArray(QByteArray::fromBase64(cipher.toLatin1()));
}

QString CommunicationEncryption::decryptToString(QByteArray cipher)
{
    return QString::fromUtf8(decryptToByteArray(cipher));
}

QString CommunicationEncryption::decryptToString(const QString& cipher)
{
    return QString::fromUtf8(decryptToByteArray(cipher));
}
