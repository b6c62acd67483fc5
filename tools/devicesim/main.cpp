// devicesim: the simulated device. Listens for the control service on --port and
// for the database service on the next port; see --help.
#include "devicesim.h"
#include "devicesimoptions.h"
#include "simdatabaseservice.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devicesim"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        out << DeviceSimOptions::usage();
        return 0;
    }
    QString error;
    const auto options = DeviceSimOptions::fromArguments(arguments, &error);
    if (!options) {
        err << "devicesim: " << error << "\n" << DeviceSimOptions::usage();
        return 2;
    }

    DeviceSim sim(*options);
    SimDatabaseService database(&sim, *options);
    if (!sim.listen()) {
        err << "devicesim: cannot listen: " << sim.errorString() << "\n";
        return 1;
    }
    out << "devicesim listening on " << options->host << ":" << sim.controlPort() << " (control) and port "
        << sim.databasePort() << " (database)\n";
    out << "BRENVIK_SIMULATOR=" << options->host << ":" << sim.controlPort() << "\n";
    out.flush();
    return app.exec();
}
