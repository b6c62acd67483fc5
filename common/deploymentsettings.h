#pragma once

#include <QString>
#include <QStringList>

// The keys and passphrases that the deployment supplies: one place, with the
// built-in defaults, that every component reads. A deployment overrides any of
// them in an INI file, group [Deployment]:
//   FieldCipherPassphrase, RecoverySalt, TransferPassphrase, PairingKey (hex or
//   decimal), DicomUidRoot;
//   the cloud services: CloudGatewayHost, CloudDownloadHosts (comma-separated),
//   TicketingHost (each "host" or "host:port", reached over https only),
//   CloudUserName, CloudPassword. These are empty by default: an installation that
//   configures no host sends nothing anywhere.
//   the support tab's web addresses: ManualUrl, ContactUrl, StoreUrl, ManualsPageUrl
//   (opened in the browser) and OnlineProbeUrl (an https address that answers HEAD
//   with 2xx). Empty by default: nothing is opened and the probe reports offline.
// The file is BRENVIK_DEPLOYMENT_FILE when set, else "deployment.ini" in the
// application's settings folder. Values are never logged.
class DeploymentSettings
{
public:
    static QString fieldCipherPassphrase();
    static QString recoverySalt();
    static QString transferPassphrase();
    static quint64 pairingKey();
    static QString dicomUidRoot();
    static QString cloudGatewayHost();
    static QStringList cloudDownloadHosts();
    static QString ticketingHost();
    static QString cloudUserName();
    static QString cloudPassword();
    static QString manualUrl();
    static QString contactUrl();
    static QString storeUrl();
    static QString manualsPageUrl();
    static QString onlineProbeUrl();

    static QString filePath();
    // Points the settings at another file (tests, tools); an empty path restores the default.
    static void setFilePath(const QString& path);

    static constexpr const char* defaultFieldCipherPassphrase = "Hn7uWe2pLsT_@-kVdZtQ";
    static constexpr const char* defaultRecoverySalt = "KOV-DRAN-LISTEWAY";
    static constexpr const char* defaultTransferPassphrase = "82kWmfTe5yHzdPqoLuNs";
    static constexpr quint64 defaultPairingKey = 0x5A3C96E1B4D2F078ULL;
    static constexpr const char* defaultDicomUidRoot = "2.25";
};
