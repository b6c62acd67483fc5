// devicesim: the simulated device. Listens for the control service on --port and
// for the database service on the next port; see --help.
#include "devicesim.h"
#include "devicesimoptions.h"
#include "simdatabaseservice.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

// Returns 0 for help, 2 for a command line that is not valid, and 1 when the acknowledgement file
// or the ports cannot be opened.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devicesim"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList arguments = app.arguments().mid(1);
    // Looked for before parsing, so help is shown even next to an option that would fail.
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
    // Declared after sim, so it is destroyed first and its pointer to sim stays valid throughout
    // its life.
    SimDatabaseService database(&sim, *options);
    QFile acknowledgements(options->acknowledgementsFile);
    if (!options->acknowledgementsFile.isEmpty()) {
        if (!acknowledgements.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            err << "devicesim: cannot write " << options->acknowledgementsFile << "\n";
            return 1;
        }
        // Connected before listen(), so that not even the first connection can acknowledge
        // something unrecorded.
        QObject::connect(&sim, &DeviceSim::acknowledged, &sim,
                         [&acknowledgements](DeviceSimOptions::Service service, qint64 messageId) {
                             acknowledgements.write((service == DeviceSimOptions::Service::Control
                                                         ? QByteArray("control ")
                                                         : QByteArray("database ")) +
                                                    QByteArray::number(messageId) + '\n');
                             // Flushed line by line, so another process can follow the file while
                             // the simulator runs.
                             acknowledgements.flush();
                         });
    }
    if (!sim.listen()) {
        err << "devicesim: cannot listen: " << sim.errorString() << "\n";
        return 1;
    }
    out << "devicesim listening on " << options->host << ":" << sim.controlPort() << " (control) and port "
        << sim.databasePort() << " (database)\n";
    // Printed after listen(), when a port of 0 has become a real number and a reader can connect
    // at once. The flush matters because exec() blocks next and a piped stdout would hold the text
    // back.
    out << "BRENVIK_SIMULATOR=" << options->host << ":" << sim.controlPort() << "\n";
    out.flush();
    return app.exec();
}
