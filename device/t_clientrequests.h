#pragma once

#include <QString>

// The names the application uses to build requests to the device and to read the
// device's transfer answers: 29 strings, each member named after the
// string it holds. A plain, immutable value record; every holder builds its own.
struct t_ClientRequests
{
    t_ClientRequests();

    QString request;             //  1 envelope key of the request name
    QString payload;             //  2 envelope key of the arguments
    QString fileTransfer;        //  3 request: a configuration file as JSON
    QString shadowState;         //  4 request: the device shadow
    QString newSettings;         //  5 request: the whole changed settings object
    QString informationReceived; //  6 request: acknowledgement of a received message
    QString pairingAccepted;     //  7 request: answer to the pairing challenge
    QString database;            //  8 request: next batch of result records
    QString databaseAbe;         //  9 request: aberrometry frames
    QString databaseKer;         // 10 request: keratometry frames
    QString databaseOffset;      // 11 payload key: first frame wanted
    QString databaseLimit;       // 12 payload key: number of frames wanted
    QString databaseEncoding;    // 13 payload key: batch encoding ("bin_v2")
    QString transferEncoding;    // 14 payload key: chunk encoding ("bin_v1")
    QString packageCrc32;        // 15 payload key: CRC-32 of a firmware package
    QString totalBytes;          // 16 payload key: size of a firmware package
    QString transferReady;       // 17 payload key read in "fileTransfer" responses
    QString transferChunkAck;    // 18 payload key read in "fileTransfer" responses
    QString firmware;            // 19 request: starts a firmware update
    QString securityResponse;    // 20 request: the security code as string payload
    QString fileImport;          // 21 request: configuration import
    QString fileExport;          // 22 request: log export
    QString ping;                // 23 request: keep-alive
    QString id;                  // 24 payload key: result id of a single-record request
    QString lastId;              // 25 payload key: older form of the "database" request
    QString messageId;           // 26 payload key: message id of an acknowledgement
    QString chunking;            // 27 payload key: chunked transfer
    QString chunkIndex;          // 28 payload key: chunk index of a "fileExport" request
    QString cancel;              // 29 payload key: cancels an import or export

    static constexpr int count = 29;
};
