// libFuzzer target: the BVTF chunk reader.
// Properties checked beyond "no crash, no out-of-bounds read, no UB":
//  - the return value equals *ok, and a failure leaves the meta untouched;
//  - a decoded chunk's data is the rest of the frame after the two names, and its
//    CRC matches the header's when there is data;
//  - a decoded chunk packs again (when its names still fit) and decodes to the same meta.
#include "btfiletransfercodec.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace BtFileTransferCodec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)isBvtf(bytes);
    (void)messageId(bytes);

    ExportChunkMeta meta;
    meta.filename = QStringLiteral("sentinel");
    bool ok = false;
    const bool decoded = decodeExportChunk(bytes, &meta, &ok);
    if (decoded != ok)
        std::abort();
    if (!decoded) {
        if (meta.filename != QLatin1String("sentinel") || meta.messageId != -1)
            std::abort();
        return 0;
    }

    const QByteArray chunk = takeLastChunk();
    const qsizetype names = qFromLittleEndian<quint16>(bytes.constData() + 38) +
                            qFromLittleEndian<quint16>(bytes.constData() + 40);
    if (chunk.size() != bytes.size() - kHeaderSize - names)
        std::abort();
    if (!chunk.isEmpty() && crc32(chunk) != qFromLittleEndian<quint32>(bytes.constData() + 42))
        std::abort();
    if (!takeLastChunk().isEmpty())
        std::abort();
    (void)toFileTransferResponseJson(meta);
    (void)toTransferChunkAckJson(meta);

    const QByteArray again = packExportChunk(meta, chunk);
    if (again.isEmpty()) // names with invalid UTF-8 may grow past 512 bytes when re-encoded
        return 0;
    ExportChunkMeta second;
    if (!decodeExportChunk(again, &second) || second.messageId != meta.messageId ||
        second.chunkIndex != meta.chunkIndex || second.totalBytes != meta.totalBytes ||
        second.sentBytes != meta.sentBytes || second.hasMore != meta.hasMore || takeLastChunk() != chunk)
        std::abort();
    return 0;
}
