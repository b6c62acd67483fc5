// The two name tables and the JSON envelope.
#include "devicemessage.h"
#include "t_clientrequests.h"
#include "t_serverresponses.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

// Pins down the JSON messages exchanged with the device, from the names to the exact bytes. The
// two name tables are compared with literal lists, then used to build requests and
// acknowledgements and to recognise parsed responses. Where a message can be made both as a JSON
// object and directly as text, the object serialised by QJsonDocument is the reference and the
// text must equal it byte for byte. Parsing is checked from the other side: input that is not an
// object with a non-empty response string gives an empty object and a false flag.
class TestDeviceMessages : public QObject
{
    Q_OBJECT
private slots:
    // Compares each member with a literal, so a changed string shows up even though code that uses
    // the table would still compile.
    void clientRequestsHoldTheirNamesInOrder()
    {
        const t_ClientRequests r;
        // Written out by hand, as C++ cannot list members by itself. A new name has to go into
        // this list, the expected list, the table's count and the size check below.
        const QStringList actual{r.request,
                                 r.payload,
                                 r.fileTransfer,
                                 r.shadowState,
                                 r.newSettings,
                                 r.informationReceived,
                                 r.pairingAccepted,
                                 r.database,
                                 r.databaseAbe,
                                 r.databaseKer,
                                 r.databaseOffset,
                                 r.databaseLimit,
                                 r.databaseEncoding,
                                 r.transferEncoding,
                                 r.packageCrc32,
                                 r.totalBytes,
                                 r.transferReady,
                                 r.transferChunkAck,
                                 r.firmware,
                                 r.securityResponse,
                                 r.fileImport,
                                 r.fileExport,
                                 r.ping,
                                 r.id,
                                 r.lastId,
                                 r.messageId,
                                 r.chunking,
                                 r.chunkIndex,
                                 r.cancel};
        const QStringList expected{"request",
                                   "payload",
                                   "fileTransfer",
                                   "shadowState",
                                   "newSettings",
                                   "informationReceived",
                                   "pairingAccepted",
                                   "database",
                                   "databaseAbe",
                                   "databaseKer",
                                   "databaseOffset",
                                   "databaseLimit",
                                   "databaseEncoding",
                                   "transferEncoding",
                                   "packageCrc32",
                                   "totalBytes",
                                   "transferReady",
                                   "transferChunkAck",
                                   "firmware",
                                   "securityResponse",
                                   "fileImport",
                                   "fileExport",
                                   "ping",
                                   "id",
                                   "lastId",
                                   "messageId",
                                   "chunking",
                                   "chunkIndex",
                                   "cancel"};
        QCOMPARE(actual.size(), t_ClientRequests::count);
        QCOMPARE(actual, expected);
        // The record holds exactly the 29 strings and nothing else.
        QCOMPARE(sizeof(t_ClientRequests), sizeof(QString) * 29);
    }

    // The same three checks for the names the server sends: number, spelling and record size.
    void serverResponsesHoldTheirNamesInOrder()
    {
        const t_ServerResponses s;
        const QStringList actual{s.response,
                                 s.payload,
                                 s.fileTransfer,
                                 s.fileResult,
                                 s.firmwareUpdateResult,
                                 s.shadowAvailable,
                                 s.logMessagesAvailable,
                                 s.pairingRequested,
                                 s.pairingAccepted,
                                 s.database,
                                 s.databaseAbe,
                                 s.databaseKer,
                                 s.securityRequest,
                                 s.pairingRejected,
                                 s.pong,
                                 s.eof};
        const QStringList expected{"response",
                                   "payload",
                                   "fileTransfer",
                                   "fileResult",
                                   "firmwareUpdateResult",
                                   "shadowAvailable",
                                   "logMessagesAvailable",
                                   "pairingRequested",
                                   "pairingAccepted",
                                   "database",
                                   "databaseAbe",
                                   "databaseKer",
                                   "securityRequest",
                                   "pairingRejected",
                                   "pong",
                                   "eof"};
        QCOMPARE(actual.size(), t_ServerResponses::count);
        QCOMPARE(actual, expected);
        // Fails as soon as a seventeenth string or any other field is added without updating this
        // test.
        QCOMPARE(sizeof(t_ServerResponses), sizeof(QString) * 16);
    }

    // Guards the overlap between the two tables. A shared name such as "database" does not show a
    // message's direction; the key it stands under, "request" or "response", does.
    void sixStringsStandInBothTables()
    {
        // The request names are repeated as literals, while the response names below are read from
        // the table.
        const QStringList requests{"request",
                                   "payload",
                                   "fileTransfer",
                                   "shadowState",
                                   "newSettings",
                                   "informationReceived",
                                   "pairingAccepted",
                                   "database",
                                   "databaseAbe",
                                   "databaseKer",
                                   "databaseOffset",
                                   "databaseLimit",
                                   "databaseEncoding",
                                   "transferEncoding",
                                   "packageCrc32",
                                   "totalBytes",
                                   "transferReady",
                                   "transferChunkAck",
                                   "firmware",
                                   "securityResponse",
                                   "fileImport",
                                   "fileExport",
                                   "ping",
                                   "id",
                                   "lastId",
                                   "messageId",
                                   "chunking",
                                   "chunkIndex",
                                   "cancel"};
        const t_ServerResponses s;
        const QStringList responses{s.response,
                                    s.payload,
                                    s.fileTransfer,
                                    s.fileResult,
                                    s.firmwareUpdateResult,
                                    s.shadowAvailable,
                                    s.logMessagesAvailable,
                                    s.pairingRequested,
                                    s.pairingAccepted,
                                    s.database,
                                    s.databaseAbe,
                                    s.databaseKer,
                                    s.securityRequest,
                                    s.pairingRejected,
                                    s.pong,
                                    s.eof};
        // Filled in the order of the response table, so the expected list must follow that order
        // too. "pong", for example, is skipped because the requests have only "ping".
        QStringList both;
        for (const QString& name : responses)
            if (requests.contains(name))
                both << name;
        QCOMPARE(both, QStringList({"payload", "fileTransfer", "pairingAccepted", "database", "databaseAbe",
                                    "databaseKer"}));
    }

    // Without a payload argument the key is left out altogether, not written as null or as an
    // empty object.
    void requestsWithoutPayloadHaveOnlyTheRequestKey()
    {
        const t_ClientRequests r;
        // The compact form has no spaces or line breaks, so the whole message can be compared as
        // exact bytes.
        const QByteArray ping = QJsonDocument(DeviceMessage::request(r.ping)).toJson(QJsonDocument::Compact);
        QCOMPARE(ping, QByteArray(R"({"request":"ping"})"));
        const QByteArray shadow =
            QJsonDocument(DeviceMessage::request(r.shadowState)).toJson(QJsonDocument::Compact);
        QCOMPARE(shadow, QByteArray(R"({"request":"shadowState"})"));
    }

    void requestsWithPayload()
    {
        const t_ClientRequests r;
        QJsonObject args;
        // The argument keys come from the same table as the request names.
        args.insert(r.databaseOffset, 40);
        args.insert(r.databaseLimit, 20);
        args.insert(r.databaseEncoding, "bin_v2");
        const QJsonObject abe = DeviceMessage::request(r.databaseAbe, args);
        QCOMPARE(abe.value("request").toString(), QString("databaseAbe"));
        // The arguments must be nested unchanged under "payload", not merged into the envelope.
        QCOMPARE(abe.value("payload").toObject(), args);

        // A payload may also be a plain string, which then stands directly under the key.
        const QJsonObject code = DeviceMessage::request(r.securityResponse, QString("123456"));
        QCOMPARE(code.value("payload").toString(), QString("123456"));
    }

    // Covers both ways of making an acknowledgement, as an object and as finished text, and the
    // ids for which the payload is dropped.
    void acknowledgements()
    {
        // Zero is a real id and is sent; -1 stands for no id, and then the payload is left out.
        // "payload" comes before "request" because QJsonObject keeps its keys sorted.
        QCOMPARE(QJsonDocument(DeviceMessage::acknowledgement(0)).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"payload":{"messageId":0},"request":"informationReceived"})"));
        QCOMPARE(QJsonDocument(DeviceMessage::acknowledgement(-1)).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"request":"informationReceived"})"));
        // This is 2 to the power 53, plus 1. Passed through a double it would come back as
        // 9007199254740992, so the comparison fails if the id is ever converted on the way.
        const qint64 big = Q_INT64_C(9007199254740993); // beyond a double's 53 bits
        QCOMPARE(
            DeviceMessage::acknowledgement(big).value("payload").toObject().value("messageId").toInteger(),
            big);
        // The text the database connection writes is the object's, for every kind of id.
        for (const qint64 id : {Q_INT64_C(-1), Q_INT64_C(-5), Q_INT64_C(0), Q_INT64_C(7), Q_INT64_C(65535),
                                Q_INT64_C(2147483648), big, std::numeric_limits<qint64>::max()})
            QCOMPARE(DeviceMessage::acknowledgementText(id),
                     QJsonDocument(DeviceMessage::acknowledgement(id)).toJson(QJsonDocument::Compact));
    }

    // The frame page request the database connection writes: the text the object gives,
    // whatever the strings hold.
    void framePageRequests_data()
    {
        // The rows below must give their values in this column order and with these types, and the
        // test fetches them by these names.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("patientId");
        QTest::addColumn<QString>("eye");
        QTest::addColumn<int>("measurementNumber");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("aberrometry") << "databaseAbe" << 12 << "R" << 3 << 160 << "bin_v2";
        // Takes the numbers to both ends of int. The smallest one has no positive counterpart in
        // an int, which matters to code that writes digits after negating.
        QTest::newRow("keratometry, extreme numbers")
            << "databaseKer" << std::numeric_limits<int>::max() << "L" << -1
            << std::numeric_limits<int>::min() << "bin_v2";
        // Empty strings do not remove their keys: the expected payload still contains "eye" and
        // "encoding" fields with empty values.
        QTest::newRow("empty eye") << "databaseAbe" << 0 << "" << 0 << 0 << "";
        // The C++ escapes yield R, a quote, a backslash and x. The quote and the backslash both
        // need escaping in JSON, or the text would break off early.
        QTest::newRow("quote and backslash") << "databaseAbe" << 1 << "R\"\\x" << 1 << 0 << "bin_v2";
        // JSON does not allow raw control characters below 0x20 in a string, so tab, newline and
        // 0x01 have to be escaped exactly as QJsonDocument does it.
        QTest::newRow("control characters") << "databaseAbe" << 1 << "\t\n\x01\x7f" << 1 << 0 << "bin_v2";
        // Contains characters of two and three UTF-8 bytes; QJsonDocument writes them as UTF-8,
        // and the direct text must do the same.
        QTest::newRow("beyond ASCII")
            << "databaseKer" << 1 << QString::fromUtf8("gauche é 眼") << 1 << 0 << "bin_v2";
        // JSON allows a slash to be escaped but does not require it, so the direct text has to
        // make the same choice as QJsonDocument.
        QTest::newRow("slash") << "databaseKer" << 1 << "O/S" << 1 << 0 << "bin_v2";
    }

    // Builds the expected message step by step from the generic request() and holds both frame
    // page functions to it.
    void framePageRequests()
    {
        QFETCH(QString, name);
        QFETCH(int, patientId);
        QFETCH(QString, eye);
        QFETCH(int, measurementNumber);
        QFETCH(int, offset);
        QFETCH(QString, encoding);
        // The fields are filled by position. The measurement number, the offset and the limit of
        // 80 follow one another as numbers, so swapping two would still compile, and only the
        // comparison below would show it.
        const DeviceMessage::FramePageRequest request{name,   patientId, eye,     measurementNumber,
                                                      offset, 80,        encoding};
        const t_ClientRequests r;
        // Three of these keys are literals because the request name table has no entry for them.
        // The order written here does not matter, since QJsonObject sorts its keys.
        const QJsonObject payload{
            {"patient_id", patientId},  {"eye", eye},          {"measurement_number", measurementNumber},
            {r.databaseOffset, offset}, {r.databaseLimit, 80}, {r.databaseEncoding, encoding}};
        const QJsonObject object = DeviceMessage::request(name, payload);
        // Checks the object form first; if that holds and the text below differs, the fault lies
        // in the text writer alone.
        QCOMPARE(DeviceMessage::framePageRequest(request), object);
        QCOMPARE(DeviceMessage::framePageRequestText(request),
                 QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    // Follows a received message from raw text through parsing to the name and the id that a
    // receiver acts on.
    void recognisingResponses()
    {
        bool ok = false;
        QJsonObject o = DeviceMessage::parseServerMessage(
            R"({"response":"logMessagesAvailable","payload":{},"messageId":7})", &ok);
        QVERIFY(ok);
        QCOMPARE(DeviceMessage::responseName(o), QString("logMessagesAvailable"));
        // In a response the id stands at the top level beside "response", whereas an
        // acknowledgement carries it inside its payload.
        QCOMPARE(DeviceMessage::messageId(o), qint64(7));
        // It matches no handler name other than its own (only acknowledged).
        const t_ServerResponses s;
        // Lists 12 of the 16 table entries. Left out are the message's own name, the envelope keys
        // "response" and "payload", and "eof".
        for (const QString& name : {s.fileTransfer, s.fileResult, s.firmwareUpdateResult, s.shadowAvailable,
                                    s.pairingRequested, s.pairingAccepted, s.database, s.databaseAbe,
                                    s.databaseKer, s.securityRequest, s.pairingRejected, s.pong})
            QVERIFY(DeviceMessage::responseName(o) != name);

        // Comparison is exact and case-sensitive.
        o = DeviceMessage::parseServerMessage(R"({"response":"ShadowAvailable"})", &ok);
        // Parsing succeeds for a response name that is in no table; telling known names from
        // unknown ones is left to the caller's comparison.
        QVERIFY(ok);
        QVERIFY(DeviceMessage::responseName(o) != s.shadowAvailable);
    }

    // Each row breaks one condition: valid JSON, an object at the top, or a response that is a
    // non-empty string.
    void notDeviceMessages_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty text") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x01\x02{{");
        // The element inside would be a good message, but the top level must be an object.
        QTest::newRow("array") << QByteArray(R"([{"response":"pong"}])");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("no response") << QByteArray(R"({"payload":{}})");
        QTest::newRow("empty response") << QByteArray(R"({"response":""})");
        // The key is present, but a number is not converted to a string.
        QTest::newRow("number response") << QByteArray(R"({"response":5})");
        // Only the closing brace is missing, so a cut message is refused even though its response
        // name is complete.
        QTest::newRow("truncated") << QByteArray(R"({"response":"pong")");
        // The brackets are balanced and the response is good; 5000 nested arrays go beyond the
        // depth that Qt's JSON parser accepts.
        QTest::newRow("deep nesting")
            << (QByteArray(R"({"response":"x","p":)") + QByteArray(5000, '[') + QByteArray(5000, ']') + "}");
    }
    void notDeviceMessages()
    {
        QFETCH(QByteArray, text);
        // Starts as true, so the check below proves that the parser wrote false and did not just
        // leave the flag alone.
        bool ok = true;
        const QJsonObject o = DeviceMessage::parseServerMessage(text, &ok);
        QVERIFY(!ok);
        // The object must be empty as well, so a caller that ignores the flag finds no half-read
        // fields.
        QVERIFY(o.isEmpty());
    }

    // An id that is missing or unusable gives -1, the same value for which acknowledgement()
    // leaves out its payload, so the result can be passed straight on.
    void messageIdAbsentOrOdd()
    {
        QCOMPARE(DeviceMessage::messageId(QJsonObject{{"response", "x"}}), qint64(-1));
        // Digits inside a string are not read as a number.
        QCOMPARE(DeviceMessage::messageId(QJsonObject{{"messageId", "12"}}), qint64(-1));
        // A number far outside the 64-bit range counts as no id; it is not clipped to the largest
        // one.
        QCOMPARE(DeviceMessage::messageId(QJsonObject{{"messageId", 1e300}}), qint64(-1));
        // JSON has a single number type, so a whole number held as a double is still a valid id.
        QCOMPARE(DeviceMessage::messageId(QJsonObject{{"messageId", 12.0}}), qint64(12));
    }
};

// JSON and string handling need no event loop, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestDeviceMessages)
#include "tst_devicemessages.moc"
