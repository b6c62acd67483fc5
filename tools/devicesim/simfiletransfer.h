#pragma once

#include "btfiletransfercodec.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The device's side of the file transfers: serves its log archive chunk by chunk,
// takes in a configuration package or a firmware package chunk by chunk, checks
// what arrived (order, size, CRC-32) and answers with the result. Every chunk's header
// must announce what the chunk is (one the computer sends, its index among the chunks
// of the size, its bytes, the bytes sent so far, whether more follow, the file of the
// first chunk and, for firmware, the size of the handshake): a header that does not is
// refused at once with the result "HEADER_MISMATCH". Without sockets: each request or
// frame in gives the messages the device sends back.
class SimFileTransfer
{
public:
    enum class Fault {
        None,
        Refuse,    // answer the handshake (or the export request) with a failure
        RepeatAck, // acknowledge chunk faultAt once with its own index: it must come again
        Silent     // answer nothing from chunk faultAt on (the handshake when faultAt is 0)
    };
    enum class Kind { Export, Import, Firmware };

    struct Options
    {
        QByteArray logArchive;
        QString logPath = QStringLiteral("/data/logs");
        QString logFileName = QStringLiteral("deviceLogs.tar.gz");
        Fault fault = Fault::None;
        Kind faultIn = Kind::Import;
        int faultAt = 1; // 0-based chunk index the fault hits
    };

    // One message of the device: JSON, or a binary chunk frame when `frame` is set.
    struct Reply
    {
        QJsonObject json;
        QByteArray frame;
    };

    SimFileTransfer();
    explicit SimFileTransfer(Options options);

    // A "fileExport", "fileImport", "fileTransfer" or "firmware" request; other
    // requests give nothing.
    QList<Reply> handleRequest(const QJsonObject& request);
    // A binary chunk frame of an import or a firmware package.
    QList<Reply> handleFrame(const QByteArray& frame);

    // What arrived, as reassembled so far.
    QByteArray importReceived() const { return m_import.data; }
    QString importPath() const { return m_import.path; }
    QString importFileName() const { return m_import.fileName; }
    QByteArray firmwareReceived() const { return m_firmware.data; }
    quint32 announcedFirmwareCrc32() const { return m_firmwareCrc32; }
    qint64 announcedFirmwareSize() const { return m_firmwareSize; }
    QJsonObject legacyPackage() const { return m_legacyPackage; }
    QByteArray legacyFirmware() const { return m_legacyFirmware; }
    // Chunk frames received per transfer, repeats included.
    int importFramesReceived() const { return m_import.frames; }
    int firmwareFramesReceived() const { return m_firmware.frames; }
    int exportChunksServed() const { return m_exportChunksServed; }
    QList<QString> results() const { return m_results; }

    static constexpr int kChunkSize = 8192;
    static quint16 crc16X25(const QByteArray& data);

private:
    struct Incoming
    {
        QByteArray data;
        // The file as its first chunk announced it.
        QString path;
        QString fileName;
        quint64 totalBytes = 0;
        int frames = 0;
        bool failed = false;
        bool refused = false; // a header did not agree: nothing more is taken
    };

    QList<Reply> serveExportChunk(int index);
    QList<Reply> receiveChunk(Incoming& target, Kind kind, const BtFileTransferCodec::ExportChunkMeta& meta,
                              const QByteArray& data);
    // What the chunk's header announces that the chunk, the file's first chunk or the
    // firmware handshake contradicts; empty when everything agrees.
    QString headerMismatch(const Incoming& target, Kind kind,
                           const BtFileTransferCodec::ExportChunkMeta& meta, const QByteArray& data) const;
    bool faultHits(Kind kind, Fault fault, int index) const;
    static Reply message(const QString& response, const QJsonValue& payload);

    Options m_options;
    Incoming m_import;
    Incoming m_firmware;
    quint32 m_firmwareCrc32 = 0;
    qint64 m_firmwareSize = -1;
    QJsonObject m_legacyPackage;
    QByteArray m_legacyFirmware;
    int m_exportChunksServed = 0;
    bool m_ackRepeated = false;
    bool m_silent = false;
    QList<QString> m_results;
};
