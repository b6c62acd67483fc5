// The BVDB batch, its header, the field encodings and the
// three record layouts, from both the reader's and the writer's side.
#include "btdatabasecodec.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

using namespace BtDatabaseCodec;

namespace {

// The page the JSON response of a frame batch reads into: what the frames stored
// before they were decoded straight into a page.
FramePage pageThroughJson(const QByteArray& batch)
{
    const QJsonObject response = toServerResponseJson(batch);
    // Anything but "databaseAbe" counts as keratometry, so callers pass only batches known to hold
    // frames.
    const FramePage::Kind kind = response.value("response").toString() == "databaseAbe"
                                     ? FramePage::Aberrometry
                                     : FramePage::Keratometry;
    return FramePage::fromJson(response.value("payload").toObject(), kind);
}

// Equal kinds, flags and values; NaN equals NaN. (The JSON form turns -0 into 0; the
// frame tables store both as 0.)
bool samePages(const FramePage& a, const FramePage& b)
{
    // The more-to-come flag and the frame count are compared before any value, so the loops below
    // can index both pages alike.
    if (a.kind() != b.kind() || a.hasMore != b.hasMore || a.frameCount() != b.frameCount())
        return false;
    const qsizetype columns = FramePage::columns(a.kind()).size();
    for (int i = 0; i < a.frameCount(); ++i)
        for (qsizetype c = 0; c < columns; ++c) {
            const double x = a.frame(i)[c];
            const double y = b.frame(i)[c];
            // NaN differs from itself, so a plain comparison would reject two equal pages; one NaN
            // against a number still counts as a difference. Zero and minus zero compare equal
            // here.
            if (!(std::isnan(x) && std::isnan(y)) && x != y)
                return false;
        }
    return true;
}

// Builds the 19 header bytes by hand, apart from the codec's own writer: magic at 0, kind at 4,
// encoding at 5, id at 6 to 13, the more-to-come flag at 14 and the record count at 15 to 18.
// Numbers are little-endian. Kind is 1 for aberrometry frames, 2 for keratometry frames and 3 for
// results; encoding is 1 for full and 2 for compact.
QByteArray header(uchar kind, uchar encoding, qint64 id, qint8 hasMore, quint32 count)
{
    QByteArray h("BVDB");
    h.append(char(kind));
    h.append(char(encoding));
    char buf[8];
    qToLittleEndian<qint64>(id, buf);
    h.append(buf, 8);
    h.append(char(hasMore));
    qToLittleEndian<quint32>(count, buf);
    h.append(buf, 4);
    return h;
}

QByteArray le16(quint16 v)
{
    char b[2];
    qToLittleEndian<quint16>(v, b);
    return QByteArray(b, 2);
}

QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    return QByteArray(b, 4);
}

// Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and gives the bytes
// 00 00 80 3F.
QByteArray leF32(float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    return le32(bits);
}

quint32 floatBits(float f)
{
    quint32 b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Makes floats that no ordinary literal gives, such as a NaN with a chosen fraction.
float bitsFloat(quint32 b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// A binary16 value computed the long way, for comparison with halfToFloat.
double referenceHalf(quint16 h)
{
    const int sign = (h & 0x8000) ? -1 : 1;
    const int e = (h >> 10) & 0x1F;
    const int f = h & 0x3FF;
    // Exponent 0 has no hidden leading one, so the value is the fraction times 2^-24: 0x0001 is
    // 2^-24 and 0x03FF is 1023 x 2^-24.
    if (e == 0)
        return sign * std::ldexp(double(f), -24);
    if (e == 31)
        return f ? std::numeric_limits<double>::quiet_NaN() : sign * std::numeric_limits<double>::infinity();
    // Worked through for 0x2E66: the exponent is 11 and the fraction 614, so 1 + 614/1024 =
    // 1.599609375, times 2^-4, gives 0.0999755859375.
    return sign * std::ldexp(1.0 + f / 1024.0, e - 15);
}

// The integer fields of the three layouts; every other number is a real.
bool isIntKey(const QString& key)
{
    // Decides how the round trip judges a number, as an integer with a ceiling or as a rounded
    // real. A new integer field of a layout has to be matched here, or its samples become
    // fractions.
    return key == "id" || key == "patient_id" || key == "nframe" || key == "angle" ||
           key == "measurement_number" || key == "acq_time" || key.endsWith("frame_rate") || key == "axis" ||
           key == "num_spots" || key == "k_error_type" || key.endsWith("_axis") || key == "measure_mode" ||
           key == "reset_index" || key == "is_fogging" || key.startsWith("temporal_");
}

// A record holding every key of a layout, with values that vary by key.
QJsonObject sampleRecord(const QStringList& keys, int seed, bool wide)
{
    // The position of a key sets its value, so two fields swapped by the codec do not compare
    // equal. The seed does the same for whole records.
    QJsonObject o;
    int i = 0;
    for (const QString& key : keys) {
        ++i;
        // The date has 19 characters and the version 8, more than the 16 and 5 bytes of the
        // compact fields, so compact batches also exercise the cut, to "2024-03-17 09:41" and
        // "8.1.0".
        if (key == "datetime")
            o.insert(key, "2024-03-17 09:41:27");
        else if (key == "eye")
            o.insert(key, (seed % 2) ? "OS" : "OD");
        else if (key == "softwareVersion")
            o.insert(key, "8.1.0-rc");
        else if (isIntKey(key))
            o.insert(key, wide ? qint64(70000) * (i + seed) : qint64(i * 37 + seed));
        else
            o.insert(key, (i - 20) * 0.173 + seed * 1.5); // reals, some negative
    }
    return o;
}

} // namespace

// Round trips alone would miss an error made alike by reader and writer. Other tests therefore
// feed the reader bytes laid out by hand with header, le16, le32 and leF32, and look for the
// writer's output at fixed offsets.
class TestBtDatabaseCodec : public QObject
{
    Q_OBJECT
private slots:
    // ------------------------------------------------------------ binary16

    void halfEdgeValues_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<quint16>("half");
        QTest::addColumn<double>("back");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("0.1") << 0.1f << quint16(0x2E66) << 0.0999755859375;
        QTest::newRow("-0.1") << -0.1f << quint16(0xAE66) << -0.0999755859375;
        QTest::newRow("1") << 1.0f << quint16(0x3C00) << 1.0;
        // Halves between 1 and 2 lie 2^-10 apart, the last being 1.9990234375. As 1.99999 is
        // nearer to 2, the rounding fills the fraction and carries into the exponent.
        QTest::newRow("1.99999 to 2") << 1.99999f << quint16(0x4000) << 2.0;
        QTest::newRow("65504 max") << 65504.0f << quint16(0x7BFF) << 65504.0;
        QTest::newRow("65519 to max") << 65519.0f << quint16(0x7BFF) << 65504.0;
        // The largest half is 65504 and the next step would be 65536. The middle, 65520, goes away
        // from zero and so becomes infinity, while 65519 still falls back to 65504.
        QTest::newRow("65520 to inf") << 65520.0f << quint16(0x7C00) << inf;
        QTest::newRow("70000 to inf") << 70000.0f << quint16(0x7C00) << inf;
        QTest::newRow("-70000 to -inf") << -70000.0f << quint16(0xFC00) << -inf;
        QTest::newRow("1e30 to inf") << 1e30f << quint16(0x7C00) << inf;
        QTest::newRow("inf") << std::numeric_limits<float>::infinity() << quint16(0x7C00) << inf;
        QTest::newRow("min normal 2^-14") << std::ldexp(1.0f, -14) << quint16(0x0400) << std::ldexp(1.0, -14);
        QTest::newRow("max subnormal")
            << std::ldexp(1023.0f, -24) << quint16(0x03FF) << std::ldexp(1023.0, -24);
        QTest::newRow("min subnormal 2^-24")
            << std::ldexp(1.0f, -24) << quint16(0x0001) << std::ldexp(1.0, -24);
        QTest::newRow("-min subnormal") << -std::ldexp(1.0f, -24) << quint16(0x8001) << -std::ldexp(1.0, -24);
        // 2^-25 lies midway between 0 and the smallest half, 2^-24. Going away from zero gives
        // 0x0001, where ties to even would give 0.
        QTest::newRow("2^-25 ties away") << std::ldexp(1.0f, -25) << quint16(0x0001) << std::ldexp(1.0, -24);
        QTest::newRow("2^-26 to zero") << std::ldexp(1.0f, -26) << quint16(0x0000) << 0.0;
        QTest::newRow("1.5 x 2^-24 ties away")
            << std::ldexp(1.5f, -24) << quint16(0x0002) << std::ldexp(2.0, -24);
        // 3 x 2^-20 equals 48 x 2^-24, and 48 is 0x0030.
        QTest::newRow("subnormal 3 x 2^-20")
            << std::ldexp(3.0f, -20) << quint16(0x0030) << std::ldexp(3.0, -20);
        // In steps of 2^-24 this is 1024 x 0.99999 = 1023.99, which rounds to 1024. The carry
        // turns a subnormal into 0x0400, the smallest normal half.
        QTest::newRow("just below min normal")
            << std::ldexp(1.0f, -14) * 0.99999f << quint16(0x0400) << std::ldexp(1.0, -14);
        QTest::newRow("zero") << 0.0f << quint16(0x0000) << 0.0;
        QTest::newRow("1e-30 to zero") << 1e-30f << quint16(0x0000) << 0.0;
        QTest::newRow("smallest float") << std::numeric_limits<float>::denorm_min() << quint16(0) << 0.0;
        // The middle between 0x3C00 and 0x3C01. Ties to even would choose 0x3C00, so this row
        // tells the two rules apart.
        QTest::newRow("1 + 2^-11 tie away")
            << (1.0f + std::ldexp(1.0f, -11)) << quint16(0x3C01) << (1.0 + std::ldexp(1.0, -10));
    }
    void halfEdgeValues()
    {
        QFETCH(float, value);
        QFETCH(quint16, half);
        QFETCH(double, back);
        // Compared as hexadecimal text so that a failure prints the bits in a readable form.
        QCOMPARE(QString::number(floatToHalf(value), 16), QString::number(half, 16));
        QCOMPARE(double(halfToFloat(half)), back);
    }

    void halfSpecials()
    {
        QCOMPARE(floatToHalf(-0.0f), quint16(0x8000));
        // The sign needs a check of its own, because -0 and 0 compare equal in the next line.
        QVERIFY(std::signbit(halfToFloat(0x8000)));
        QCOMPARE(halfToFloat(0x8000), 0.0f);
        // A NaN keeps its sign but not its fraction: positive ones narrow to 0x7E00 and negative
        // ones to 0xFE00, whatever bits they carried.
        QCOMPARE(floatToHalf(std::numeric_limits<float>::quiet_NaN()), quint16(0x7E00));
        QCOMPARE(floatToHalf(-std::numeric_limits<float>::quiet_NaN()), quint16(0xFE00));
        QCOMPARE(floatToHalf(bitsFloat(0x7F800001u)), quint16(0x7E00)); // signalling NaN
        QVERIFY(std::isnan(halfToFloat(0x7E00)));
        QVERIFY(std::isnan(halfToFloat(0x7C01)));
        // The fraction moves to the top of the single's fraction.
        QCOMPARE(floatBits(halfToFloat(0x7C01)), 0x7F802000u);
        QCOMPARE(floatBits(halfToFloat(0xFE00)), 0xFFC00000u);
    }

    // Every one of the 65536 halves widens exactly and narrows back to itself.
    void everyHalfRoundTrips()
    {
        for (quint32 h = 0; h <= 0xFFFF; ++h) {
            const float f = halfToFloat(quint16(h));
            const double ref = referenceHalf(quint16(h));
            if (std::isnan(ref)) {
                QVERIFY(std::isnan(f));
                // NaN halves are the exception to the exact return: 0x7C01 widens to a NaN and
                // narrows to 0x7E00, with only the sign kept.
                QCOMPARE(floatToHalf(f), quint16((h & 0x8000) | 0x7E00));
                continue;
            }
            // The first half of the test checks the widened value, the second the way back. The
            // second also catches a lost sign of zero, as -0 equals 0 in the first.
            if (double(f) != ref || floatToHalf(f) != h)
                QFAIL(qPrintable(QStringLiteral("half 0x%1").arg(h, 4, 16, QLatin1Char('0'))));
        }
    }

    // Narrowing rounds to the nearest half, ties away from zero, over many floats.
    void narrowingIsNearestTiesAway()
    {
        // The fixed seed gives the same floats on each run, so a failure can be repeated.
        QRandomGenerator rng(1234);
        for (int n = 0; n < 200000; ++n) {
            float f = bitsFloat(rng.generate());
            if (std::isnan(f) || std::isinf(f))
                continue;
            // Random bits spread over all exponents of a float, most of them outside a half's
            // range. Every other round therefore takes a value between -1 and 1 scaled by 2^-28 to
            // 2^17, which covers subnormals, normals and the overflow edge.
            if (n % 2)
                f = std::ldexp(float(rng.generateDouble()) * 2.0f - 1.0f, int(rng.bounded(-28, 18)));
            const quint16 h = floatToHalf(f);
            const double v = double(f);
            const double got = double(halfToFloat(h));
            // From 65520 upwards the result has to be infinite, and a distance to infinity would
            // tell nothing.
            if (std::fabs(v) >= 65520.0) {
                QVERIFY(std::isinf(got));
                continue;
            }
            // Neighbours of the result: no half is strictly nearer.
            const quint16 mag = h & 0x7FFF;
            // Without the sign bit, halves grow in the order of their integers, even from 0x03FF
            // to 0x0400, so plus and minus one give the neighbours in value.
            for (int d : {-1, 1}) {
                const int m = int(mag) + d;
                // Skips what lies below zero and above the largest finite half. A wrong infinity
                // is still found: its lower neighbour is 0x7BFF, whose finite distance beats an
                // infinite one.
                if (m < 0 || m > 0x7BFF)
                    continue;
                const double other = double(halfToFloat(quint16((h & 0x8000) | m)));
                const double eGot = std::fabs(got - v);
                const double eOther = std::fabs(other - v);
                // Fails if a neighbour is nearer, or equally near but farther from zero, since a
                // tie must have gone outwards.
                if (eOther < eGot || (eOther == eGot && std::fabs(other) > std::fabs(got)))
                    QFAIL(qPrintable(QStringLiteral("float %1 -> 0x%2").arg(v, 0, 'g', 17).arg(h, 0, 16)));
            }
        }
    }

    // ------------------------------------------------------------ header

    void eighteenBytesIsNotABatch()
    {
        // One byte less than the 19 of a header, with kind and encoding valid, so that only the
        // length can cause the refusal.
        QByteArray data = header(3, 2, 5, 0, 0).left(18);
        QVERIFY(!isBvdb(data));
        bool ok = true;
        QVERIFY(toServerResponseJson(data, &ok).isEmpty());
        QVERIFY(!ok);
        // -1 is the answer when there is no room for an id. It is no proof of that, as ids may be
        // negative.
        QCOMPARE(messageId(data), qint64(-1));
        setMessageId(data, 99);
        // Writing an id into something too short has to leave the bytes as they were.
        QCOMPARE(data, header(3, 2, 5, 0, 0).left(18));
    }

    void emptyResultBatch()
    {
        const QByteArray data = header(3, 1, 42, 1, 0);
        QVERIFY(isBvdb(data));
        bool ok = false;
        const QJsonObject o = toServerResponseJson(data, &ok);
        QVERIFY(ok);
        QCOMPARE(o.value("response").toString(), QString("database"));
        QCOMPARE(o.value("messageId").toInteger(), qint64(42));
        const QJsonObject p = o.value("payload").toObject();
        QCOMPARE(p.value("hasMore").toBool(), true);
        QCOMPARE(p.value("database").toArray(), QJsonArray());
        // recordId is the id of the first record, and -1 when there is none.
        QCOMPARE(p.value("recordId").toInteger(), qint64(-1));
        QCOMPARE(p.size(), 3);
        QCOMPARE(o.size(), 3);
    }

    void emptyFrameBatches()
    {
        bool ok = false;
        QJsonObject o = toServerResponseJson(header(1, 2, 1, 0, 0), &ok);
        QVERIFY(ok);
        QCOMPARE(o.value("response").toString(), QString("databaseAbe"));
        // QJsonObject lists its keys in sorted order, hence the order here. Frame payloads have no
        // recordId, unlike result payloads.
        QCOMPARE(o.value("payload").toObject().keys(), QStringList({"aberrometry_frames", "hasMore"}));
        o = toServerResponseJson(header(2, 1, 1, 0, 0), &ok);
        QVERIFY(ok);
        QCOMPARE(o.value("response").toString(), QString("databaseKer"));
        QCOMPARE(o.value("payload").toObject().keys(), QStringList({"hasMore", "keratometry_frames"}));
        QCOMPARE(o.value("payload").toObject().value("hasMore").toBool(), false);
    }

    void badKindsAndEncodings_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("encoding");
        QTest::newRow("kind 0") << 0 << 1;
        QTest::newRow("kind 4") << 4 << 1;
        QTest::newRow("kind 255") << 255 << 2;
        QTest::newRow("encoding 0") << 3 << 0;
        QTest::newRow("encoding 3") << 1 << 3;
        QTest::newRow("encoding 255") << 2 << 255;
    }
    void badKindsAndEncodings()
    {
        QFETCH(int, kind);
        QFETCH(int, encoding);
        bool ok = true;
        // The count is 0, so no record can be missing; the kind or the encoding alone must cause
        // the refusal.
        const QByteArray data = header(uchar(kind), uchar(encoding), 1, 0, 0) + QByteArray(500, '\0');
        QVERIFY(toServerResponseJson(data, &ok).isEmpty());
        QVERIFY(!ok);
        // The failure does not hide the id the acknowledgement needs.
        QCOMPARE(messageId(data), qint64(1));
    }

    void wrongMagic()
    {
        // Changes the last of the four magic letters, which shows that the whole word is compared.
        QByteArray data = header(3, 1, 77, 0, 0);
        data[3] = 'X';
        QVERIFY(!isBvdb(data));
        bool ok = true;
        QVERIFY(toServerResponseJson(data, &ok).isEmpty());
        QVERIFY(!ok);
        QCOMPARE(messageId(data), qint64(77)); // the magic is not looked at
    }

    void messageIdReadAndWrite()
    {
        QByteArray data = packAbeBatch({}, -5, false, true);
        QCOMPARE(messageId(data), qint64(-5));
        setMessageId(data, Q_INT64_C(0x0102030405060708));
        QCOMPARE(messageId(data), Q_INT64_C(0x0102030405060708));
        // The id fills bytes 6 to 13 with its lowest byte first, so 0x0102030405060708 is stored
        // as 08 07 down to 01.
        QCOMPARE(data.mid(6, 8), QByteArray::fromHex("0807060504030201"));
        bool ok = false;
        QCOMPARE(toServerResponseJson(data, &ok).value("messageId").toInteger(),
                 Q_INT64_C(0x0102030405060708));
        QVERIFY(ok);
        // The whole 64-bit range reaches JSON exactly.
        setMessageId(data, std::numeric_limits<qint64>::max());
        // A double would round 2^63 - 1 to 2^63, so the id has to be put into the JSON as an
        // integer.
        QCOMPARE(toServerResponseJson(data).value("messageId").toInteger(),
                 std::numeric_limits<qint64>::max());
    }

    // ------------------------------------------------------------ lengths

    void compactResultLengthCheck()
    {
        const QByteArray batch = packPatientBatch(
            {sampleRecord(resultRecordKeys(), 1, false), sampleRecord(resultRecordKeys(), 2, false)}, 9,
            false, true);
        // Two compact records make 19 + 286 = 305 bytes.
        QCOMPARE(batch.size(), 19 + 2 * 143);
        bool ok = true;
        QVERIFY(toServerResponseJson(batch.left(batch.size() - 1), &ok).isEmpty());
        QVERIFY(!ok);
        // Bytes after the last announced record are ignored: the batch decodes as it does without
        // them. Only a shortage is an error.
        const QJsonObject o = toServerResponseJson(batch + QByteArray(1, '\x5A'), &ok);
        QVERIFY(ok);
        QCOMPARE(o.value("payload").toObject().value("database").toArray().size(), 2);
        QCOMPARE(o, toServerResponseJson(batch));
    }

    void fixedLayoutSizes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("size");
        // An aberrometry frame has 9 numbers and a keratometry frame 16, of 2 bytes each when
        // compact and 4 when full. A compact result has 60 numbers and 16 + 2 + 5 bytes of text,
        // so 120 + 23 = 143. Full results are absent because their texts vary in length.
        QTest::newRow("abe compact") << 1 << true << 18;
        QTest::newRow("abe full") << 1 << false << 36;
        QTest::newRow("ker compact") << 2 << true << 32;
        QTest::newRow("ker full") << 2 << false << 64;
        QTest::newRow("result compact") << 3 << true << 143;
    }
    void fixedLayoutSizes()
    {
        QFETCH(int, kind);
        QFETCH(bool, compact);
        QFETCH(int, size);
        for (int n : {1, 2, 7}) {
            QJsonArray items;
            // Empty objects will do, as a missing key is written as 0 and takes its usual space.
            for (int i = 0; i < n; ++i)
                items.append(QJsonObject());
            const QByteArray batch = packBatch(uchar(kind), items, 1, false, compact ? 2 : 1);
            QCOMPARE(batch.size(), 19 + n * size);
            bool ok = false;
            toServerResponseJson(batch, &ok);
            QVERIFY(ok);
            // Every shorter length is refused.
            for (int cut = 1; cut <= batch.size(); ++cut) {
                // The cuts run from one byte to the whole batch, so they end inside records,
                // inside the header and at an empty array.
                toServerResponseJson(batch.left(batch.size() - cut), &ok);
                QVERIFY(!ok);
            }
        }
    }

    void fullResultTruncatedAnywhereFails()
    {
        // Full results have no fixed size, so a shortage shows only while reading through the
        // texts. Each shorter length, from 0 upwards, must fail and give an empty object, not the
        // records read so far.
        const QByteArray batch = packPatientBatch(
            {sampleRecord(resultRecordKeys(), 1, true), sampleRecord(resultRecordKeys(), 2, true)}, 9, true,
            false);
        bool ok = false;
        toServerResponseJson(batch, &ok);
        QVERIFY(ok);
        for (int len = 0; len < batch.size(); ++len) {
            const QJsonObject o = toServerResponseJson(batch.left(len), &ok);
            QVERIFY2(!ok && o.isEmpty(), qPrintable(QString::number(len)));
        }
    }

    void fullResultLastTextTooLongFailsWhole()
    {
        QJsonObject first = sampleRecord(resultRecordKeys(), 1, false);
        QJsonObject second = sampleRecord(resultRecordKeys(), 2, false);
        // With an empty version, its length word is followed only by the four closing numbers of 4
        // bytes each, which fixes its place from the end of the batch.
        second.insert("softwareVersion", "");
        QByteArray batch = packPatientBatch({first, second}, 3, false, false);
        // The second record's software version length word sits 2 + 16 bytes from the end:
        // announce more bytes than remain.
        const qsizetype at = batch.size() - 16 - 2;
        // Makes sure that the computed position is the length word before it is overwritten.
        QCOMPARE(qFromLittleEndian<quint16>(batch.constData() + at), quint16(0));
        // 17 is one more than the 16 bytes left. The first record is intact, yet the whole batch
        // has to be refused.
        qToLittleEndian<quint16>(17, batch.data() + at);
        bool ok = true;
        QVERIFY(toServerResponseJson(batch, &ok).isEmpty());
        QVERIFY(!ok);
        // With exactly 16 the same bytes decode as a text (and block C runs out).
        qToLittleEndian<quint16>(16, batch.data() + at);
        toServerResponseJson(batch, &ok);
        QVERIFY(!ok);
        // Putting the 0 back makes the batch valid again, so the two refusals came from the length
        // word and nothing else.
        qToLittleEndian<quint16>(0, batch.data() + at);
        toServerResponseJson(batch, &ok);
        QVERIFY(ok);
    }

    void hugeCountsAreRefusedAtOnce()
    {
        for (int kind = 1; kind <= 3; ++kind)
            for (int enc = 1; enc <= 2; ++enc) {
                bool ok = true;
                // Announces 4294967295 records but supplies 4096 bytes. The reader has to stop at
                // the shortage; reserving room or looping for the announced count would show in
                // the time limit below.
                const QByteArray data =
                    header(uchar(kind), uchar(enc), 1, 0, 0xFFFFFFFFu) + QByteArray(4096, '\0');
                QElapsedTimer timer;
                timer.start();
                QVERIFY(toServerResponseJson(data, &ok).isEmpty());
                QVERIFY(!ok);
                QVERIFY(timer.elapsed() < 1000);
            }
    }

    // ------------------------------------------------------------ field encodings

    void writerClampsAndRounds()
    {
        // Both 70000 and -1 come back as 65535 in a 16-bit field, and reals outside the range of a
        // half become infinities with their sign kept.
        QJsonObject frame{{"nframe", 70000},     {"pupil", 1.99999},     {"num_spots", -1},
                          {"x_center", 70000.0}, {"y_center", -70000.0}, {"m", 0.1}};
        const QByteArray batch = packAbeBatch({frame}, 1, false, true);
        // The first record starts at byte 19. With 2 bytes a field, nframe is at 19, pupil at 21,
        // num_spots at 23 and x_center at 25.
        QCOMPARE(batch.mid(19, 2), le16(65535));
        QCOMPARE(batch.mid(21, 2), le16(0x4000));
        QCOMPARE(batch.mid(25, 2), le16(0x7C00));
        const QJsonObject back = toServerResponseJson(batch)
                                     .value("payload")
                                     .toObject()
                                     .value("aberrometry_frames")
                                     .toArray()
                                     .at(0)
                                     .toObject();
        QCOMPARE(back.value("nframe").toInteger(), qint64(65535));
        QCOMPARE(back.value("num_spots").toInteger(), qint64(65535));
        QCOMPARE(back.value("pupil").toDouble(), 2.0);
        QVERIFY(std::isinf(back.value("x_center").toDouble()) && back.value("x_center").toDouble() > 0);
        QVERIFY(std::isinf(back.value("y_center").toDouble()) && back.value("y_center").toDouble() < 0);
        QCOMPARE(back.value("m").toDouble(), 0.0999755859375);
        QCOMPARE(back.value("j0").toDouble(), 0.0); // missing key written as 0
    }

    void fixedAsciiFields()
    {
        QByteArray buffer;
        {
            QDataStream s(&buffer, QIODevice::WriteOnly);
            writeFixedAscii(s, "OD", 2);
            writeFixedAscii(s, "OSX", 2);                                  // cut
            writeFixedAscii(s, "8.1", 5);                                  // zero-padded
            writeFixedAscii(s, QString::fromUtf8("\xC3\xA9t\xC3\xA9"), 4); // UTF-8 cut mid-character
        }
        // The explicit size is needed because of the zero bytes: 2 + 2 + 5 + 4 = 13. The last text
        // takes 5 bytes in UTF-8, so a width of 4 leaves the first byte of its final letter alone.
        QCOMPARE(buffer, QByteArray("OD"
                                    "OS"
                                    "8.1\0\0"
                                    "\xC3\xA9t\xC3",
                                    13));

        // Holds the six fields read below, of 2, 4, 5, 5, 4 and 3 bytes, 23 in all. Each read has
        // to consume its full width even when the text is shorter, or the next one would start in
        // the wrong place.
        const QByteArray raw("OD"
                             "OS  "
                             "OS\0 \0"
                             "8.1.0"
                             "  x "
                             "\0\0\0",
                             23);
        QDataStream r(raw);
        QCOMPARE(readFixedAscii(r, 2), QString("OD"));
        QCOMPARE(readFixedAscii(r, 4), QString("OS"));
        QCOMPARE(readFixedAscii(r, 5), QString("OS"));
        QCOMPARE(readFixedAscii(r, 5), QString("8.1.0"));
        QCOMPARE(readFixedAscii(r, 4), QString("  x")); // only trailing bytes go
        // A field of zero bytes only is an empty text and no error, whereas the read after it
        // finds no bytes and sets the status. The text is empty in both cases, so only the
        // stream's status tells them apart.
        QCOMPARE(readFixedAscii(r, 3), QString(""));
        QCOMPARE(r.status(), QDataStream::Ok);
        QCOMPARE(readFixedAscii(r, 1), QString());
        QCOMPARE(r.status(), QDataStream::ReadPastEnd);
    }

    void utf8Fields()
    {
        QByteArray buffer;
        {
            QDataStream s(&buffer, QIODevice::WriteOnly);
            // QDataStream is big-endian by default, and the length word follows the stream's
            // order, so both writer and reader streams need this setting.
            s.setByteOrder(QDataStream::LittleEndian);
            writeUtf8(s, "");
            writeUtf8(s, QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"));
            writeUtf8(s, QString(70000, QChar('a'))); // cut to 65535 bytes
        }
        QCOMPARE(buffer.left(2), le16(0));
        // The length counts bytes, not characters: these four letters take 1 + 1 + 2 + 2 = 6
        // bytes.
        QCOMPARE(buffer.mid(2, 8), le16(6) + QByteArray("Gr\xC3\xBC\xC3\x9F"));
        // 65535 is the most a 16-bit length can announce, so the long text is cut to that and its
        // length word still matches what follows.
        QCOMPARE(buffer.size(), 2 + 8 + 2 + 65535);
        QDataStream r(buffer);
        r.setByteOrder(QDataStream::LittleEndian);
        QCOMPARE(readUtf8(r), QString(""));
        QCOMPARE(readUtf8(r), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"));
        QCOMPARE(readUtf8(r).size(), 65535);
        QCOMPARE(r.status(), QDataStream::Ok);

        // A length that reaches beyond the end.
        const QByteArray shortText = le16(10) + QByteArray("abc");
        QDataStream t(shortText);
        t.setByteOrder(QDataStream::LittleEndian);
        // Ten bytes are announced and three are left. The result is an empty text, not the part
        // that was there.
        QCOMPARE(readUtf8(t), QString());
        QCOMPARE(t.status(), QDataStream::ReadPastEnd);
    }

    void compactRecordTexts()
    {
        QJsonObject rec = sampleRecord(resultRecordKeys(), 0, false);
        rec.insert("eye", "OD");
        rec.insert("softwareVersion", "8.1.0");
        QByteArray batch = packPatientBatch({rec}, 1, false, true);
        // The eye follows two 2-byte numbers and the 16-byte date, so it is at 20 within the
        // record. The version is at 130, after the 22 bytes up to the eye and 54 numbers: 22 +
        // 108.
        QCOMPARE(batch.mid(19 + 20, 2), QByteArray("OD"));
        QCOMPARE(batch.mid(19 + 130, 5), QByteArray("8.1.0"));
        QJsonObject back = toServerResponseJson(batch)
                               .value("payload")
                               .toObject()
                               .value("database")
                               .toArray()
                               .at(0)
                               .toObject();
        QCOMPARE(back.value("eye").toString(), QString("OD"));
        QCOMPARE(back.value("softwareVersion").toString(), QString("8.1.0"));

        rec.insert("softwareVersion", "8.1");
        batch = packPatientBatch({rec}, 1, false, true);
        QCOMPARE(batch.mid(19 + 130, 5), QByteArray("8.1\0\0", 5));
        back = toServerResponseJson(batch)
                   .value("payload")
                   .toObject()
                   .value("database")
                   .toArray()
                   .at(0)
                   .toObject();
        QCOMPARE(back.value("softwareVersion").toString(), QString("8.1"));

        // Spaces and zero bytes after "OS", written by another writer.
        std::memcpy(batch.data() + 19 + 130, "OS \0 ", 5);
        back = toServerResponseJson(batch)
                   .value("payload")
                   .toObject()
                   .value("database")
                   .toArray()
                   .at(0)
                   .toObject();
        QCOMPARE(back.value("softwareVersion").toString(), QString("OS"));
    }

    void fullRecordWithEmptyDate()
    {
        QJsonObject rec = sampleRecord(resultRecordKeys(), 3, false);
        rec.insert("datetime", "");
        const QByteArray batch = packPatientBatch({rec}, 1, false, false);
        // The date's length word is at 8, after two 4-byte numbers. Being empty, the date adds no
        // bytes, so the eye's length word comes at 10.
        QCOMPARE(batch.mid(19 + 8, 2), le16(0));
        QCOMPARE(batch.mid(19 + 10, 2), le16(2)); // the eye text follows at once
        const QJsonObject back = toServerResponseJson(batch)
                                     .value("payload")
                                     .toObject()
                                     .value("database")
                                     .toArray()
                                     .at(0)
                                     .toObject();
        QCOMPARE(back.value("datetime").toString(), QString(""));
        QCOMPARE(back.value("eye").toString(), rec.value("eye").toString());
        // Fields after the texts are checked too, because a misread length would shift every one
        // of them.
        QCOMPARE(back.value("measurement_number").toInteger(), rec.value("measurement_number").toInteger());
        QCOMPARE(back.value("temporal_ker_count").toInteger(), rec.value("temporal_ker_count").toInteger());
    }

    void unsignedExtremes()
    {
        // Compact aberrometry frame: nframe 0xFFFF.
        QByteArray compact = header(1, 2, 1, 0, 1) + le16(0xFFFF) + QByteArray(16, '\0');
        QJsonObject f = toServerResponseJson(compact)
                            .value("payload")
                            .toObject()
                            .value("aberrometry_frames")
                            .toArray()
                            .at(0)
                            .toObject();
        QCOMPARE(f.value("nframe").toInteger(), qint64(65535));
        // Full keratometry frame: angle 0xFFFFFFFF.
        QByteArray full = header(2, 1, 1, 0, 1) + QByteArray(60, '\0') + le32(0xFFFFFFFFu);
        f = toServerResponseJson(full)
                .value("payload")
                .toObject()
                .value("keratometry_frames")
                .toArray()
                .at(0)
                .toObject();
        // Read as a signed 32-bit number this would be -1; the field has to be widened as
        // unsigned.
        QCOMPARE(f.value("angle").toInteger(), qint64(4294967295LL));
        // And the writer writes the full u32 range.
        const QByteArray packed =
            packKerBatch({QJsonObject{{"angle", qint64(4294967295LL)}}}, 1, false, false);
        QCOMPARE(packed.right(4), le32(0xFFFFFFFFu));
    }

    void handWrittenFullFrameDecodes()
    {
        // Keratometry frame in the full encoding, written byte by byte from.
        QByteArray rec = le32(12);
        const QList<float> reals{1.5f, 2.25f, -3.0f, 4.125f, 5.5f,   6.0f,  0.1f,
                                 8.0f, 9.0f,  10.0f, 11.0f,  43.25f, 42.5f, 44.0f};
        // The reals stand between nframe and angle in the order of the layout: 14 of them and the
        // two integers make 16 x 4 = 64 bytes.
        for (float r : reals)
            rec += leF32(r);
        rec += le32(179);
        QCOMPARE(rec.size(), 64);
        bool ok = false;
        const QJsonObject o = toServerResponseJson(header(2, 1, 5, 1, 1) + rec, &ok);
        QVERIFY(ok);
        const QJsonObject f =
            o.value("payload").toObject().value("keratometry_frames").toArray().at(0).toObject();
        QCOMPARE(f.keys().size(), 16);
        QCOMPARE(f.value("nframe").toInteger(), qint64(12));
        QCOMPARE(f.value("distance").toDouble(), 1.5);
        // Reals from the start, the middle and the end of the list are checked: distance is the
        // first, hext the sixth, ext_std the seventh and k2 the last. A missing or extra field in
        // the reader would move the later ones.
        QCOMPARE(f.value("hext").toDouble(), 6.0);
        QCOMPARE(f.value("ext_std").toDouble(), double(0.1f)); // exact single value, no rounding
        QCOMPARE(f.value("k2").toDouble(), 44.0);
        QCOMPARE(f.value("angle").toInteger(), qint64(179));
        QCOMPARE(o.value("payload").toObject().value("hasMore").toBool(), true);
    }

    // ------------------------------------------------------------ round trips

    void roundTrips_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("wide");
        // Three kinds, two encodings and two value ranges make 12 rows. The wide compact ones test
        // the ceiling of 65535.
        for (int kind = 1; kind <= 3; ++kind)
            for (bool compact : {false, true})
                for (bool wide : {false, true})
                    QTest::addRow("kind %d %s %s", kind, compact ? "compact" : "full",
                                  wide ? "wide" : "narrow")
                        << kind << compact << wide;
    }
    void roundTrips()
    {
        QFETCH(int, kind);
        QFETCH(bool, compact);
        QFETCH(bool, wide);
        const QStringList keys = kind == 1 ? abeFrameKeys() : kind == 2 ? kerFrameKeys() : resultRecordKeys();
        QJsonArray records;
        for (int i = 0; i < 5; ++i)
            records.append(sampleRecord(keys, i, wide));
        const QByteArray batch = kind == 1   ? packAbeBatch(records, 1234, true, compact)
                                 : kind == 2 ? packKerBatch(records, 1234, true, compact)
                                             : packPatientBatch(records, 1234, true, compact);
        QCOMPARE(uchar(batch.at(4)), uchar(kind));
        QCOMPARE(uchar(batch.at(5)), uchar(compact ? 2 : 1));
        bool ok = false;
        const QJsonObject o = toServerResponseJson(batch, &ok);
        QVERIFY(ok);
        QCOMPARE(o.value("messageId").toInteger(), qint64(1234));
        const QJsonObject payload = o.value("payload").toObject();
        QCOMPARE(payload.value("hasMore").toBool(), true);
        const QString arrayKey = kind == 1   ? "aberrometry_frames"
                                 : kind == 2 ? "keratometry_frames"
                                             : "database";
        const QJsonArray back = payload.value(arrayKey).toArray();
        QCOMPARE(back.size(), records.size());
        for (int i = 0; i < records.size(); ++i) {
            const QJsonObject in = records.at(i).toObject();
            const QJsonObject out = back.at(i).toObject();
            // Both key lists are sorted, so this compares which keys exist and not their order in
            // the bytes.
            QCOMPARE(QStringList(out.keys()), QStringList(in.keys())); // exactly the layout's keys
            for (const QString& key : keys) {
                const QJsonValue v = in.value(key);
                const QJsonValue w = out.value(key);
                if (v.isString()) {
                    QVERIFY(w.isString());
                    if (compact) {
                        const int width = key == "datetime" ? 16 : key == "eye" ? 2 : 5;
                        // The compact width counts UTF-8 bytes, so the expected text is cut after
                        // the conversion and not by characters.
                        QCOMPARE(w.toString(), QString::fromUtf8(v.toString().toUtf8().left(width)));
                    } else {
                        QCOMPARE(w.toString(), v.toString());
                    }
                } else if (isIntKey(key)) {
                    // In a compact batch 70000 is expected back as 65535; a full one keeps it.
                    const qint64 expected = compact ? std::min<qint64>(v.toInteger(), 65535) : v.toInteger();
                    QCOMPARE(w.toInteger(), expected);
                } else {
                    const float f = float(v.toDouble());
                    // Follows the writer's own path: the double becomes a float in both encodings
                    // and, if compact, goes through a half and back.
                    const double expected = compact ? double(halfToFloat(floatToHalf(f))) : double(f);
                    QCOMPARE(w.toDouble(), expected);
                }
            }
        }
        if (kind == 3)
            QCOMPARE(payload.value("recordId").toInteger(), back.at(0).toObject().value("id").toInteger());
        // Packing the decoded records again gives the same bytes.
        const QByteArray again = packBatch(uchar(kind), back, 1234, true, compact ? 2 : 1);
        // Holds even where the first packing lost something: 65535 stays 65535, a cut text fits
        // its field, and a half that was widened narrows to itself.
        QCOMPARE(again, batch);
    }

    void resultLayoutOffsets()
    {
        // Place a recognisable value in every field and check its compact offset.
        const QStringList keys = resultRecordKeys();
        // Four keys up to the eye, 54 numbers, the software version and four closing numbers, 63
        // in all.
        QCOMPARE(keys.size(), 4 + 54 + 1 + 4);
        QJsonObject rec;
        rec.insert("id", 0x0102);
        rec.insert("k_error_type", 0x0A0B);
        rec.insert("reset_index", 0x0C0D);
        rec.insert("temporal_ker_count", 0x0E0F);
        rec.insert("zk21", 1.0);
        rec.insert("distance", -2.0);
        QByteArray c = packPatientBatch({rec}, 1, false, true).mid(19);
        QCOMPARE(c.size(), 143);
        QCOMPARE(c.mid(0, 2), le16(0x0102));
        // The 54 numbers start at 22. The group with zk21 begins 16 numbers later, at 54, and zk21
        // is its 21st: 54 + 2 x 20 = 94, just before k_error_type at 96.
        QCOMPARE(c.mid(54 + 2 * 20, 2), le16(0x3C00));
        QCOMPARE(c.mid(96, 2), le16(0x0A0B));
        QCOMPARE(c.mid(128, 2), le16(0x0C0D));
        // -2.0 is 0xC000 as a half. It stands right after the version text, 130 + 5 = 135, and the
        // last of the four closing numbers is at 141, which ends the record at 143.
        QCOMPARE(c.mid(135, 2), le16(0xC000));
        QCOMPARE(c.mid(141, 2), le16(0x0E0F));

        rec.insert("datetime", "D");
        rec.insert("eye", "OS");
        rec.insert("softwareVersion", "v9");
        QByteArray f = packPatientBatch({rec}, 1, false, false).mid(19);
        // Sixty numbers of 4 bytes and three length words of 2 make 246; the texts "D", "OS" and
        // "v9" add 1 + 2 + 2.
        QCOMPARE(f.size(), 246 + 1 + 2 + 2);
        QCOMPARE(f.mid(0, 4), le32(0x0102));
        QCOMPARE(f.mid(8, 3), le16(1) + "D");
        QCOMPARE(f.mid(11, 4), le16(2) + "OS");
        // Start of the 54 numbers in this record: 8 bytes for the first two numbers, 3 for the
        // date and 4 for the eye. It depends on the lengths of these texts, so changing them moves
        // all offsets below.
        const int b = 15;
        QCOMPARE(f.mid(b + 64 + 4 * 20, 4), leF32(1.0f));
        QCOMPARE(f.mid(b + 148, 4), le32(0x0A0B));
        QCOMPARE(f.mid(b + 212, 4), le32(0x0C0D));
        QCOMPARE(f.mid(b + 216, 4), le16(2) + "v9");
        // The 54 numbers take 216 bytes and the version 2 + 2, so the closing numbers start at 15
        // + 216 + 4 = 235 and the last one ends at 251, the size checked above.
        const int cBlock = b + 216 + 4;
        QCOMPARE(f.mid(cBlock, 4), leF32(-2.0f));
        QCOMPARE(f.mid(cBlock + 12, 4), le32(0x0E0F));
    }

    void nonObjectElementsAreEmptyRecords()
    {
        const QByteArray batch =
            packAbeBatch({QJsonValue(5), QJsonValue("x"), QJsonValue()}, 1, false, false);
        // Each element still takes its 36 bytes. Dropping one would make the count in the header
        // disagree with the records.
        QCOMPARE(batch.size(), 19 + 3 * 36);
        QCOMPARE(batch.mid(19), QByteArray(3 * 36, '\0'));
    }

    void stringsAndOddValuesInTheWriter()
    {
        // QVariant conversions: numeric strings, booleans and fractions.
        const QJsonObject frame{{"nframe", "12"}, {"num_spots", true}, {"pupil", "2.5"}};
        // The full encoding is used so that no rounding to a half blurs the converted values.
        const QJsonObject back = toServerResponseJson(packAbeBatch({frame}, 1, false, false))
                                     .value("payload")
                                     .toObject()
                                     .value("aberrometry_frames")
                                     .toArray()
                                     .at(0)
                                     .toObject();
        QCOMPARE(back.value("nframe").toInteger(), qint64(12));
        QCOMPARE(back.value("num_spots").toInteger(), qint64(1));
        QCOMPARE(back.value("pupil").toDouble(), 2.5);
    }

    // A frame batch decoded straight into a page holds what its JSON form reads into, for
    // the extremes and specials a float, a binary16 and an unsigned field can carry.
    void framePageEqualsItsJsonForm_data()
    {
        QTest::addColumn<QByteArray>("batch");
        // Bit patterns instead of values: both zeros, both infinities, a NaN, the largest floats
        // of either sign, the smallest subnormal and two common fractions.
        const QList<quint32> floats{0x00000000u, 0x80000000u, 0x7F800000u, 0xFF800000u, 0x7FC00000u,
                                    0x7F7FFFFFu, 0xFF7FFFFFu, 0x00000001u, 0x3DCCCCCDu, 0xC2F6E979u};
        QByteArray abe, ker;
        for (quint32 bits : floats) {
            // The same bits serve as an unsigned integer and as a real. With the third field at
            // its maximum and six more reals, the frame has 9 x 4 = 36 bytes.
            abe += le32(bits) + leF32(bitsFloat(bits)) + le32(0xFFFFFFFFu);
            for (int f = 0; f < 6; ++f)
                abe += leF32(bitsFloat(bits));
            // 0x80000000 would turn negative if either way of decoding read it as a signed number.
            ker += le32(0x80000000u);
            // Changing the low bits by the field number makes the reals of a frame differ, and
            // turns the infinities into NaNs with various fractions from the second field on.
            for (int f = 0; f < 14; ++f)
                ker += leF32(bitsFloat(bits ^ quint32(f)));
            ker += le32(bits);
        }
        QTest::newRow("full aberrometry") << header(1, 1, 3, 1, quint32(floats.size())) + abe;
        QTest::newRow("full keratometry") << header(2, 1, 3, 0, quint32(floats.size())) + ker;
        const QList<quint16> halves{0x0000, 0x8000, 0x7C00, 0xFC00, 0x7E00, 0x7BFF, 0x0001, 0x03FF, 0xFFFF};
        QByteArray compactAbe, compactKer;
        for (quint16 bits : halves) {
            // Nine halves of 2 bytes give the 18 of a compact aberrometry frame, and 16 below give
            // the 32 of a keratometry frame. The changed low bits again keep the fields apart.
            for (int f = 0; f < 9; ++f)
                compactAbe += le16(quint16(bits ^ f));
            for (int f = 0; f < 16; ++f)
                compactKer += le16(quint16(bits ^ (f << 1)));
        }
        QTest::newRow("compact aberrometry") << header(1, 2, 3, 0, quint32(halves.size())) + compactAbe;
        QTest::newRow("compact keratometry") << header(2, 2, 3, 1, quint32(halves.size())) + compactKer;
        QTest::newRow("empty") << header(2, 1, 3, 1, 0);
    }
    void framePageEqualsItsJsonForm()
    {
        QFETCH(QByteArray, batch);
        FramePage page;
        QVERIFY(toFramePage(batch, &page));
        QVERIFY(samePages(page, pageThroughJson(batch)));
    }

    // Result batches are no frame pages; a broken batch leaves the page as it was.
    void framePageRefusals()
    {
        FramePage page(FramePage::Keratometry);
        // The mark to look for afterwards. Two of the refused batches hold other kinds than this
        // page, so a decoder that wrote before checking would change the kind or the 7.
        page.appendFrame()[0] = 7;
        const QByteArray results = packPatientBatch({QJsonObject{{"id", 1}}}, 1, false, false);
        const QByteArray frames = packAbeBatch({QJsonObject{{"nframe", 1}}}, 1, false, false);
        // Three reasons to refuse: a valid batch of results, a frame batch that lacks its last
        // byte, and a kind that does not exist.
        for (const QByteArray& refused : {results, frames.left(frames.size() - 1), header(7, 1, 1, 0, 0)}) {
            QVERIFY(!toFramePage(refused, &page));
            QCOMPARE(page.kind(), FramePage::Keratometry);
            QCOMPARE(page.frame(0)[0], 7.0);
        }
    }

    void randomCorruptionNeverCrashes()
    {
        QRandomGenerator rng(99);
        QList<QByteArray> seeds;
        for (int kind = 1; kind <= 3; ++kind)
            for (bool compact : {false, true}) {
                const QStringList keys = kind == 1   ? abeFrameKeys()
                                         : kind == 2 ? kerFrameKeys()
                                                     : resultRecordKeys();
                // Six seeds, one for each kind and encoding, each with one narrow and one wide
                // record, so that the damage starts from batches that decode.
                seeds << packBatch(uchar(kind), {sampleRecord(keys, 1, false), sampleRecord(keys, 2, true)},
                                   7, false, compact ? 2 : 1);
            }
        for (int n = 0; n < 3000; ++n) {
            QByteArray data = seeds.at(n % seeds.size());
            // One to eight edits, each of which overwrites, cuts, inserts or removes at a random
            // place. Inserts and removals also shift the fields behind them.
            const int edits = 1 + int(rng.bounded(8));
            for (int e = 0; e < edits; ++e) {
                const int at = int(rng.bounded(qint64(data.size())));
                switch (rng.bounded(4)) {
                case 0:
                    data[at] = char(rng.generate());
                    break;
                case 1:
                    data.truncate(at);
                    break;
                case 2:
                    data.insert(at, char(rng.generate()));
                    break;
                default:
                    data.remove(at, 1);
                    break;
                }
                // The next edit picks a position below the size, which needs at least one byte; a
                // cut at 0 can leave none.
                if (data.isEmpty())
                    break;
            }
            bool ok = false;
            const QJsonObject o = toServerResponseJson(data, &ok);
            // The flag and the object have to agree: a success is not empty, and a failure gives
            // no partial result.
            QCOMPARE(ok, !o.isEmpty());
            // An edit may have changed the id itself, so the two ways of reading it are compared
            // with each other and not with the original 7.
            if (ok)
                QCOMPARE(o.value("messageId").toInteger(), messageId(data));
            // A frame batch decodes into a page exactly when it decodes at all, with its values.
            FramePage page;
            // A damaged kind byte can turn one sort of batch into another that still decodes, so
            // the response decides what to expect, not the seed.
            const bool frames = ok && o.value("response").toString() != "database";
            QCOMPARE(toFramePage(data, &page), frames);
            if (frames)
                QVERIFY(samePages(page, pageThroughJson(data)));
        }
    }
};

// The codec works on bytes in memory without signals or timers, so no application object is made.
QTEST_APPLESS_MAIN(TestBtDatabaseCodec)
#include "tst_btdatabasecodec.moc"
