/*
 * Plays the device's end of a transfer without sockets, driven from two entries: JSON requests
 * open a transfer, binary frames then carry its chunks. A chunked handshake clears the record of
 * its kind, each frame is checked against that record and the sizes announced, and the last chunk
 * produces the result text. Exports work the other way round: each request names the chunk it
 * wants and gets one frame back. The configured fault is tested along these paths; once it has set
 * m_silent, exports and frames get no answer for the rest of the object's life.
 */
#include "simfiletransfer.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString kFirmwarePath = QStringLiteral("../");
const QString kFirmwareFileName = QStringLiteral("BV_Solo_update.tar");
const QString kOk = QStringLiteral("OK");
} // namespace

SimFileTransfer::SimFileTransfer()
    : SimFileTransfer(Options())
{}

SimFileTransfer::SimFileTransfer(Options options)
    : m_options(std::move(options))
{}

// Bitwise CRC-16/X-25: the register starts at 0xFFFF, bits go in lowest first with the reflected
// polynomial 0x8408, and the result is complemented. The text "123456789" gives 0x906E, and empty
// data gives 0.
quint16 SimFileTransfer::crc16X25(const QByteArray& data)
{
    quint16 crc = 0xFFFF;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
    }
    return quint16(~crc);
}

SimFileTransfer::Reply SimFileTransfer::message(const QString& response, const QJsonValue& payload)
{
    return Reply{QJsonObject{{"response", response}, {"payload", payload}}, {}};
}

// Kind, fault and index must all match. Refuse is tested with index 0, so it needs faultAt set to
// 0; the default of 1 does not trigger it.
bool SimFileTransfer::faultHits(Kind kind, Fault fault, int index) const
{
    return m_options.fault == fault && m_options.faultIn == kind && m_options.faultAt == index;
}

QList<SimFileTransfer::Reply> SimFileTransfer::handleRequest(const QJsonObject& request)
{
    const QString name = request.value("request").toString();
    // The payload is kept as a raw value because a firmware request may carry a string. For such a
    // value toObject() gives an empty object, so `cancel` reads as false.
    const QJsonValue payloadValue = request.value("payload");
    const QJsonObject payload = payloadValue.toObject();
    const bool cancel = payload.value("cancel").toBool();

    if (name == QLatin1String("fileExport")) {
        if (cancel || m_silent)
            return {};
        if (faultHits(Kind::Export, Fault::Refuse, 0))
            return {message("fileTransfer", QJsonObject{{"files", QJsonArray{}}})};
        // Without chunking the whole archive travels in one JSON message, as Base64 since JSON
        // cannot hold raw bytes.
        if (!payload.value("chunking").toBool()) {
            const QJsonObject file{{"path", m_options.logPath},
                                   {"filename", m_options.logFileName},
                                   {"content", QString::fromLatin1(m_options.logArchive.toBase64())}};
            return {message("fileTransfer", QJsonObject{{"files", QJsonArray{file}}})};
        }
        return serveExportChunk(payload.value("chunkIndex").toInt());
    }
    if (name == QLatin1String("fileImport")) {
        if (cancel) {
            m_import = {};
            return {};
        }
        // A request with no payload member gets an empty "fileTransfer" answer and leaves m_import
        // as it was; only the chunked handshake below resets it.
        if (!request.contains("payload"))
            return {message("fileTransfer", QJsonObject{})};
        // A fresh record sets the frame count back to 0 and lifts an earlier refusal, so the next
        // frame counts as the first chunk again.
        m_import = {};
        m_ackRepeated = false;
        if (faultHits(Kind::Import, Fault::Refuse, 0))
            return {message("fileResult", QStringLiteral("REFUSED"))};
        if (faultHits(Kind::Import, Fault::Silent, 0)) {
            m_silent = true;
            return {};
        }
        return {message("fileTransfer", QJsonObject{{"transferReady", true}})};
    }
    if (name == QLatin1String("fileTransfer")) {
        m_legacyPackage = payload;
        // The checksum covers the payload serialised again in compact form, not the bytes
        // received, so the sender must compute it over the same form. It is compared as decimal
        // text: 0x906E must arrive as "36974".
        const QByteArray compact = QJsonDocument(payload).toJson(QJsonDocument::Compact);
        const bool sound = request.value("package_checksum").toString() == QString::number(crc16X25(compact));
        m_results.append(sound ? kOk : QStringLiteral("CHECKSUM"));
        return {message("fileResult", m_results.last())};
    }
    if (name == QLatin1String("firmware")) {
        // The payload's type selects the protocol: a string is the whole package in Base64 with a
        // checksum, an object is the handshake of a chunked transfer.
        if (payloadValue.isString()) {
            m_legacyFirmware = QByteArray::fromBase64(payloadValue.toString().toLatin1());
            const bool sound =
                request.value("package_checksum").toString() == QString::number(crc16X25(m_legacyFirmware));
            m_results.append(sound ? kOk : QStringLiteral("CHECKSUM"));
            return {message("firmwareUpdateResult", m_results.last())};
        }
        m_firmware = {};
        m_ackRepeated = false;
        bool ok = false;
        // The CRC-32 arrives as hexadecimal text. If it does not parse, the size becomes -1, which
        // no chunk header can agree with, so headerMismatch() refuses the transfer at its first
        // chunk.
        m_firmwareCrc32 = payload.value("packageCrc32").toString().toUInt(&ok, 16);
        m_firmwareSize = ok ? payload.value("totalBytes").toInteger(-1) : -1;
        if (faultHits(Kind::Firmware, Fault::Refuse, 0))
            return {message("firmwareUpdateResult", QStringLiteral("REFUSED"))};
        if (faultHits(Kind::Firmware, Fault::Silent, 0)) {
            m_silent = true;
            return {};
        }
        return {message("fileTransfer", QJsonObject{{"transferReady", true}})};
    }
    return {};
}

// Works from the index alone, so chunks can be asked for again or in another order. An archive of
// 20000 bytes has 3 chunks: index 2 starts at 16384 and carries 3616 bytes with hasMore false, and
// index 3 gets the empty file list.
QList<SimFileTransfer::Reply> SimFileTransfer::serveExportChunk(int index)
{
    if (faultHits(Kind::Export, Fault::Silent, index)) {
        m_silent = true;
        return {};
    }
    const QByteArray& archive = m_options.logArchive;
    const qint64 size = archive.size();
    const qint64 offset = qint64(index) * kChunkSize;
    // The test on size lets index 0 of an empty archive through: it gets a frame without data,
    // with totalChunks 0 and hasMore false.
    if (index < 0 || (offset >= size && size > 0))
        return {message("fileTransfer", QJsonObject{{"files", QJsonArray{}}})};
    const qint64 length = qMin<qint64>(kChunkSize, size - offset);
    BtFileTransferCodec::ExportChunkMeta meta;
    // Ids from 1000 up mark the chunk as sent by the device. headerMismatch() demands -1, so such
    // a frame sent back as an upload is refused.
    meta.messageId = 1000 + index;
    meta.chunkIndex = index;
    meta.totalChunks = qint32((size + kChunkSize - 1) / kChunkSize);
    meta.totalBytes = quint64(size);
    meta.sentBytes = quint64(offset + length);
    meta.path = m_options.logPath;
    meta.filename = m_options.logFileName;
    meta.hasMore = offset + length < size;
    ++m_exportChunksServed;
    return {Reply{{}, BtFileTransferCodec::packExportChunk(meta, archive.mid(offset, length))}};
}

QList<SimFileTransfer::Reply> SimFileTransfer::handleFrame(const QByteArray& frame)
{
    BtFileTransferCodec::ExportChunkMeta meta;
    bool ok = false;
    if (!BtFileTransferCodec::decodeImportChunk(frame, &meta, &ok) || !ok) {
        qWarning() << "[devicesim] chunk frame rejected (header or CRC-32)";
        return {};
    }
    // takeLastChunk() is given no frame: it relies on the decode just above, so no other decode
    // may come between the two.
    const QByteArray data = BtFileTransferCodec::takeLastChunk();
    if (m_silent)
        return {};
    // Path and file name together decide the target. A frame that differs in either one is handled
    // as part of an import.
    const bool firmware = meta.path == kFirmwarePath && meta.filename == kFirmwareFileName;
    return firmware ? receiveChunk(m_firmware, Kind::Firmware, meta, data)
                    : receiveChunk(m_import, Kind::Import, meta, data);
}

// Stores one decoded chunk and gives the acknowledgement, followed by the result when the chunk is
// the last. A refused target takes nothing more and stays mute until its next handshake.
QList<SimFileTransfer::Reply> SimFileTransfer::receiveChunk(Incoming& target, Kind kind,
                                                            const BtFileTransferCodec::ExportChunkMeta& meta,
                                                            const QByteArray& data)
{
    if (target.refused)
        return {};
    // Counted before the header check, because both headerMismatch() and the first-chunk test
    // below expect the count to include the current frame.
    ++target.frames;
    if (faultHits(kind, Fault::Silent, meta.chunkIndex)) {
        m_silent = true;
        return {};
    }
    const QString mismatch = headerMismatch(target, kind, meta, data);
    if (!mismatch.isEmpty()) {
        qWarning().noquote() << "[devicesim] chunk" << meta.chunkIndex << "refused:" << mismatch;
        target.refused = true;
        m_results.append(QStringLiteral("HEADER_MISMATCH"));
        return {message(kind == Kind::Import ? "fileResult" : "firmwareUpdateResult", m_results.last())};
    }
    // Reached only with a header that agreed, so the values later chunks are compared with are
    // consistent in themselves.
    if (target.frames == 1) {
        target.path = meta.path;
        target.fileName = meta.filename;
        target.totalBytes = meta.totalBytes;
    }
    // Chunks must come in order, though repeats are allowed. With 8192 bytes held, chunk 1 is
    // appended, chunk 0 is compared with the bytes held, and chunk 2 leaves a gap. A failure does
    // not stop the acknowledgements; it shows only in the final result.
    const qint64 offset = qint64(meta.chunkIndex) * kChunkSize;
    if (offset == target.data.size())
        target.data.append(data);
    else if (offset > target.data.size() || target.data.mid(offset, data.size()) != data)
        target.failed = true; // a gap, or a repeated chunk with other bytes

    // Happens once per handshake, after the data was stored, so the chunk sent again passes as a
    // repeat. If it is the last chunk, the result also waits for that repeat.
    if (faultHits(kind, Fault::RepeatAck, meta.chunkIndex) && !m_ackRepeated) {
        m_ackRepeated = true;
        BtFileTransferCodec::ExportChunkMeta again = meta;
        again.chunkIndex = meta.chunkIndex - 1; // acknowledges as "next" the chunk just sent
        again.hasMore = true;
        return {Reply{BtFileTransferCodec::toTransferChunkAckJson(again), {}}};
    }
    QList<Reply> replies{Reply{BtFileTransferCodec::toTransferChunkAckJson(meta), {}}};
    if (meta.hasMore)
        return replies;
    // The header check has shown this to be the last chunk of the announced size, but earlier ones
    // may be missing, so the bytes held are measured too.
    const bool complete = !target.failed && quint64(target.data.size()) == meta.totalBytes;
    if (kind == Kind::Import) {
        m_results.append(complete ? kOk : QStringLiteral("INCOMPLETE"));
        replies.append(message("fileResult", m_results.last()));
    } else {
        // Firmware must also match the size and CRC-32 of the handshake. A gap in the chunks is
        // reported as CRC_MISMATCH as well.
        const bool matches = target.data.size() == m_firmwareSize &&
                             BtFileTransferCodec::crc32(target.data) == m_firmwareCrc32;
        m_results.append(complete && matches ? kOk : QStringLiteral("CRC_MISMATCH"));
        replies.append(message("firmwareUpdateResult", m_results.last()));
    }
    return replies;
}

// Each check builds on those before it, so their order matters. For 20000 bytes, index 2 must
// announce 3 chunks, carry 3616 bytes, give 20000 as sent and have hasMore false.
QString SimFileTransfer::headerMismatch(const Incoming& target, Kind kind,
                                        const BtFileTransferCodec::ExportChunkMeta& meta,
                                        const QByteArray& data) const
{
    if (meta.messageId != -1)
        return QStringLiteral("it carries the message id %1 of a chunk the device sent").arg(meta.messageId);
    const quint64 total = meta.totalBytes;
    const quint64 chunks = (total + kChunkSize - 1) / kChunkSize;
    // Widening through qint64 turns a negative count into a huge unsigned number, which then fails
    // the comparison.
    if (quint64(qint64(meta.totalChunks)) != chunks)
        return QStringLiteral("it announces %1 chunks for %2 bytes, not %3")
            .arg(meta.totalChunks)
            .arg(total)
            .arg(chunks);
    // Must precede the length computation: an index past the end would make `total - offset` wrap
    // around. A total of 0 gives 0 chunks, so every index is refused.
    if (meta.chunkIndex < 0 || quint64(meta.chunkIndex) >= chunks)
        return QStringLiteral("its index is outside the %1 chunks").arg(chunks);
    const quint64 offset = quint64(meta.chunkIndex) * kChunkSize;
    const quint64 length = qMin<quint64>(kChunkSize, total - offset);
    if (quint64(data.size()) != length)
        return QStringLiteral("it carries %1 bytes, not %2").arg(data.size()).arg(length);
    if (meta.sentBytes != offset + length)
        return QStringLiteral("it announces %1 bytes sent, not %2").arg(meta.sentBytes).arg(offset + length);
    if (meta.hasMore != (offset + length < total))
        return meta.hasMore ? QStringLiteral("it announces more chunks after the last")
                            : QStringLiteral("it announces the end before the last chunk");
    if (target.frames > 1 &&
        (total != target.totalBytes || meta.path != target.path || meta.filename != target.fileName))
        return QStringLiteral("it announces another file than the first chunk");
    if (kind == Kind::Firmware && qint64(total) != m_firmwareSize)
        return QStringLiteral("it announces %1 bytes, the handshake %2").arg(total).arg(m_firmwareSize);
    return QString();
}
