/*
 * Packs and decodes file-transfer chunks, and turns a chunk's metadata into the two JSON forms.
 * The packer and the decoder go through the same header fields in the same order, so a change to
 * one needs the same change in the other. Decoding fills the caller's metadata only after every
 * check has passed. The data section takes a separate way out: it is left in g_lastChunk, from
 * where takeLastChunk must fetch it before the next decode replaces it.
 */
#include "btfiletransfercodec.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonValue>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace BtFileTransferCodec {

namespace {

// The last-chunk buffer: written by the reader, taken by the device
// session, both on the GUI thread.
QByteArray g_lastChunk;

// Precomputes the CRC effect of every byte value, so that crc32Update needs one lookup per byte
// instead of eight shifts.
constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        // One shift per bit, lowest bit first; a set bit that falls out folds in the reflected
        // polynomial. For n = 128 seven shifts give 1, and the eighth gives 0xEDB88320.
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> kCrcTable = makeCrcTable();

// A JSON number for an unsigned 64-bit count: exact as an integer up to 2^63 - 1,
// beyond that (only a corrupt header can say so) as a double.
QJsonValue jsonCount(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return QJsonValue(qint64(value));
    return QJsonValue(double(value));
}

qint64 progressPercent(const ExportChunkMeta& meta)
{
    // An empty file counts as complete, which also keeps the division below away from zero.
    if (meta.totalBytes == 0)
        return 100;
    // Computed in double because sentBytes * 100 could overflow 64 bits. Truncation keeps an
    // unfinished transfer from rounding up: 999 of 1000 bytes gives 99.
    const double percent = std::trunc(double(meta.sentBytes) * 100.0 / double(meta.totalBytes));
    // A corrupt header may announce more sent than total bytes: keep the value
    // inside the integer range instead of converting out of range.
    if (!(percent < 9.0e18))
        return qint64(9000000000000000000LL);
    return qint64(percent);
}

// The part common to both JSON forms; each caller adds its own keys to the returned object.
QJsonObject progressPayload(const ExportChunkMeta& meta)
{
    QJsonObject payload;
    // The 0-based index is reported 1-based, so chunk 0 appears as 1. Widening comes before the
    // addition, so the largest qint32 does not overflow.
    payload.insert(QStringLiteral("transferChunkIndex"), qint64(meta.chunkIndex) + 1);
    payload.insert(QStringLiteral("transferTotalChunks"), meta.totalChunks);
    payload.insert(QStringLiteral("transferSentBytes"), jsonCount(meta.sentBytes));
    payload.insert(QStringLiteral("transferTotalBytes"), jsonCount(meta.totalBytes));
    payload.insert(QStringLiteral("transferProgressPercent"), progressPercent(meta));
    payload.insert(QStringLiteral("eof"), !meta.hasMore);
    return payload;
}

} // namespace

quint32 crc32Update(quint32 crc, const char* data, qsizetype size)
{
    // Undoes the complement that ended the previous call, which is what lets a finished CRC be
    // continued. A start value of 0 becomes all ones, and with size 0 the CRC comes back
    // unchanged.
    crc = ~crc;
    const auto* bytes = reinterpret_cast<const uchar*>(data);
    for (qsizetype i = 0; i < size; ++i)
        crc = kCrcTable[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

quint32 crc32(const QByteArray& data)
{
    return crc32Update(0, data.constData(), data.size());
}

bool isBvtf(const QByteArray& data)
{
    // The size test must come first, as memcmp reads four bytes.
    return data.size() >= 4 && std::memcmp(data.constData(), kMagic, 4) == 0;
}

qint64 messageId(const QByteArray& data)
{
    // 14 is the end of the id: magic 4, version 1 and flags 1 put it at offset 6, and it is 8
    // bytes long. The magic itself is not tested here.
    if (data.size() < 14)
        return -1;
    return qFromLittleEndian<qint64>(data.constData() + 6);
}

void setMessageId(QByteArray& data, qint64 id)
{
    if (data.size() < 14)
        return;
    // The non-const data() detaches a shared array, so other copies keep their old id. The CRC
    // covers only the data section and stays valid.
    qToLittleEndian<qint64>(id, data.data() + 6);
}

QByteArray packExportChunk(const ExportChunkMeta& meta, const QByteArray& data)
{
    const quint32 crc = data.isEmpty() ? 0u : crc32(data);
    const QByteArray path = meta.path.toUtf8();
    const QByteArray name = meta.filename.toUtf8();
    // The limit applies to UTF-8 bytes, not characters: 300 two-byte characters make 600 bytes and
    // are refused. It also ensures that both lengths fit their 16-bit header fields.
    if (path.size() > kMaxNameBytes || name.size() > kMaxNameBytes)
        return {};

    QByteArray out;
    out.reserve(kHeaderSize + path.size() + name.size() + data.size());
    {
        QDataStream stream(&out, QIODevice::WriteOnly);
        stream.setByteOrder(QDataStream::LittleEndian);
        // Written raw because the stream operator for strings would put a length in front.
        stream.writeRawData(kMagic, 4);
        // The casts fix the width of each field: 4 + 1 + 1 + 8 + 4 + 4 + 8 + 8 + 2 + 2 + 4 = 46
        // bytes, which must stay equal to kHeaderSize.
        stream << kVersion << quint8(meta.hasMore ? 1 : 0) << qint64(meta.messageId)
               << qint32(meta.chunkIndex) << qint32(meta.totalChunks) << quint64(meta.totalBytes)
               << quint64(meta.sentBytes) << quint16(path.size()) << quint16(name.size()) << crc;
    }
    out.append(path);
    out.append(name);
    out.append(data);
    return out;
}

QByteArray packImportChunk(const ExportChunkMeta& meta, const QByteArray& data)
{
    return packExportChunk(meta, data);
}

bool decodeExportChunk(const QByteArray& data, ExportChunkMeta* meta, bool* ok)
{
    // Set first, so that each early return below already reports failure.
    if (ok)
        *ok = false;
    if (meta == nullptr || !isBvtf(data))
        return false;

    QDataStream stream(data);
    stream.setByteOrder(QDataStream::LittleEndian);
    char magic[4];
    qint8 version = 0;
    quint8 flags = 0;
    qint64 id = 0;
    qint32 chunkIndex = 0;
    qint32 totalChunks = 0;
    quint64 totalBytes = 0;
    quint64 sentBytes = 0;
    quint16 pathLength = 0;
    quint16 nameLength = 0;
    quint32 crc = 0;
    stream.readRawData(magic, 4);
    stream >> version >> flags >> id >> chunkIndex >> totalChunks >> totalBytes >> sentBytes >> pathLength >>
        nameLength >> crc;
    // One test covers all the reads above, since a QDataStream keeps its first error. A header cut
    // short ends here.
    if (stream.status() != QDataStream::Ok || version != kVersion)
        return false;
    if (pathLength > kMaxNameBytes || nameLength > kMaxNameBytes)
        return false;

    // The header is read through; from here on plain offsets into the frame.
    const qsizetype pathStart = kHeaderSize;
    const qsizetype nameStart = pathStart + pathLength;
    const qsizetype dataStart = nameStart + nameLength;
    // Equality is allowed and means a chunk without data. With a 5-byte path and an 8-byte name
    // the data starts at 46 + 5 + 8 = 59, so a 59-byte frame is complete.
    if (dataStart > data.size())
        return false;
    const QString path = QString::fromUtf8(data.constData() + pathStart, pathLength);
    const QString filename = QString::fromUtf8(data.constData() + nameStart, nameLength);

    const qsizetype dataLength = data.size() - dataStart;
    if (dataLength > 0) {
        g_lastChunk = data.mid(dataStart, dataLength);
        if (crc32(g_lastChunk) != crc)
            return false;
    } else {
        // Keeps takeLastChunk from handing out the data of an earlier chunk.
        g_lastChunk.clear();
    }

    meta->messageId = id;
    meta->chunkIndex = chunkIndex;
    meta->totalChunks = totalChunks;
    meta->totalBytes = totalBytes;
    meta->sentBytes = sentBytes;
    meta->path = path;
    meta->filename = filename;
    meta->hasMore = (flags & 0x01u) != 0;
    if (ok)
        *ok = true;
    return true;
}

bool decodeImportChunk(const QByteArray& data, ExportChunkMeta* meta, bool* ok)
{
    return decodeExportChunk(data, meta, ok);
}

QByteArray takeLastChunk()
{
    // Swapping with a new array hands the bytes over without a copy; a second call returns an
    // empty array.
    QByteArray chunk;
    chunk.swap(g_lastChunk);
    return chunk;
}

// Carries metadata only; the chunk's bytes stay in the buffer for takeLastChunk.
QJsonObject toFileTransferResponseJson(const ExportChunkMeta& meta)
{
    QJsonObject file;
    file.insert(QStringLiteral("path"), meta.path);
    file.insert(QStringLiteral("filename"), meta.filename);
    file.insert(QStringLiteral("_bvtf"), true);

    QJsonObject payload = progressPayload(meta);
    payload.insert(QStringLiteral("files"), QJsonArray{file});

    QJsonObject object;
    object.insert(QStringLiteral("response"), QStringLiteral("fileTransfer"));
    object.insert(QStringLiteral("messageId"), meta.messageId);
    object.insert(QStringLiteral("payload"), payload);
    return object;
}

QJsonObject toTransferChunkAckJson(const ExportChunkMeta& meta)
{
    QJsonObject payload = progressPayload(meta);
    payload.insert(QStringLiteral("transferChunkAck"), true);

    QJsonObject object;
    object.insert(QStringLiteral("response"), QStringLiteral("fileTransfer"));
    object.insert(QStringLiteral("payload"), payload);
    return object;
}

} // namespace BtFileTransferCodec
