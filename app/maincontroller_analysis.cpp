/*
 * Hands a detailed-results calculation to a DetailedResultsRequests object, relays its two
 * signals, and gives the interface the address of the results folder. setUpDetailedResults must
 * run first, since getDetailedResults goes straight through the object created there.
 */
#include "detailedresultsrequests.h"
#include "maincontroller.h"

#include <QUrl>

void MainController::setUpDetailedResults()
{
    m_detailedResults = new DetailedResultsRequests(m_detailedResultsDir, this);
    connect(m_detailedResults, &DetailedResultsRequests::surfacesReady, this,
            &MainController::sendSurfaces2QML);
    connect(m_detailedResults, &DetailedResultsRequests::imagesSaved, this,
            &MainController::detailedResultsImagesSaved);
}

int MainController::getDetailedResults(QVariantList zernikeCoefficients, QVariantList autorrefractionOneEye,
                                       QVariantList subjectiveRefractionOneEye,
                                       QVariantList currentGlassesOneEye, double pupilSize,
                                       int cylinderNotation)
{
    return m_detailedResults->request({zernikeCoefficients, autorrefractionOneEye, subjectiveRefractionOneEye,
                                       currentGlassesOneEye, static_cast<float>(pupilSize),
                                       cylinderNotation});
}

QString MainController::detailedResultsFolderUrl() const
{
    QString url = QUrl::fromLocalFile(m_detailedResultsDir).toString();
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

void MainController::deleteDetailedResultsCtl()
{
    if (m_detailedResults && m_verbose)
        qDebug() << "[Main Controller] Deleting deleteDetailedResultsCtl";
    // Only stop is called here: the pointer stays set.
    if (m_detailedResults)
        m_detailedResults->stop();
}
