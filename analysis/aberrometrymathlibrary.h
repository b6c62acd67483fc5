#pragma once

#include "zernikegrid.h"

#include <Eigen/Dense>
#include <QList>
#include <QString>
#include <QVariant>
#include <complex>
#include <opencv2/core.hpp>
#include <vector>

// Conventions of the measurement analysis (this library and the detailed-results job):
//
// Zernike terms: OSA/ANSI Z80.28 single index j, radial order n and signed azimuthal
//   frequency m (j = 3: n 2, m −2; 4: 2, 0; 5: 2, 2; 7: 3, −1; 8: 3, 1). Z_j =
//   N · R_n^|m|(ρ) · cos(mθ) for m > 0, sin(|m|θ) for m < 0, 1 for m = 0, with N = √(n+1) for
//   m = 0 and √(2(n+1)) otherwise, so that ⟨Z_i, Z_j⟩ / π = δij over the unit disc.
//   Coefficients are in µm, pupil radii in mm (1 D over 1 mm² is 1 µm).
//
// Axes: +x is to the examiner's right, +y up, θ counter-clockwise from +x, the same for
//   both eyes. A pupil grid keeps its rows increasing with y (row 0 at y = −1) and its
//   columns increasing with x; every picture or surface made from it shows +y at the top:
//   surface points carry θ itself, pictures flip the rows.
//
// Refraction: power vector M = S + C/2, J0 = −(C/2)·cos 2A, J45 = −(C/2)·sin 2A (dioptres,
//   A the cylinder axis); second-order terms c4 = −M·r²/(4√3), c5 = −J0·r²/(2√6),
//   c3 = −J45·r²/(2√6). So c4 = 1 µm over r = 2 mm is M = −1.732 D, and c5 = +1 µm is
//   +1.22 / −2.45 × 90 in minus cylinder.
//
// Negated rows: the job negates the coefficients it receives once and adds each
//   correction's row (from calculateZernikesFromPWV) to the negated row. The surfaces and
//   their maxima, the wavefront map pictures, the point-spread functions and the letter
//   images show those negated rows; the coefficient list sent with the surfaces (the bar
//   chart) shows the received coefficients. A received c7 > 0 thus shows its surface
//   maximum at 270°, a row passed here with c7 > 0 at 90°.
//
// Point-spread function (λ = 0.785 µm): a square of odd side 2h + 1 whose samples sum to 1,
//   with the zero frequency, the peak of an unaberrated eye, at (⌊R/2⌋, ⌊C/2⌋) = (h, h).
//   Its columns are angles along +x and its rows along +y (row index increasing with +y,
//   as on the grid); a tilt W = a·x µm (a in µm per mm) moves the peak a mrad towards +x.
//   arcminPitch is the angle between neighbouring samples and arcminAxis[i] = (i − h) ·
//   arcminPitch the true angle of row and column i. Its field holds the steepest ray of
//   the wavefront with a margin, plus diffraction rings, so a strong blur does not fold
//   back. The letter picture is 120′ wide (±60′, 0.24′ per pixel for 500 pixels) whatever
//   the pupil; the point-spread function is sampled at that pitch (finer for pupils over
//   5.6 mm, coarser only for a blur wider than the largest transform) and resampled over
//   sample areas to it, with its sum kept, before it blurs the letter.

// One evaluation of the Zernike basis on an N × N grid.
struct zernikePolynomialsOutput
{
    Eigen::MatrixXd wavefront;    // Σ c_j Z_j, 0 outside the pupil
    Eigen::MatrixXd mask;         // +1 inside the pupil, −1 outside
    float maxWavefront = 0.0f;    // largest |value| before the outside was set to 0
    Eigen::MatrixXd wavefrontLOA; // j = 0 … 5, not masked (only with the split)
    float maxLOA = 0.0f;
    Eigen::MatrixXd wavefrontHOA; // j = 6 on, not masked (only with the split)
    float maxHOA = 0.0f;
};

// A point-spread function and its angular axis; an empty psf is a refused computation.
struct psfOutput
{
    cv::Mat psf; // CV_64F, unit sum, rows along +y
    std::vector<double> arcminAxis;
    double arcminPitch = 0.0;
    int transformSize = 0; // side of the discrete Fourier transform used
};

class AberrometryMathLibrary
{
public:
    using ComplexMatrix =
        Eigen::Matrix<std::complex<double>, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

    // The letter picture's angular half-width, whatever its size in pixels.
    static constexpr double letterHalfFieldArcmin = 60.0;
    // Below this pupil radius (mm) no point-spread function is computed.
    static constexpr float minPupilRadiusMm = 0.5f;
    // Largest side of the point-spread function's transform.
    static constexpr int maxTransformSize = 1024;

    // Zernike basis.
    static unsigned int factorial(unsigned int n);
    static Eigen::Vector2d single2doubleZ(unsigned int j);
    zernikePolynomialsOutput zernikePolynomials(unsigned int N, Eigen::MatrixXf coefficients, bool split);
    static cv::Mat scaleMat(const cv::Mat& map);

    // Refraction and Zernike conversions.
    static QList<float> prescriptionToPWV(const QList<QVariant>& refraction);
    static Eigen::MatrixXf calculateZernikesFromPWV(double M, double J0, double J45, float pupilRadius);
    static QList<float> calculatePWVFromZernikes(const Eigen::MatrixXf& coefficients, float pupilRadius);
    // Sphere, cylinder (minus form) and axis in (0, 180]; no cylinder gives axis 0.
    static QList<double> pwvToPrescription(double M, double J0, double J45);
    static QList<QVariant> propagateSCA(const QList<QVariant>& refraction);

    // Point-spread function of the coefficients over a pupil of the given radius, sampled
    // for a letter picture of gridSize pixels a side (letterPitchArcmin).
    psfOutput calculatePSF(Eigen::MatrixXf coefficients, float pupilRadius, int gridSize);
    static void zeropad(ComplexMatrix& matrix, float factor);
    static void zeropad(ComplexMatrix& matrix, int rows, int cols);
    static void fftshift(cv::Mat& image);
    static void zerocut(cv::Mat& image, float factor);
    static void zerocut(cv::Mat& image, int rows, int cols);

    // Letter simulation.
    static double letterPitchArcmin(int side) { return 2.0 * letterHalfFieldArcmin / side; }
    // A centred point-spread function of odd side moved from one sample pitch to another by
    // the overlap of the sample areas; the sum is kept.
    static cv::Mat resamplePSF(const cv::Mat& psf, double fromPitch, double toPitch);
    static cv::Mat conv2(const cv::Mat& image, const cv::Mat& kernel, const QString& shape);

private:
    const ZernikeGrid& gridFor(const std::vector<double>& xs, const std::vector<double>& ys, int order);

    Eigen::MatrixXd mask;
    Eigen::VectorXd axis;
    // The grids evaluated last, most recent first: the 500 grid and the pupil grid of the
    // point-spread function.
    std::vector<ZernikeGrid> grids;
};
