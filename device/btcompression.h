#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Bounded undoing of qCompress output (a 4-byte big-endian uncompressed size, then
// a zlib stream) for bytes that arrive from the device. Unlike qUncompress it never
// allocates from the announced size beyond `maxSize`, never grows its output past
// `maxSize` (a small stream cannot inflate into gigabytes) and never logs.
namespace BtCompression {

// The largest payload a frame may carry (lengths 1 to 16,777,216).
inline constexpr qsizetype kMaxFrameSize = 16 * 1024 * 1024;

// Inflates `data` as qUncompress would. Returns the bytes and *ok true on success;
// an empty array and *ok false when the data is shorter than 4 bytes, is not a
// complete zlib stream, announces more than maxSize bytes or inflates past maxSize.
// Exactly 4 zero bytes (qCompress of empty data) give an empty array with *ok true.
QByteArray uncompressBounded(QByteArrayView data, qsizetype maxSize = kMaxFrameSize, bool* ok = nullptr);

} // namespace BtCompression
