#pragma once

#include "wavefrontsurface.h"

#include <QObject>
#include <QTemporaryDir>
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
    // (each a WavefrontSurface), "arcmin", "axisWM", "axisWM_LOA", "axisWM_HOA" and
    // "zernikeList"; empty when the job gave no surfaces.
    Q_INVOKABLE QVariantMap detailedResults(const QVariantList& zernikes, double pupilDiameter);
    // The points of a surface at the given radius (grid cells) only.
    Q_INVOKABLE WavefrontSurface ring(const WavefrontSurface& surface, double radius) const;

    // A folder of the tests' own standing in for the detailed-results folder, as a file
    // URL ending in "/".
    Q_INVOKABLE QString picturesFolderUrl() const;
    // Writes a picture of the given size into that folder under `name`, as the analysis
    // would; false when it cannot.
    Q_INVOKABLE bool writePicture(const QString& name, int width, int height) const;
    // Removes every picture from that folder.
    Q_INVOKABLE void clearPictures() const;

private:
    QTemporaryDir m_pictures;
};
