#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

// Runs the detailed-results job on a result for the chart tests, so that they draw
// the surfaces a user would see rather than invented numbers.
class AnalysisFixture : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The job's answer for the coefficients z0 … z20 (µm) over a pupil of the given
    // diameter (mm), as the facade relays it: "surface", "LOA_surface", "HOA_surface"
    // (lists of {x, y, magnitude}), "arcmin", "axisWM", "axisWM_LOA", "axisWM_HOA" and
    // "zernikeList"; empty when the job gave no surfaces.
    Q_INVOKABLE QVariantMap detailedResults(const QVariantList& zernikes, double pupilDiameter);
};
