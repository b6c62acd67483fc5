// The detailed results' PNG writer: what it writes reads back, through Qt's own PNG
// reader, as the pixels it was given, in every channel layout it takes.
#include "pngencoder.h"

#include <QImage>
#include <QTest>

#include <vector>

class TestPngEncoder : public QObject
{
    Q_OBJECT

private:
    // A picture of `width` x `height` pixels whose every byte differs from its left
    // neighbour's by an uneven step, so that the filter's wrap-around is exercised, in
    // rows `padding` bytes longer than the pixels (a region of a larger picture).
    static std::vector<std::uint8_t> pattern(int width, int height, int channels, int padding)
    {
        std::vector<std::uint8_t> bytes(std::size_t(width * channels + padding) * height, 0xee);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * channels; ++x)
                bytes[std::size_t(y) * (width * channels + padding) + x] =
                    static_cast<std::uint8_t>(37 * x + 101 * y + 250 * (x % 2));
        return bytes;
    }

private slots:
    void readsBackAsWritten_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("padding");
        QTest::newRow("grey") << 7 << 5 << 1 << 0;
        QTest::newRow("grey, one pixel") << 1 << 1 << 1 << 0;
        QTest::newRow("BGR in padded rows") << 13 << 4 << 3 << 5;
        QTest::newRow("BGRA") << 9 << 6 << 4 << 0;
        QTest::newRow("BGRA, a large picture in padded rows") << 801 << 403 << 4 << 12;
    }

    void readsBackAsWritten()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, channels);
        QFETCH(int, padding);
        const std::vector<std::uint8_t> pixels = pattern(width, height, channels, padding);
        const std::size_t stride = std::size_t(width * channels + padding);
        const std::vector<std::uint8_t> png =
            PngEncoder::encode(pixels.data(), width, height, channels, stride);
        QVERIFY(!png.empty());
        QImage read;
        QVERIFY(read.loadFromData(png.data(), int(png.size()), "PNG"));
        QCOMPARE(read.size(), QSize(width, height));
        QCOMPARE(read.hasAlphaChannel(), channels == 4);
        QCOMPARE(read.isGrayscale(), channels == 1);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = pixels.data() + std::size_t(y) * stride + std::size_t(x) * channels;
                const QRgb expected = channels == 1 ? qRgb(p[0], p[0], p[0])
                                                    : qRgba(p[2], p[1], p[0], channels == 4 ? p[3] : 255);
                const QRgb got = channels == 4 ? read.pixel(x, y) : (read.pixel(x, y) | 0xff000000u);
                if (got != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(got, 8, 16)
                                         .arg(expected, 8, 16)));
            }
        }
    }

    void refusesWhatItCannotWrite()
    {
        const std::vector<std::uint8_t> pixels(64, 7);
        QVERIFY(PngEncoder::encode(pixels.data(), 4, 4, 2, 8).empty());
        QVERIFY(PngEncoder::encode(pixels.data(), 0, 4, 1, 4).empty());
        QVERIFY(PngEncoder::encode(nullptr, 4, 4, 1, 4).empty());
    }
};

QTEST_MAIN(TestPngEncoder)
#include "tst_pngencoder.moc"
