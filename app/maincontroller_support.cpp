// The support tab's part of the facade: the deployment's web addresses and the
// device log archive that a service request attaches.
#include "maincontroller.h"

#include "deploymentsettings.h"
#include "logexport.h"
#include "prioritytransfers.h"

QVariantMap MainController::getSupportWebAddresses() const
{
    return QVariantMap{{QStringLiteral("manual"), DeploymentSettings::manualUrl()},
                       {QStringLiteral("contact"), DeploymentSettings::contactUrl()},
                       {QStringLiteral("store"), DeploymentSettings::storeUrl()},
                       {QStringLiteral("manualsPage"), DeploymentSettings::manualsPageUrl()},
                       {QStringLiteral("onlineProbe"), DeploymentSettings::onlineProbeUrl()}};
}

QString MainController::getDeviceLogsArchivePath() const
{
    return m_transfers->logExport().defaultArchivePath();
}
