/*
 * Prepares a whole-program run: redirects the XDG folders, creates the patient database under the
 * resulting data path and wires a controller to connect by itself. The environment has to be set
 * first, since the database folder is derived from QStandardPaths, which reads those variables.
 * The controller is wired before its scan reports a device, because a signal emitted earlier
 * reaches no slot.
 */
#include "e2esession.h"

#include "dbcontroller.h"
#include "maincontroller.h"

#include <memory>

#include <QDir>
#include <QStandardPaths>

namespace E2eSession {

void useDataFolder(const QString& root)
{
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, (root + QLatin1Char('/') + QString::fromLatin1(variable).toLower()).toUtf8());
}

QString preparePatientDatabase()
{
    const QString patientsDir =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/patients");
    QDir().mkpath(patientsDir);
    DbController initializer(patientsDir);
    initializer.initializeDatabase();
    return patientsDir;
}

void connectToFirstDevice(MainController& controller, const QString& securityCode)
{
    auto connectAsked = std::make_shared<bool>(false);
    QObject::connect(&controller, &MainController::bluetoothStatusChanged, &controller,
                     [&controller, connectAsked](int status, QString, QString mac, QString) {
                         // Scanning status can be reported repeatedly, so the shared flag, kept
                         // alive by the lambda's copy, limits this to one connection request.
                         if (status == ProjectEnums::SCANNING && !mac.isEmpty() && !*connectAsked) {
                             *connectAsked = true;
                             controller.connectToDevice(mac);
                         }
                     });
    QObject::connect(&controller, &MainController::bluetoothSecurityRequested, &controller,
                     [&controller, securityCode] { controller.sendBtSecurityCode(securityCode); });
}

} // namespace E2eSession
