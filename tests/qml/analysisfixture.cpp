/*
 * Runs a detailed-results job to its answer within one call, filters surfaces by radius, and keeps
 * a temporary folder of plain grey pictures. The job's signal is caught by a lambda that fills the
 * returned map. The picture methods share m_pictures, which lives as long as the fixture, while
 * each job writes to a folder of its own that goes when the call ends.
 */
#include "analysisfixture.h"

#include "detailedresults.h"
#include "wavefrontsurface.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrl>

QVariantMap AnalysisFixture::detailedResults(const QVariantList& zernikes, double pupilDiameter)
{
    QTemporaryDir pictures;
    QVariantMap answer;
    if (!pictures.isValid())
        return answer;
    // Declared after the folder and the map, so it is destroyed before both; the lambda below
    // holds the map by reference.
    DetailedResults job(pictures.path() + QLatin1Char('/'));
    connect(&job, &DetailedResults::sendSurfaces2MainController,
            [&answer](const QJsonArray& surface, const QJsonArray& lower, const QJsonArray& higher,
                      float arcmin, float axisWM, float axisLower, float axisHigher,
                      const QVariantList& zernikeList) {
                answer = {
                    {QStringLiteral("surface"), QVariant::fromValue(WavefrontSurface::fromJson(surface))},
                    {QStringLiteral("LOA_surface"), QVariant::fromValue(WavefrontSurface::fromJson(lower))},
                    {QStringLiteral("HOA_surface"), QVariant::fromValue(WavefrontSurface::fromJson(higher))},
                    {QStringLiteral("arcmin"), double(arcmin)},
                    {QStringLiteral("axisWM"), double(axisWM)},
                    {QStringLiteral("axisWM_LOA"), double(axisLower)},
                    {QStringLiteral("axisWM_HOA"), double(axisHigher)},
                    {QStringLiteral("zernikeList"), zernikeList}};
            });
    // The values must be set before the images are generated. The map is returned right
    // afterwards, so only a signal sent during that call can fill it.
    job.setZernikeValues(zernikes, float(pupilDiameter), {}, {}, {}, 0);
    job.generateImagesforDetailedResultsPage();
    return answer;
}

WavefrontSurface AnalysisFixture::ring(const WavefrontSurface& surface, double radius) const
{
    QList<WavefrontSurface::Point> points;
    for (const WavefrontSurface::Point& point : surface.points()) {
        // The comparison is exact, so the radius is first narrowed to float: 0.1 as a double does
        // not equal 0.1 as a float.
        if (point.radius == float(radius))
            points.append(point);
    }
    return WavefrontSurface(points);
}

QString AnalysisFixture::picturesFolderUrl() const
{
    return QUrl::fromLocalFile(m_pictures.path() + QLatin1Char('/')).toString();
}

bool AnalysisFixture::writePicture(const QString& name, int width, int height) const
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    return m_pictures.isValid() && picture.save(m_pictures.filePath(name), "PNG");
}

void AnalysisFixture::clearPictures() const
{
    QDir folder(m_pictures.path());
    for (const QString& name : folder.entryList(QDir::Files))
        folder.remove(name);
}
