#pragma once

#include "screeningmeasurement.h"

#include <QVariant>
#include <QVariantMap>

#include <array>

// The values screening derives from one eye's result row, or from the rows of both
// eyes, and writes into the row under their own keys before it is evaluated:
//   "hyperopia", "myopia", "astigmatism"          the refraction's meridians (D)
//   "strabismus"                                  the eye's subjective prism (PD)
//   "kAstigmatism"                                the corneal cylinder's size (D)
//   "rmshoa" + "rmshoaAvailable"                  higher-order RMS at 3 mm (µm)
//   "anisometropia" + "anisometropiaAvailable"    between the two eyes (D)
//   "kAnisometropia" + "kAnisometropiaAvailable"  between the two corneas (D)
// A value that cannot be computed is written as 0.0, with its flag false where it has
// one; evaluation reads only the flag. Rows are read as the result row is laid out
// ("s", "c", "measureMode", "kErrorType", "kCylDiopter", "kAvgDiopter", "spotSize",
// "zk0".."zk20"), a missing key as 0. Nothing is rounded. The batch screening, the
// CSV export and the report all call these; each pairs the eyes its own way. Each
// also takes the row in typed form, which it reads and writes the same way.
namespace ScreeningDerivedValues {

constexpr int zernikeCount = 21;
using ZernikeCoefficients = std::array<double, zernikeCount>;

// The row has a refraction (measure mode other than keratometry only).
bool hasRefraction(const QVariantMap& row);
// The row has a valid keratometry (not refraction only, keratometry error 0).
bool hasKeratometry(const QVariantMap& row);

// The most plus and the most minus meridian, max(s, s + c) and min(s, s + c): the
// same meridians in minus- and in plus-cylinder form. 0.0 without a refraction.
void calculateHyperopia(QVariantMap& row);
void calculateHyperopia(ScreeningMeasurement& row);
void calculateMyopia(QVariantMap& row);
void calculateMyopia(ScreeningMeasurement& row);
// |c|; 0.0 without a refraction.
void calculateAstigmatism(QVariantMap& row);
void calculateAstigmatism(ScreeningMeasurement& row);
// The prism, whatever the measure mode; 0.0 when it is not a number.
void calculateStrabismus(QVariantMap& row, double prism);
void calculateStrabismus(ScreeningMeasurement& row, double prism);
// The corneal powers "kAvgDiopter", "k1Diopter" and "k2Diopter" from the radii
// "kAvgMm", "k1Mm" and "k2Mm" with the keratometric index the values are displayed
// with (t_UnitDisplayOptions::keratometryIndex); 0.0 for a radius not above 0.
void calculateCornealPowers(QVariantMap& row, int keratometryIndex);
void calculateCornealPowers(ScreeningMeasurement& row, int keratometryIndex);
// |kCylDiopter|; 0.0 without a valid keratometry.
void calculatekAstigmatism(QVariantMap& row);
void calculatekAstigmatism(ScreeningMeasurement& row);
// The RMS of the third and fourth orders over a 3 mm pupil; unavailable without a
// refraction or with a pupil ("spotSize") below 3 mm or not a number.
void calculateRmsHoa(QVariantMap& row);
void calculateRmsHoa(ScreeningMeasurement& row);
// The larger of |(sA + cA) - (sB + cB)| and |sA - sB| into both rows; available when
// both rows have a refraction.
void calculateAnisometropia(QVariantMap& rowA, QVariantMap& rowB);
void calculateAnisometropia(ScreeningMeasurement& rowA, ScreeningMeasurement& rowB);
// |kAvgDiopterA - kAvgDiopterB| into both rows; available when both rows have a valid
// keratometry.
void calculatekAnisometropia(QVariantMap& rowA, QVariantMap& rowB);
void calculatekAnisometropia(ScreeningMeasurement& rowA, ScreeningMeasurement& rowB);

// A stored subjective prism (a number, or text such as "-"): 0.0 unless it is a number.
double prismValue(const QVariant& stored);

// The coefficients ("zk0".."zk20", OSA single-index order) of a row.
ZernikeCoefficients zernikeCoefficients(const QVariantMap& row);
ZernikeCoefficients zernikeCoefficients(const ScreeningMeasurement& row);
// Normalised Zernike coefficients measured over `pupilDiameterMm` rescaled to the
// concentric 3 mm pupil (Schwiegerling, 2002); the fifth order feeds the third.
ZernikeCoefficients rescaleTo3mm(const ZernikeCoefficients& coefficients, double pupilDiameterMm);

} // namespace ScreeningDerivedValues
