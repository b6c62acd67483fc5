/*
 * Checks DetailedResults against inputs small enough to work out by hand. Coefficient rows are 1 x
 * 21 matrices from row21(), indexed from 0, and enter a job through its public fields, through
 * setZernikeValues() for the screen, or through setDetailedValuesPDF() for the report. The tests
 * then call single steps: reading the input, negating and correcting the row, the point-spread
 * function, the blurred letter, the surface signal. Steps leave their results in the job's fields,
 * so no job is shared between tests. The helpers in front turn the signal's JSON and a picture row
 * into comparable numbers.
 */
#include "analysistestsupport.h"
#include "detailedresults.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

// One polar sample of a surface. The JSON calls the two coordinates x and y, but they hold a whole
// radius and a whole angle in degrees.
struct Point
{
    int radius;
    int angle;
    double magnitude;
};

std::vector<Point> points(const QJsonArray& surface)
{
    std::vector<Point> out;
    for (const QJsonValue& v : surface) {
        const QJsonObject o = v.toObject();
        // toInt() gives 0 for a missing key and for a number with a fraction, so radii and angles
        // have to arrive as whole numbers to be told apart here.
        out.push_back({o["x"].toInt(), o["y"].toInt(), o["magnitude"].toDouble()});
    }
    return out;
}

// The result points into the vector passed in and dangles once that vector is reassigned or
// destroyed. It is nullptr where the grid has no sample, so callers check the position before they
// read a magnitude.
const Point* find(const std::vector<Point>& surface, int radius, int angle)
{
    for (const Point& p : surface)
        if (p.radius == radius && p.angle == angle)
            return &p;
    return nullptr;
}

// Where a profile first rises through a level, in fractional samples.
double crossing(const cv::Mat& row, double level)
{
    // Linear interpolation between neighbours: samples 10 and 30 at k = 5 with level 25 give 4 +
    // 15 / 20 = 4.75. Because a < level <= b, the divisor is above zero. A row that starts at or
    // above the level and stays there gives -1.
    for (int k = 1; k < row.cols; ++k) {
        const double a = row.at<uchar>(0, k - 1);
        const double b = row.at<uchar>(0, k);
        if (a < level && b >= level)
            return k - 1 + (level - a) / (b - a);
    }
    return -1.0;
}

} // namespace

class TestDetailedResults : public QObject
{
    Q_OBJECT
private:
    QList<QVariant> surfacesOf(DetailedResults& job, const Eigen::MatrixXf& row)
    {
        // The spy has to exist before the call, as the signal is emitted while the job computes.
        // Anything but exactly one emission gives an empty list. The row only shapes the maps; the
        // coefficients in the signal come from job.zernikes, which the caller sets.
        QSignalSpy spy(&job, &DetailedResults::sendSurfaces2MainController);
        job.obtainSurfaceRepresentations(job.mathLibrary.zernikePolynomials(500, row, true));
        return spy.size() == 1 ? spy.takeFirst() : QList<QVariant>();
    }

private slots:
    void surfacesCarryTheAngleCounterClockwiseFromX()
    {
        DetailedResults job("");
        job.zernikes = row21({{2, 1.0f}});
        QList<QVariant> args = surfacesOf(job, row21({{2, 1.0f}})); // W = 2x
        QCOMPARE(args.size(), 8);
        // Arguments 0, 1 and 2 are the whole surface, its lower-order part and its higher-order
        // part. All are sampled at the same number of points, even where a part is flat.
        for (int k = 0; k < 3; ++k)
            QCOMPARE(args[k].toJsonArray().size(), 8637);
        std::vector<Point> surface = points(args[0].toJsonArray());
        const Point* centre = find(surface, 0, 0);
        QVERIFY(centre && std::abs(centre->magnitude) < 0.02);
        for (int angle : {0, 90, 180, 270})
            QVERIFY(find(surface, 10, angle));
        // At radius 10 of 60 on the x axis, W = 2x is about 2 · 10 / 60 = 0.33, so 0.3 leaves room
        // for the sampling.
        QVERIFY(find(surface, 10, 0)->magnitude > 0.3);
        QCOMPARE(find(surface, 10, 180)->magnitude, -find(surface, 10, 0)->magnitude);
        QVERIFY(std::abs(find(surface, 10, 90)->magnitude) < 0.02);
        for (const Point& p : surface) {
            QVERIFY(p.radius >= 0 && p.radius <= 60 && p.angle >= 0 && p.angle < 360);
            const double c = std::cos(p.angle * M_PI / 180.0);
            // Points near the y axis or the centre are passed over: W is close to 0 there, and
            // rounding the angle to whole degrees could put a point on the wrong side of the sign
            // change. |cos| > 0.2 leaves out about 11.5° on either side of the axis.
            if (std::abs(c) > 0.2 && p.radius > 2)
                QVERIFY2((p.magnitude > 0) == (c > 0), qPrintable(QString("angle %1").arg(p.angle)));
        }

        surface = points(surfacesOf(job, row21({{1, 1.0f}}))[0].toJsonArray()); // W = 2y
        QVERIFY(find(surface, 10, 90)->magnitude > 0.3);
        QCOMPARE(find(surface, 10, 270)->magnitude, -find(surface, 10, 90)->magnitude);
        for (const Point& p : surface) {
            const double s = std::sin(p.angle * M_PI / 180.0);
            if (std::abs(s) > 0.2 && p.radius > 2)
                QVERIFY((p.magnitude > 0) == (s > 0));
        }
    }

    void surfaceLobesOfComaAndAstigmatism()
    {
        DetailedResults job("");
        // Term 11 is set here but left out of the row that makes the maps. Finding 0.1 at list[11]
        // below therefore shows that the list comes from this field and not from the map's row.
        job.zernikes = row21({{7, 0.5f}, {11, 0.1f}});
        QList<QVariant> args = surfacesOf(job, row21({{7, 0.5f}})); // vertical coma
        std::vector<Point> surface = points(args[0].toJsonArray());
        const auto highest =
            std::max_element(surface.begin(), surface.end(),
                             [](const Point& a, const Point& b) { return a.magnitude < b.magnitude; });
        const auto lowest =
            std::min_element(surface.begin(), surface.end(),
                             [](const Point& a, const Point& b) { return a.magnitude < b.magnitude; });
        // The outermost points lie at slightly different radii, so the extremes sit near the
        // axis rather than on it.
        QVERIFY2(std::abs(highest->angle - 90) <= 10, qPrintable(QString::number(highest->angle)));
        QVERIFY2(std::abs(lowest->angle - 270) <= 10, qPrintable(QString::number(lowest->angle)));
        QVERIFY(find(surface, 60, 90) && find(surface, 60, 270));
        QVERIFY(find(surface, 60, 90)->magnitude > 0.95 * highest->magnitude);
        // Coma is odd: turning a point by 180° flips its sign and keeps its size. The astigmatism
        // below is even, so there both ends have the same sign.
        QCOMPARE(find(surface, 60, 270)->magnitude, -find(surface, 60, 90)->magnitude);
        // The rest of the signal: the letter picture's half-width, the maxima, and the
        // coefficients as received.
        QCOMPARE(args[3].toFloat(), -60.0f);
        // The peak of this coma lies at the pupil edge and is √8 · 0.5 = 1.414. Coma has no
        // lower-order part, so the second maximum is 0 and the third equals the first.
        QVERIFY2(std::abs(args[4].toFloat() - float(std::sqrt(8.0) * 0.5)) < 0.01,
                 qPrintable(QString::number(args[4].toFloat())));
        QCOMPARE(args[5].toFloat(), 0.0f);
        QCOMPARE(args[6].toFloat(), args[4].toFloat());
        const QVariantList list = args[7].toList();
        QCOMPARE(list.size(), 21);
        QCOMPARE(list[7].toFloat(), 0.5f);
        QCOMPARE(list[11].toFloat(), 0.1f);

        args = surfacesOf(job, row21({{3, 1.0f}})); // oblique astigmatism: lower order only
        for (const Point& p : points(args[2].toJsonArray()))
            QCOMPARE(p.magnitude, 0.0);
        surface = points(args[1].toJsonArray());
        double top = 0.0;
        for (const Point& p : surface)
            top = std::max(top, p.magnitude);
        // Positive lobes at 45° and 225°, negative ones at 135° and 315°.
        for (const Point& p : surface) {
            // Oblique astigmatism goes with sin 2θ: at 45° this is sin 90° = 1, at 135° it is sin
            // 270° = -1. Leaving out |sin 2θ| <= 0.2 and the inner radii skips the points next to
            // the zero lines.
            const double s2 = std::sin(2.0 * p.angle * M_PI / 180.0);
            if (p.radius > 10 && std::abs(s2) > 0.2)
                QVERIFY2((p.magnitude > 0) == (s2 > 0), qPrintable(QString::number(p.angle)));
        }
        // (±42, ±42) is the outermost diagonal sample.
        QVERIFY(find(surface, 59, 45) && find(surface, 59, 225));
        // The sample (42, 42) lies √(42² + 42²) = 59.4 from the centre and is stored under radius
        // 59. It falls just short of the edge, hence 95 % of the highest value instead of
        // equality.
        QVERIFY(find(surface, 59, 45)->magnitude > 0.95 * top);
        QCOMPARE(find(surface, 59, 225)->magnitude, find(surface, 59, 45)->magnitude);
    }

    void surfacesOfNonFiniteMapsHoldNumbers()
    {
        DetailedResults job("");
        zernikePolynomialsOutput out;
        // JSON has no way to write NaN or infinity, so such samples have to become 0 before they
        // reach the arrays. Both kinds are fed in, since a test for NaN alone would let infinity
        // through.
        out.wavefront = Eigen::MatrixXd::Constant(500, 500, NAN);
        out.wavefrontLOA = out.wavefront;
        out.wavefrontHOA = Eigen::MatrixXd::Constant(500, 500, INFINITY);
        out.maxWavefront = NAN;
        QSignalSpy spy(&job, &DetailedResults::sendSurfaces2MainController);
        job.obtainSurfaceRepresentations(out);
        QCOMPARE(spy.size(), 1);
        for (int k = 0; k < 3; ++k)
            for (const Point& p : points(spy[0][k].toJsonArray()))
                QCOMPARE(p.magnitude, 0.0);
        QCOMPARE(spy[0][4].toFloat(), 0.0f);
    }

    void screenInputs_data()
    {
        QTest::addColumn<QVariantList>("coefficients");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QList<float>>("expected");

        // Every coefficient has its own value, 0.01 to 0.21, so one that is shifted or swapped
        // shows up as a mismatch.
        QVariantList all;
        QList<float> allExpected;
        for (int j = 0; j < 21; ++j) {
            all << 0.01 * (j + 1);
            allExpected << float(0.01 * (j + 1));
        }
        QTest::newRow("21 coefficients") << all << false << allExpected;
        QTest::newRow("3 zeros of a result without higher orders")
            << QVariantList{0, 0, 0} << true << QList<float>(21, 0.0f);
        QVariantList eighteen = all.mid(0, 18);
        QList<float> eighteenExpected = allExpected.mid(0, 18) + QList<float>(3, 0.0f);
        QTest::newRow("18 coefficients padded") << eighteen << true << eighteenExpected;
        QTest::newRow("25 coefficients cut") << (all + QVariantList{9, 9, 9, 9}) << true << allExpected;
        // The length stays 21, so no warning is due, and each odd entry turns to 0 without moving
        // its neighbours. "nan" is the awkward one: Qt converts it successfully, to a NaN, so a
        // check of the conversion flag alone would keep it. A numeric string such as "0.5" counts
        // as a number.
        QVariantList odd = all;
        odd[4] = "-";
        odd[5] = "nan";
        odd[6] = QVariant();
        odd[7] = "0.5";
        QList<float> oddExpected = allExpected;
        oddExpected[4] = oddExpected[5] = oddExpected[6] = 0.0f;
        oddExpected[7] = 0.5f;
        QTest::newRow("entries that are not numbers count as 0") << odd << false << oddExpected;
    }

    void screenInputs()
    {
        QFETCH(QVariantList, coefficients);
        QFETCH(bool, warned);
        QFETCH(QList<float>, expected);
        DetailedResults job("");
        // The message has to be announced before the call that logs it. An announced message that
        // does not come fails the test, so this also checks that the warning is given.
        if (warned)
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QString("[DetailedResults] Expected 21 zernike "
                                                    "coefficients, got %1 - padding/truncating to fit.")
                                                .arg(coefficients.size())));
        // The size passed in is the pupil's diameter, while the job keeps the radius: 4.5 becomes
        // 2.25.
        job.setZernikeValues(coefficients, 4.5f, {-1, -0.5, 90}, {"-", "-", "-"}, {}, 1);
        QCOMPARE(job.zernikes.cols(), Eigen::Index(21));
        for (int j = 0; j < 21; ++j)
            QCOMPARE(job.zernikes(0, j), expected[j]);
        QCOMPARE(job.pupilRadius, 2.25f);
        QCOMPARE(job.autorrefractionList, QVariantList({-1, -0.5, 90}));
        QCOMPARE(job.cylinderNotation, 1);
    }

    // A pupil that is not a number above 0 takes the 3 mm default, with a warning, on both
    // roads; the report's missing one (an eye without a result) takes it silently.
    void pupilDefaults()
    {
        const QRegularExpression warning("pupil size is missing or not a positive number");
        for (float size : {0.0f, -1.0f, float(NAN), float(INFINITY)}) {
            DetailedResults job("");
            QTest::ignoreMessage(QtWarningMsg, warning);
            job.setZernikeValues(QVariantList(21, 0.1), size, {}, {}, {}, 0);
            QCOMPARE(job.pupilRadius, 1.5f);
        }
        // The report's size arrives as a QVariant, so text that is no number has to be caught here
        // besides zero, negative and NaN values.
        for (const QVariant& size : {QVariant(0), QVariant("abc"), QVariant(-1.0), QVariant("nan")}) {
            DetailedResults job("");
            QTest::ignoreMessage(QtWarningMsg, warning);
            job.setDetailedValuesPDF({{"spotSize", size}}, {}, {}, 1);
            QCOMPARE(job.pupilRadius, 1.5f);
        }
        DetailedResults job("");
        job.setDetailedValuesPDF({}, {}, {}, 2);
        QCOMPARE(job.pupilRadius, 1.5f);
        QCOMPARE(job.zernikes, Eigen::MatrixXf(Eigen::MatrixXf::Zero(1, 21)));
        // The report's map may mix numbers and numeric strings. Pupil and coefficients are
        // converted, whereas the refraction entries stay as they came, and the absent "a" becomes
        // an invalid QVariant in third place. The same job is filled a second time, so the values
        // of the empty map have to be overwritten.
        job.setDetailedValuesPDF(
            {{"spotSize", "4.5"}, {"s", -2}, {"c", "-0.75"}, {"zk4", "1.5"}, {"zk20", 0.2}}, {"-", "-", "-"},
            {}, 1);
        QCOMPARE(job.pupilRadius, 2.25f);
        QCOMPARE(job.autorrefractionList, QVariantList({-2, "-0.75", QVariant()}));
        QCOMPARE(job.zernikes(0, 4), 1.5f);
        QCOMPARE(job.zernikes(0, 20), 0.2f);
        QCOMPARE(job.eye, 1);
    }

    // Piston and tilts are left out of every picture on both roads; the list sent back to the
    // screen keeps them as received.
    void pistonAndTiltsLeftOut()
    {
        DetailedResults job("");
        // Five values are padded to 21. The uncorrected row is the negated input with its first
        // three terms zeroed: 0.1 at index 3 becomes -0.1, and 0.3 at index 1 becomes 0.
        job.setZernikeValues({0.5, 0.3, -0.2, 0.1, 1.0}, 5.0f, {}, {}, {}, 0);
        const Eigen::MatrixXf row = job.uncorrectedRow();
        QCOMPARE(row(0, 0), 0.0f);
        QCOMPARE(row(0, 1), 0.0f);
        QCOMPARE(row(0, 2), 0.0f);
        QCOMPARE(row(0, 3), -0.1f);
        QCOMPARE(row(0, 4), -1.0f);
        QCOMPARE(job.zernikes(0, 1), 0.3f);
    }

    void correctionSum()
    {
        DetailedResults job("");
        // The correction is added term by term: term 4 cancels as 1 - 1, term 5 comes from the
        // correction alone and term 7 from the eye alone. The sum is returned and also kept in
        // correctedZernikes.
        const Eigen::MatrixXf u = row21({{4, 1.0f}, {7, 0.2f}});
        const Eigen::MatrixXf k = row21({{4, -1.0f}, {5, 0.5f}});
        QCOMPARE(job.calculateCorrectedZernikes(u, k), Eigen::MatrixXf(row21({{5, 0.5f}, {7, 0.2f}})));
        QCOMPARE(job.correctedZernikes, Eigen::MatrixXf(row21({{5, 0.5f}, {7, 0.2f}})));
        // The text has to match to the character, including the spaces that Qt's debug stream puts
        // between its items. After a mismatch the uncorrected row comes back unchanged.
        QTest::ignoreMessage(QtWarningMsg,
                             "[DetailedResults] calculateCorrectedZernikes: shape mismatch (uncorrected 1 "
                             "x 21 , correction 1 x 20 ) - skipping correction.");
        QCOMPARE(job.calculateCorrectedZernikes(u, Eigen::MatrixXf::Ones(1, 20)), u);
    }

    void recalculateZKS()
    {
        DetailedResults job("");
        job.zernikes = row21({{3, 0.1f}, {4, 1.0f}, {5, -0.3f}, {7, 0.2f}});
        job.pupilRadius = 2.5f;
        job.autorrefractionList = {-2.0, -1.0, 90.0};
        job.cylinderNotation = 0;
        // With notation 0 the refraction is left unused and the row is just the negated wavefront,
        // although autorrefractionList is filled.
        QCOMPARE(job.recalculateZKS(), Eigen::MatrixXf(-job.zernikes));

        job.cylinderNotation = 1;
        // With notation 1 terms 3, 4 and 5 are computed from the refraction in place of the
        // measured ones, while the other terms are still negated. Term 4 becomes 2.5 · 6.25 / 6.93
        // = 2.26, not the -1.0 that negation would give.
        const Eigen::MatrixXf row = job.recalculateZKS();
        // −2 −1 × 90: M = −2.5, J0 = −0.5, J45 = 0; c = −(power) · r² / (4√3 or 2√6).
        QVERIFY(std::abs(row(0, 4) - 2.5 * 6.25 / (4 * std::sqrt(3.0))) < 1e-5);
        QVERIFY(std::abs(row(0, 5) - 0.5 * 6.25 / (2 * std::sqrt(6.0))) < 1e-5);
        QVERIFY(std::abs(row(0, 3)) < 1e-6);
        QCOMPARE(row(0, 7), -0.2f);
    }

    void correctionStepEvaluatesTheGridOnlyForMaps()
    {
        DetailedResults job("");
        job.pupilRadius = 2.0f;
        // The flag decides only whether the 500 x 500 maps are computed and returned. The
        // point-spread function, its axis and the letter are refreshed in the job's fields either
        // way.
        std::optional<zernikePolynomialsOutput> maps =
            job.simulateCorrection(row21({{4, 0.3f}, {8, 0.1f}}), false);
        QVERIFY(!maps);
        QVERIFY(!job.psf.empty());
        QCOMPARE(int(job.arcminAxis.size()), job.psf.rows);
        QVERIFY(job.psfArcminPitch > 0.0);
        QCOMPARE(job.optotype.size(), cv::Size(500, 500));
        QCOMPARE(job.letterImage.type(), CV_8U);
        double lo = 0.0;
        double hi = 0.0;
        cv::minMaxLoc(job.letterImage, &lo, &hi);
        QCOMPARE(lo, 0.0);
        QCOMPARE(hi, 255.0);

        maps = job.simulateCorrection(row21({{4, 0.3f}, {8, 0.1f}}), true);
        QVERIFY(maps);
        QCOMPARE(maps->wavefront.rows(), Eigen::Index(500));
        QCOMPARE(maps->wavefrontHOA.rows(), Eigen::Index(500));

        // A pupil that cannot give a point-spread function leaves a black letter, no crash.
        job.pupilRadius = 0.0f;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No point-spread"));
        job.simulateCorrection(row21({{4, 0.3f}}), false);
        // The two calls above filled these fields, so the failed step has to empty them; otherwise
        // the earlier point-spread function would pass for the new one.
        QVERIFY(job.psf.empty() && job.arcminAxis.empty());
        QCOMPARE(cv::countNonZero(job.letterImage), 0);
        QCOMPARE(job.letterImage.size(), cv::Size(500, 500));
    }

    void optotype()
    {
        const cv::Mat e = DetailedResults::loadOptotype();
        QCOMPARE(e.type(), CV_64F);
        // The letter is an E of five rows of 33 pixels: three bars 166 wide and, in the two gaps,
        // a spine 33 wide. That makes 16434 + 2178 = 18612 pixels and a height of 5 · 33 = 165.
        QCOMPARE(cv::countNonZero(e), 3 * 33 * 166 + 2 * 33 * 33);
        QCOMPARE(cv::boundingRect(e > 0), cv::Rect(167, 167, 166, 165));
        QCOMPARE(e.at<double>(215, 250), 0.0); // open to the right between the bars
        QCOMPARE(e.at<double>(215, 180), 1.0);
        QCOMPARE(e.at<double>(250, 332), 1.0);
    }

    void letterThroughAPointIsTheLetter()
    {
        DetailedResults job("");
        const cv::Mat point = (cv::Mat_<double>(3, 3) << 0, 0, 0, 0, 1, 0, 0, 0, 0);
        // 0.24′ is the letter's own pitch, 120′ over 500 pixels, so the kernel needs no rescaling
        // and a single central 1 has to give back the letter exactly. A kernel placed one pixel
        // off would show in the maximum norm.
        const cv::Mat letter = job.convolveLetter(DetailedResults::loadOptotype(), point, 0.24);
        cv::Mat expected;
        DetailedResults::loadOptotype().convertTo(expected, CV_8U, 255.0);
        QCOMPARE(cv::norm(letter, expected, cv::NORM_INF), 0.0);
        QCOMPARE(cv::countNonZero(job.convolveLetter(DetailedResults::loadOptotype(), cv::Mat(), 0.24)), 0);
    }

    void letterEdgeSpreadsTheBlurDiscOnTheLabelledAxis()
    {
        // 1 D over 4 mm: a 13.75′ blur disc of radius R = 6.875′. A straight edge blurred by a
        // uniform disc rises as E(t) = ½ + (t√(1 − t²) + asin t) / π, t = d / R, so from 10 %
        // to 90 % over 2 · 0.68705 R = 9.45′. The picture is 120′ over 500 pixels.
        DetailedResults job("");
        job.pupilRadius = 2.0f;
        // The coefficient is power · r² / (4√3), here 1 · 2² / 6.93 = 0.577 µm. The first 4.0 is
        // the squared radius in mm, not the diameter.
        const psfOutput p =
            job.mathLibrary.calculatePSF(row21({{4, float(4.0 / (4.0 * std::sqrt(3.0)))}}), 2.0f, 500);
        cv::Mat edge = cv::Mat::zeros(500, 500, CV_64F);
        edge.colRange(250, 500).setTo(1.0);
        const cv::Mat blurred = job.convolveLetter(edge, p.psf, p.arcminPitch);
        const cv::Mat profile = blurred.row(250);
        // crossing() counts in samples, so the difference is turned into arcminutes at 0.24′ a
        // sample: 9.45′ is about 39 samples.
        const double width = (crossing(profile, 0.9 * 255) - crossing(profile, 0.1 * 255)) * 120.0 / 500.0;
        // Power times pupil diameter in metres is the blur angle in radians: 1 · 0.004 rad is
        // 13.75′.
        const double disc = 1.0 * 4.0e-3 * kRadToArcmin;
        const double expected = 2.0 * 0.68705 * disc / 2.0;
        QVERIFY2(std::abs(width - expected) < 0.1 * expected,
                 qPrintable(QString("%1' for %2'").arg(width).arg(expected)));
    }

    // The letter moves as the patient sees it, against the perfect eye's: by the mean
    // slope of the received (OSA-signed) wavefront, √8·c/r for coma, 4.05 px for 0.2 µm
    // over a 4 mm pupil at 0.24′ a pixel; defocus blurs it in place.
    void letterPictureMovesThePatientsWay_data()
    {
        QTest::addColumn<int>("term");
        QTest::addColumn<float>("received"); // µm
        QTest::addColumn<double>("right");   // px, the expected centroid shift
        QTest::addColumn<double>("down");
        QTest::addColumn<double>("tolerance");
        // Picture rows count downwards, so a move up is a negative value in the "down" column.
        QTest::newRow("vertical coma +0.2: up") << 7 << 0.2f << 0.0 << -4.0 << 0.3;
        QTest::newRow("vertical coma -0.2: down") << 7 << -0.2f << 0.0 << 4.0 << 0.3;
        QTest::newRow("horizontal coma +0.2: left") << 8 << 0.2f << -4.0 << 0.0 << 0.3;
        // -2.00 D: c4 = 2 · 2² / (4√3) µm.
        QTest::newRow("defocus -2.00 D: in place")
            << 4 << float(8.0 / (4.0 * std::sqrt(3.0))) << 0.0 << 0.0 << 0.05;
    }
    void letterPictureMovesThePatientsWay()
    {
        QFETCH(int, term);
        QFETCH(float, received);
        QFETCH(double, right);
        QFETCH(double, down);
        QFETCH(double, tolerance);
        DetailedResults job("");
        const cv::Mat letter = DetailedResults::loadOptotype();
        // The letter's centroid, px, through the job's own negation of what it received.
        const auto centroid = [&job, &letter](const Eigen::MatrixXf& received) {
            job.zernikes = received;
            const psfOutput p = job.mathLibrary.calculatePSF(job.recalculateZKS(), 2.0f, letter.cols);
            // A moment divided by m00, the sum of all grey values, gives the centroid, so the
            // picture must not be all black.
            const cv::Moments m = cv::moments(job.convolveLetter(letter, p.psf, p.arcminPitch));
            return cv::Point2d(m.m10 / m.m00, m.m01 / m.m00);
        };
        // The E is heavier on its left side, so its centroid is off the picture's middle even
        // without blur. Taking away the perfect eye's centroid leaves the shift due to the term
        // alone.
        const cv::Point2d moved = centroid(row21({{term, received}})) - centroid(row21({}));
        QVERIFY2(std::abs(moved.x - right) <= tolerance && std::abs(moved.y - down) <= tolerance,
                 qPrintable(QString("moved %1 px right, %2 px down").arg(moved.x).arg(moved.y)));
    }

    void greyPictures()
    {
        const cv::Mat bytes = (cv::Mat_<uchar>(1, 2) << 0, 255);
        QImage picture = DetailedResults::cvMat2QImage(bytes);
        QCOMPARE(picture.format(), QImage::Format_ARGB32);
        QCOMPARE(picture.pixel(0, 0), qRgba(0, 0, 0, 255));
        QCOMPARE(picture.pixel(1, 0), qRgba(255, 255, 255, 255));
        const cv::Mat values = (cv::Mat_<double>(1, 3) << 300.7, -1.0, double(NAN));
        picture = DetailedResults::cvMat2QImage(values);
        // Values above 255 wrap instead of being clamped: 300.7 is cut to 300, and 300 - 256 = 44.
        // Negative values and NaN become transparent pixels, which is how a map leaves the area
        // outside the pupil unpainted.
        QCOMPARE(picture.pixel(0, 0), qRgba(44, 44, 44, 255));
        QCOMPARE(qAlpha(picture.pixel(1, 0)), 0);
        QCOMPARE(picture.pixel(2, 0), qRgba(0, 0, 0, 0));
    }
};

QTEST_MAIN(TestDetailedResults)
#include "tst_detailedresults.moc"
