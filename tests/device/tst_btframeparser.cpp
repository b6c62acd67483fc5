// The frame parser on bytes alone: framing detection and locking, length words,
// legacy unwrapping, inflating, arrival in pieces and the end of a frame.
#include "btdatabasecodec.h"
#include "btfiletransfercodec.h"
#include "btframe.h"
#include "btframeparser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QtEndian>

using Step = BtFrameParser::Step;

namespace {
// Length words are big-endian, while the fields inside a file chunk are little-endian.
QByteArray word(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A legacy frame whose outer length also counts the inner length word.
QByteArray legacyCountingInner(const QByteArray& payload)
{
    // For 39 bytes of payload the words are 43 and 39. BtFrame::legacy writes 39 twice, and the
    // parser has to accept both forms.
    return word(quint32(payload.size() + 4)) + word(quint32(payload.size())) + payload;
}

// Built anew on each call. The rows compare the size of one call with a frame made by another, so
// equal arguments have to give equal sizes.
QByteArray batch()
{
    QJsonObject record;
    record.insert(QStringLiteral("id"), 7);
    return BtDatabaseCodec::packPatientBatch(QJsonArray{record}, 41, false, true);
}

// A complete one-chunk transfer of 46 + 7 + 4 = 57 bytes, with an empty path and hasMore left at
// false.
QByteArray chunk()
{
    BtFileTransferCodec::ExportChunkMeta meta;
    meta.messageId = 42;
    meta.totalChunks = 1;
    meta.totalBytes = 4;
    meta.sentBytes = 4;
    meta.filename = QStringLiteral("log.txt");
    return BtFileTransferCodec::packExportChunk(meta, "data");
}

// The words come in a fixed order: framing, settles, zlib, then the payload. Binary payloads are
// reduced to their marker and others appear as text, so a compressed message reads "frame raw
// settles zlib {...}". The payload is already inflated at this point.
QString describe(const BtFrameParser::Frame& frame)
{
    QString text =
        frame.framing == BtFrameParser::Legacy ? QStringLiteral("frame legacy") : QStringLiteral("frame raw");
    if (frame.settlesFraming)
        text += QStringLiteral(" settles");
    if (frame.compressed)
        text += QStringLiteral(" zlib");
    if (BtDatabaseCodec::isBvdb(frame.payload))
        return text + QStringLiteral(" BVDB");
    if (BtFileTransferCodec::isBvtf(frame.payload))
        return text + QStringLiteral(" BVTF");
    return text + QLatin1Char(' ') + QString::fromUtf8(frame.payload);
}

// Feeds the bytes in pieces of `piece` bytes (all at once for 0) and writes down every
// step but the waits.
QStringList trace(BtFrameParser& parser, const QByteArray& bytes, int piece)
{
    QStringList steps;
    // The minimum of 1 keeps the step above zero when there are no bytes and no piece size.
    const qsizetype size = piece > 0 ? piece : qMax<qsizetype>(bytes.size(), 1);
    for (qsizetype at = 0; at < bytes.size(); at += size) {
        parser.append(bytes.mid(at, size));
        // One arrival can finish a frame and hold several more, so the parser is asked again until
        // it wants more bytes. Appending the next piece earlier would hide steps that are due now.
        for (;;) {
            BtFrameParser::Frame frame;
            const Step step = parser.next(&frame);
            // This check stands before the switch because a break inside the switch would leave
            // only the switch, and the loop would never end.
            if (step == Step::NeedMore)
                break;
            switch (step) {
            case Step::FrameStarted:
                // The length has to be read at this step; once the frame has been delivered it is
                // back to 0.
                steps << QStringLiteral("started %1").arg(parser.frameLength());
                break;
            case Step::Frame:
                steps << describe(frame);
                break;
            case Step::InvalidLength:
                // A nonzero inner length means the outer word was accepted and the second word was
                // refused, giving "invalid 10/20". Otherwise the first word alone was at fault, as
                // in "invalid 0".
                steps << (parser.rejectedInnerLength() != 0
                              ? QStringLiteral("invalid %1/%2")
                                    .arg(parser.rejectedLength())
                                    .arg(parser.rejectedInnerLength())
                              : QStringLiteral("invalid %1").arg(parser.rejectedLength()));
                break;
            case Step::Undecodable:
                steps << QStringLiteral("undecodable");
                break;
            case Step::InflateFailed:
                steps << QStringLiteral("inflate failed");
                break;
            case Step::NeedMore:
                break;
            }
        }
    }
    return steps;
}

const QByteArray kShort(R"({"response":"a"})"); // 16 bytes
// Both messages have 39 bytes and differ in one digit. One "started 39" text therefore fits either
// of them, while a swapped or repeated frame still shows.
const QByteArray kFirst(R"({"response":"fileResult","messageId":1})");
const QByteArray kSecond(R"({"response":"fileResult","messageId":2})");
} // namespace

// The table test feeds bytes to a fresh parser and compares the steps as text. The others check
// progress, ending a frame and locking through direct calls, in which next() has to be called
// until it asks for more.
class TestBtFrameParser : public QObject
{
    Q_OBJECT

private slots:
    void frames_data()
    {
        QTest::addColumn<int>("hint");
        QTest::addColumn<int>("locked"); // -1: unconfirmed, else the framing imposed
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("piece");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("framing"); // afterwards; -1: still unconfirmed

        const int raw = BtFrameParser::Raw;
        const int legacy = BtFrameParser::Legacy;
        const int none = -1;
        const QString first = QString::fromUtf8(kFirst);
        const QString second = QString::fromUtf8(kSecond);
        // Gives "started 39", and the next text "started 43". In legacy framing the number is the
        // outer length word as sent, not the count of bytes that follow it.
        const QString started = QStringLiteral("started %1").arg(kFirst.size());
        const QString startedOuter4 = QStringLiteral("started %1").arg(kFirst.size() + 4);

        // Detection on the first frame of an unconfirmed connection.
        QTest::newRow("raw JSON on a legacy hint")
            << legacy << none << BtFrame::raw(kShort) << 0
            << QStringList{"started 16", "frame raw settles " + QString::fromUtf8(kShort)} << raw;
        // Both words say 39, although 43 bytes follow the first one. The hint names the wrong
        // framing and is overruled by the content, and the inner word is removed from the payload.
        QTest::newRow("legacy JSON as the application writes it, raw hint")
            << raw << none << BtFrame::legacy(kFirst) << 0
            << QStringList{started, "frame legacy settles " + first} << legacy;
        QTest::newRow("legacy JSON, legacy hint")
            << legacy << none << BtFrame::legacy(kFirst) << 0
            << QStringList{started, "frame legacy settles " + first} << legacy;
        // The outer word says 43 and the inner one 39. The delivered payload has to be the same 39
        // bytes as in the two rows above.
        QTest::newRow("legacy JSON whose outer length counts the inner one")
            << raw << none << legacyCountingInner(kFirst) << 0
            << QStringList{startedOuter4, "frame legacy settles " + first} << legacy;
        // The bit is masked off before the length is used, hence 39. The payload is not inflated,
        // and the frame is not reported as zlib.
        QTest::newRow("legacy JSON with the compression bit on its outer length")
            << raw << none
            << QByteArray(word(quint32(kFirst.size()) | BtFrame::kCompressedBit) + word(kFirst.size()) +
                          kFirst)
            << 0 << QStringList{started, "frame legacy settles " + first} << legacy;
        // The binary marker decides for raw against the hint, with no JSON to look at.
        QTest::newRow("database batch, legacy hint")
            << legacy << none << BtFrame::raw(batch()) << 0
            << QStringList{QStringLiteral("started %1").arg(batch().size()), "frame raw settles BVDB"} << raw;
        QTest::newRow("file chunk, legacy hint")
            << legacy << none << BtFrame::raw(chunk()) << 0
            << QStringList{QStringLiteral("started %1").arg(chunk().size()), "frame raw settles BVTF"} << raw;
        // Binary payloads exist only in the raw framing, whatever wrapped the first one.
        QTest::newRow("legacy-wrapped database batch locks raw")
            << legacy << none << BtFrame::legacy(batch()) << 0
            << QStringList{QStringLiteral("started %1").arg(batch().size()), "frame legacy settles BVDB"}
            << raw;
        // The length word is taken off the expected size, and the compression bit in it is not
        // part of the length. The inflated message then settles the framing like any other.
        QTest::newRow("compressed JSON, legacy hint")
            << legacy << none << BtFrame::compressed(kFirst) << 0
            << QStringList{QStringLiteral("started %1").arg(BtFrame::compressed(kFirst).size() - 4),
                           "frame raw settles zlib " + first}
            << raw;
        // A frame that makes no sense is consumed without settling anything, so the next one is
        // still free to decide the framing.
        QTest::newRow("undecodable first frame, then a message")
            << raw << none << QByteArray(BtFrame::raw("hello") + BtFrame::raw(kFirst)) << 0
            << QStringList{"started 5", "undecodable", started, "frame raw settles " + first} << raw;
        // Valid JSON is not enough to settle the framing; the message needs a "response". After
        // locking, the parser no longer asks for this, as the "[1,2]" row shows.
        QTest::newRow("JSON without a response is no device message")
            << raw << none << BtFrame::raw(R"({"a":1})") << 0 << QStringList{"started 7", "undecodable"}
            << none;
        // Three bytes cannot hold an inner length word, so the legacy reading is ruled out in
        // spite of the hint.
        QTest::newRow("a first frame of 3 bytes is read raw")
            << legacy << none << BtFrame::raw("abc") << 0 << QStringList{"started 3", "undecodable"} << none;

        // Length words.
        QTest::newRow("length 0 with the compression bit")
            << raw << none << word(0x80000000u) << 0 << QStringList{"invalid 0"} << none;
        // 0x01000001 is 16777217, one above the limit. No "started" step comes first, and the 39
        // bytes behind the word are dropped, since reading them as a length word would add another
        // step.
        QTest::newRow("length above 16 MiB") << raw << none << QByteArray(word(0x01000001u) + kFirst) << 0
                                             << QStringList{"invalid 16777217"} << none;
        // The limit itself is allowed. The frame starts and then waits for the rest, so one step
        // is all that appears.
        QTest::newRow("length of exactly 16 MiB") << raw << none << QByteArray(word(0x01000000u) + kFirst)
                                                  << 0 << QStringList{"started 16777216"} << none;
        // The outer word passes on its own, so the frame starts before the inner word is seen. The
        // refusal reports both numbers and leaves the lock in place.
        QTest::newRow("locked legacy: inner length beyond the outer one")
            << raw << legacy << QByteArray(word(10) + word(20) + QByteArray(20, 'x')) << 0
            << QStringList{"started 10", "invalid 10/20"} << legacy;
        // The outer word may count the inner word, so its limit is 16777216 + 4 = 16777220.
        // 16777221 is the first value beyond it.
        QTest::newRow("locked legacy: outer length beyond 16 MiB and its word")
            << raw << legacy << QByteArray(word(0x01000005u) + kFirst) << 0 << QStringList{"invalid 16777221"}
            << legacy;

        // Locked connections.
        QTest::newRow("locked raw: two frames in one arrival")
            << raw << raw << QByteArray(BtFrame::raw(kFirst) + BtFrame::raw(kSecond)) << 0
            << QStringList{started, "frame raw " + first, started, "frame raw " + second} << raw;
        // No "settles" here: a framing imposed from outside leaves nothing for the frame to
        // decide.
        QTest::newRow("locked raw: compressed frame")
            << raw << raw << BtFrame::compressed(kFirst) << 0
            << QStringList{QStringLiteral("started %1").arg(BtFrame::compressed(kFirst).size() - 4),
                           "frame raw zlib " + first}
            << raw;
        // The byte count 11 is given explicitly because the literal starts with zero bytes, which
        // would otherwise end it. The bad frame is skipped by its length, so the message behind it
        // is found intact.
        QTest::newRow("locked raw: compressed garbage, then a message")
            << raw << raw
            << QByteArray(word(11 | BtFrame::kCompressedBit) + QByteArray("\x00\x00\x00\x10garbage", 11) +
                          BtFrame::raw(kFirst))
            << 0 << QStringList{"started 11", "inflate failed", started, "frame raw " + first} << raw;
        QTest::newRow("locked raw: JSON is passed on undecided")
            << raw << raw << BtFrame::raw("[1,2]") << 0 << QStringList{"started 5", "frame raw [1,2]"} << raw;
        // The two forms of the outer word may alternate on one connection. It is examined for each
        // frame and not remembered from the first.
        QTest::newRow("locked legacy: outer lengths N and N + 4 in one arrival")
            << raw << legacy << QByteArray(BtFrame::legacy(kFirst) + legacyCountingInner(kSecond)) << 0
            << QStringList{started, "frame legacy " + first, startedOuter4, "frame legacy " + second}
            << legacy;

        // Arrival in pieces gives the same frames.
        QTest::newRow("legacy first frame byte by byte")
            << raw << none << BtFrame::legacy(kFirst) << 1
            << QStringList{started, "frame legacy settles " + first} << legacy;
        // The first length word is itself split, 3 bytes and then 1. Each frame takes 43 bytes, so
        // the piece that begins at byte 42 holds the end of one frame and the start of the next.
        QTest::newRow("raw frames in pieces of 3 bytes")
            << legacy << none << QByteArray(BtFrame::raw(kFirst) + BtFrame::raw(kSecond)) << 3
            << QStringList{started, "frame raw settles " + first, started, "frame raw " + second} << raw;
        // The first frame takes 4 + 43 = 47 bytes, so the piece that begins at byte 45 holds its
        // end and the start of the second.
        QTest::newRow("locked legacy frames in pieces of 5 bytes")
            << raw << legacy << QByteArray(legacyCountingInner(kFirst) + BtFrame::legacy(kSecond)) << 5
            << QStringList{startedOuter4, "frame legacy " + first, started, "frame legacy " + second}
            << legacy;
    }

    void frames()
    {
        QFETCH(int, hint);
        QFETCH(int, locked);
        QFETCH(QByteArray, bytes);
        QFETCH(int, piece);
        QFETCH(QStringList, steps);
        QFETCH(int, framing);

        BtFrameParser parser;
        // The hint is only a first guess for an unconfirmed connection; the lock set afterwards
        // takes precedence over it.
        parser.setFramingHint(BtFrameParser::Framing(hint));
        if (locked >= 0)
            parser.lockFraming(BtFrameParser::Framing(locked));
        QCOMPARE(trace(parser, bytes, piece), steps);
        QCOMPARE(parser.isLocked(), framing >= 0);
        // framing() gives an answer while nothing is locked too, namely the hint, so it is
        // compared only for a locked parser.
        if (framing >= 0)
            QCOMPARE(int(parser.framing()), framing);
    }

    void progressOfAFrameInPieces_data()
    {
        QTest::addColumn<int>("locked");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("received"); // of the frame after its length word, with 60 bytes arrived
        QTest::addColumn<int>("expected");

        // 33 + 100 + 2 = 135 bytes, so that the first 60 bytes end well inside the frame in each
        // of the rows.
        const QByteArray payload =
            QByteArray("{\"response\":\"fileResult\",\"text\":\"") + QByteArray(100, 'x') + QByteArray("\"}");
        QTest::newRow("raw") << int(BtFrameParser::Raw) << BtFrame::raw(payload) << 56 << int(payload.size());
        // The outer word says 135, but the inner word arrives as well, so 139 bytes are expected.
        // A progress display based on the outer word would pass 100 percent.
        QTest::newRow("legacy") << int(BtFrameParser::Legacy) << BtFrame::legacy(payload) << 56
                                << int(payload.size() + 4);
        QTest::newRow("unconfirmed legacy")
            << -1 << legacyCountingInner(payload) << 56 << int(payload.size() + 4);
    }

    void progressOfAFrameInPieces()
    {
        QFETCH(int, locked);
        QFETCH(QByteArray, bytes);
        QFETCH(int, received);
        QFETCH(int, expected);
        BtFrameParser parser;
        if (locked >= 0)
            parser.lockFraming(BtFrameParser::Framing(locked));
        BtFrameParser::Frame frame;
        parser.append(bytes.left(60));
        // The start is reported once, before the wait. When the rest arrives below, the parser
        // goes straight to Frame without a second start.
        QCOMPARE(parser.next(&frame), Step::FrameStarted);
        QCOMPARE(parser.next(&frame), Step::NeedMore);
        QCOMPARE(parser.frameBytesReceived(), qint64(received));
        QCOMPARE(parser.frameBytesExpected(), qint64(expected));

        parser.append(bytes.mid(60));
        QCOMPARE(parser.next(&frame), Step::Frame);
        // After delivery the length and the progress are back at 0, so a caller cannot mistake a
        // finished frame for one under way.
        QCOMPARE(parser.frameLength(), 0u);
        QCOMPARE(parser.frameBytesReceived(), qint64(0));
        QCOMPARE(parser.bufferedBytes(), qint64(0));
    }

    // Ending a frame drops what arrived of it and keeps what follows a complete one;
    // discarding drops everything; a reset also forgets the framing but not the hint.
    void endingFrames()
    {
        BtFrameParser parser;
        parser.lockFraming(BtFrameParser::Raw);
        BtFrameParser::Frame frame;

        // The length word and 6 of the 39 payload bytes.
        parser.append(BtFrame::raw(kFirst).left(10));
        QCOMPARE(parser.next(&frame), Step::FrameStarted);
        QCOMPARE(parser.next(&frame), Step::NeedMore);
        // The remaining payload never arrives in this test. Without dropping the 6 bytes, the next
        // append would be read as the rest of this frame.
        parser.abandonFrame();
        QCOMPARE(parser.frameLength(), 0u);
        QCOMPARE(parser.bufferedBytes(), qint64(0));

        parser.append(BtFrame::raw(kFirst) + BtFrame::raw(kSecond));
        QCOMPARE(parser.next(&frame), Step::FrameStarted);
        QCOMPARE(parser.next(&frame), Step::Frame);
        // No frame is under way at this moment, so the call must not touch the second one, which
        // is already buffered behind the first.
        parser.abandonFrame();
        QCOMPARE(parser.next(&frame), Step::FrameStarted);
        QCOMPARE(parser.next(&frame), Step::Frame);
        QCOMPARE(frame.payload, kSecond);

        parser.append(BtFrame::raw(kFirst) + BtFrame::raw(kSecond));
        QCOMPARE(parser.next(&frame), Step::FrameStarted);
        QCOMPARE(parser.next(&frame), Step::Frame);
        // Unlike abandonFrame, this also drops complete frames that have not been read yet. The
        // lock stays, as the connection still uses the same framing.
        parser.discardBuffered();
        QCOMPARE(parser.next(&frame), Step::NeedMore);
        QVERIFY(parser.isLocked());

        // Setting a hint on a locked parser takes effect later: the reset removes the lock, and
        // framing() then reports this hint.
        parser.setFramingHint(BtFrameParser::Legacy);
        parser.append(BtFrame::raw(kFirst).left(10));
        parser.reset();
        QVERIFY(!parser.isLocked());
        QCOMPARE(parser.framing(), BtFrameParser::Legacy);
        QCOMPARE(parser.bufferedBytes(), qint64(0));
    }

    void lockingReportsAChange()
    {
        BtFrameParser parser;
        QVERIFY(parser.lockFraming(BtFrameParser::Raw));
        // The result tells whether the framing became settled or changed, so repeating the same
        // lock gives false.
        QVERIFY(!parser.lockFraming(BtFrameParser::Raw));
        QVERIFY(parser.lockFraming(BtFrameParser::Legacy));
    }
};

QTEST_GUILESS_MAIN(TestBtFrameParser)
#include "tst_btframeparser.moc"
