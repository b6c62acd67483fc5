// The patient database's start-up initialisation, run on a data folder in a process of
// its own, for a test that kills the process while it works:
//   dbinit_child <data folder> <deployment settings file>
// Exits 0 when the initialisation succeeded, 1 when it failed, 2 on wrong arguments.
#include "dbcontroller.h"
#include "deploymentsettings.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    DeploymentSettings::setFilePath(arguments.at(2));
    DbController controller(arguments.at(1));
    bool succeeded = false;
    QObject::connect(&controller, &DbController::finished,
                     [&succeeded](const QString& status) { succeeded = status.isEmpty(); });
    controller.initializeDatabase();
    return succeeded ? 0 : 1;
}
