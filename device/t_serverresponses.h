#pragma once

#include <QString>

// The names the device uses in its responses: 16 strings, each member
// named after the string it holds. A plain, immutable value record; every holder
// builds its own. Responses are recognised by an exact, case-sensitive comparison
// of the value under `response` with one of the name members.
struct t_ServerResponses
{
    t_ServerResponses();

    QString response;             //  1 envelope key of the response name
    QString payload;              //  2 envelope key of the content
    QString fileTransfer;         //  3 transfer progress and received export chunks
    QString fileResult;           //  4 result of an import or export
    QString firmwareUpdateResult; //  5 result of a firmware installation
    QString shadowAvailable;      //  6 the device shadow
    QString logMessagesAvailable; //  7 in the table only
    QString pairingRequested;     //  8 the pairing challenge
    QString pairingAccepted;      //  9 the device accepted the pairing answer
    QString database;             // 10 a batch of result records
    QString databaseAbe;          // 11 a batch of aberrometry frames
    QString databaseKer;          // 12 a batch of keratometry frames
    QString securityRequest;      // 13 the device asks for the security code
    QString pairingRejected;      // 14 the device refused the pairing
    QString pong;                 // 15 answer to "ping"
    QString eof;                  // 16 payload key: last chunk of a transfer

    static constexpr int count = 16;
};
