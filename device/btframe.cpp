/*
 * Builds the length words that precede a payload in each framing, and reads and range-checks such
 * words.
 */
#include "btframe.h"

#include <QtEndian>

namespace BtFrame {

namespace {
QByteArray lengthWord(quint32 value)
{
    QByteArray word(4, Qt::Uninitialized);
    qToBigEndian(value, word.data());
    return word;
}
} // namespace

QByteArray raw(const QByteArray& payload)
{
    return lengthWord(quint32(payload.size())) + payload;
}

QByteArray legacy(const QByteArray& payload)
{
    const QByteArray length = lengthWord(quint32(payload.size()));
    // Both words hold the payload size; the outer one does not count the inner word.
    return length + length + payload;
}

QByteArray compressed(const QByteArray& payload)
{
    const QByteArray body = qCompress(payload, 9);
    // The length counts the compressed bytes, including the 4-byte size that qCompress puts first.
    return lengthWord(quint32(body.size()) | kCompressedBit) + body;
}

bool isValidLength(quint32 length)
{
    return length >= 1 && length <= kMaxPayload;
}

quint32 readLengthWord(const char* data)
{
    return qFromBigEndian<quint32>(data);
}

} // namespace BtFrame
