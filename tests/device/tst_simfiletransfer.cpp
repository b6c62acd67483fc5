// The simulated device takes a configuration or firmware package only from chunks
// whose headers announce what they carry: one header that says otherwise is refused
// at once, so that a sender's slip in any header field fails a transfer test.
#include "btfiletransfercodec.h"
#include "simfiletransfer.h"

#include <QJsonObject>
#include <QTest>

namespace {
// Says how one chunk departs from the truth; None marks the runs that must succeed. The values
// travel through the data table as int and are cast back for the switch.
enum Lie {
    None,
    ChunksRoundedDown,
    ChunksOneMore,
    SentOfTheWholeFile,
    MoreAfterTheLast,
    EndBeforeTheLast,
    AnotherSize,
    AnotherName,
    ShortData,
    ADeviceMessageId,
};

// Comes to 20000 bytes: two full chunks of 8192 and a last one of 3616.
constexpr int kSize = 2 * 8192 + 3616; // three chunks, the last one short

// Chunk `index` of `data` as a sender that follows the chunk geometry makes it.
BtFileTransferCodec::ExportChunkMeta truthful(const QByteArray& data, int index, const QString& path,
                                              const QString& name)
{
    // For index 2 of the 20000 bytes the offset is 16384 and the length min(8192, 3616) = 3616, so
    // sentBytes reaches 20000 and hasMore is false.
    const qint64 offset = qint64(index) * 8192;
    const qint64 length = qMin<qint64>(8192, data.size() - offset);
    BtFileTransferCodec::ExportChunkMeta meta;
    meta.chunkIndex = index;
    // Rounds up: (20000 + 8191) / 8192 gives 3, where plain division would give 2.
    meta.totalChunks = qint32((data.size() + 8191) / 8192);
    meta.totalBytes = quint64(data.size());
    meta.sentBytes = quint64(offset + length);
    meta.path = path;
    meta.filename = name;
    meta.hasMore = offset + length < data.size();
    return meta;
}
} // namespace

// One test body serves both kinds of package. Each row names the kind, the lie and the chunk that
// tells it, and the chunks before that one are truthful.
class TestSimFileTransfer : public QObject
{
    Q_OBJECT

private slots:
    void aHeaderThatSaysOtherwiseIsRefused_data()
    {
        QTest::addColumn<bool>("firmware");
        QTest::addColumn<int>("lie");
        QTest::addColumn<int>("at"); // the chunk whose header lies
        QTest::newRow("import, every header true") << false << int(None) << 0;
        QTest::newRow("firmware, every header true") << true << int(None) << 0;
        QTest::newRow("chunk count rounded down") << false << int(ChunksRoundedDown) << 0;
        QTest::newRow("firmware, chunk count rounded down") << true << int(ChunksRoundedDown) << 2;
        QTest::newRow("one chunk more") << false << int(ChunksOneMore) << 1;
        QTest::newRow("the whole file sent") << false << int(SentOfTheWholeFile) << 1;
        QTest::newRow("more after the last") << false << int(MoreAfterTheLast) << 2;
        QTest::newRow("the end before the last") << false << int(EndBeforeTheLast) << 1;
        QTest::newRow("another size than the first chunk's") << false << int(AnotherSize) << 1;
        // The firmware request already announces the size, so chunk 0 can contradict it. An import
        // request gives only the number of files, which is why the row above lies in chunk 1, once
        // chunk 0 has stated a size.
        QTest::newRow("firmware, another size than the handshake's") << true << int(AnotherSize) << 0;
        QTest::newRow("another file name") << false << int(AnotherName) << 2;
        QTest::newRow("fewer bytes than announced") << false << int(ShortData) << 0;
        QTest::newRow("a message id of the device's") << false << int(ADeviceMessageId) << 1;
    }
    void aHeaderThatSaysOtherwiseIsRefused()
    {
        QFETCH(bool, firmware);
        QFETCH(int, lie);
        QFETCH(int, at);
        QByteArray data(kSize, Qt::Uninitialized);
        // i * 7 alone repeats every 256 bytes, and 8192 is a multiple of 256, so both full chunks
        // would hold the same bytes. Adding i / 251 makes them differ.
        for (int i = 0; i < kSize; ++i)
            data[i] = char(i * 7 + i / 251);
        const QString path = firmware ? "../" : "/config";
        const QString name = firmware ? "BV_Solo_update.tar" : "unit.cfg";
        const QString result = firmware ? "firmwareUpdateResult" : "fileResult";

        SimFileTransfer device;
        // A transfer is opened by a request before its first chunk. The firmware one carries the
        // checksum in hexadecimal and the size of the whole package.
        const QJsonObject handshake =
            firmware
                ? QJsonObject{{"request", "firmware"},
                              {"payload", QJsonObject{{"packageCrc32",
                                                       QString::number(BtFileTransferCodec::crc32(data), 16)},
                                                      {"totalBytes", kSize}}}}
                : QJsonObject{{"request", "fileImport"}, {"payload", QJsonObject{{"files", 1}}}};
        QCOMPARE(device.handleRequest(handshake).size(), 1);

        QString answered;
        for (int index = 0; index < 3; ++index) {
            BtFileTransferCodec::ExportChunkMeta meta = truthful(data, index, path, name);
            QByteArray bytes = data.mid(index * 8192, 8192);
            if (index == at) {
                switch (Lie(lie)) {
                case None:
                    break;
                case ChunksRoundedDown:
                    // Gives 2 instead of 3.
                    meta.totalChunks = kSize / 8192;
                    break;
                case ChunksOneMore:
                    ++meta.totalChunks;
                    break;
                case SentOfTheWholeFile:
                    // In chunk 1 this claims 20000 bytes where 16384 have been sent.
                    meta.sentBytes = kSize;
                    break;
                case MoreAfterTheLast:
                    meta.hasMore = true;
                    break;
                case EndBeforeTheLast:
                    meta.hasMore = false;
                    break;
                case AnotherSize:
                    meta.totalBytes = kSize + 1; // still three chunks of the same geometry
                    break;
                case AnotherName:
                    meta.filename = "other.cfg";
                    break;
                case ShortData:
                    bytes.chop(1);
                    // Lowered along with the data, so sentBytes still matches the 8191 bytes
                    // carried; what is wrong is a chunk shorter than its place in the file calls
                    // for.
                    meta.sentBytes -= 1;
                    break;
                case ADeviceMessageId:
                    meta.messageId = 1001;
                    break;
                }
            }
            // A frame may bring several replies; only the one named as this transfer's result is
            // kept, and the others are passed over.
            for (const SimFileTransfer::Reply& reply :
                 device.handleFrame(BtFileTransferCodec::packImportChunk(meta, bytes))) {
                if (reply.json.value("response").toString() == result)
                    answered = reply.json.value("payload").toString();
            }
            // A result ends the transfer, so the remaining chunks are not sent. The frame count at
            // the end depends on this.
            if (!answered.isEmpty())
                break;
        }
        const bool truthfulHeaders = lie == None;
        QCOMPARE(answered, truthfulHeaders ? QString("OK") : QString("HEADER_MISMATCH"));
        // The device's own list must hold that one result and no second one.
        QCOMPARE(device.results(), QList<QString>{answered});
        // A lie in chunk 1 must be answered after two frames, at + 1, while a truthful transfer
        // takes three.
        QCOMPARE(firmware ? device.firmwareFramesReceived() : device.importFramesReceived(),
                 truthfulHeaders ? 3 : at + 1);
    }
};

QTEST_GUILESS_MAIN(TestSimFileTransfer)
#include "tst_simfiletransfer.moc"
