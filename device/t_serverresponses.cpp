/*
 * Gives each member the literal that equals its own name, so a mistyped literal here would make
 * the exact comparison with a response fail. QStringLiteral lays the text out at compile time, so
 * building another record copies no characters.
 */
#include "t_serverresponses.h"

t_ServerResponses::t_ServerResponses()
    : response(QStringLiteral("response"))
    , payload(QStringLiteral("payload"))
    , fileTransfer(QStringLiteral("fileTransfer"))
    , fileResult(QStringLiteral("fileResult"))
    , firmwareUpdateResult(QStringLiteral("firmwareUpdateResult"))
    , shadowAvailable(QStringLiteral("shadowAvailable"))
    , logMessagesAvailable(QStringLiteral("logMessagesAvailable"))
    , pairingRequested(QStringLiteral("pairingRequested"))
    , pairingAccepted(QStringLiteral("pairingAccepted"))
    , database(QStringLiteral("database"))
    , databaseAbe(QStringLiteral("databaseAbe"))
    , databaseKer(QStringLiteral("databaseKer"))
    , securityRequest(QStringLiteral("securityRequest"))
    , pairingRejected(QStringLiteral("pairingRejected"))
    , pong(QStringLiteral("pong"))
    , eof(QStringLiteral("eof"))
{
}
