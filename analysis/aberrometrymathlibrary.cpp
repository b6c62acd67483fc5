/*
 * Turns refractions and Zernike coefficients into wavefront maps, point-spread functions and
 * blurred letters. A prescription becomes a power vector and then second-order coefficients; a
 * coefficient row is evaluated on a cached grid, either as a map or as the phase of a pupil whose
 * Fourier transform gives the point-spread function. That function is then resampled to the
 * letter's pitch and convolved with the letter. The conversions and image helpers are static and
 * keep no state, but zernikePolynomials and calculatePSF change the members mask, axis and grids,
 * so two threads must not share one object.
 */
#include "aberrometrymathlibrary.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

const char* const kTag = "[AberrometryMathLibrary]";

// The literal is rounded to float before it is widened, so the constant differs from the double
// 0.785 by less than 3e-8. Dropping the suffix changes every phase slightly.
constexpr double kWavelengthUm = static_cast<double>(0.785f);
constexpr double kArcminToRad = M_PI / (180.0 * 60.0);
// The field of a point-spread function covers the steepest ray of the wavefront with this
// margin, plus this many λ/D of diffraction rings.
constexpr double kRayFieldMargin = 1.25;
constexpr double kDiffractionHalfField = 20.0;
// Fewest pupil samples across the diameter.
constexpr double kMinPupilSamples = 64.0;
// conv2 "same" adds rectangles of constant value through summed areas while an image is
// made of at most this many of them, and filters sample by sample otherwise.
constexpr size_t kMaxLetterRectangles = 256;

// N values from −1 to +1, the last exactly +1; a single sample is +1.
std::vector<double> pupilCoordinates(unsigned int n)
{
    // For n = 5 the step is 0.5 and the values are −1, −0.5, 0, 0.5, 1. The loop tests k + 1 < n
    // because n − 1 would wrap round for an unsigned n of 0, and the last value is set directly so
    // that rounding cannot push it past the pupil's edge.
    std::vector<double> v(n);
    const double step = n > 1 ? 2.0 / (n - 1) : 0.0;
    for (unsigned int k = 0; k + 1 < n; ++k)
        v[k] = -1.0 + k * step;
    if (n > 0)
        v[n - 1] = 1.0;
    return v;
}

float largestMagnitude(const Eigen::MatrixXd& map)
{
    // maxCoeff needs at least one element, so an empty map is answered with 0 first.
    return map.size() == 0 ? 0.0f : static_cast<float>(map.cwiseAbs().maxCoeff());
}

// Entry i of a refraction list as a number; missing, non-numeric or non-finite entries are 0.
double refractionValue(const QList<QVariant>& refraction, int i)
{
    if (i >= refraction.size())
        return 0.0;
    bool ok = false;
    const double v = refraction.at(i).toDouble(&ok);
    // Text such as "abc" fails the conversion and "nan" fails the finiteness test; both end as 0,
    // so the callers can calculate without further checks.
    return ok && std::isfinite(v) ? v : 0.0;
}

struct ValueRectangle
{
    int r0, r1, c0, c1; // inclusive
    double value;
};

// The image as rectangles of constant non-zero value (runs of a row merged with the same
// run of the rows below); false when it takes more than `limit` rectangles.
bool valueRectangles(const cv::Mat& image, size_t limit, std::vector<ValueRectangle>& rectangles)
{
    // `open` holds the rectangles that reached the previous row and `next` those that reach the
    // current one. On a false return the output vector is partly filled and must not be used.
    rectangles.clear();
    std::vector<ValueRectangle> open;
    std::vector<ValueRectangle> next;
    for (int r = 0; r < image.rows; ++r) {
        const double* row = image.ptr<double>(r);
        next.clear();
        for (int c = 0; c < image.cols;) {
            if (row[c] == 0.0) {
                ++c;
                continue;
            }
            int end = c;
            while (end + 1 < image.cols && row[end + 1] == row[c])
                ++end;
            // A run continues a rectangle when both column ends and the value agree exactly. A run
            // that is one column wider starts a new rectangle, so a letter E with bars and gaps of
            // different width gives five.
            auto same = std::find_if(open.begin(), open.end(), [&](const ValueRectangle& o) {
                return o.c0 == c && o.c1 == end && o.value == row[c];
            });
            if (same != open.end()) {
                same->r1 = r;
                next.push_back(*same);
                // Taking the continued rectangle out of `open` leaves there just those that ended
                // on the row above, which are moved to the result after the row.
                open.erase(same);
            } else {
                next.push_back({r, r, c, end, row[c]});
            }
            c = end + 1;
        }
        rectangles.insert(rectangles.end(), open.begin(), open.end());
        open.swap(next);
        if (rectangles.size() + open.size() > limit)
            return false;
    }
    // Rectangles that touch the last row have no following row to close them, so they are added
    // here.
    rectangles.insert(rectangles.end(), open.begin(), open.end());
    return true;
}

// out(i, j) = Σ_q image(q) · kernel(i − q + centre): each rectangle of constant value adds
// its value times the kernel's sum over the rectangle's shifted window.
cv::Mat convolveRectangles(const std::vector<ValueRectangle>& rectangles, cv::Size size,
                           const cv::Mat& kernel)
{
    cv::Mat sums;
    // The integral has one row and column more than the kernel: sums(a, b) is the sum of the
    // kernel rows below a and columns below b. Any window's sum then takes four lookups, whatever
    // the kernel's size.
    cv::integral(kernel, sums, CV_64F);
    const int kr = kernel.rows;
    const int kc = kernel.cols;
    const int cy = kr / 2;
    const int cx = kc / 2;
    cv::Mat out = cv::Mat::zeros(size, CV_64F);
    std::vector<int> b0(size.width);
    std::vector<int> b1(size.width);
    for (const ValueRectangle& rect : rectangles) {
        // These limits bound the output samples whose shifted window still meets the kernel, cut
        // to the picture. With a kernel 3 wide (cx = 1) and rectangle columns 4 to 6, j runs from
        // 3 to 7.
        const int iFirst = std::max(0, rect.r0 - cy);
        const int iLast = std::min(size.height - 1, rect.r1 + kr - 1 - cy);
        const int jFirst = std::max(0, rect.c0 - cx);
        const int jLast = std::min(size.width - 1, rect.c1 + kc - 1 - cx);
        for (int j = jFirst; j <= jLast; ++j) {
            // Kernel columns b0 up to but excluding b1 contribute. In the example above, j = 3
            // gives 0 and 1, just the first kernel column, and j = 5 gives 0 and 3, the whole
            // width. They are the same for all rows, so they are worked out once per rectangle.
            b0[j] = std::max(0, j - rect.c1 + cx);
            b1[j] = std::min(kc - 1, j - rect.c0 + cx) + 1;
        }
        for (int i = iFirst; i <= iLast; ++i) {
            const int a0 = std::max(0, i - rect.r1 + cy);
            const int a1 = std::min(kr - 1, i - rect.r0 + cy) + 1;
            const double* top = sums.ptr<double>(a0);
            const double* bottom = sums.ptr<double>(a1);
            double* o = out.ptr<double>(i);
            for (int j = jFirst; j <= jLast; ++j)
                o[j] += rect.value * (bottom[b1[j]] - bottom[b0[j]] - top[b1[j]] + top[b0[j]]);
        }
    }
    return out;
}

// Weights that move samples of pitch `from` (centred, `half` on each side) onto samples of
// pitch `to` (`targetHalf` on each side): the share of each source sample's width that
// falls into each target sample.
std::vector<std::vector<std::pair<int, double>>> overlapWeights(int half, double from, int targetHalf,
                                                                double to)
{
    std::vector<std::vector<std::pair<int, double>>> weights(2 * targetHalf + 1);
    for (int i = 0; i <= 2 * targetHalf; ++i) {
        const double lo = (i - targetHalf - 0.5) * to;
        const double hi = (i - targetHalf + 0.5) * to;
        // The index limits come from solving the sample edges for k and are cut to the source. For
        // half = 1, from = 1, to = 2 and targetHalf = 1, the middle target spans −1 to 1 and
        // receives sources 0, 1 and 2 with weights 0.5, 1 and 0.5.
        const int kFirst = std::max(0, static_cast<int>(std::floor(lo / from + half + 0.5)));
        const int kLast = std::min(2 * half, static_cast<int>(std::ceil(hi / from + half - 0.5)));
        for (int k = kFirst; k <= kLast; ++k) {
            const double overlap =
                std::min(hi, (k - half + 0.5) * from) - std::max(lo, (k - half - 0.5) * from);
            // Rounding in floor and ceil can let in a neighbour that merely touches the target's
            // edge; its overlap is zero or negative and is dropped.
            if (overlap > 0.0)
                weights[i].push_back({k, overlap / from});
        }
    }
    return weights;
}

} // namespace

// Gives 1 for n = 0 and n = 1. The product fits a 32-bit unsigned int up to n = 12 (479001600);
// larger arguments wrap.
unsigned int AberrometryMathLibrary::factorial(unsigned int n)
{
    unsigned int product = 1;
    for (unsigned int k = 2; k <= n; ++k)
        product *= k;
    return product;
}

Eigen::Vector2d AberrometryMathLibrary::single2doubleZ(unsigned int j)
{
    // Within order n, the root of 2j + 1 lies between n + 0.5 and n + 1.5, so rounding it gives n
    // + 1. For j = 7 the root is 3.87, which rounds to 4, so n = 3 and m = 14 − 15 = −1.
    const double n = std::trunc(std::sqrt(2.0 * j + 1.0) + 0.5) - 1.0;
    const double m = 2.0 * j - n * (n + 2.0);
    return {n, m};
}

// Keeps at most two grids, ordered by last use, so alternating between a map grid and a pupil grid
// does not rebuild either. The returned reference points into the vector and holds only until the
// next call, which may insert, rotate or remove elements.
const ZernikeGrid& AberrometryMathLibrary::gridFor(const std::vector<double>& xs,
                                                   const std::vector<double>& ys, int order)
{
    auto found = std::find_if(grids.begin(), grids.end(),
                              [&](const ZernikeGrid& g) { return g.matches(xs, ys, order); });
    if (found == grids.end()) {
        grids.insert(grids.begin(), ZernikeGrid(xs, ys, order));
        if (grids.size() > 2)
            grids.pop_back();
    } else {
        std::rotate(grids.begin(), found, found + 1);
    }
    return grids.front();
}

zernikePolynomialsOutput AberrometryMathLibrary::zernikePolynomials(unsigned int N,
                                                                    Eigen::MatrixXf coefficients, bool split)
{
    zernikePolynomialsOutput out;
    if (N == 0) {
        mask.resize(0, 0);
        return out;
    }
    const int count = static_cast<int>(coefficients.size());
    const float* c = coefficients.data();
    // The order of the full series chooses the grid even when the split is asked for, so the same
    // grid serves the lower and the higher terms.
    const ZernikeSeries all(c, count, 0, count - 1);
    const std::vector<double> xs = pupilCoordinates(N);
    const ZernikeGrid& grid = gridFor(xs, xs, all.order());

    mask = grid.mask();
    if (split) {
        const ZernikeSeries lower(c, count, 0, 5);
        const ZernikeSeries higher(c, count, 6, count - 1);
        out.wavefrontLOA = grid.evaluate(lower);
        out.wavefrontHOA = grid.evaluate(higher);
        out.maxLOA = largestMagnitude(out.wavefrontLOA);
        out.maxHOA = largestMagnitude(out.wavefrontHOA);
        // The sum of the two parts stands in for a third evaluation of the whole series.
        out.wavefront = out.wavefrontLOA + out.wavefrontHOA;
    } else {
        out.wavefront = grid.evaluate(all);
    }
    // Outside the pupil the samples hold the value at its centre when the maximum is taken.
    out.maxWavefront = largestMagnitude(out.wavefront);
    // One flat index names the same sample in both matrices because they share shape and storage
    // order. The maxima are taken by now, so clearing the outside does not alter them.
    double* w = out.wavefront.data();
    const double* inside = mask.data();
    for (Eigen::Index i = 0; i < out.wavefront.size(); ++i)
        if (inside[i] < 0.0)
            w[i] = 0.0;
    out.mask = mask;
    return out;
}

cv::Mat AberrometryMathLibrary::scaleMat(const cv::Mat& map)
{
    cv::Mat scaled;
    if (map.empty())
        return scaled;
    double lo = 0.0;
    double hi = 0.0;
    // minMaxLoc takes a single channel, so the channels are laid side by side; all of them share
    // one minimum and maximum and are scaled alike.
    cv::minMaxLoc(map.reshape(1), &lo, &hi);
    // A flat map would divide by zero below and a non-finite one has no usable range, so both give
    // an all-zero picture of the same size and channel count.
    if (!(std::isfinite(lo) && std::isfinite(hi)) || hi <= lo)
        return cv::Mat::zeros(map.size(), CV_MAKETYPE(CV_8U, map.channels()));
    // The minimum goes to 0 and the maximum to 255. For values from −1 to 3 the factor and the
    // offset are both 63.75, so 1 lands on 127.5 before rounding.
    map.convertTo(scaled, CV_8U, 255.0 / (hi - lo), -255.0 * lo / (hi - lo));
    return scaled;
}

// Returns M, J0, J45 in that order. For −2 / −1 × 90, M is −2.5, J0 is −0.5 and J45 is 0 up to
// rounding. A short or empty list counts as zeros and gives a zero vector.
QList<float> AberrometryMathLibrary::prescriptionToPWV(const QList<QVariant>& refraction)
{
    const float sphere = static_cast<float>(refractionValue(refraction, 0));
    const float cylinder = static_cast<float>(refractionValue(refraction, 1));
    const float axisDegrees = static_cast<float>(refractionValue(refraction, 2));
    const float doubledAxis = axisDegrees + axisDegrees;
    const double radians = doubledAxis * 3.141592653589793 / 180.0;
    const float M = sphere + 0.5f * cylinder;
    const float J0 = static_cast<float>(std::cos(radians) * cylinder * -0.5);
    const float J45 = static_cast<float>(std::sin(radians) * cylinder * -0.5);
    return {M, J0, J45};
}

Eigen::MatrixXf AberrometryMathLibrary::calculateZernikesFromPWV(double M, double J0, double J45,
                                                                 float pupilRadius)
{
    Eigen::MatrixXf row = Eigen::MatrixXf::Zero(1, 21);
    // The divisors below are 2√6 and 4√3. M = −2 D over a radius of 3 mm gives f = −9 and c4 = 18
    // / 6.928 = 2.598 µm.
    const double f = -(static_cast<double>(pupilRadius) * static_cast<double>(pupilRadius));
    const double c3 = J45 * f / 4.898979485566356;
    const double c4 = M * f / 6.928203230275509;
    const double c5 = J0 * f / 4.898979485566356;
    // All three terms are stored or none: one non-finite term leaves the whole row at zero instead
    // of a half-built correction.
    if (std::isfinite(c3) && std::isfinite(c4) && std::isfinite(c5)) {
        row(0, 3) = static_cast<float>(c3);
        row(0, 4) = static_cast<float>(c4);
        row(0, 5) = static_cast<float>(c5);
    }
    return row;
}

QList<float> AberrometryMathLibrary::calculatePWVFromZernikes(const Eigen::MatrixXf& coefficients,
                                                              float pupilRadius)
{
    const double r2 = static_cast<double>(pupilRadius) * pupilRadius;
    // The inverse of calculateZernikesFromPWV needs indices 3 to 5 and a positive radius. The test
    // is written as a negation so that a NaN radius is caught too.
    if (coefficients.size() < 6 || !(r2 > 0.0) || !std::isfinite(r2))
        return {0.0f, 0.0f, 0.0f};
    const float* c = coefficients.data();
    const double M = -4.0 * std::sqrt(3.0) * c[4] / r2;
    const double J0 = -2.0 * std::sqrt(6.0) * c[5] / r2;
    const double J45 = -2.0 * std::sqrt(6.0) * c[3] / r2;
    return {static_cast<float>(M), static_cast<float>(J0), static_cast<float>(J45)};
}

QList<double> AberrometryMathLibrary::pwvToPrescription(double M, double J0, double J45)
{
    const double magnitude = std::hypot(J0, J45);
    if (magnitude == 0.0)
        return {M, 0.0, 0.0};
    const double cylinder = -2.0 * magnitude;
    // Half the angle lies in (−90, 90], and adding 180 to what is not positive gives (0, 180]. M =
    // −2.5, J0 = −0.5, J45 = 0 gives cylinder −1, axis 90 and sphere −2; a J0 of +0.5 gives axis
    // 180 rather than 0.
    double axisDegrees = 0.5 * std::atan2(J45, J0) * 180.0 / M_PI;
    if (axisDegrees <= 0.0)
        axisDegrees += 180.0;
    return {M - cylinder / 2.0, cylinder, axisDegrees};
}

QList<QVariant> AberrometryMathLibrary::propagateSCA(const QList<QVariant>& refraction)
{
    constexpr double vertex = 0.0465;
    const double S = refractionValue(refraction, 0);
    const double C = refractionValue(refraction, 1);
    const double A = refractionValue(refraction, 2);
    // The two principal meridians, S and S + C, are moved separately, and the new cylinder is
    // their difference. For −4 / −2 the divisors are 1.186 and 1.279, giving a sphere of −3.373
    // and a cylinder of −1.318; the axis is unchanged.
    const double d1 = 1.0 - vertex * S;
    const double d2 = 1.0 - vertex * (S + C);
    // A meridian whose focal point lies at the new vertex has no finite power there.
    if (std::abs(d1) < 1e-9 || std::abs(d2) < 1e-9) {
        qWarning().noquote() << kTag
                             << "A principal meridian focuses at the vertex distance; the refraction is"
                             << "left unpropagated.";
        return {S, C, A};
    }
    const double sphere = S / d1;
    return {sphere, (S + C) / d2 - sphere, A};
}

void AberrometryMathLibrary::zeropad(ComplexMatrix& matrix, float factor)
{
    // The factor scales the intervals between samples, not their number: 5 rows with factor 2
    // become 9. zerocut with the same factor leads back from 9 to 5.
    const int rows = static_cast<int>((matrix.rows() - 1) * factor + 1.0f);
    const int cols = static_cast<int>((matrix.cols() - 1) * factor + 1.0f);
    zeropad(matrix, rows, cols);
}

void AberrometryMathLibrary::zeropad(ComplexMatrix& matrix, int rows, int cols)
{
    // Padding does not shrink: a requested size below the matrix's own is raised to it.
    rows = std::max(rows, static_cast<int>(matrix.rows()));
    cols = std::max(cols, static_cast<int>(matrix.cols()));
    ComplexMatrix padded = ComplexMatrix::Zero(rows, cols);
    // With an odd matrix in an even size the centre lands one sample early: 5 in 8 puts it at
    // index 3. For calculatePSF this is harmless, since shifting the pupil changes the phase of
    // its transform and not the intensity.
    padded.block((rows - matrix.rows()) / 2, (cols - matrix.cols()) / 2, matrix.rows(), matrix.cols()) =
        matrix;
    matrix.swap(padded);
}

void AberrometryMathLibrary::fftshift(cv::Mat& image)
{
    // A circular shift that moves element (0, 0) to (⌊R/2⌋, ⌊C/2⌋), for odd sizes as well.
    const int R = image.rows;
    const int C = image.cols;
    if (R == 0 || C == 0)
        return;
    const int cy = R / 2;
    const int cx = C / 2;
    cv::Mat shifted(image.size(), image.type());
    // For 5 rows, rows 0 to 2 move to 2 to 4 and rows 3 and 4 move to 0 and 1. The split is taken
    // from the far end because an odd size has blocks of unequal height.
    const int rowSplit = R - cy;
    const int colSplit = C - cx;
    auto move = [&](int fromRow, int fromCol, int toRow, int toCol, int h, int w) {
        if (h > 0 && w > 0)
            image(cv::Rect(fromCol, fromRow, w, h)).copyTo(shifted(cv::Rect(toCol, toRow, w, h)));
    };
    move(0, 0, cy, cx, rowSplit, colSplit);
    move(0, colSplit, cy, 0, rowSplit, cx);
    move(rowSplit, 0, 0, cx, cy, colSplit);
    move(rowSplit, colSplit, 0, 0, cy, cx);
    // Copied back into the existing buffer rather than reassigned, so other headers on the same
    // pixels see the shifted image too.
    shifted.copyTo(image);
}

void AberrometryMathLibrary::zerocut(cv::Mat& image, float factor)
{
    const int rows = static_cast<int>(std::nearbyint((image.rows - 1) / factor + 1.0f));
    const int cols = static_cast<int>(std::nearbyint((image.cols - 1) / factor + 1.0f));
    zerocut(image, rows, cols);
}

void AberrometryMathLibrary::zerocut(cv::Mat& image, int rows, int cols)
{
    // Centred on the zero frequency that fftshift put at (⌊R/2⌋, ⌊C/2⌋).
    rows = std::clamp(rows, 0, image.rows);
    cols = std::clamp(cols, 0, image.cols);
    // The sample at index R/2 lands at rows/2 of the cut: cutting 8 rows to 5 starts at 2, and the
    // old index 4 becomes 2.
    const int top = std::clamp(image.rows / 2 - rows / 2, 0, image.rows - rows);
    const int left = std::clamp(image.cols / 2 - cols / 2, 0, image.cols - cols);
    // The result is a view into the larger buffer, without a copy, so its rows need not be
    // contiguous.
    image = image(cv::Rect(left, top, cols, rows));
}

psfOutput AberrometryMathLibrary::calculatePSF(Eigen::MatrixXf coefficients, float pupilRadius, int gridSize)
{
    psfOutput out;
    // Cleared before the checks so that a refused call does not leave the axis of an earlier one.
    axis.resize(0);
    if (!(std::isfinite(pupilRadius) && pupilRadius >= minPupilRadiusMm) || gridSize < 3 ||
        !coefficients.allFinite()) {
        qWarning().noquote() << kTag << "No point-spread function: the pupil radius is under"
                             << minPupilRadiusMm << "mm or not a number, or a coefficient is not a number.";
        return out;
    }
    const double radius = pupilRadius;
    const double diameter = 2.0 * radius;
    const double lambdaMm = kWavelengthUm * 1e-3;
    const int count = static_cast<int>(coefficients.size());
    const ZernikeSeries series(coefficients.data(), count, 0, count - 1);

    // The steepest ray leaves at this angle (a slope in µm per mm is an angle in mrad). The
    // transform's field, λ over the pupil sample spacing, must hold it or the blur folds
    // back into the picture.
    const double rayAngle = series.maxSlope() / radius * 1e-3;
    const double halfField = kRayFieldMargin * rayAngle + kDiffractionHalfField * lambdaMm / diameter;
    // The letter's pitch, or finer where the pupil's intensity pattern needs it (λ / 2D).
    double pitch = std::min(letterPitchArcmin(gridSize) * kArcminToRad, lambdaMm / (2.0 * diameter));
    // The cap comes before the cast because converting a double beyond the range of int is
    // undefined.
    const auto samplesFor = [](double v) {
        return static_cast<int>(std::ceil(std::min(v, 1e6)));
    };
    int half = samplesFor(halfField / pitch);
    // The transform must hold the field and also give the pupil its minimum of samples. For a 4 mm
    // pupil, a flat wavefront and a 500-pixel letter, the field needs 115 samples and the pupil
    // 180, so 180 decides.
    const int needed = std::max(2 * half + 1, samplesFor(kMinPupilSamples * lambdaMm / (diameter * pitch)));
    // Capping the request one above the limit keeps the search short and still yields a size over
    // the limit when the wanted one does not fit.
    int size = cv::getOptimalDFTSize(std::min(needed, maxTransformSize + 1));
    if (size > maxTransformSize) {
        size = maxTransformSize;
        // A coarser pitch lets the limited transform span the whole field.
        pitch = std::max(pitch, 2.0 * halfField / (size - 1));
        // The pupil must still fit into the transform.
        const double coarsest = lambdaMm * (size - 1) / (diameter * size);
        // At the coarsest pitch the pupil takes up size − 1 samples. Were it larger, zeropad would
        // keep the bigger matrix and the size × size header laid over its data below would be
        // wrong.
        if (pitch > coarsest) {
            pitch = coarsest;
            qWarning().noquote() << kTag << "The blur is wider than the largest transform holds;"
                                 << "its outer part folds back into the point-spread function.";
        }
        half = std::min(samplesFor(halfField / pitch), (size - 1) / 2);
    }

    // Pupil samples: spacing λ / (size · pitch) in mm, symmetric about the centre.
    const double spacing = lambdaMm / (size * pitch);
    // An odd count of samples puts one exactly on the centre and none beyond the radius. In the
    // 180-sample case above the spacing is 0.0625 mm, so there are 32 on either side, 65 in all.
    const int pupilHalf = static_cast<int>(std::floor(radius / spacing));
    std::vector<double> u(2 * pupilHalf + 1);
    for (int k = 0; k < static_cast<int>(u.size()); ++k)
        u[k] = (k - pupilHalf) * spacing / radius;
    const ZernikeGrid& grid = gridFor(u, u, series.order());
    const Eigen::MatrixXd W = grid.evaluate(series);

    // Radians per µm of path: W equal to one wavelength turns the phase once round.
    const double waveNumber = 2.0 * M_PI / kWavelengthUm;
    ComplexMatrix pupil = ComplexMatrix::Zero(W.rows(), W.cols());
    for (int i = 0; i < W.rows(); ++i)
        for (int k = 0; k < W.cols(); ++k)
            if (grid.inside(i, k))
                pupil(i, k) = std::polar(1.0, waveNumber * W(i, k));
    zeropad(pupil, size, size);

    // The header borrows the pupil's memory and the transform overwrites it in place. This works
    // because ComplexMatrix is row-major like cv::Mat and a complex double is stored as two
    // doubles.
    cv::Mat field(size, size, CV_64FC2, pupil.data());
    cv::dft(field, field);
    cv::Mat intensity(size, size, CV_64F);
    for (int i = 0; i < size; ++i) {
        const cv::Vec2d* f = field.ptr<cv::Vec2d>(i);
        double* o = intensity.ptr<double>(i);
        for (int k = 0; k < size; ++k)
            o[k] = f[k][0] * f[k][0] + f[k][1] * f[k][1];
    }
    // The transform leaves the zero frequency in the corner, so the shift has to come before the
    // centred cut.
    fftshift(intensity);
    zerocut(intensity, 2 * half + 1, 2 * half + 1);
    // The sum is taken after the cut, so the samples that are kept sum to 1. The division below
    // also makes a matrix of its own, free of the large intensity buffer.
    const double total = cv::sum(intensity)[0];
    if (!(total > 0.0) || !std::isfinite(total)) {
        qWarning().noquote() << kTag << "No point-spread function: the pupil lets no light through.";
        return out;
    }
    out.psf = intensity / total;

    const double pitchArcmin = pitch / kArcminToRad;
    axis.resize(2 * half + 1);
    for (int i = 0; i <= 2 * half; ++i)
        axis[i] = (i - half) * pitchArcmin;
    out.arcminAxis.assign(axis.data(), axis.data() + axis.size());
    out.arcminPitch = pitchArcmin;
    out.transformSize = size;
    return out;
}

cv::Mat AberrometryMathLibrary::resamplePSF(const cv::Mat& psf, double fromPitch, double toPitch)
{
    if (psf.empty() || !(fromPitch > 0.0) || !(toPitch > 0.0) ||
        std::abs(fromPitch - toPitch) <= 1e-9 * toPitch)
        return psf.clone();
    const int half = psf.rows / 2;
    // The target must reach at least as far as the source's outer edge. Going from a half of 57 at
    // 0.12 to a pitch of 0.24 gives 28.25, rounded up to 29.
    const int targetHalf = static_cast<int>(std::ceil((half + 0.5) * fromPitch / toPitch - 0.5));
    const auto weights = overlapWeights(half, fromPitch, targetHalf, toPitch);
    const int side = 2 * targetHalf + 1;
    cv::Mat psf64;
    psf.convertTo(psf64, CV_64F);
    // Sample areas are rectangles, so the weights separate: rows are combined first, then columns
    // with the same weights. Using one table for both directions requires a square input.
    cv::Mat rowsDone = cv::Mat::zeros(side, psf64.cols, CV_64F);
    for (int i = 0; i < side; ++i) {
        double* out = rowsDone.ptr<double>(i);
        for (const auto& [k, w] : weights[i]) {
            const double* in = psf64.ptr<double>(k);
            for (int c = 0; c < psf64.cols; ++c)
                out[c] += w * in[c];
        }
    }
    cv::Mat result = cv::Mat::zeros(side, side, CV_64F);
    for (int r = 0; r < side; ++r) {
        const double* in = rowsDone.ptr<double>(r);
        double* out = result.ptr<double>(r);
        for (int j = 0; j < side; ++j)
            for (const auto& [k, w] : weights[j])
                out[j] += w * in[k];
    }
    return result;
}

cv::Mat AberrometryMathLibrary::conv2(const cv::Mat& image, const cv::Mat& kernel, const QString& shape)
{
    const int kr = kernel.rows;
    const int kc = kernel.cols;
    // Whatever is neither "full" nor "valid" is handled as "same".
    const bool full = shape == QLatin1String("full");
    const bool valid = shape == QLatin1String("valid");
    if (image.empty() || kernel.empty())
        return cv::Mat();
    if (valid && (kr > image.rows || kc > image.cols))
        return cv::Mat();

    std::vector<ValueRectangle> rectangles;
    // The rectangle path uses the same centre, kernel.rows / 2 and kernel.cols / 2, as the filter
    // below, so both give the same placement.
    if (!full && !valid && image.type() == CV_64FC1 && kernel.type() == CV_64FC1 &&
        valueRectangles(image, kMaxLetterRectangles, rectangles))
        return convolveRectangles(rectangles, image.size(), kernel);

    cv::Mat source = image;
    // The borders add kr − 1 rows and kc − 1 columns, the size of a full convolution, with the
    // larger share before the image to match the kernel's centre.
    if (full)
        cv::copyMakeBorder(image, source, kr / 2, (kr - 1) / 2, kc / 2, (kc - 1) / 2, cv::BORDER_CONSTANT, 0);
    cv::Mat flipped;
    // filter2D correlates, so the kernel is turned by 180° to get a convolution. The anchor is
    // mirrored with it: for 4 rows the centre 2 becomes anchor 1.
    cv::flip(kernel, flipped, -1);
    cv::Mat result;
    cv::filter2D(source, result, image.depth(), flipped, cv::Point(kc - kc / 2 - 1, kr - kr / 2 - 1), 0,
                 cv::BORDER_CONSTANT);
    // Keeps the samples whose whole window lies inside the image: 10 rows with a kernel of 4 give
    // rows 1 to 7, that is 10 − 4 + 1 = 7.
    if (valid)
        result = result(cv::Range((kr - 1) / 2, result.rows - kr / 2),
                        cv::Range((kc - 1) / 2, result.cols - kc / 2));
    return result;
}
