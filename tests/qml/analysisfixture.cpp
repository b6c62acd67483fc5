#include "analysisfixture.h"

#include "detailedresults.h"

#include <QJsonArray>
#include <QTemporaryDir>

QVariantMap AnalysisFixture::detailedResults(const QVariantList& zernikes, double pupilDiameter)
{
    QTemporaryDir pictures;
    QVariantMap answer;
    if (!pictures.isValid())
        return answer;
    DetailedResults job(pictures.path() + QLatin1Char('/'));
    connect(&job, &DetailedResults::sendSurfaces2MainController,
            [&answer](const QJsonArray& surface, const QJsonArray& lower, const QJsonArray& higher,
                      float arcmin, float axisWM, float axisLower, float axisHigher,
                      const QVariantList& zernikeList) {
                answer = {{QStringLiteral("surface"), surface.toVariantList()},
                          {QStringLiteral("LOA_surface"), lower.toVariantList()},
                          {QStringLiteral("HOA_surface"), higher.toVariantList()},
                          {QStringLiteral("arcmin"), double(arcmin)},
                          {QStringLiteral("axisWM"), double(axisWM)},
                          {QStringLiteral("axisWM_LOA"), double(axisLower)},
                          {QStringLiteral("axisWM_HOA"), double(axisHigher)},
                          {QStringLiteral("zernikeList"), zernikeList}};
            });
    job.setZernikeValues(zernikes, float(pupilDiameter), {}, {}, {}, 0);
    job.generateImagesforDetailedResultsPage();
    return answer;
}
