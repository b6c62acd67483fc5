#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The `BVTF` file-transfer chunk: a 46-byte little-endian header
// (magic "BVTF", version 1, flags, messageId, chunkIndex, totalChunks, totalBytes,
// sentBytes, path length, file-name length, CRC-32 of the data), then the UTF-8
// path, the UTF-8 file name and the data, which runs to the end of the frame.
//
// A namespace of plain functions that never log. The decoder reports failure by
// returning false with `*ok` false. The data of the last decoded chunk waits in a
// process-wide buffer (GUI thread only, no lock) until `takeLastChunk`.
//
// The path and file name of a chunk are data from the device: they are reported
// in the JSON form and never used here as local paths.
namespace BtFileTransferCodec {

inline constexpr char kMagic[4] = {'B', 'V', 'T', 'F'};
inline constexpr int kHeaderSize = 46;
inline constexpr int kMaxNameBytes = 512;
inline constexpr qint8 kVersion = 1;

struct ExportChunkMeta
{
    qint64 messageId = -1; // -1 for chunks the application originates
    qint32 chunkIndex = 0; // 0-based
    qint32 totalChunks = 0;
    quint64 totalBytes = 0; // size of the whole file
    quint64 sentBytes = 0;  // bytes up to the end of this chunk
    QString path;           // directory path on the device
    QString filename;
    bool hasMore = false; // flag bit 0
};

// CRC-32 of ISO-HDLC (zlib's crc32): "123456789" gives 0xCBF43926, empty data 0.
quint32 crc32(const QByteArray& data);
// CRC-32 continued over more data: crc32Update(crc32Update(0, a), b) == crc32(a + b).
quint32 crc32Update(quint32 crc, const char* data, qsizetype size);

// True when the data is at least 4 bytes long and begins with "BVTF".
bool isBvtf(const QByteArray& data);
// The little-endian 64-bit number at offset 6; -1 when shorter than 14 bytes.
qint64 messageId(const QByteArray& data);
// Overwrites bytes 6 to 13; data shorter than 14 bytes is left unchanged.
void setMessageId(QByteArray& data, qint64 id);

// One chunk; an empty array when the UTF-8 path or file name exceeds 512 bytes.
QByteArray packExportChunk(const ExportChunkMeta& meta, const QByteArray& data);
QByteArray packImportChunk(const ExportChunkMeta& meta, const QByteArray& data);

// Validates and decodes one chunk: fills *meta, stores the data section in the
// last-chunk buffer and returns true; on failure returns false, `*ok` false and
// leaves *meta untouched.
bool decodeExportChunk(const QByteArray& data, ExportChunkMeta* meta, bool* ok = nullptr);
bool decodeImportChunk(const QByteArray& data, ExportChunkMeta* meta, bool* ok = nullptr);

// The data of the last decoded chunk; leaves the buffer empty.
QByteArray takeLastChunk();

// {"response": "fileTransfer", "messageId": n, "payload": {"files": [{"path",
// "filename", "_bvtf": true}], "transferChunkIndex", "transferTotalChunks",
// "transferSentBytes", "transferTotalBytes", "transferProgressPercent", "eof"}}
QJsonObject toFileTransferResponseJson(const ExportChunkMeta& meta);
// The device's acknowledgement form: no "messageId", no "files", "transferChunkAck" true.
QJsonObject toTransferChunkAckJson(const ExportChunkMeta& meta);

} // namespace BtFileTransferCodec
