/*
 * Produces one eye's letter pictures, point-spread picture and wavefront maps or surface points
 * from its aberrations and three refractions. A setter stores the measurement, then a generate
 * method runs processKinds, which negates the coefficients, adds each correction's row and
 * simulates the letter seen through it. Simulations may run on other threads, but their results
 * are adopted into the members on the job's own thread, in a fixed order. Pictures are written by
 * background tasks that use this object, so finishPictures must collect them before success is
 * reported or the object is destroyed.
 */
#include "detailedresults.h"

#include "decimalrounding.h"
#include "pngencoder.h"
#include "savedfile.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPainter>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <limits>
#include <opencv2/core/eigen.hpp>
#include <opencv2/imgproc.hpp>

namespace {

const char* const kTag = "[DetailedResults]";

// Adds the wall time of its scope to a stage.
class StageClock
{
public:
    explicit StageClock(double& stage)
        : stage(stage)
    {
        timer.start();
    }
    // The destructor adds milliseconds, so early returns are counted as well. The stage is held by
    // reference and must outlive the clock.
    ~StageClock() { stage += timer.nsecsElapsed() / 1e6; }

private:
    double& stage;
    QElapsedTimer timer;
};

// A coefficient or refraction entry as a number; what does not convert, or is not finite,
// is 0.
float finiteValue(const QVariant& value)
{
    bool ok = false;
    // Finiteness is tested after narrowing, so a double that becomes infinite as a float also
    // counts as 0.
    const float v = static_cast<float>(value.toDouble(&ok));
    return ok && std::isfinite(v) ? v : 0.0f;
}

// Geometry of a map picture for the 500 grid: the map's top-left corner, the colour bar's
// and the scale bar's places.
constexpr int kMapLeft = 195;
constexpr int kMapTop = 65;
constexpr int kBarLeft = 71;
constexpr int kBarWidth = 40;
constexpr int kBarLevels = 500;
// For a 500 × 500 map the picture is 760 × 656: 195 columns left of the map and 65 right of it, 65
// rows above and 91 below, where the diameter scale goes.
constexpr int kMapExtraWidth = 260;
constexpr int kMapExtraHeight = 156;
constexpr int kMapFontPoints = 18;

// Decimals that show the top of the colour bar with three significant digits (at least one),
// so that small maxima such as 0.03 µm do not read 0.
int colourBarDecimals(double largest)
{
    if (!(largest > 0.0) || !std::isfinite(largest))
        return 1;
    // Decimals follow the power of ten: 3.2 gets 2, 0.5 gets 3 and 0.03 gets 4. 450 would get 0
    // and is raised to 1.
    return std::clamp(2 - static_cast<int>(std::floor(std::log10(largest))), 1, 4);
}

// Writes the bytes under a temporary name beside the target and renames it over the
// target, so that readers and other jobs see the earlier file or the whole new one, never
// half a picture. (No flush to the disk: nothing is lost if these pictures are, and three
// jobs write many of them.) The rename replaces an existing file as POSIX systems do. On a
// failure `error` gets the system's text of why, where it says.
bool writeWhole(const QString& path, const std::vector<uchar>& bytes, QString& error)
{
    // The temporary file lies in the target's own directory because a rename replaces a file in
    // one step just within one file system.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open()) {
        error = file.errorString();
        return false;
    }
    // The byte array wraps the vector without copying, so `bytes` must stay alive and unchanged
    // until the write is done.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    // The flush hands buffered bytes to the system before the rename; otherwise the target's name
    // could briefly show a shortened picture.
    if (!SavedFile::write(file, data) || !file.flush()) {
        error = SavedFile::writeError(file);
        return false;
    }
    // Temporary files are created for their owner alone; the finished picture must be readable by
    // other users too.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    // std::rename is used because QFile::rename refuses a target that already exists.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) !=
        0) {
        error = qt_error_string(errno);
        return false;
    }
    // On the failure returns above, automatic removal deletes the leftover file. After the rename
    // the temporary name is gone and there is nothing left to remove.
    file.setAutoRemove(false);
    return true;
}

// The PARULA colour of each level, opaque.
const std::array<QRgb, 256>& parulaColours()
{
    // Built on first use. Initialisation of a local static is synchronised by the language, which
    // matters because several map tasks may ask for the table at once.
    static const std::array<QRgb, 256> colours = [] {
        cv::Mat levels(1, 256, CV_8U);
        for (int i = 0; i < 256; ++i)
            levels.at<uchar>(0, i) = static_cast<uchar>(i);
        cv::Mat bgr;
        cv::applyColorMap(levels, bgr, cv::COLORMAP_PARULA);
        std::array<QRgb, 256> table{};
        for (int i = 0; i < 256; ++i) {
            const cv::Vec3b c = bgr.at<cv::Vec3b>(0, i);
            // OpenCV delivers blue, green, red, so the channels are swapped for qRgba.
            table[static_cast<size_t>(i)] = qRgba(c[2], c[1], c[0], 255);
        }
        return table;
    }();
    return colours;
}

} // namespace

DetailedResults::DetailedResults(QString imagesDir)
    : imagesDir(std::move(imagesDir))
{}

DetailedResults::~DetailedResults()
{
    // The background tasks hold `this`, so they must end before the members they use are
    // destroyed.
    finishPictures();
}

// Takes a diameter and returns a radius: 6 gives 3. Zero, negative, non-finite and non-numeric
// values fall back to half the default diameter with a warning.
float DetailedResults::pupilRadiusFor(const QVariant& diameter)
{
    bool ok = false;
    const double value = diameter.toDouble(&ok);
    if (ok && std::isfinite(value) && value > 0.0)
        return static_cast<float>(value * 0.5);
    qWarning().noquote() << kTag << "The pupil size is missing or not a positive number - using the"
                         << defaultPupilDiameter << "mm default.";
    return defaultPupilDiameter * 0.5f;
}

void DetailedResults::setZernikeValues(QVariantList zernikeCoefficients, float pupilSize,
                                       QVariantList autorrefractionOneEye,
                                       QVariantList subjectiveRefractionOneEye,
                                       QVariantList currentGlassesOneEye, int cylinderNotation)
{
    const int n = static_cast<int>(zernikeCoefficients.size());
    if (n != 21)
        qWarning().noquote() << kTag << "Expected" << 21 << "zernike coefficients, got" << n
                             << "- padding/truncating to fit.";
    // Starting from a zero row of 21 means that missing coefficients stay 0 and surplus ones are
    // ignored. The rest of the job can rely on this length, which is also that of the correction
    // rows.
    zernikes = Eigen::MatrixXf::Zero(1, 21);
    for (int j = 0; j < std::min(n, 21); ++j)
        zernikes(0, j) = finiteValue(zernikeCoefficients.at(j));
    // Despite its float type, pupilSize is a diameter and is halved here.
    pupilRadius = pupilRadiusFor(pupilSize);
    autorrefractionList = autorrefractionOneEye;
    subjectiveList = subjectiveRefractionOneEye;
    currentGlassesList = currentGlassesOneEye;
    this->cylinderNotation = cylinderNotation;
}

void DetailedResults::setDetailedValuesPDF(QVariantMap autorrefractionOneEye,
                                           QVariantList subjectiveRefractionOneEye,
                                           QVariantList currentGlassesOneEye, int eye)
{
    // An eye without a chosen result comes as an empty map: a perfect eye over the default pupil.
    const QVariant spotSize = autorrefractionOneEye.value(QStringLiteral("spotSize"));
    // A missing spot size is an expected case and takes the default silently; a present but
    // unusable one goes through pupilRadiusFor and is warned about.
    pupilRadius = spotSize.isNull() ? defaultPupilDiameter * 0.5f : pupilRadiusFor(spotSize);
    autorrefractionList.clear();
    // The appending order matters: prescriptionToPWV reads sphere, cylinder and axis by position.
    // An absent key appends an invalid value, which later counts as 0.
    for (const char* key : {"s", "c", "a"})
        autorrefractionList.append(autorrefractionOneEye.value(QLatin1String(key)));
    zernikes = Eigen::MatrixXf::Zero(1, 21);
    // Coefficients are looked up by name, zk0 to zk20, and an absent one becomes 0.
    for (int j = 0; j < 21; ++j)
        zernikes(0, j) = finiteValue(autorrefractionOneEye.value(QStringLiteral("zk%1").arg(j)));
    subjectiveList = subjectiveRefractionOneEye;
    currentGlassesList = currentGlassesOneEye;
    this->eye = eye;
}

Eigen::MatrixXf DetailedResults::uncorrectedRow() const
{
    // Piston and tilts change no picture's sharpness, yet tilt would fill the maps; both
    // roads leave them out, so one result gives one set of pictures.
    Eigen::MatrixXf row = -zernikes;
    // The minimum covers a coefficient row that is still empty because no setter has run.
    row.leftCols(std::min<Eigen::Index>(3, row.cols())).setZero();
    return row;
}

// Fills the caller's three members and returns the corrected row. With a received c4 of 1 µm over
// r = 2 mm, the negated row holds −1; a correction of M = −1.732 D adds +1 and the defocus
// cancels. uncorrectedZernikes must be set before this is called.
Eigen::MatrixXf DetailedResults::correctionFor(const QVariantList& prescription, QList<float>& pwv,
                                               Eigen::MatrixXf& zernikeRow, Eigen::MatrixXf& corrected)
{
    pwv = AberrometryMathLibrary::prescriptionToPWV(prescription);
    zernikeRow = AberrometryMathLibrary::calculateZernikesFromPWV(pwv[0], pwv[1], pwv[2], pupilRadius);
    corrected = calculateCorrectedZernikes(uncorrectedZernikes, zernikeRow);
    return corrected;
}

bool DetailedResults::mayContinue()
{
    const int pause = pauseBetweenKindsMs;
    if (pause > 0) {
        QElapsedTimer waited;
        waited.start();
        // Sleeping in short slices lets a stop request end the pause early.
        while (!stopRequested && waited.elapsed() < pause)
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(5, pause - waited.elapsed())));
    }
    return !stopRequested;
}

void DetailedResults::processKinds(bool reportNames)
{
    // Must come first, since correctionFor adds to this member.
    uncorrectedZernikes = uncorrectedRow();
    if (stopRequested)
        return;
    // The index links both arrays: kinds[k] names the picture made from rows[k].
    const std::array<int, 3> kinds = {Autorrefraction, SubjectiveRefraction, CurrentGlasses};
    // Braced initialisers are evaluated from left to right, on this thread, so the shared member
    // correctedZernikes is not written by two tasks and ends with the current glasses' row.
    const std::array<Eigen::MatrixXf, 3> rows = {
        correctionFor(autorrefractionList, autorrefractionPWV, autorrefractionZernikes,
                      correctedAutorrefraction),
        correctionFor(subjectiveList, subjectivePWV, subjectiveZernikes, correctedSubjective),
        correctionFor(currentGlassesList, currentGlassesPWV, currentGlassesZernikes,
                      correctedCurrentGlasses)};
    // The version that takes an eye paints map pictures for the report; the other sends surface
    // points to the page.
    if (reportNames)
        loadAndProcessZernikes(uncorrectedZernikes, Uncorrected, eye, true);
    else
        loadAndProcessZernikes(uncorrectedZernikes, Uncorrected, true);
    // The corrections are computed side by side (while the maps of the uncorrected eye are
    // still being painted), each with a maths object of its own, and taken up in their
    // order, as if one after the other.
    std::array<std::future<Simulation>, 3> simulations;
    for (size_t k = 0; k < rows.size(); ++k) {
        // The row is captured by value and simulate is const, so the tasks leave the members
        // alone. The policy also permits deferred execution, in which case the work runs inside
        // get() below.
        simulations[k] = std::async(std::launch::async | std::launch::deferred, [this, row = rows[k]] {
            AberrometryMathLibrary maths;
            return simulate(maths, row);
        });
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        adopt(simulations[k].get());
        // A stop skips the pictures but not the loop: the remaining simulations are still
        // collected and adopted.
        if (!mayContinue())
            continue;
        if (reportNames)
            saveImages(letterImage, kinds[k], eye);
        else
            saveImages(letterImage, kinds[k]);
    }
}

void DetailedResults::generateImagesforDetailedResultsPage()
{
    startRun();
    processKinds(false);
    // Waiting here means the files are in place before the signal tells a listener to read them.
    const bool saved = finishPictures();
    emit allImagesSaved(saved && !stopRequested);
}

void DetailedResults::generateImagesFromPrescription()
{
    // Resets the times and the remembered failure of the previous run before the removal below,
    // which already adds to a stage.
    startRun();
    // Pictures of an earlier patient must never stand for this one's, whatever happens below.
    const bool removed = removeReportFiles(eye);
    processKinds(true);
    const bool saved = finishPictures();
    // A file that could not be removed makes the result false even if the new pictures were saved.
    emit allImagesSaved(removed && saved && !stopRequested);
}

void DetailedResults::loadAndProcessZernikes(Eigen::MatrixXf row, int kind, bool withSurfaces)
{
    // The simulation adopts its results first, so letterImage on the next line is the one that
    // belongs to this row.
    const std::optional<zernikePolynomialsOutput> maps = simulateCorrection(row, withSurfaces);
    saveImages(letterImage, kind);
    if (withSurfaces && maps)
        obtainSurfaceRepresentations(*maps);
}

void DetailedResults::loadAndProcessZernikes(Eigen::MatrixXf row, int kind, int eye, bool withMaps)
{
    // The maps take longest: they are started first.
    if (withMaps) {
        zernikePolynomialsOutput maps;
        {
            // The inner scope ends the clock before painting starts, so the basis stage counts
            // just the evaluation.
            const StageClock clock(stages.basis);
            maps = mathLibrary.zernikePolynomials(surfaceGridSize, row, true);
        }
        // The evaluation is moved into the painting tasks, which can then run while this thread
        // goes on to the letter.
        obtainWavefrontImages(std::move(maps), eye);
    }
    adopt(simulate(mathLibrary, row));
    saveImages(letterImage, kind, eye);
}

Eigen::MatrixXf DetailedResults::calculateCorrectedZernikes(Eigen::MatrixXf uncorrected,
                                                            Eigen::MatrixXf correction)
{
    // Eigen requires equal shapes for a sum. On a mismatch the uncorrected row is used as it is,
    // so the run goes on without that correction.
    if (uncorrected.rows() == correction.rows() && uncorrected.cols() == correction.cols()) {
        correctedZernikes = uncorrected + correction;
    } else {
        qWarning().noquote() << "[DetailedResults] calculateCorrectedZernikes: shape mismatch (uncorrected"
                             << uncorrected.rows() << "x" << uncorrected.cols() << ", correction"
                             << correction.rows() << "x" << correction.cols() << ") - skipping correction.";
        correctedZernikes = uncorrected;
    }
    return correctedZernikes;
}

// Negates the coefficients like uncorrectedRow but keeps piston and tilts. With a cylinder
// notation of 1, terms 3 to 5 are replaced by those calculated from the autorefraction, which also
// refreshes autorrefractionPWV.
Eigen::MatrixXf DetailedResults::recalculateZKS()
{
    Eigen::MatrixXf row = -zernikes;
    if (cylinderNotation != 1 || row.size() < 6)
        return row;
    autorrefractionPWV = AberrometryMathLibrary::prescriptionToPWV(autorrefractionList);
    const Eigen::MatrixXf second = AberrometryMathLibrary::calculateZernikesFromPWV(
        autorrefractionPWV[0], autorrefractionPWV[1], autorrefractionPWV[2], pupilRadius);
    for (int j = 3; j <= 5; ++j)
        row.data()[j] = second(0, j);
    return row;
}

// Writes no member: pictures and times go into the returned value, so several calls may run at
// once as long as each has its own maths object. adopt then takes the values over.
DetailedResults::Simulation DetailedResults::simulate(AberrometryMathLibrary& maths,
                                                      const Eigen::MatrixXf& row) const
{
    Simulation out;
    QElapsedTimer clock;
    clock.start();
    const psfOutput result = maths.calculatePSF(row, pupilRadius, letterSide);
    out.psf = result.psf;
    out.arcminAxis = result.arcminAxis;
    out.arcminPitch = result.arcminPitch;
    out.pointSpreadMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    out.optotype = loadOptotype();
    // The pitch travels with the point-spread function because it can differ from the letter's and
    // is needed to resample it.
    out.letter = convolveLetter(out.optotype, out.psf, out.arcminPitch);
    out.letterMs = clock.nsecsElapsed() / 1e6;
    return out;
}

// Meant for the job's thread, since it changes members without a lock. Times of simulations that
// ran side by side are added up, so a stage can exceed the time that passed.
void DetailedResults::adopt(Simulation simulation)
{
    psf = simulation.psf;
    arcminAxis = std::move(simulation.arcminAxis);
    psfArcminPitch = simulation.arcminPitch;
    optotype = simulation.optotype;
    letterImage = simulation.letter;
    stages.pointSpread += simulation.pointSpreadMs;
    stages.letters += simulation.letterMs;
}

// Adopts the simulation and returns the maps if asked for, so an empty result means they were not
// requested.
std::optional<zernikePolynomialsOutput> DetailedResults::simulateCorrection(Eigen::MatrixXf row,
                                                                            bool withMaps)
{
    adopt(simulate(mathLibrary, row));
    std::optional<zernikePolynomialsOutput> maps;
    if (withMaps) {
        const StageClock clock(stages.basis);
        maps = mathLibrary.zernikePolynomials(surfaceGridSize, row, true);
    }
    return maps;
}

QJsonArray DetailedResults::surfacePoints(const Eigen::MatrixXd& map)
{
    QJsonArray points;
    if (map.size() == 0)
        return points;
    cv::Mat values;
    // Eigen stores columns first and OpenCV rows first; eigen2cv handles the difference.
    cv::eigen2cv(map, values);
    cv::Mat reduced;
    cv::resize(values, reduced, cv::Size(), 0.25, 0.25, cv::INTER_LINEAR);
    // Every point is a copy of this one with its values replaced in place, which spares
    // building the keys for each of the thousands of points. Keys are kept sorted:
    // "magnitude", "x", "y".
    const QJsonObject blank{
        {QStringLiteral("x"), 0}, {QStringLiteral("y"), 0}, {QStringLiteral("magnitude"), 0.0}};
    // A 500 grid is reduced to 125 × 125, so h = 62 and the centre sample has offset 0 in both
    // directions.
    const int h = reduced.rows / 2;
    for (int r = 0; r < reduced.rows; ++r) {
        // Rows run along +y and columns along +x, so the angle is θ itself.
        const int dr = r - h;
        const double* row = reduced.ptr<double>(r);
        for (int c = 0; c < reduced.cols; ++c) {
            const int dc = c - h;
            const long radius = std::lround(static_cast<float>(std::sqrt(double(dr * dr + dc * dc))));
            // Points more than h − 2 samples from the centre are dropped, 60 in the 125 grid, and
            // so is every point whose row and column are both odd, which thins the list by about a
            // quarter.
            if (radius > h - 2 || (r % 2 == 1 && c % 2 == 1))
                continue;
            const float a = static_cast<float>(std::atan2(double(dr), double(dc)));
            // Adding 360 makes the angle positive before rounding. An offset of one row down gives
            // −90 + 360 = 270, one row up 450 and then 90, and −0.4° rounds to 360 and becomes 0,
            // so the range is 0 to 359.
            long degrees = std::lround(static_cast<float>(a * 180.0 / M_PI + 360.0));
            if (degrees >= 360)
                degrees -= 360;
            const double v = static_cast<float>(row[c]);
            // Two decimals are kept, and a non-finite value becomes 0 because JSON has no form for
            // it.
            const double magnitude = std::isfinite(v) ? std::round(v * 100.0) / 100.0 : 0.0;
            QJsonObject point = blank;
            // The iterator walks the sorted keys, so these writes must stay in the order
            // magnitude, x, y. The position is polar: x carries the radius in samples and y the
            // angle in degrees.
            auto value = point.begin();
            *value = magnitude;
            *++value = static_cast<int>(radius);
            *++value = static_cast<int>(degrees);
            points.append(point);
        }
    }
    return points;
}

void DetailedResults::obtainSurfaceRepresentations(zernikePolynomialsOutput out)
{
    const StageClock clock(stages.surfaces);
    // An infinite or NaN maximum is sent as 0.
    const auto finiteOrZero = [](float v) {
        return std::isfinite(v) ? v : 0.0f;
    };
    QVariantList zernikeList;
    for (Eigen::Index j = 0; j < zernikes.size(); ++j)
        zernikeList.append(QVariant(zernikes.data()[j]));
    emit sendSurfaces2MainController(
        surfacePoints(out.wavefront), surfacePoints(out.wavefrontLOA), surfacePoints(out.wavefrontHOA),
        static_cast<float>(-AberrometryMathLibrary::letterHalfFieldArcmin), finiteOrZero(out.maxWavefront),
        finiteOrZero(out.maxLOA), finiteOrZero(out.maxHOA), zernikeList);
}

cv::Mat DetailedResults::loadOptotype()
{
    // An E open to the right: five bands of 33 rows, the bars 166 columns wide.
    cv::Mat letter = cv::Mat::zeros(letterSide, letterSide, CV_64F);
    // The bands cover rows 167 to 331. Even bands are the bars, to column 332; odd ones are just
    // the stem, columns 167 to 199. The fixed numbers need a side of at least 333.
    for (int band = 0; band < 5; ++band) {
        const int lastColumn = band % 2 == 0 ? 332 : 199;
        letter(cv::Range(167 + 33 * band, 200 + 33 * band), cv::Range(167, lastColumn + 1)).setTo(1.0);
    }
    // The letter stays CV_64F with plain 0 and 1, which lets conv2 use its rectangle path with
    // five rectangles.
    return letter;
}

cv::Mat DetailedResults::convolveLetter(cv::Mat letter, cv::Mat psf, double psfArcminPitch) const
{
    if (letter.empty())
        return cv::Mat();
    // A refused point-spread function gives a black picture of the letter's size instead of no
    // picture.
    if (psf.empty())
        return cv::Mat::zeros(letter.size(), CV_8U);
    cv::Mat kernel = AberrometryMathLibrary::resamplePSF(
        psf, psfArcminPitch, AberrometryMathLibrary::letterPitchArcmin(letter.cols));
    // No flip: the point-spread function is that of the negated received wavefront,
    // whose +y is the picture's down, so its rows already run as the picture's (and as
    // PSF.png's) and the letter moves the way the patient sees it.
    const cv::Mat blurred = AberrometryMathLibrary::conv2(letter, kernel, QStringLiteral("same"));
    cv::Mat scaled;
    // Each letter is stretched over its own range, so the pictures show the shape of the blur,
    // while their brightness cannot be compared from one correction to another.
    cv::normalize(blurred, scaled, 0, 255, cv::NORM_MINMAX, CV_8U);
    return scaled;
}

QImage DetailedResults::cvMat2QImage(const cv::Mat& image)
{
    QImage picture(image.cols, image.rows, QImage::Format_ARGB32);
    cv::Mat values;
    if (image.channels() > 1)
        cv::extractChannel(image, values, 0);
    else
        values = image;
    // A conversion to another type allocates new storage, so the caller's pixels are not altered
    // although `values` may share them at first.
    values.convertTo(values, CV_64F);
    for (int r = 0; r < values.rows; ++r) {
        const double* in = values.ptr<double>(r);
        QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(r));
        for (int c = 0; c < values.cols; ++c) {
            if (!std::isfinite(in[c])) {
                out[c] = qRgba(0, 0, 0, 0);
                continue;
            }
            // The value is limited before the cast because a double beyond the range of long long
            // has no defined conversion.
            const long long v = static_cast<long long>(std::trunc(std::clamp(in[c], -1e15, 1e15)));
            // The low byte is kept, not the nearest level: 300 becomes 44. A negative number is
            // made transparent below, whatever its byte.
            const int level = static_cast<int>(v & 0xff);
            out[c] = qRgba(level, level, level, v >= 0 ? 255 : 0);
        }
    }
    return picture;
}

double DetailedResults::colourBarTop(float largestAbsolute)
{
    if (!(largestAbsolute > 0.0f) || !std::isfinite(largestAbsolute))
        return 0.0;
    const double scale = std::pow(10.0, colourBarDecimals(largestAbsolute));
    // The bar ends on the rounded number that its label shows: 3.2468 gives 3.25. Zero, negative
    // or non-finite maxima give 0, which mapLevels draws as one middle colour.
    return std::round(largestAbsolute * scale) / scale;
}

QStringList DetailedResults::colourBarLabels(float largestAbsolute)
{
    const double top = colourBarTop(largestAbsolute);
    // Decimals are taken again from the rounded top: 9.996 has two, rounds to 10 and is then
    // labelled 10.0. The labels run from −top to +top in steps of half the top.
    const int decimals = colourBarDecimals(top);
    QStringList labels;
    for (int j = 0; j < 5; ++j)
        labels << DecimalRounding::fixed(top * (j * 0.5 - 1.0), decimals);
    return labels;
}

cv::Mat DetailedResults::mapLevels(const Eigen::MatrixXd& map, double barTop)
{
    cv::Mat levels(static_cast<int>(map.rows()), static_cast<int>(map.cols()), CV_32F);
    for (int r = 0; r < levels.rows; ++r) {
        float* out = levels.ptr<float>(r);
        for (int c = 0; c < levels.cols; ++c) {
            const double v = map(r, c);
            // Zero sits at 127.5 and ±barTop at 255 and 0. Rounding can leave the top just below
            // the largest value, 3.24 for 3.244, and the clamp takes up that small excess.
            const double level = barTop > 0.0 && std::isfinite(v) ? 127.5 * (1.0 + v / barTop) : 127.5;
            out[c] = static_cast<float>(std::clamp(level, 0.0, 255.0));
        }
    }
    return levels;
}

QImage DetailedResults::paintWavefrontMap(cv::Mat values, cv::Mat mask)
{
    cv::Mat v32 = values;
    if (values.type() != CV_32F)
        values.convertTo(v32, CV_32F);
    cv::Mat w32 = mask;
    if (mask.type() != CV_32F)
        mask.convertTo(w32, CV_32F);
    // The shown values (≥ 0) are stretched from their minimum and maximum to 0 … 255; a
    // colour bar holds both ends, so a picture with one keeps its levels as they are.
    float lo = std::numeric_limits<float>::max();
    float hi = std::numeric_limits<float>::lowest();
    for (int r = 0; r < v32.rows; ++r) {
        const float* v = v32.ptr<float>(r);
        for (int c = 0; c < v32.cols; ++c) {
            // Negative values mark places to leave transparent, so they take no part in the range.
            if (v[c] >= 0.0f) {
                lo = std::min(lo, v[c]);
                hi = std::max(hi, v[c]);
            }
        }
    }
    // With nothing to show, lo stays above hi and no stretch is made. If all shown values are
    // equal, the gain of 1 avoids a division by zero and they all become level 0.
    const bool stretch = lo <= hi && (lo != 0.0f || hi != 255.0f);
    const float gain = stretch && hi > lo ? 255.0f / (hi - lo) : 1.0f;
    const std::array<QRgb, 256>& colours = parulaColours();

    QImage picture(v32.cols, v32.rows, QImage::Format_ARGB32);
    for (int r = 0; r < v32.rows; ++r) {
        const float* v = v32.ptr<float>(r);
        const float* w = w32.ptr<float>(r);
        QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(r));
        for (int c = 0; c < v32.cols; ++c) {
            // Either a negative value or a negative mask makes the pixel transparent.
            if (v[c] < 0.0f || w[c] < 0.0f) {
                out[c] = 0u;
                continue;
            }
            const float level = stretch ? (v[c] - lo) * gain : v[c];
            // saturate_cast rounds and limits to 0 to 255, so the table index stays in range.
            out[c] = colours[cv::saturate_cast<uchar>(level)];
        }
    }
    return picture;
}

QImage DetailedResults::paintBarLegend(cv::Mat scaled, float largestAbsolute, cv::Mat mask,
                                       float pupilRadiusMm)
{
    const int rows = scaled.rows;
    const int cols = scaled.cols;
    // The grid's rows run along +y; the picture shows +y up.
    cv::Mat levels;
    if (scaled.type() == CV_32F) {
        cv::flip(scaled, levels, 0);
    } else {
        // Converted into a matrix of its own and then flipped, so the caller's data is left as it
        // was.
        scaled.convertTo(levels, CV_32F);
        cv::flip(levels, levels, 0);
    }
    cv::Mat inside;
    mask.convertTo(inside, CV_32F);
    cv::flip(inside, inside, 0);

    // The canvas starts at −1, which paintWavefrontMap leaves transparent; map and bar are copied
    // in and take their colours in the same pass.
    cv::Mat values(rows + kMapExtraHeight, cols + kMapExtraWidth, CV_32F, cv::Scalar(-1.0));
    levels.copyTo(values(cv::Rect(kMapLeft, kMapTop, cols, rows)));
    cv::Mat bar(kBarLevels, kBarWidth, CV_32F);
    // The factor is close to 255 / 499, so the top row gets 255 and the bottom row 0. These two
    // ends keep paintWavefrontMap from stretching the map's levels away from the labels.
    for (int i = 0; i < kBarLevels; ++i)
        bar.row(i).setTo(std::trunc(static_cast<float>(kBarLevels - 1 - i) * 0.51102203f));
    bar.copyTo(values(cv::Rect(kBarLeft, kMapTop, kBarWidth, kBarLevels)));
    // The mask is 1 around the map, so the bar is not cut away, and −1 outside the pupil inside
    // the map's square.
    cv::Mat outside(values.size(), CV_32F, cv::Scalar(1.0));
    inside.copyTo(outside(cv::Rect(kMapLeft, kMapTop, cols, rows)));
    // Painted premultiplied, which the painter draws fastest, and handed back as it came.
    QImage picture = paintWavefrontMap(values, outside).convertToFormat(QImage::Format_ARGB32_Premultiplied);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = QGuiApplication::font();
    font.setPointSize(kMapFontPoints);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);

    const int centreX = kMapLeft + cols / 2;
    const int centreY = kMapTop + rows / 2;
    const int radius = cols / 2;
    painter.drawEllipse(QRect(kMapLeft, kMapTop, cols, rows));
    // Picture rows grow downwards, so the sine is subtracted to put 90° at the top. The ticks
    // reach 5 pixels inwards from the circle.
    for (int angle = 0; angle < 360; angle += 45) {
        const double a = angle * 0.017453292519943295;
        const int ox = static_cast<int>(centreX + radius * std::cos(a));
        const int oy = static_cast<int>(centreY - radius * std::sin(a));
        const int ix = static_cast<int>(centreX + (radius - 5) * std::cos(a));
        const int iy = static_cast<int>(centreY - (radius - 5) * std::sin(a));
        painter.drawLine(ox, oy, ix, iy);
        const QString label = QString::number(angle) + QChar(0x00B0);
        const QRect box = painter.boundingRect(QRect(), Qt::AlignLeft, label);
        const int w = box.width();
        const int h = box.height();
        // drawText takes the left end of the baseline, so labels on the left half move out by
        // their width and labels on the lower half by their height. The switch then nudges those
        // on the axes.
        int x = ix < centreX ? ox - w : ox;
        int y = iy > centreY ? oy + h : oy;
        switch (angle) {
        case 0:
            x += h / 4;
            y += h / 4;
            break;
        case 90:
            x -= h / 2;
            y -= h / 4;
            break;
        case 180:
            x -= h / 4;
            y += h / 4;
            break;
        case 270:
            x += h;
            break;
        default:
            break;
        }
        painter.drawText(QPoint(x, y), label);
    }

    const int scaleY = kMapTop + rows + 47;
    painter.drawLine(kMapLeft, scaleY, kMapLeft + cols, scaleY);
    // Twice the radius, rounded to hundredths: 2.345 mm gives 469 / 100 = 4.69 mm.
    const float diameter = std::round(pupilRadiusMm * 200.0f) / 100.0f;
    painter.drawText(QPoint(kMapLeft + 205, scaleY + 25),
                     DecimalRounding::fixed(diameter, 2) + QStringLiteral(" mm"));
    painter.drawLine(kMapLeft, scaleY - 5, kMapLeft, scaleY + 5);
    painter.drawLine(kMapLeft + cols, scaleY - 5, kMapLeft + cols, scaleY + 5);

    painter.drawRect(QRect(kBarLeft, kMapTop, kBarWidth, kBarLevels));
    painter.drawText(QPoint(kBarLeft + 4, kMapTop + kBarLevels + 20), QStringLiteral("\u00B5m"));
    const QStringList labels = colourBarLabels(largestAbsolute);
    // The labels end left of the ticks; a face too wide for the room is made smaller.
    int widest = 0;
    for (const QString& label : labels)
        widest = std::max(widest, painter.boundingRect(QRect(), Qt::AlignCenter, label).width());
    // The labels have 54 pixels: the 71 left of the bar, less 15 for ticks and gap and 2 at the
    // edge. One 60 wide would scale the font by 0.9.
    const int room = kBarLeft - 15 - 2;
    if (widest > room) {
        QFont smaller = font;
        smaller.setPointSizeF(font.pointSizeF() * room / widest);
        painter.setFont(smaller);
    }
    for (int j = 0; j < labels.size(); ++j) {
        // Ticks go upwards from the bar's lower end, so label 0, −top, meets level 0 and label 4
        // meets level 255.
        const int y = kMapTop + kBarLevels - 125 * j;
        painter.drawLine(kBarLeft - 10, y, kBarLeft - 1, y);
        const QRect box = painter.boundingRect(QRect(), Qt::AlignCenter, labels[j]);
        painter.drawText(QPoint(kBarLeft - 15 - box.width(), y + box.height() / 4), labels[j]);
    }
    // Painting is ended before the picture is converted, since the painter must not still be
    // active on it.
    painter.end();
    return picture.convertToFormat(QImage::Format_ARGB32);
}

void DetailedResults::obtainWavefrontImages(zernikePolynomialsOutput out, int eye)
{
    // One evaluation is shared by the three tasks and lives until the last of them is done,
    // without copying its matrices.
    const auto evaluation = std::make_shared<const zernikePolynomialsOutput>(std::move(out));
    cv::Mat mask;
    cv::eigen2cv(evaluation->mask, mask);
    const QStringList names = mapFileNames(eye);
    // The radius is copied so that the tasks do not read the member while the job goes on.
    const float radius = pupilRadius;
    // Each picture is painted, encoded and written on a thread of its own.
    for (int k = 0; k < 3; ++k) {
        // Captured by value, k and the shared evaluation stay valid after the loop. The order 0,
        // 1, 2 must match that of mapFileNames.
        startPictureWrite(StageOfMaps, [=, this] {
            const Eigen::MatrixXd& map = k == 0
                                             ? evaluation->wavefront
                                             : (k == 1 ? evaluation->wavefrontLOA : evaluation->wavefrontHOA);
            const float largest =
                k == 0 ? evaluation->maxWavefront : (k == 1 ? evaluation->maxLOA : evaluation->maxHOA);
            const QImage picture =
                paintBarLegend(mapLevels(map, colourBarTop(largest)), largest, mask, radius);
            const bool saved = writePicture(picture, names[k]);
            if (!saved)
                qWarning().noquote() << kTag << "Could not write" << names[k];
            return saved;
        });
    }
}

// Queues a write and returns a second handle to it, which is why the future is shared:
// finishPictures and a later write may both wait for it. pictureWrites has no lock, so calls
// belong on the job's thread.
std::shared_future<DetailedResults::PictureWrite>
DetailedResults::startPictureWrite(Stage stage, std::function<bool()> write)
{
    pictureWrites.push_back(std::async(std::launch::async | std::launch::deferred, [stage, write] {
                                QElapsedTimer clock;
                                clock.start();
                                const bool saved = write();
                                return PictureWrite{stage, saved, clock.nsecsElapsed() / 1e6};
                            }).share());
    return pictureWrites.back();
}

bool DetailedResults::finishPictures()
{
    bool saved = true;
    for (const std::shared_future<PictureWrite>& write : pictureWrites) {
        // get() waits for the task, or runs it now if it was deferred. The result is combined
        // without a short cut, so a failed write does not keep the later ones from being awaited.
        const PictureWrite& done = write.get();
        saved &= done.saved;
        // The maps are written side by side, the grey pictures one kind after the other.
        if (done.stage == StageOfMaps)
            stages.maps = std::max(stages.maps, done.milliseconds);
        else
            stages.files += done.milliseconds;
    }
    // With the list emptied, a further call, such as the destructor's, finds nothing to wait for
    // and returns true.
    pictureWrites.clear();
    lastGreyWrite = {};
    return saved;
}

QString DetailedResults::letterFileName(int kind)
{
    switch (kind) {
    case Autorrefraction:
        return QStringLiteral("LetterConvAutorrefraction.png");
    case SubjectiveRefraction:
        return QStringLiteral("LetterConvSubjectiveRefraction.png");
    case CurrentGlasses:
        return QStringLiteral("LetterConvCurrentGlasses.png");
    default:
        return QStringLiteral("LetterConvUncorrected.png");
    }
}

QString DetailedResults::letterFileName(int kind, int eye)
{
    QString name = letterFileName(kind);
    // Removes ".png" so that the eye goes before the extension: LetterConvUncorrectedOD.png. An
    // eye of 1 gives OD and any other value OS.
    name.chop(4);
    return name + (eye == 1 ? QStringLiteral("OD.png") : QStringLiteral("OS.png"));
}

QStringList DetailedResults::mapFileNames(int eye)
{
    const QString ending = eye == 1 ? QStringLiteral("_OD.png") : QStringLiteral("_OS.png");
    return {QStringLiteral("wavefrontMap_LOAHOA") + ending, QStringLiteral("wavefrontMap_LOA") + ending,
            QStringLiteral("wavefrontMap_HOA") + ending};
}

// The names have to agree with what the writers use, because removeReportFiles deletes by this
// list. PSF.png is not part of it.
QStringList DetailedResults::reportFileNames(int eye)
{
    QStringList names;
    for (int kind : {Uncorrected, Autorrefraction, SubjectiveRefraction, CurrentGlasses})
        names << letterFileName(kind, eye);
    return names + mapFileNames(eye);
}

bool DetailedResults::removeReportFiles(int eye)
{
    const StageClock clock(stages.removal);
    bool removed = true;
    for (const QString& name : reportFileNames(eye)) {
        // The directory is joined without a separator, so imagesDir has to end with one.
        QFile file(imagesDir + name);
        // A missing file is no failure, and after a failed removal the remaining files are still
        // tried.
        if (file.exists() && !file.remove()) {
            qWarning().noquote() << kTag << "Could not remove the earlier" << name;
            removed = false;
        }
    }
    return removed;
}

bool DetailedResults::writePicture(const cv::Mat& pixels, const QString& fileName) const
{
    // Tuned for speed (one filter, fastest deflate): a few times faster than Qt's encoder
    // for the same pixels.
    if (pixels.empty() || pixels.depth() != CV_8U)
        return false;
    // The row step is passed on because a matrix may be a view or have padded rows, where width
    // times channels would be wrong.
    const std::vector<uchar> png =
        PngEncoder::encode(pixels.data, pixels.cols, pixels.rows, pixels.channels(), pixels.step[0]);
    if (png.empty())
        return false;
    QString error;
    if (writeWhole(imagesDir + fileName, png, error))
        return true;
    // The pictures are written side by side: the first failure is the one told.
    QMutexLocker lock(&failureMutex);
    // Just failures of the file write are remembered here; an empty or unencodable picture returns
    // false above without a record.
    if (!failure)
        failure = PictureFailure{imagesDir + fileName, error};
    return false;
}

// Returns a copy under the lock, or an empty record if no write has failed since startRun.
DetailedResults::PictureFailure DetailedResults::pictureFailure() const
{
    QMutexLocker lock(&failureMutex);
    return failure.value_or(PictureFailure{});
}

void DetailedResults::startRun()
{
    // The stages have no lock of their own, so they are reset before the run starts any task.
    stages = {};
    QMutexLocker lock(&failureMutex);
    failure.reset();
}

bool DetailedResults::writePicture(const QImage& picture, const QString& fileName) const
{
    // Blue, green, red and alpha bytes, as the encoder takes them.
    QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    cv::Mat pixels;
    // An ARGB32 pixel is one 32-bit number, which lies in memory as blue, green, red, alpha on
    // little-endian machines alone; otherwise the channels are reordered. The matrix borrows the
    // image's memory, so `argb` has to outlive the write.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        pixels = cv::Mat(argb.height(), argb.width(), CV_8UC4, argb.bits(),
                         static_cast<size_t>(argb.bytesPerLine()));
    } else {
        argb.convertTo(QImage::Format_RGBA8888);
        const cv::Mat rgba(argb.height(), argb.width(), CV_8UC4, argb.bits(),
                           static_cast<size_t>(argb.bytesPerLine()));
        cv::cvtColor(rgba, pixels, cv::COLOR_RGBA2BGRA);
    }
    return writePicture(pixels, fileName);
}

void DetailedResults::writeLetterAndPointSpread(const cv::Mat& letter, const QString& letterName,
                                                bool reportNames)
{
    // The point-spread function inverted (black at its peak) in a white frame of 100 pixels.
    cv::Mat canvas(psf.rows + 200, psf.cols + 200, CV_8U, cv::Scalar(255));
    // Without a point-spread function the canvas stays a white square of 200 × 200.
    if (!psf.empty()) {
        cv::Mat scaled;
        cv::normalize(psf, scaled, 0, 255, cv::NORM_MINMAX, CV_8U);
        // The target is a view of the canvas with matching size and type, so the subtraction
        // writes straight into the frame.
        cv::subtract(cv::Scalar(255), scaled, canvas(cv::Rect(100, 100, psf.cols, psf.rows)));
    }
    // Both pictures are finished on the job's thread, so the task holds pixels of its own and the
    // next adopt may replace psf meanwhile.
    cv::Mat letterBytes;
    if (!letter.empty())
        cv::normalize(letter, letterBytes, 0, 255, cv::NORM_MINMAX, CV_8U);
    // Written while the job computes the next correction. Every correction replaces
    // "PSF.png", so each write waits for the one before: the file ends with the last one's.
    const std::shared_future<PictureWrite> previous = lastGreyWrite;
    lastGreyWrite =
        startPictureWrite(StageOfFiles, [=, this] {
            // Opaque grey pictures: written as grey PNGs.
            const bool letterSaved = writePicture(letterBytes, letterName);
            // The handle is empty for the first write after finishPictures. The letter needs no
            // such wait because its name differs by kind.
            if (previous.valid())
                previous.wait();
            const bool psfSaved = writePicture(canvas, QStringLiteral("PSF.png"));
            if (!(letterSaved && psfSaved)) {
                if (reportNames)
                    qWarning().noquote()
                        << "[DetailedResults - SaveImages() -- There were an error while saving PSF]";
                else
                    qWarning().noquote() << kTag << "Could not write" << letterName << "or PSF.png";
            }
            return letterSaved && psfSaved;
        });
}

void DetailedResults::saveImages(cv::Mat letterImage, int kind)
{
    // These names carry no eye, so a later run for the other eye overwrites the pictures.
    writeLetterAndPointSpread(letterImage, letterFileName(kind), false);
}

void DetailedResults::saveImages(cv::Mat letterImage, int kind, int eye)
{
    writeLetterAndPointSpread(letterImage, letterFileName(kind, eye), true);
}
