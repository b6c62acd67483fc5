// The BVTF chunk, its CRC-32, the last-chunk buffer and the JSON forms;
// and the CRC-16/X-25 that the pairing cipher uses.
#include "btfiletransfercodec.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

using namespace BtFileTransferCodec;

namespace {

// A chunk from the middle of a transfer: 24000 of 40000 bytes is 60 percent. Both names are plain
// ASCII, 15 and 11 characters, so their QString sizes equal their UTF-8 sizes and data starts at
// 46 + 15 + 11 = 72. packLayout depends on that equality.
ExportChunkMeta sampleMeta()
{
    ExportChunkMeta m;
    m.messageId = 4711;
    m.chunkIndex = 2;
    m.totalChunks = 5;
    m.totalBytes = 40000;
    m.sentBytes = 24000;
    m.path = "/var/log/device";
    m.filename = "logs.tar.gz";
    m.hasMore = true;
    return m;
}

// Lists the fields by hand, so a field added to ExportChunkMeta has to be added here too, or the
// round-trip tests pass without checking it.
bool sameMeta(const ExportChunkMeta& a, const ExportChunkMeta& b)
{
    return a.messageId == b.messageId && a.chunkIndex == b.chunkIndex && a.totalChunks == b.totalChunks &&
           a.totalBytes == b.totalBytes && a.sentBytes == b.sentBytes && a.path == b.path &&
           a.filename == b.filename && a.hasMore == b.hasMore;
}

// Takes the generator by reference so that successive calls continue one sequence. The callers use
// fixed seeds, which makes a failing input come back on the next run. Size 0 gives an empty array.
QByteArray randomBytes(QRandomGenerator& rng, int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(rng.generate());
    return b;
}

} // namespace

// Tests pack a frame, change single bytes at known offsets and decode it again. A successful
// decode returns the header through the out parameter and leaves the data in a buffer shared by
// the codec functions, which takeLastChunk hands over and empties.
class TestBtFileTransferCodec : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function. The buffer lives outside this object, so data left by one
    // test would otherwise show up in the next.
    void init() { takeLastChunk(); }

    // ------------------------------------------------------------ checksums

    void crc32CheckValue()
    {
        // The usual check value of CRC-32 for these nine digits. Nothing at all gives 0, but a
        // single zero byte does not, so leading zeros change the result.
        QCOMPARE(crc32("123456789"), 0xCBF43926u);
        QCOMPARE(crc32(QByteArray()), 0u);
        QCOMPARE(crc32(QByteArray(1, '\0')), 0xD202EF8Du);
    }

    void crc32EqualsZlib()
    {
        QRandomGenerator rng(20240317);
        for (int n = 0; n < 500; ++n) {
            // The first 64 rounds use the lengths 0 to 63 in turn, so the short inputs are all
            // covered; later rounds draw 1 to 69999, as the upper bound is exclusive.
            const int size = n < 64 ? n : int(rng.bounded(1, 70000));
            const QByteArray data = randomBytes(rng, size);
            // The leading :: selects zlib's function. The using directive makes the codec's
            // function of the same name visible as well, and the unqualified calls reach that one
            // through their argument type.
            const quint32 expected =
                quint32(::crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
            QCOMPARE(crc32(data), expected);
            // Continuing over two halves gives the CRC of the whole.
            const int cut = size ? int(rng.bounded(size)) : 0;
            // The cut lies in 0 to size - 1, so the first part may be empty and must then leave
            // the value at 0. A finished CRC is passed straight back in as the starting value;
            // callers need no inversion between parts.
            QCOMPARE(crc32Update(crc32Update(0, data.constData(), cut), data.constData() + cut, size - cut),
                     expected);
        }
    }

    void crc16X25CheckValue()
    {
        // CRC-16/X-25 (ISO 3309 / ISO-HDLC 16-bit): Qt's qChecksum default.
        QCOMPARE(qChecksum(QByteArrayView("123456789")), quint16(0x906E));
        QCOMPARE(qChecksum(QByteArrayView("123456789"), Qt::ChecksumIso3309), quint16(0x906E));
        // The register starts with all bits set and is inverted at the end, so no input gives 0.
        QCOMPARE(qChecksum(QByteArrayView()), quint16(0x0000));
    }

    // ------------------------------------------------------------ packing

    void defaultMeta()
    {
        const ExportChunkMeta m;
        // -1 stands for no id. messageId() returns the same value for a frame too short to hold
        // one.
        QCOMPARE(m.messageId, qint64(-1));
        QCOMPARE(m.chunkIndex, 0);
        QCOMPARE(m.totalChunks, 0);
        QCOMPARE(m.totalBytes, quint64(0));
        QCOMPARE(m.sentBytes, quint64(0));
        QVERIFY(m.path.isEmpty() && m.filename.isEmpty());
        QVERIFY(!m.hasMore);
    }

    void packLayout()
    {
        const ExportChunkMeta m = sampleMeta();
        const QByteArray data("hello, device");
        const QByteArray chunk = packExportChunk(m, data);
        // The fixed header is 46 bytes, followed by path, filename and data without separators: 46
        // + 15 + 11 + 13 = 85 here.
        QCOMPARE(chunk.size(), 46 + m.path.size() + m.filename.size() + data.size());
        QCOMPARE(chunk.left(4), QByteArray("BVTF"));
        QCOMPARE(int(chunk.at(4)), 1);
        // Byte 4 is the version and byte 5 holds the flags, where bit 0 is hasMore. The last chunk
        // packed below has 0 here.
        QCOMPARE(int(chunk.at(5)), 1);
        // The numbers are little-endian and packed without padding: the 8-byte id at 6, two 4-byte
        // counters at 14 and 18, two 8-byte sizes at 22 and 30, two 2-byte name lengths at 38 and
        // 40, the CRC at 42. Moving one field shifts everything after it.
        QCOMPARE(qFromLittleEndian<qint64>(chunk.constData() + 6), qint64(4711));
        QCOMPARE(qFromLittleEndian<qint32>(chunk.constData() + 14), 2);
        QCOMPARE(qFromLittleEndian<qint32>(chunk.constData() + 18), 5);
        QCOMPARE(qFromLittleEndian<quint64>(chunk.constData() + 22), quint64(40000));
        QCOMPARE(qFromLittleEndian<quint64>(chunk.constData() + 30), quint64(24000));
        QCOMPARE(qFromLittleEndian<quint16>(chunk.constData() + 38), quint16(m.path.size()));
        QCOMPARE(qFromLittleEndian<quint16>(chunk.constData() + 40), quint16(m.filename.size()));
        // The CRC covers the data alone. Header fields can therefore change after packing without
        // a new CRC, which setMessageIdInPlace and flagBits rely on.
        QCOMPARE(qFromLittleEndian<quint32>(chunk.constData() + 42), crc32(data));
        QCOMPARE(chunk.mid(46, m.path.size()), m.path.toUtf8());
        QCOMPARE(chunk.right(data.size()), data);
        QVERIFY(isBvtf(chunk));
        // Both directions share one layout, byte for byte.
        QCOMPARE(packImportChunk(m, data), chunk);

        ExportChunkMeta last = m;
        last.hasMore = false;
        QCOMPARE(int(packExportChunk(last, {}).at(5)), 0);
        QCOMPARE(qFromLittleEndian<quint32>(packExportChunk(last, {}).constData() + 42), 0u);
    }

    void roundTrip()
    {
        QRandomGenerator rng(5);
        for (int size : {0, 1, 100, 8192, 100000}) {
            ExportChunkMeta m = sampleMeta();
            // Nine characters but 12 bytes in UTF-8, since one takes two bytes and another three.
            // A length field filled from the character count would cut the path and shift the
            // filename.
            m.path = QString::fromUtf8("/d\xC3\xA9vice/\xE2\x82\xAC");
            // The decoder passes extreme numbers on unchanged: the index is signed, and the byte
            // totals use all 64 bits.
            m.chunkIndex = -3;
            m.totalBytes = Q_UINT64_C(0xFFFFFFFFFFFFFFFF);
            const QByteArray data = randomBytes(rng, size);
            const QByteArray chunk = packExportChunk(m, data);
            ExportChunkMeta out;
            bool ok = false;
            QVERIFY(decodeExportChunk(chunk, &out, &ok));
            QVERIFY(ok);
            QVERIFY(sameMeta(out, m));
            // Taken before the import decode, so this compares what the export decode stored. Size
            // 0 has to give an empty array.
            QCOMPARE(takeLastChunk(), data);
            QVERIFY(decodeImportChunk(chunk, &out, &ok));
            QVERIFY(ok);
        }
    }

    void nameLengthLimits()
    {
        ExportChunkMeta m = sampleMeta();
        // 512 bytes is the longest name accepted, both when packing and when decoding.
        m.path = QString(512, QChar('p'));
        QByteArray chunk = packExportChunk(m, "x");
        QVERIFY(!chunk.isEmpty());
        ExportChunkMeta out;
        bool ok = false;
        QVERIFY(decodeExportChunk(chunk, &out, &ok));
        QCOMPARE(out.path, m.path);

        m.path = QString(513, QChar('p'));
        // A name that is too long makes packing return an empty array; it is not shortened.
        // Callers have to check for that before sending.
        QVERIFY(packExportChunk(m, "x").isEmpty());
        m.path = "p";
        m.filename = QString(513, QChar('f'));
        QVERIFY(packExportChunk(m, "x").isEmpty());
        // The limit counts UTF-8 bytes: 256 two-byte characters fit, 257 do not.
        m.filename = QString(256, QChar(0xE9));
        // U+00E9 takes two bytes in UTF-8, so 256 of them make exactly 512 bytes, and 257 make
        // 514.
        QVERIFY(!packExportChunk(m, "x").isEmpty());
        m.filename = QString(257, QChar(0xE9));
        QVERIFY(packExportChunk(m, "x").isEmpty());

        // A received header announcing 513 is refused, also when the bytes are there.
        m.path = QString(512, QChar('p'));
        m.filename = "f";
        chunk = packExportChunk(m, {});
        // The extra byte makes the frame agree with the announced 513, and without data there is
        // no CRC to fail. Only the length limit is left as a reason to refuse it.
        chunk.insert(46, 'p');
        qToLittleEndian<quint16>(513, chunk.data() + 38);
        QVERIFY(!decodeExportChunk(chunk, &out, &ok));
        QVERIFY(!ok);
        chunk = packExportChunk(m, {});
        // This time the filename length is changed: 65535 is above the limit and also far beyond
        // the end of the frame.
        qToLittleEndian<quint16>(0xFFFF, chunk.data() + 40);
        QVERIFY(!decodeExportChunk(chunk, &out, &ok));
    }

    // ------------------------------------------------------------ decoding failures

    void changedDataByteFailsOnCrc()
    {
        const QByteArray data("0123456789abcdef");
        QByteArray chunk = packExportChunk(sampleMeta(), data);
        chunk[chunk.size() - 1] = 'X';
        ExportChunkMeta out;
        // A marker value. After a failed decode the caller's struct must be as it was, with no
        // header fields filled in halfway.
        out.filename = "untouched";
        // Starts as true to show that a failure clears it.
        bool ok = true;
        QVERIFY(!decodeExportChunk(chunk, &out, &ok));
        QVERIFY(!ok);
        QCOMPARE(out.filename, QString("untouched"));
        QCOMPARE(out.messageId, qint64(-1));
        // The id for the acknowledgement still comes from the raw frame.
        QCOMPARE(messageId(chunk), qint64(4711));
    }

    void chunkWithoutDataIgnoresTheCrcField()
    {
        const ExportChunkMeta m = sampleMeta();
        // First fill the buffer with another chunk's data.
        ExportChunkMeta out;
        // The ok argument may be left out; the return value carries the same result.
        QVERIFY(decodeExportChunk(packExportChunk(m, "previous"), &out));
        QByteArray chunk = packExportChunk(m, "some data");
        const int header = 46 + m.path.toUtf8().size() + m.filename.toUtf8().size();
        chunk.truncate(header); // data removed; the CRC field still holds the old CRC
        // The CRC of no data is 0. Because the field holds something else, the decode below can
        // succeed only if the field is not compared when there is no data.
        QVERIFY(qFromLittleEndian<quint32>(chunk.constData() + 42) != 0u);
        bool ok = false;
        QVERIFY(decodeExportChunk(chunk, &out, &ok));
        QVERIFY(ok);
        // A chunk without data must also empty the buffer, or "previous" would be taken for the
        // content of this chunk.
        QCOMPARE(takeLastChunk(), QByteArray());
        QVERIFY(sameMeta(out, m));
    }

    void shortFrames()
    {
        ExportChunkMeta m;
        m.messageId = 31337;
        const QByteArray full = packExportChunk(m, {});
        // With both names and the data empty, a frame is exactly the fixed header, the shortest
        // one that decodes.
        QCOMPARE(full.size(), 46);
        const QByteArray frame = full.left(45);
        ExportChunkMeta out;
        bool ok = true;
        QVERIFY(!decodeExportChunk(frame, &out, &ok));
        QVERIFY(!ok);
        QCOMPARE(messageId(frame), qint64(31337));
        // The id occupies bytes 6 to 13, so 14 bytes are enough to read it even though the frame
        // does not decode. With 13 its last byte is missing and the answer is -1.
        QCOMPARE(messageId(frame.left(14)), qint64(31337));
        QCOMPARE(messageId(frame.left(13)), qint64(-1));
        QVERIFY(isBvtf(frame.left(4)));
        QVERIFY(!isBvtf(frame.left(3)));
        QVERIFY(decodeExportChunk(full, &out, &ok));
        QVERIFY(ok);
        // Names announced but missing.
        ExportChunkMeta named = sampleMeta();
        const QByteArray withNames = packExportChunk(named, {});
        // Covers each cut from 0 to 71 of the 72 bytes. From 46 on the header is complete but the
        // names it announces are not.
        for (int len = 0; len < withNames.size(); ++len)
            QVERIFY(!decodeExportChunk(withNames.left(len), &out, &ok));
    }

    void otherFailures()
    {
        const QByteArray chunk = packExportChunk(sampleMeta(), "abc");
        bool ok = true;
        // Without a place for the header the decode fails, though the frame itself is good.
        QVERIFY(!decodeExportChunk(chunk, nullptr, &ok));
        QVERIFY(!ok);
        ExportChunkMeta out;
        QByteArray badVersion = chunk;
        badVersion[4] = 2;
        QVERIFY(!decodeExportChunk(badVersion, &out, &ok));
        QByteArray badMagic = chunk;
        // The marker is compared with case, so a lower-case first letter is enough to refuse the
        // frame.
        badMagic[0] = 'b';
        QVERIFY(!decodeExportChunk(badMagic, &out, &ok));
        QVERIFY(!decodeExportChunk(QByteArray(), &out, &ok));
        QVERIFY(!ok);
    }

    void flagBits()
    {
        QByteArray chunk = packExportChunk(sampleMeta(), "abc");
        ExportChunkMeta out;
        // Only bit 0 counts. The other bits are ignored, so a frame with unknown flags still
        // decodes, and eof in the JSON is the opposite of hasMore.
        chunk[5] = 0x02;
        QVERIFY(decodeExportChunk(chunk, &out));
        QVERIFY(!out.hasMore);
        QCOMPARE(toFileTransferResponseJson(out).value("payload").toObject().value("eof").toBool(), true);
        chunk[5] = 0x03;
        QVERIFY(decodeExportChunk(chunk, &out));
        QVERIFY(out.hasMore);
        chunk[5] = char(0xFE);
        QVERIFY(decodeExportChunk(chunk, &out));
        QVERIFY(!out.hasMore);
    }

    void setMessageIdInPlace()
    {
        QByteArray chunk = packExportChunk(sampleMeta(), "abc");
        setMessageId(chunk, -77);
        QCOMPARE(messageId(chunk), qint64(-77));
        ExportChunkMeta out;
        QVERIFY(decodeExportChunk(chunk, &out)); // the id is not covered by the CRC
        QCOMPARE(out.messageId, qint64(-77));
        // Eight bytes with a correct marker, but the id field would end at byte 14. The call
        // leaves such a frame alone and does not grow it or write past its end.
        QByteArray tiny("BVTF0123");
        setMessageId(tiny, 5);
        QCOMPARE(tiny, QByteArray("BVTF0123"));
    }

    // ------------------------------------------------------------ buffer and JSON

    void takeLastChunkEmptiesTheBuffer()
    {
        ExportChunkMeta out;
        QVERIFY(decodeExportChunk(packExportChunk(sampleMeta(), "payload"), &out));
        QCOMPARE(takeLastChunk(), QByteArray("payload"));
        // Taking moves the data out, so a second call cannot deliver the same chunk twice.
        QCOMPARE(takeLastChunk(), QByteArray());
    }

    void responseJson()
    {
        ExportChunkMeta m = sampleMeta();
        // Indexes count from 0 inside the frame and from 1 in the JSON, so index 4 of 5 is
        // reported as 5.
        m.chunkIndex = 4;
        m.totalChunks = 5;
        m.totalBytes = 40000;
        m.sentBytes = 40000;
        m.hasMore = false;
        m.path = "../../etc"; // data: reported, never used as a local path
        m.filename = "passwd";
        const QJsonObject o = toFileTransferResponseJson(m);
        QCOMPARE(o.value("response").toString(), QString("fileTransfer"));
        QCOMPARE(o.value("messageId").toInteger(), qint64(4711));
        const QJsonObject p = o.value("payload").toObject();
        QCOMPARE(p.value("transferChunkIndex").toInteger(), qint64(5));
        QCOMPARE(p.value("transferTotalChunks").toInteger(), qint64(5));
        QCOMPARE(p.value("transferSentBytes").toInteger(), qint64(40000));
        QCOMPARE(p.value("transferTotalBytes").toInteger(), qint64(40000));
        QCOMPARE(p.value("transferProgressPercent").toInteger(), qint64(100));
        QCOMPARE(p.value("eof").toBool(), true);
        const QJsonArray files = p.value("files").toArray();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).toObject(),
                 QJsonObject({{"path", "../../etc"}, {"filename", "passwd"}, {"_bvtf", true}}));
        // The payload holds these seven keys and no others: five transfer numbers, eof and files.
        QCOMPARE(p.size(), 7);

        // 39999 * 100 / 40000 is 99.9975. Rounding up would report 100 percent before the last
        // byte had gone out.
        m.sentBytes = 39999;
        QCOMPARE(toFileTransferResponseJson(m)
                     .value("payload")
                     .toObject()
                     .value("transferProgressPercent")
                     .toInteger(),
                 qint64(99)); // truncated
        // A total of 0 would otherwise be a division by zero. An empty file counts as complete.
        m.totalBytes = 0;
        m.sentBytes = 0;
        QCOMPARE(toFileTransferResponseJson(m)
                     .value("payload")
                     .toObject()
                     .value("transferProgressPercent")
                     .toInteger(),
                 qint64(100));
    }

    void ackJson()
    {
        ExportChunkMeta m = sampleMeta();
        const QJsonObject o = toTransferChunkAckJson(m);
        // The acknowledgement has no messageId at the top level, unlike the response. keys()
        // returns the names sorted.
        QCOMPARE(o.keys(), QStringList({"payload", "response"}));
        const QJsonObject p = o.value("payload").toObject();
        QCOMPARE(p.value("transferChunkAck").toBool(), true);
        QVERIFY(!p.contains("files"));
        QCOMPARE(p.value("transferChunkIndex").toInteger(), qint64(3));
        QCOMPARE(p.value("transferProgressPercent").toInteger(), qint64(60));
        QCOMPARE(p.value("eof").toBool(), false);
    }

    void hostileNumbersStayFinite()
    {
        ExportChunkMeta m = sampleMeta();
        // The reported index is one higher, 2147483648, which no longer fits in 32 bits; the
        // addition has to be done in a wider type.
        m.chunkIndex = std::numeric_limits<qint32>::max();
        m.totalBytes = 1;
        // The largest 64-bit value times 100 does not fit in 64 bits. The exact percentage is left
        // open here, but it must not wrap to zero or below.
        m.sentBytes = std::numeric_limits<quint64>::max();
        const QJsonObject p = toFileTransferResponseJson(m).value("payload").toObject();
        QCOMPARE(p.value("transferChunkIndex").toInteger(), qint64(std::numeric_limits<qint32>::max()) + 1);
        QVERIFY(p.value("transferProgressPercent").toInteger() > 0);
        // Read as a double because the value, about 1.8e19, exceeds the signed 64-bit maximum.
        // Passing it through a signed type would turn it into -1.
        QVERIFY(p.value("transferSentBytes").toDouble() > 1e19);
    }

    void randomCorruptionNeverCrashes()
    {
        QRandomGenerator rng(42);
        const QByteArray seed = packExportChunk(sampleMeta(), randomBytes(rng, 300));
        for (int n = 0; n < 3000; ++n) {
            QByteArray data = seed;
            const int edits = 1 + int(rng.bounded(6));
            // Truncating at 0 empties the array, and there is then no position left to draw for
            // another edit.
            for (int e = 0; e < edits && !data.isEmpty(); ++e) {
                const int at = int(rng.bounded(qint64(data.size())));
                switch (rng.bounded(3)) {
                case 0:
                    data[at] = char(rng.generate());
                    break;
                case 1:
                    data.truncate(at);
                    break;
                default:
                    data.insert(at, char(rng.generate()));
                    break;
                }
            }
            ExportChunkMeta out;
            bool ok = false;
            const bool result = decodeExportChunk(data, &out, &ok);
            QCOMPARE(result, ok);
            if (ok) {
                const QByteArray chunkData = takeLastChunk();
                // An accepted chunk has data that matches its CRC field, or no data. Reading at
                // offset 42 needs no length check because a decoded frame has at least 46 bytes.
                QCOMPARE(crc32(chunkData) == qFromLittleEndian<quint32>(data.constData() + 42) ||
                             chunkData.isEmpty(),
                         true);
                // Damaged headers can still decode, since the CRC leaves them out, so the JSON has
                // to cope with whatever numbers they hold.
                toFileTransferResponseJson(out);
            }
        }
    }
};

// The codec is plain functions on bytes, so no application object or event loop is created.
QTEST_APPLESS_MAIN(TestBtFileTransferCodec)
#include "tst_btfiletransfercodec.moc"
