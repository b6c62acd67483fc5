#pragma once

#include "simfiletransfer.h"

#include <QString>
#include <QStringList>
#include <optional>

// How the simulated device behaves: its framing, its pairing and the fault it
// injects. The command line of devicesim fills it; tests build it directly.
struct DeviceSimOptions
{
    enum class Framing { Raw, Legacy };
    enum class Fault {
        None,
        Drop,      // close the connection instead of writing the frame
        Silent,    // write nothing more from that frame on
        Stall,     // write the first half of the frame, then nothing more
        BadLength, // write the frame with a length word of 0x7FFFFFFF
        Merge      // hold the frame back and write it together with the next one
    };
    enum class Service { Control, Database };

    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0; // control service; the database service is port + 1; 0 picks a free pair
    Framing framing = Framing::Raw;
    bool compress = false; // raw frames carry qCompress output (bit 31)
    bool wrongKey = false; // encipher the pairing challenge with a key other than the pairing key
    QString securityCode;  // when set, ask for this code after a right pairing answer
    bool answerPings = true;
    Fault fault = Fault::None;
    Service faultService = Service::Control;
    // The frame the fault hits, counted per connection from 1; frame 1 is the pairing
    // challenge and frame 2 the pairing verdict.
    int faultAt = 3;

    // The device's identity and measurements.
    QString firmware = QStringLiteral("8.2.0");
    QString serialNumber = QStringLiteral("SIM000001");
    int resetIndex = 1;
    bool screening = false; // the device's screening mode
    quint32 seed = 1;
    int daysLater = 0;       // the measurements were taken this many days after the first day
    int results = 0;         // results generated at start, in every measure mode
    int failedResults = 0;   // measurements that failed, taken after those results
    int withheldResults = 0; // the newest records, listed in the shadow, that the database never sends
    int recordsPerPage = 25; // records per "database" answer
    // Drops the database link once, at the n-th request of this name ("database",
    // "databaseAbe" or "databaseKer"); empty: never.
    QString dropOnRequest;
    int dropAtRequest = 2;
    // That drop takes both links, as a device that goes out of range; the database
    // service then answers nothing until this many ms after the control link is paired
    // again, as a database link that takes its time to come up (0: at once); what it
    // was asked meanwhile it answers then.
    bool dropBoth = false;
    int databaseBackAfterMs = 0;
    // Until then the database service refuses a connection instead, as a device that
    // refuses an RFCOMM connect for a while after it is back in range.
    bool databaseRefusedMeanwhile = false;
    // Drops the database link once, when it has had no request for this many ms since the
    // last one (as a device that goes out of range while the program does not ask); 0: never.
    int dropWhenIdleMs = 0;
    // Results measured during the synchronisation: added after the first frame request,
    // announced with a new shadow.
    int newResultsDuringSync = 0;
    // Size of the log archive the device exports (its bytes follow from the seed).
    int logArchiveBytes = 20000;
    // The fault of the log export, configuration import or firmware update, and the
    // 0-based chunk it hits (a silent 0: the request or handshake; a refusal always
    // answers the request or handshake).
    SimFileTransfer::Fault transferFault = SimFileTransfer::Fault::None;
    SimFileTransfer::Kind transferFaultIn = SimFileTransfer::Kind::Import;
    int transferFaultAt = 1;
    // The device model: 0 the basic model, 1 the model with keratometer.
    int model = 1;
    // Settings whose changes the device refuses: it keeps the value it holds.
    QStringList refusedSettings;
    // When set, every acknowledgement the device receives is written to this file, one
    // a line: the service ("control" or "database") and the message id (-1 without one).
    QString acknowledgementsFile;
    // When set, every record request that comes before the pause the program keeps after
    // storing the answer before it has passed (50 ms at the time scale), or that asks for
    // what the one before asked for, is written to this file, one a line.
    QString paceFile;

    // Reads the command line (argv without the program name). Nothing and *error set
    // when it is not valid; the help text is usage().
    static std::optional<DeviceSimOptions> fromArguments(const QStringList& arguments, QString* error);
    static QString usage();
};
