// Writes the seed corpus of the fuzz targets: valid BVDB batches of every kind and
// encoding, BVTF chunks, pairing cipher texts and framed byte streams, one file
// each, into <root>/bvdb, <root>/bvtf, <root>/decipher and <root>/frameparser.
#include "btdatabasecodec.h"
#include "btfiletransfercodec.h"
#include "btframe.h"
#include "communicationencryption.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QtEndian>

#include <cstdio>
#include <utility>

namespace {

// The number is padded to three digits, so n = 7 gives seed-007, and a rerun replaces the file
// instead of appending to it. True only when the file opened and took every byte. The folder must
// exist already; main makes it.
bool write(const QString& dir, int n, const QByteArray& bytes)
{
    QFile file(QStringLiteral("%1/seed-%2").arg(dir).arg(n, 3, 10, QLatin1Char('0')));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Gives each key a value that depends on its 1-based position and on `variant`. With variant 3 the
// numbers are the whole positions 1, 2, 3 and so on; with variant 1 the first is (1 - 10) * 0.37 +
// 70000 / 2 = 34996.67, so a batch can mix whole, fractional, small and large values.
QJsonObject record(const QStringList& keys, int variant)
{
    QJsonObject o;
    int i = 0;
    for (const QString& key : keys) {
        ++i;
        if (key == QLatin1String("datetime"))
            o.insert(key, QStringLiteral("2024-03-17 09:41:27"));
        else if (key == QLatin1String("eye"))
            o.insert(key, variant % 2 ? QStringLiteral("OS") : QStringLiteral("OD"));
        else if (key == QLatin1String("softwareVersion"))
            o.insert(key, QStringLiteral("8.1.0"));
        else
            o.insert(key, variant % 3 == 0 ? double(i) : (i - 10) * 0.37 + variant * 70000.0 / (i + 1));
    }
    return o;
}

// Enciphers a body by hand, so that main can choose the flags byte itself. The result is a byte 3,
// the flags byte, then the chained body. With the key used in main, 'r' (0x72) becomes 0x72 ^ 0x78
// ^ 0 = 0x0A, and a following 'p' (0x70) becomes 0x70 ^ 0xF0 ^ 0x0A = 0x8A.
QByteArray craft(quint64 key, char flags, const QByteArray& plainBody)
{
    QByteArray body = plainBody;
    char previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        body[i] = char(body.at(i) ^ char((key >> (8 * (i % 8))) & 0xFF) ^ previous);
        // The byte has just been overwritten, so this is the cipher byte, not the plain one; the
        // chain runs over the output.
        previous = body.at(i);
    }
    return QByteArray(1, 3) + QByteArray(1, flags) + body;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus root>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString bvdb = root + QStringLiteral("/bvdb");
    const QString bvtf = root + QStringLiteral("/bvtf");
    const QString decipher = root + QStringLiteral("/decipher");
    const QString frameparser = root + QStringLiteral("/frameparser");
    for (const QString& dir : {bvdb, bvtf, decipher, frameparser})
        if (!QDir().mkpath(dir))
            return 1;

    // `&=` does not short-circuit: after a failed write the remaining seeds are still written, and
    // the failure shows in the exit code.
    bool good = true;
    int n = 0;
    for (int kind = 1; kind <= 3; ++kind) {
        const QStringList keys = kind == 1   ? BtDatabaseCodec::abeFrameKeys()
                                 : kind == 2 ? BtDatabaseCodec::kerFrameKeys()
                                             : BtDatabaseCodec::resultRecordKeys();
        // Three kinds, two encodings and three counts make 18 batches, numbered 0 to 17. The count
        // of 0 gives a batch without records.
        for (uchar encoding : {uchar(1), uchar(2)})
            for (int count : {0, 1, 3}) {
                QJsonArray records;
                for (int i = 0; i < count; ++i)
                    records.append(record(keys, i + kind));
                good &= write(
                    bvdb, n, BtDatabaseCodec::packBatch(uchar(kind), records, 100 + n, count == 3, encoding));
                ++n;
            }
    }

    n = 0;
    BtFileTransferCodec::ExportChunkMeta meta;
    meta.messageId = 9;
    meta.totalChunks = 3;
    meta.totalBytes = 300;
    meta.path = QStringLiteral("/logs");
    meta.filename = QStringLiteral("device.tar.gz");
    for (int i = 0; i < 3; ++i) {
        meta.chunkIndex = i;
        // The sent bytes run 100, 200, 300, so the third chunk reaches totalBytes just as hasMore
        // turns false.
        meta.sentBytes = quint64(100 * (i + 1));
        meta.hasMore = i < 2;
        good &= write(bvtf, n++, BtFileTransferCodec::packExportChunk(meta, QByteArray(100, char('a' + i))));
    }
    // The other fields keep their values from the last turn (index 2, 300 bytes sent, nothing
    // more); only the path and the data are empty here.
    meta.path.clear();
    good &= write(bvtf, n++, BtFileTransferCodec::packExportChunk(meta, {}));

    n = 0;
    // Must equal kKey in fuzz_decipher.cpp, or the target could not decipher these seeds.
    const quint64 key = 0x5A3C96E1B4D2F078ULL;
    CommunicationEncryption cipher(key);
    for (const QByteArray& plain : {QByteArray(), QByteArray("8731"), QByteArray("pairing challenge 0427"),
                                    QByteArray("compressible ").repeated(30)})
        good &= write(decipher, n++, cipher.encryptToByteArray(plain));
    const QByteArray payload("digest protected");
    // Flag 4 goes with a SHA-1 digest of 20 bytes between the leading 'r' and the 16 payload
    // bytes, which makes a body of 37 bytes.
    good &= write(
        decipher, n++,
        craft(key, 4,
              QByteArray(1, 'r') + QCryptographicHash::hash(payload, QCryptographicHash::Sha1) + payload));
    // qCompress puts the plain length, here 160, as four big-endian bytes before the zlib stream.
    const QByteArray packed = qCompress(payload.repeated(10), 9);
    good &= write(decipher, n++, craft(key, 1, QByteArray(1, 'r') + packed));
    good &= write(decipher, n++, craft(key, 0, QByteArray("rplain")));

    // Frame streams: a setup byte (bit 0: legacy hint, bit 1: a framing imposed,
    // bit 2: that framing is legacy) and a piece size, then the frames.
    n = 0;
    const QByteArray first(R"({"response":"shadowAvailable","payload":{"softwareVersion":"8.2.0"}})");
    const QByteArray second(R"({"response":"fileResult","messageId":7})");
    const QByteArray batch = BtDatabaseCodec::packPatientBatch(
        QJsonArray{record(BtDatabaseCodec::resultRecordKeys(), 1)}, 5, true, true);
    // Two big-endian lengths precede the frame, and the outer one counts the inner one's four
    // bytes as well: for the 39 bytes of `second` they are 43 and 39.
    QByteArray outerCountingInner(8, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(second.size() + 4), outerCountingInner.data());
    qToBigEndian<quint32>(quint32(second.size()), outerCountingInner.data() + 4);
    outerCountingInner += second;
    // Six streams in two piece sizes make 12 files. The target adds 1 to the piece byte, so 0
    // feeds single bytes and 3 feeds four at a time. Setup 6 is bits 1 and 2, an imposed legacy
    // framing; setup 2 imposes the raw one.
    for (const auto& [setup, stream] :
         {std::pair<char, QByteArray>{0, BtFrame::raw(first) + BtFrame::raw(second)},
          {1, BtFrame::legacy(first) + outerCountingInner},
          {1, BtFrame::compressed(first) + BtFrame::compressed(batch)},
          {0, BtFrame::raw(batch) + BtFrame::raw(second)},
          {6, BtFrame::legacy(second) + BtFrame::legacy(batch)},
          {2, BtFrame::raw("hello") + BtFrame::raw(second)}})
        for (char piece : {char(0), char(3)})
            good &= write(frameparser, n++, QByteArray(1, setup) + QByteArray(1, piece) + stream);
    return good ? 0 : 1;
}
