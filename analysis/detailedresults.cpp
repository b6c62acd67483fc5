#include "detailedresults.h"

#include <QDebug>
#include <QJsonObject>
#include <cmath>
#include <opencv2/core/eigen.hpp>
#include <opencv2/imgproc.hpp>

DetailedResults::DetailedResults(QString imagesDir)
    : imagesDir(std::move(imagesDir))
{}

Eigen::MatrixXf DetailedResults::calculateCorrectedZernikes(Eigen::MatrixXf uncorrected,
                                                            Eigen::MatrixXf correction)
{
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

std::optional<zernikePolynomialsOutput> DetailedResults::simulateCorrection(Eigen::MatrixXf row,
                                                                            bool withMaps)
{
    const psfOutput result = mathLibrary.calculatePSF(row, pupilRadius, letterSide);
    psf = result.psf;
    arcminAxis = result.arcminAxis;
    psfArcminPitch = result.arcminPitch;
    std::optional<zernikePolynomialsOutput> maps;
    if (withMaps)
        maps = mathLibrary.zernikePolynomials(surfaceGridSize, row, true);
    optotype = loadOptotype();
    letterImage = convolveLetter(optotype, psf, psfArcminPitch);
    return maps;
}

QJsonArray DetailedResults::surfacePoints(const Eigen::MatrixXd& map)
{
    QJsonArray points;
    if (map.size() == 0)
        return points;
    cv::Mat values;
    cv::eigen2cv(map, values);
    cv::Mat reduced;
    cv::resize(values, reduced, cv::Size(), 0.25, 0.25, cv::INTER_LINEAR);
    const int h = reduced.rows / 2;
    for (int r = 0; r < reduced.rows; ++r) {
        // Rows run along +y and columns along +x, so the angle is θ itself.
        const int dr = r - h;
        for (int c = 0; c < reduced.cols; ++c) {
            const int dc = c - h;
            const long radius = std::lround(static_cast<float>(std::sqrt(double(dr * dr + dc * dc))));
            if (radius > h - 2 || (r % 2 == 1 && c % 2 == 1))
                continue;
            const float a = static_cast<float>(std::atan2(double(dr), double(dc)));
            long degrees = std::lround(static_cast<float>(a * 180.0 / M_PI + 360.0));
            if (degrees >= 360)
                degrees -= 360;
            const double v = static_cast<float>(reduced.at<double>(r, c));
            const double magnitude = std::isfinite(v) ? std::round(v * 100.0) / 100.0 : 0.0;
            points.append(QJsonObject{
                {"x", static_cast<int>(radius)}, {"y", static_cast<int>(degrees)}, {"magnitude", magnitude}});
        }
    }
    return points;
}

void DetailedResults::obtainSurfaceRepresentations(zernikePolynomialsOutput out)
{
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
    for (int band = 0; band < 5; ++band) {
        const int lastColumn = band % 2 == 0 ? 332 : 199;
        letter(cv::Range(167 + 33 * band, 200 + 33 * band), cv::Range(167, lastColumn + 1)).setTo(1.0);
    }
    return letter;
}

cv::Mat DetailedResults::convolveLetter(cv::Mat letter, cv::Mat psf, double psfArcminPitch)
{
    if (letter.empty())
        return cv::Mat();
    if (psf.empty())
        return cv::Mat::zeros(letter.size(), CV_8U);
    cv::Mat kernel = AberrometryMathLibrary::resamplePSF(
        psf, psfArcminPitch, AberrometryMathLibrary::letterPitchArcmin(letter.cols));
    // The point-spread function's rows run up (+y), the picture's down.
    cv::flip(kernel, kernel, 0);
    const cv::Mat blurred = mathLibrary.conv2(letter, kernel, QStringLiteral("same"));
    cv::Mat scaled;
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
    values.convertTo(values, CV_64F);
    for (int r = 0; r < values.rows; ++r) {
        const double* in = values.ptr<double>(r);
        QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(r));
        for (int c = 0; c < values.cols; ++c) {
            if (!std::isfinite(in[c])) {
                out[c] = qRgba(0, 0, 0, 0);
                continue;
            }
            const long long v = static_cast<long long>(std::trunc(std::clamp(in[c], -1e15, 1e15)));
            const int level = static_cast<int>(v & 0xff);
            out[c] = qRgba(level, level, level, v >= 0 ? 255 : 0);
        }
    }
    return picture;
}
