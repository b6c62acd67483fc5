/*
 * Checks wavefront, refraction, point-spread and convolution routines of AberrometryMathLibrary
 * against closed-form optics, brute-force loops and hand-worked numbers. The helpers in the
 * unnamed namespace supply the reference side: polynomials, the Airy curve, encircled energy, a
 * plain circular shift and a matrix comparison. Each test slot builds its own library object or
 * calls static functions, so nothing passes from one slot to the next except the state of OpenCV's
 * default random generator. Where a refusal or a limit is expected, the warning is announced to
 * QtTest before the call that raises it.
 */
#include "aberrometrymathlibrary.h"
#include "analysistestsupport.h"

#include <QTest>
#include <cmath>
#include <opencv2/core.hpp>

// Expected values come from textbook optics computed here, never from the code under test:
// the OSA/ANSI polynomials written out, the power-vector relations, the Airy pattern, and
// the geometric blur disc of a defocus (angular diameter = dioptres × pupil diameter).
namespace {

// In millimetres, like the pupil diameters, so the two cancel in the Airy argument. calculatePSF
// is given no wavelength, so the Airy and dark-ring checks hold only while this equals the one the
// library uses.
constexpr double kWavelengthMm = 0.785e-3;

// Normalised OSA/ANSI polynomials, written out.
double textbookZernike(int j, double x, double y)
{
    // The angle runs from +x towards +y, so term 1 reduces to 2y and term 2 to 2x. At the centre
    // atan2(0, 0) is 0, which keeps every term finite there.
    const double r = std::hypot(x, y);
    const double t = std::atan2(y, x);
    // These cases are exactly the indices listed in termsMatchTheWrittenOutPolynomials; an index
    // added there needs its polynomial here too.
    switch (j) {
    case 0:
        return 1.0;
    case 1:
        return 2.0 * r * std::sin(t);
    case 2:
        return 2.0 * r * std::cos(t);
    case 3:
        return std::sqrt(6.0) * r * r * std::sin(2 * t);
    case 4:
        return std::sqrt(3.0) * (2 * r * r - 1);
    case 5:
        return std::sqrt(6.0) * r * r * std::cos(2 * t);
    case 7:
        return std::sqrt(8.0) * (3 * std::pow(r, 3) - 2 * r) * std::sin(t);
    case 8:
        return std::sqrt(8.0) * (3 * std::pow(r, 3) - 2 * r) * std::cos(t);
    case 12:
        return std::sqrt(5.0) * (6 * std::pow(r, 4) - 6 * r * r + 1);
    case 16:
        return std::sqrt(12.0) * (5 * std::pow(r, 5) - 4 * std::pow(r, 3)) * std::sin(3 * t);
    case 20:
        return std::sqrt(12.0) * std::pow(r, 5) * std::cos(5 * t);
    }
    return NAN;
}

// Intensity relative to the peak, (2 J1(v) / v)² with v = π D θ / λ. J1 first reaches zero at v ≈
// 3.832, which puts the first dark ring at θ ≈ 1.22 λ / D, the figure the ring check relies on.
double airyIntensity(double angleRad, double diameterMm)
{
    const double v = M_PI * diameterMm * angleRad / kWavelengthMm;
    // J1(v) / v tends to 1/2 as v goes to 0, so the peak is 1. Without this branch the central
    // sample would be 0 / 0.
    if (v == 0.0)
        return 1.0;
    const double a = 2.0 * std::cyl_bessel_j(1.0, v) / v;
    return a * a;
}

// Radius (arcmin) inside which a point-spread function holds the given share of its energy.
double encircledRadius(const psfOutput& p, double share)
{
    // One centre index serves rows and columns, so the map must be square, with its peak sample at
    // rows / 2.
    const int h = p.psf.rows / 2;
    std::vector<std::pair<double, double>> samples;
    for (int i = 0; i < p.psf.rows; ++i)
        for (int k = 0; k < p.psf.cols; ++k)
            samples.push_back({std::hypot(i - h, k - h) * p.arcminPitch, p.psf.at<double>(i, k)});
    // Pairs sort by radius first, so the running sum below grows outwards ring by ring. Samples at
    // the same radius are added in order of value, which does not change the radius returned.
    std::sort(samples.begin(), samples.end());
    double sum = 0.0;
    for (const auto& [radius, value] : samples) {
        sum += value;
        if (sum >= share)
            return radius;
    }
    // Reached when the samples sum to less than the share, or when the map is empty. The negative
    // radius lies far outside the tolerances of the callers, so their checks fail.
    return -1.0;
}

// Moves the sample at (i, k) to (i + dy, k + dx), wrapping at the edges: with 5 rows and dy = 2,
// row 4 lands on row 1. The shifts must not be negative, because % keeps the sign of its left
// operand. Elements are read as double, so the matrix has to be CV_64F.
cv::Mat circularShift(const cv::Mat& in, int dy, int dx)
{
    // Allocated without clearing; the wrapped shift hits each target sample exactly once, so no
    // element is left unset.
    cv::Mat out(in.size(), in.type());
    for (int i = 0; i < in.rows; ++i)
        for (int k = 0; k < in.cols; ++k)
            out.at<double>((i + dy) % in.rows, (k + dx) % in.cols) = in.at<double>(i, k);
    return out;
}

// Compares the largest absolute difference with the tolerance; the default of 0 demands equal
// values. The size test comes first because cv::norm throws on matrices of different size.
bool sameMat(const cv::Mat& a, const cv::Mat& b, double tolerance = 0.0)
{
    return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) <= tolerance;
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending then runs once for each row.
class TestAberrometryMath : public QObject
{
    Q_OBJECT
private slots:
    void singleIndexAndFactorial()
    {
        // Each entry is {j, n, m}, tied by j = (n(n + 2) + m) / 2. For example n = 3, m = -1 gives
        // (15 - 1) / 2 = 7.
        const int expected[][3] = {{0, 0, 0},  {3, 2, -2}, {4, 2, 0}, {5, 2, 2},
                                   {6, 3, -3}, {7, 3, -1}, {20, 5, 5}};
        for (const auto& e : expected) {
            const Eigen::Vector2d nm = AberrometryMathLibrary::single2doubleZ(e[0]);
            QCOMPARE(nm[0], double(e[1]));
            QCOMPARE(nm[1], double(e[2]));
        }
        QCOMPARE(AberrometryMathLibrary::factorial(0), 1u);
        QCOMPARE(AberrometryMathLibrary::factorial(12), 479001600u);
        // 12! is the largest factorial that fits in 32 bits. 13! wraps to 6227020800 - 4294967296
        // = 1932053504, and the test fixes that wrapped value as the result.
        QCOMPARE(AberrometryMathLibrary::factorial(13), unsigned(6227020800ull % 4294967296ull));
    }

    void termsMatchTheWrittenOutPolynomials()
    {
        AberrometryMathLibrary math;
        const int N = 41;
        for (int j : {0, 1, 2, 3, 4, 5, 7, 8, 12, 16, 20}) {
            const zernikePolynomialsOutput out = math.zernikePolynomials(N, row21({{j, 1.0f}}), false);
            double worst = 0.0;
            for (int i = 0; i < N; ++i) {
                for (int k = 0; k < N; ++k) {
                    // Row i is y, column k is x.
                    const double x = -1.0 + 2.0 * k / (N - 1);
                    const double y = -1.0 + 2.0 * i / (N - 1);
                    // Points on the circle count as inside: column 40, row 20 is exactly (1, 0)
                    // and must carry the polynomial's value. Beyond it the wavefront has to be 0.
                    const double expected = x * x + y * y <= 1.0 ? textbookZernike(j, x, y) : 0.0;
                    worst = std::max(worst, std::abs(out.wavefront(i, k) - expected));
                }
            }
            QVERIFY2(worst < 1e-6, qPrintable(QString("j = %1 differs by %2").arg(j).arg(worst)));
        }
    }

    // Approximates (1/π) ∫ Zi Zj over the disc by a sum over grid samples, which should give 1 for
    // i = j and 0 otherwise. Samples outside the disc are 0 in the maps, so the sum can run over
    // the whole square.
    void basisIsOrthonormalOverTheUnitDisc()
    {
        AberrometryMathLibrary math;
        const int N = 801;
        // Area of one grid cell in pupil units: (2 / 800)² = 6.25e-6. The fine grid keeps the
        // error from cells cut by the disc's edge below the 1e-3 limit.
        const double area = std::pow(2.0 / (N - 1), 2);
        std::vector<Eigen::MatrixXf> maps;
        // Storing float halves the memory of the 21 maps of 801 × 801 samples. The products are
        // widened to double again before some 640 000 of them are summed.
        for (int j = 0; j < 21; ++j)
            maps.push_back(math.zernikePolynomials(N, row21({{j, 1.0f}}), false).wavefront.cast<float>());
        double worst = 0.0;
        for (int i = 0; i < 21; ++i) {
            // The inner product is symmetric, so starting at i covers each pair once, the diagonal
            // included.
            for (int j = i; j < 21; ++j) {
                const double inner =
                    maps[i].cast<double>().cwiseProduct(maps[j].cast<double>()).sum() * area / M_PI;
                worst = std::max(worst, std::abs(inner - (i == j ? 1.0 : 0.0)));
            }
        }
        QVERIFY2(worst < 1e-3, qPrintable(QString("largest deviation %1").arg(worst)));
    }

    void evaluationRecord()
    {
        AberrometryMathLibrary math;
        const float root3 = static_cast<float>(std::sqrt(3.0));
        // With an even N no sample falls on the centre; the nearest coordinates are ±1/499. The
        // exact magnitude √3 therefore has to come from samples outside the disc.
        zernikePolynomialsOutput out = math.zernikePolynomials(500, row21({{4, 1.0f}}), true);
        QCOMPARE(out.maxWavefront, root3); // the centre value, held by the outside samples
        QCOMPARE(out.maxLOA, root3);
        QCOMPARE(out.maxHOA, 0.0f);
        // The corner shows the difference between the maps: the full wavefront is 0 there and the
        // mask -1, while the low-order map keeps the term's centre value, √3 · (0 - 1) = -√3.
        QCOMPARE(out.wavefront(0, 0), 0.0);
        QCOMPARE(out.mask(0, 0), -1.0);
        QCOMPARE(out.wavefrontLOA(0, 0), -double(root3));
        QCOMPARE(out.wavefrontHOA.cwiseAbs().maxCoeff(), 0.0);
        QCOMPARE(out.mask(250, 250), 1.0);

        // With the last argument false the low-order map stays empty and the high-order maximum is
        // 0.
        out = math.zernikePolynomials(500, row21({{4, 1.0f}}), false);
        QCOMPARE(out.wavefrontLOA.size(), Eigen::Index(0));
        QCOMPARE(out.maxHOA, 0.0f);

        // A row that ends at index 5 is accepted. It has no higher-order terms, yet the high-order
        // map still comes back at full size, filled so that its maximum is 0.
        Eigen::MatrixXf six = Eigen::MatrixXf::Ones(1, 6);
        out = math.zernikePolynomials(7, six, true);
        QCOMPARE(out.wavefrontHOA.rows(), Eigen::Index(7));
        QCOMPARE(out.maxHOA, 0.0f);

        // One sample has no spacing, since 2 / (N - 1) would divide by zero. It is expected to
        // count as outside the disc, with the maximum still taken from the centre value.
        out = math.zernikePolynomials(1, row21({{4, 1.0f}}), false);
        QCOMPARE(out.mask(0, 0), -1.0);
        QCOMPARE(out.wavefront(0, 0), 0.0);
        QCOMPARE(out.maxWavefront, root3);

        // On N = 3 the four samples on the unit circle count as inside.
        out = math.zernikePolynomials(3, row21({{0, 1.0f}}), false);
        const double expectedMask[3][3] = {{-1, 1, -1}, {1, 1, 1}, {-1, 1, -1}};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                QCOMPARE(out.mask(i, k), expectedMask[i][k]);
    }

    void scaleMatHasNoDivisionByZero()
    {
        // The middle value scales to (0 + 1) / 2 · 255 = 127.5, so the expected 128 also fixes
        // rounding instead of truncation.
        const cv::Mat ramp = (cv::Mat_<double>(1, 3) << -1.0, 0.0, 1.0);
        QVERIFY(
            sameMat(AberrometryMathLibrary::scaleMat(ramp), cv::Mat((cv::Mat_<uchar>(1, 3) << 0, 128, 255))));
        // A constant image has a range of 0, and NaN has no usable range. Both must give an 8-bit
        // image of zeros.
        for (double v : {0.0, 5.0, double(NAN)}) {
            const cv::Mat flat(4, 4, CV_64F, cv::Scalar(v));
            const cv::Mat scaled = AberrometryMathLibrary::scaleMat(flat);
            QCOMPARE(scaled.type(), CV_8U);
            QCOMPARE(cv::countNonZero(scaled), 0);
        }
    }

    // Expected values follow M = S + C/2, J0 = -(C/2) cos 2A and J45 = -(C/2) sin 2A. For +0.5
    // -1.5 x 45 that is 0.5 - 0.75 = -0.25, 0.75 · cos 90° = 0 and 0.75 · sin 90° = 0.75.
    void refractionConversions_data()
    {
        QTest::addColumn<QVariantList>("refraction");
        QTest::addColumn<double>("M");
        QTest::addColumn<double>("J0");
        QTest::addColumn<double>("J45");
        QTest::newRow("-1 -2 x 180") << QVariantList{-1, -2, 180} << -2.0 << 1.0 << 0.0;
        QTest::newRow("-1 -2 x 90") << QVariantList{-1, -2, 90} << -2.0 << -1.0 << 0.0;
        QTest::newRow("+0.5 -1.5 x 45") << QVariantList{0.5, -1.5, 45} << -0.25 << 0.0 << 0.75;
        QTest::newRow("texts") << QVariantList{"-2.25", "-0.5", "30"} << -2.5 << 0.125 << 0.2165064;
        // Entries that do not parse as numbers count as 0, and so do entries absent from a short
        // list, as the next row shows.
        QTest::newRow("not numbers") << QVariantList{"-", QString(), QVariant()} << 0.0 << 0.0 << 0.0;
        QTest::newRow("short list") << QVariantList{-3} << -3.0 << 0.0 << 0.0;
    }
    void refractionConversions()
    {
        QFETCH(QVariantList, refraction);
        QFETCH(double, M);
        QFETCH(double, J0);
        QFETCH(double, J45);
        const QList<float> pwv = AberrometryMathLibrary::prescriptionToPWV(refraction);
        QVERIFY(std::abs(pwv[0] - M) < 1e-6);
        QVERIFY(std::abs(pwv[1] - J0) < 1e-6);
        QVERIFY(std::abs(pwv[2] - J45) < 1e-6);
    }

    void zernikeRowOfAPowerVector()
    {
        // With r² = 6.25, c4 = -M r² / (4√3) = 12.5 / 6.9282 = 1.80422 and c5 = -J0 r² / (2√6) =
        // -3.125 / 4.89898 = -0.63789. The other terms must be exactly 0, which the count of two
        // nonzero entries confirms.
        const Eigen::MatrixXf row = AberrometryMathLibrary::calculateZernikesFromPWV(-2.0, 0.5, 0.0, 2.5f);
        QVERIFY(std::abs(row(0, 4) - 1.80422f) < 1e-5);
        QVERIFY(std::abs(row(0, 5) - -0.63789f) < 1e-5);
        QCOMPARE(row(0, 3), 0.0f);
        QCOMPARE((row.array() != 0.0f).count(), Eigen::Index(2));
        // A zero or NaN radius gives a row of zeros, so no NaN travels on into the wavefront.
        QCOMPARE(AberrometryMathLibrary::calculateZernikesFromPWV(-2.0, 1.0, 1.0, 0.0f).cwiseAbs().maxCoeff(),
                 0.0f);
        QCOMPARE(AberrometryMathLibrary::calculateZernikesFromPWV(-2.0, 1.0, 1.0, NAN).cwiseAbs().maxCoeff(),
                 0.0f);
    }

    void secondOrderTermsAndRefraction_data()
    {
        QTest::addColumn<int>("j");
        QTest::addColumn<float>("c");
        QTest::addColumn<double>("M");
        QTest::addColumn<double>("J0");
        QTest::addColumn<double>("J45");
        QTest::addColumn<double>("sphere");
        QTest::addColumn<double>("cylinder");
        QTest::addColumn<double>("axis");
        // c_j = ±1 µm over r = 2 mm.
        const double m4 = -4.0 * std::sqrt(3.0) / 4.0;
        // Here j is a power in dioptres, about -1.2247, not the coefficient index of the column
        // with the same name. The cylinder is -2 √(J0² + J45²) = 2j and the sphere M - C/2 = -j.
        const double j = -2.0 * std::sqrt(6.0) / 4.0;
        QTest::newRow("defocus c4") << 4 << 1.0f << m4 << 0.0 << 0.0 << m4 << 0.0 << 0.0;
        QTest::newRow("vertical astigmatism c5") << 5 << 1.0f << 0.0 << j << 0.0 << -j << 2 * j << 90.0;
        // The axis is ½ atan2(J45, J0). A negative J45 alone gives -45°, which is brought into
        // range by adding 180° to make 135°.
        QTest::newRow("oblique astigmatism c3") << 3 << 1.0f << 0.0 << 0.0 << j << -j << 2 * j << 135.0;
        // A computed axis of 0 is reported as 180 when there is a cylinder; the pure defocus row,
        // with no cylinder, keeps 0.
        QTest::newRow("negative c5, axis 180 not 0")
            << 5 << -1.0f << 0.0 << -j << 0.0 << -j << 2 * j << 180.0;
        QTest::newRow("negative c3, axis 45") << 3 << -1.0f << 0.0 << 0.0 << -j << -j << 2 * j << 45.0;
    }
    void secondOrderTermsAndRefraction()
    {
        QFETCH(int, j);
        QFETCH(float, c);
        QFETCH(double, M);
        QFETCH(double, J0);
        QFETCH(double, J45);
        QFETCH(double, sphere);
        QFETCH(double, cylinder);
        QFETCH(double, axis);
        const QList<float> pwv = AberrometryMathLibrary::calculatePWVFromZernikes(row21({{j, c}}), 2.0f);
        QVERIFY(std::abs(pwv[0] - M) < 1e-5 && std::abs(pwv[1] - J0) < 1e-5 && std::abs(pwv[2] - J45) < 1e-5);
        const QList<double> rx = AberrometryMathLibrary::pwvToPrescription(pwv[0], pwv[1], pwv[2]);
        QVERIFY2(std::abs(rx[0] - sphere) < 1e-5, qPrintable(QString::number(rx[0])));
        QVERIFY2(std::abs(rx[1] - cylinder) < 1e-5, qPrintable(QString::number(rx[1])));
        QVERIFY2(std::abs(rx[2] - axis) < 1e-3, qPrintable(QString::number(rx[2])));
        // The inverse gives back exactly the one term.
        const Eigen::MatrixXf back =
            AberrometryMathLibrary::calculateZernikesFromPWV(pwv[0], pwv[1], pwv[2], 2.0f);
        QVERIFY((back - row21({{j, c}})).cwiseAbs().maxCoeff() < 1e-5f);
    }

    void refractionRoundTrips()
    {
        // Each prescription has a negative cylinder and an axis above 0 and up to 180, the form
        // pwvToPrescription returns. A plus cylinder would come back rewritten: +1 +2 x 90 returns
        // as +3 -2 x 180, and the comparison would fail.
        const QList<QVariantList> prescriptions = {{-1.0, -2.0, 180.0},
                                                   {0.5, -1.5, 45.0},
                                                   {-4.25, -0.75, 10.0},
                                                   {2.0, -3.0, 135.0},
                                                   {-0.25, -0.5, 90.0}};
        for (const QVariantList& rx : prescriptions) {
            // The factor r² enters the coefficients and is divided out again, so the prescription
            // must not depend on the radius.
            for (float radius : {1.5f, 2.5f, 3.5f}) {
                const QList<float> pwv = AberrometryMathLibrary::prescriptionToPWV(rx);
                const Eigen::MatrixXf row =
                    AberrometryMathLibrary::calculateZernikesFromPWV(pwv[0], pwv[1], pwv[2], radius);
                const QList<float> again = AberrometryMathLibrary::calculatePWVFromZernikes(row, radius);
                const QList<double> back =
                    AberrometryMathLibrary::pwvToPrescription(again[0], again[1], again[2]);
                QVERIFY(std::abs(back[0] - rx[0].toDouble()) < 1e-5);
                QVERIFY(std::abs(back[1] - rx[1].toDouble()) < 1e-5);
                QVERIFY2(std::abs(back[2] - rx[2].toDouble()) < 1e-3, qPrintable(QString::number(back[2])));
            }
        }
    }

    void vertexPropagation()
    {
        // Each meridian F becomes F / (1 - 0.0465 F), with the distance in metres. Here -5 gives
        // -5 / 1.2325 = -4.05680 and -6 gives -6 / 1.279 = -4.69117; their difference is the new
        // cylinder, -0.63437. The axis stays as it was.
        QList<QVariant> out = AberrometryMathLibrary::propagateSCA({-5, -1, 90});
        QVERIFY(std::abs(out[0].toDouble() - -4.05680) < 1e-5);
        QVERIFY(std::abs(out[1].toDouble() - -0.63437) < 1e-5);
        QCOMPARE(out[2].toDouble(), 90.0);
        out = AberrometryMathLibrary::propagateSCA({5, -1, 0});
        QVERIFY(std::abs(out[0].toDouble() - 6.51466) < 1e-5);
        QVERIFY(std::abs(out[1].toDouble() - -1.60065) < 1e-5);

        // A meridian focused at the vertex distance has no finite power: refused, unchanged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[AberrometryMathLibrary\\].*unpropagated"));
        out = AberrometryMathLibrary::propagateSCA({1.0 / 0.0465, 0.0, 30});
        QCOMPARE(out[0].toDouble(), 1.0 / 0.0465);
        QCOMPARE(out[1].toDouble(), 0.0);
        // Close to the singular power but not on it: 1 - 0.0465 · 21.5 = 0.00025, which gives
        // about 86 000 D, huge yet finite.
        out = AberrometryMathLibrary::propagateSCA({21.5, 0.0, 30});
        QVERIFY(std::isfinite(out[0].toDouble()) && std::isfinite(out[1].toDouble()));
    }

    void fftshiftIsACircularShiftForEverySize_data()
    {
        // Odd and mixed sizes matter because their halves are unequal, so swapping equal quadrants
        // would not do. For 5 samples, index 0 must move to 2 and index 4 must wrap to 1.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::newRow("5 x 5") << 5 << 5;
        QTest::newRow("4 x 4") << 4 << 4;
        QTest::newRow("7 x 6") << 7 << 6;
        QTest::newRow("205 x 205") << 205 << 205;
        QTest::newRow("166 x 175") << 166 << 175;
    }
    void fftshiftIsACircularShiftForEverySize()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        cv::Mat image(rows, cols, CV_64F);
        cv::randu(image, 0.0, 1.0);
        cv::Mat shifted = image.clone();
        AberrometryMathLibrary::fftshift(shifted);
        // The shift only moves values and does no arithmetic, so exact equality is required.
        QVERIFY(sameMat(shifted, circularShift(image, rows / 2, cols / 2)));

        // The zero frequency of a transform, (Σ p)², lands at (⌊R/2⌋, ⌊C/2⌋).
        cv::Mat spectrum;
        // Complex output gives the full spectrum with separate real and imaginary planes; without
        // the flag, OpenCV packs the result of a real input.
        cv::dft(image, spectrum, cv::DFT_COMPLEX_OUTPUT);
        std::vector<cv::Mat> planes;
        cv::split(spectrum, planes);
        cv::Mat intensity = planes[0].mul(planes[0]) + planes[1].mul(planes[1]);
        AberrometryMathLibrary::fftshift(intensity);
        const double dc = std::pow(cv::sum(image)[0], 2);
        QVERIFY(std::abs(intensity.at<double>(rows / 2, cols / 2) - dc) < 1e-9 * dc);
    }

    void zeropadAndZerocut()
    {
        AberrometryMathLibrary::ComplexMatrix m =
            AberrometryMathLibrary::ComplexMatrix::Constant(166, 166, 1.0);
        AberrometryMathLibrary::zeropad(m, 1.2369f);
        // 166 · 1.2369 = 205.3, rounded to 205. The old block starts at ⌊205/2⌋ - ⌊166/2⌋ = 102 -
        // 83 = 19, which puts its centre sample on the new centre.
        QCOMPARE(m.rows(), Eigen::Index(205));
        QCOMPARE(m.block(19, 19, 166, 166).cwiseAbs().minCoeff(), 1.0);
        // The block was just shown to hold at least 1 everywhere, so a total of exactly 166² also
        // proves that the padding is 0.
        QCOMPARE(m.cwiseAbs().sum(), 166.0 * 166.0);

        // Rows hold their index: the cut keeps exactly n rows centred on row ⌊R/2⌋.
        const auto cutRows = [](int size, int keep) {
            cv::Mat image(size, size, CV_64F);
            for (int i = 0; i < size; ++i)
                image.row(i).setTo(i);
            AberrometryMathLibrary::zerocut(image, keep, keep);
            return std::pair<int, int>(int(image.at<double>(0, 0)), image.rows);
        };
        // The first kept row is ⌊size/2⌋ - ⌊keep/2⌋, here 102 - 83 = 19, the same offset zeropad
        // uses. The cut therefore undoes the padding without moving the centre.
        QCOMPARE(cutRows(205, 166), std::make_pair(19, 166));
        QCOMPARE(cutRows(175, 166), std::make_pair(4, 166));
        QCOMPARE(cutRows(166, 166), std::make_pair(0, 166));
        QCOMPARE(cutRows(9, 5), std::make_pair(2, 5)); // centre 4 stays the centre
        cv::Mat image(205, 205, CV_64F, cv::Scalar(0));
        // The factor form divides: 205 / 1.2369 = 165.7, which has to give 166, the size before
        // padding.
        AberrometryMathLibrary::zerocut(image, 1.2369f);
        QCOMPARE(image.rows, 166);
    }

    void diffractionLimitedPointSpread_data()
    {
        QTest::addColumn<float>("radius");
        QTest::newRow("3 mm pupil") << 1.5f;
        QTest::newRow("5 mm pupil") << 2.5f;
        QTest::newRow("7 mm pupil") << 3.5f;
    }
    void diffractionLimitedPointSpread()
    {
        QFETCH(float, radius);
        AberrometryMathLibrary math;
        const psfOutput p = math.calculatePSF(row21({}), radius, 500);
        const int h = p.psf.rows / 2;
        // An odd size gives a sample exactly on the axis, which the peak and centre checks below
        // depend on.
        QCOMPARE(p.psf.rows % 2, 1);
        QCOMPARE(int(p.arcminAxis.size()), p.psf.rows);
        QVERIFY(std::abs(cv::sum(p.psf)[0] - 1.0) < 1e-12);
        cv::Point peak;
        cv::minMaxLoc(p.psf, nullptr, nullptr, nullptr, &peak);
        QCOMPARE(peak, cv::Point(h, h));
        QCOMPARE(p.arcminAxis[h], 0.0);
        QVERIFY(std::abs(p.arcminAxis[h + 1] - p.arcminPitch) < 1e-12);
        cv::Mat turned;
        // Flip code -1 turns the image by half a turn. An even pupil has an even point spread, so
        // a centre off by one sample would show up here.
        cv::flip(p.psf, turned, -1);
        QVERIFY(sameMat(turned, p.psf, 1e-12 * p.psf.at<double>(h, h)));

        // The Airy pattern of the pupil, sample by sample, on the stated axis.
        const double diameter = 2.0 * radius;
        double worst = 0.0;
        for (int i = 0; i < p.psf.rows; ++i)
            for (int k = 0; k < p.psf.cols; ++k) {
                const double angle = std::hypot(p.arcminAxis[i], p.arcminAxis[k]) / kRadToArcmin;
                // The map is normalised to a sum of 1 and the Airy curve to a peak of 1, so the
                // map is divided by its centre sample before the two are compared.
                worst = std::max(worst, std::abs(p.psf.at<double>(i, k) / p.psf.at<double>(h, h) -
                                                 airyIntensity(angle, diameter)));
            }
        QVERIFY2(worst < 0.01, qPrintable(QString("Airy pattern differs by %1 of the peak").arg(worst)));

        // First dark ring at 1.22 λ / D, within half a sample.
        const double ring = 1.22 * kWavelengthMm / diameter * kRadToArcmin;
        double darkest = 1.0;
        double where = 0.0;
        for (int i = 0; i < p.psf.rows; ++i)
            for (int k = 0; k < p.psf.cols; ++k) {
                const double r = std::hypot(i - h, k - h) * p.arcminPitch;
                // The window leaves out the bright core and stops short of the second dark ring,
                // at about 1.83 times the first, so the darkest sample found belongs to the first
                // ring.
                if (r > 0.6 * ring && r < 1.4 * ring && p.psf.at<double>(i, k) < darkest) {
                    darkest = p.psf.at<double>(i, k);
                    where = r;
                }
            }
        QVERIFY2(std::abs(where - ring) < 0.5 * p.arcminPitch,
                 qPrintable(QString("dark ring at %1', expected %2'").arg(where).arg(ring)));
        // 1.5 and 2.5 are exact in binary, so comparing with == is reliable. For 3 mm the ring is
        // 1.22 · 0.000785 / 3 rad, or 1.10′.
        if (radius == 1.5f)
            QVERIFY(std::abs(ring - 1.10) < 0.005);
        if (radius == 2.5f)
            QVERIFY(std::abs(ring - 0.66) < 0.005);
    }

    void defocusBlurDisc()
    {
        // 1 D over a 4 mm pupil: c4 = M r² / (4√3), a blur disc of 1 D × 4 mm = 4 mrad
        // (13.75′); half its energy lies within radius 13.75′ / (2√2) = 4.86′.
        AberrometryMathLibrary math;
        const float radius = 2.0f;
        const psfOutput p = math.calculatePSF(row21({{4, float(4.0 / (4.0 * std::sqrt(3.0)))}}), radius, 500);
        // The 1e-3 turns millimetres into metres, so that dioptres times metres gives radians.
        const double disc = 1.0 * 2.0 * radius * 1e-3 * kRadToArcmin;
        QVERIFY(std::abs(disc - 13.75) < 0.01);
        const double half = encircledRadius(p, 0.5);
        // Energy in an evenly lit disc grows with the radius squared, so half of it lies within
        // the disc's radius divided by √2. The margin of a tenth leaves room for diffraction at
        // the edge.
        QVERIFY2(std::abs(half - disc / (2.0 * std::sqrt(2.0))) < 0.1 * 4.86,
                 qPrintable(QString::number(half)));
    }

    void strongDefocusDoesNotFoldBack()
    {
        // −6 D over 6 mm: a 36 mrad (124′) blur disc, far wider than a fixed 166-sample pupil
        // grid's field. The field follows the wavefront slope, so the disc keeps its size and
        // the border holds almost nothing.
        AberrometryMathLibrary math;
        const float radius = 3.0f;
        const psfOutput p =
            math.calculatePSF(row21({{4, float(6.0 * 9.0 / (4.0 * std::sqrt(3.0)))}}), radius, 500);
        const double disc = 6.0 * 6.0 * 1e-3 * kRadToArcmin;
        // The axis runs outwards from the centre, so its last entry is half the field and has to
        // exceed the disc's radius, about 62′.
        QVERIFY(p.arcminAxis.back() > disc / 2.0);
        const int n = p.psf.rows;
        const int band = int(std::ceil(0.05 * n));
        // The whole map sums to 1, so 1 - inner is the share held by a border of 5 % on each side.
        // Light wrapped around the edges of the field would raise it.
        const double inner = cv::sum(p.psf(cv::Rect(band, band, n - 2 * band, n - 2 * band)))[0];
        QVERIFY2(1.0 - inner < 0.01, qPrintable(QString::number(1.0 - inner)));
        QVERIFY(std::abs(encircledRadius(p, 0.5) - disc / (2.0 * std::sqrt(2.0))) < 0.03 * disc);
    }

    void comaFlareAndTiltDirection()
    {
        AberrometryMathLibrary math;
        // Horizontal coma: mirror-symmetric top to bottom, not left to right.
        psfOutput p = math.calculatePSF(row21({{8, 0.3f}}), 2.5f, 500);
        cv::Mat upDown, leftRight;
        cv::flip(p.psf, upDown, 0);
        cv::flip(p.psf, leftRight, 1);
        const double peak = cv::norm(p.psf, cv::NORM_INF);
        // Term 8 varies as cos t, even in y but odd in x. The vertical flip must therefore agree
        // to rounding, while the horizontal one must differ clearly.
        QVERIFY(cv::norm(p.psf, upDown, cv::NORM_INF) < 1e-9 * peak);
        QVERIFY(cv::norm(p.psf, leftRight, cv::NORM_INF) > 0.1 * peak);

        // A tilt W = a·y (a µm per mm) moves the peak by a mrad towards +y, the rising rows.
        const float radius = 2.0f;
        const float c1 = 0.5f; // Z1 = 2 y / r, so a = 2 c1 / r = 0.5 µm per mm
        p = math.calculatePSF(row21({{1, c1}}), radius, 500);
        cv::Point at;
        cv::minMaxLoc(p.psf, nullptr, nullptr, nullptr, &at);
        const double expected = 2.0 * c1 / radius * 1e-3 * kRadToArcmin;
        // The peak can only land on a sample, so the expected 0.5 mrad, about 1.72′, is met to
        // within one pitch. The tilt has no x part, hence the exact column check.
        QVERIFY(std::abs(p.arcminAxis[at.y] - expected) <= p.arcminPitch);
        QCOMPARE(at.x, p.psf.cols / 2);
    }

    void pupilsOutsideTheRange_data()
    {
        QTest::addColumn<float>("radius");
        QTest::addColumn<bool>("refused");
        QTest::newRow("0") << 0.0f << true;
        QTest::newRow("0.01 mm pupil") << 0.005f << true;
        QTest::newRow("negative") << -1.0f << true;
        QTest::newRow("not a number") << float(NAN) << true;
        QTest::newRow("infinite") << float(INFINITY) << true;
        QTest::newRow("8 mm pupil") << 4.0f << false;
        QTest::newRow("16 mm pupil") << 8.0f << false;
    }
    void pupilsOutsideTheRange()
    {
        QFETCH(float, radius);
        QFETCH(bool, refused);
        AberrometryMathLibrary math;
        // Announced only for the refused rows, because QtTest fails a test whose expected message
        // does not appear.
        if (refused)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("\\[AberrometryMathLibrary\\] No point-spread"));
        const psfOutput p = math.calculatePSF(row21({{4, 2.0f}, {7, 0.4f}}), radius, 500);
        QCOMPARE(p.psf.empty(), refused);
        if (refused) {
            QVERIFY(p.arcminAxis.empty());
            // A refused pupil yields empty outputs, so the checks on sum and range below do not
            // apply.
            return;
        }
        QVERIFY(p.transformSize <= AberrometryMathLibrary::maxTransformSize);
        QVERIFY(cv::checkRange(p.psf));
        QVERIFY(std::abs(cv::sum(p.psf)[0] - 1.0) < 1e-9);
    }

    void hugeAberrationStaysBounded()
    {
        AberrometryMathLibrary math;
        // The wavefront is too steep for the largest transform allowed. The result is still
        // delivered, with finite values and a warning, whereas the NaN coefficient further down is
        // refused with an empty map.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("folds back"));
        const psfOutput p = math.calculatePSF(row21({{4, 200.0f}}), 3.0f, 500);
        QVERIFY(p.transformSize <= AberrometryMathLibrary::maxTransformSize);
        QVERIFY(cv::checkRange(p.psf));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No point-spread"));
        QVERIFY(math.calculatePSF(row21({{4, float(NAN)}}), 3.0f, 500).psf.empty());
    }

    void resamplingKeepsEnergyAndWidth()
    {
        // A Gaussian of σ = 2′ sampled every 0.1′ and taken to 0.24′ samples keeps its sum and
        // its width (the variance grows by the difference of the sample areas, (b² − a²) / 12).
        const int half = 150;
        const double from = 0.1;
        const double to = 0.24;
        cv::Mat g(2 * half + 1, 2 * half + 1, CV_64F);
        for (int i = 0; i < g.rows; ++i)
            for (int k = 0; k < g.cols; ++k)
                g.at<double>(i, k) =
                    std::exp(-(std::pow((i - half) * from, 2) + std::pow((k - half) * from, 2)) / 8.0);
        g /= cv::sum(g)[0];
        const cv::Mat r = AberrometryMathLibrary::resamplePSF(g, from, to);
        QCOMPARE(r.rows % 2, 1);
        QVERIFY(std::abs(cv::sum(r)[0] - 1.0) < 1e-12);
        const int h = r.rows / 2;
        double variance = 0.0;
        // Summing each row collapses the map onto one axis, so this is the variance along y alone.
        // The expected value is 4 + (0.0576 - 0.01) / 12, about 4.004.
        for (int i = 0; i < r.rows; ++i)
            variance += std::pow((i - h) * to, 2) * cv::sum(r.row(i))[0];
        QVERIFY(std::abs(variance - (4.0 + (to * to - from * from) / 12.0)) < 0.01);
        // With equal pitches the input must come back unchanged, to the last bit.
        QVERIFY(sameMat(AberrometryMathLibrary::resamplePSF(g, to, to), g));
    }

    void conv2Shapes()
    {
        cv::Mat image(5, 5, CV_64F);
        cv::randu(image, -1.0, 1.0);
        const cv::Mat one = (cv::Mat_<double>(1, 1) << 1.0);
        for (const char* shape : {"full", "same", "valid"})
            QVERIFY(sameMat(AberrometryMathLibrary::conv2(image, one, shape), image, 1e-15));
        const cv::Mat k3 = cv::Mat::ones(3, 3, CV_64F);
        // For 5 samples and a kernel of 3, full gives 5 + 3 - 1 = 7 and valid gives 5 - 3 + 1 = 3.
        QCOMPARE(AberrometryMathLibrary::conv2(image, k3, "full").size(), cv::Size(7, 7));
        QCOMPARE(AberrometryMathLibrary::conv2(image, k3, "same").size(), cv::Size(5, 5));
        QCOMPARE(AberrometryMathLibrary::conv2(image, k3, "valid").size(), cv::Size(3, 3));
        // Shape names are case-sensitive: "Full" is not taken as "full" and gives the same result
        // as "same".
        QVERIFY(sameMat(AberrometryMathLibrary::conv2(image, k3, "Full"),
                        AberrometryMathLibrary::conv2(image, k3, "same")));
        // A kernel of 7 never fits inside 5 samples, as 5 - 7 + 1 is negative, so the result is
        // empty.
        QVERIFY(AberrometryMathLibrary::conv2(image, cv::Mat::ones(7, 7, CV_64F), "valid").empty());
    }

    void conv2SameIsTheConvolution_data()
    {
        QTest::addColumn<bool>("blocky");
        QTest::addColumn<int>("kernelRows");
        QTest::addColumn<int>("kernelCols");
        // Odd and even kernels are both listed because the offset ⌊k/2⌋ is a true centre only for
        // odd sizes; an even kernel exposes a shift of one sample.
        QTest::newRow("noise, odd kernel") << false << 5 << 7;
        QTest::newRow("noise, even kernel") << false << 4 << 4;
        QTest::newRow("rectangles, odd kernel") << true << 9 << 5;
        QTest::newRow("rectangles, even kernel") << true << 6 << 8;
        QTest::newRow("rectangles, kernel wider than the image") << true << 41 << 45;
    }
    void conv2SameIsTheConvolution()
    {
        // out(i, j) = Σ image(q) · kernel(i − q + ⌊k/2⌋): the part of the full convolution
        // that starts at row ⌊kr/2⌋, column ⌊kc/2⌋.
        QFETCH(bool, blocky);
        QFETCH(int, kernelRows);
        QFETCH(int, kernelCols);
        cv::Mat image = cv::Mat::zeros(23, 19, CV_64F);
        if (blocky) {
            // cv::Rect takes x, y, width, height: this sets columns 3 to 12 of rows 4 to 6. The
            // next rectangle joins it from below in an L shape, and the third stands apart at half
            // the value.
            image(cv::Rect(3, 4, 10, 3)).setTo(1.0);
            image(cv::Rect(3, 7, 3, 9)).setTo(1.0);
            image(cv::Rect(8, 12, 9, 5)).setTo(0.5);
        } else {
            cv::randu(image, -1.0, 1.0);
        }
        cv::Mat kernel(kernelRows, kernelCols, CV_64F);
        cv::randu(kernel, 0.0, 1.0);
        cv::Mat expected = cv::Mat::zeros(image.size(), CV_64F);
        for (int i = 0; i < image.rows; ++i)
            for (int j = 0; j < image.cols; ++j)
                for (int qi = 0; qi < image.rows; ++qi)
                    for (int qj = 0; qj < image.cols; ++qj) {
                        // Kernel indices for the image sample at (qi, qj). With 5 kernel rows and
                        // i = 10, qi = 8 to 12 gives a = 4 down to 0, the reversal that tells
                        // convolution from correlation. Samples beyond the image add nothing, as
                        // if it were padded with zeros.
                        const int a = i - qi + kernelRows / 2;
                        const int b = j - qj + kernelCols / 2;
                        if (a >= 0 && a < kernelRows && b >= 0 && b < kernelCols)
                            expected.at<double>(i, j) += image.at<double>(qi, qj) * kernel.at<double>(a, b);
                    }
        QVERIFY(sameMat(AberrometryMathLibrary::conv2(image, kernel, "same"), expected, 1e-12));
        const cv::Mat full = AberrometryMathLibrary::conv2(image, kernel, "full");
        // The full result has kernel size - 1 more rows and columns than the image, so this window
        // fits even for the 41 × 45 kernel. Rect takes the column offset first.
        QVERIFY(
            sameMat(full(cv::Rect(kernelCols / 2, kernelRows / 2, image.cols, image.rows)), expected, 1e-12));
    }
};

// Provides main() without creating an application object, so a test added here cannot rely on one.
// The moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestAberrometryMath)
#include "tst_aberrometrymath.moc"
