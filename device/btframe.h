#pragma once

#include <QByteArray>

// The two framings of the RFCOMM byte stream.
//   raw:    4-byte big-endian length N (bit 31 set: the payload is qCompress output), N bytes
//   legacy: 4-byte big-endian outer length N, then a data-stream QByteArray
//           (4-byte big-endian length N and the N bytes)
namespace BtFrame {

inline constexpr quint32 kCompressedBit = 0x80000000u;
inline constexpr quint32 kLengthMask = 0x7FFFFFFFu;
// Received payload lengths lie in 1 to 16,777,216.
inline constexpr quint32 kMaxPayload = 16 * 1024 * 1024;

QByteArray raw(const QByteArray& payload);
QByteArray legacy(const QByteArray& payload);
// A raw frame whose payload is qCompress(payload, 9), with bit 31 set. Only the
// device sends these.
QByteArray compressed(const QByteArray& payload);

bool isValidLength(quint32 length);
// The big-endian 32-bit word at the start of data (which must hold 4 bytes).
quint32 readLengthWord(const char* data);

} // namespace BtFrame
