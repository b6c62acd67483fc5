#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The JSON envelope of every device message.
//   request:  {"request": name, "payload": value}   ("payload" left out when none)
//   response: {"response": name, "payload": value, "messageId": n}
// Plain functions without state and without logging; callers log.
namespace DeviceMessage {

// {"request": name} without a payload ("ping", "shadowState").
QJsonObject request(const QString& name);
// {"request": name, "payload": {...}}.
QJsonObject request(const QString& name, const QJsonObject& payload);
// {"request": name, "payload": "text"} (the security code of "securityResponse").
QJsonObject request(const QString& name, const QString& payload);

// The acknowledgement of a received message:
// {"request": "informationReceived", "payload": {"messageId": n}}; for a negative n
// the "payload" key is left out.
QJsonObject acknowledgement(qint64 messageId);
// The compact JSON text of acknowledgement(messageId), byte for byte, written without
// building the object: the database connection sends one for every page.
QByteArray acknowledgementText(qint64 messageId);

// A request for a page of frames of one result: "databaseAbe" or "databaseKer".
struct FramePageRequest
{
    QString name;
    int patientId = -1;
    QString eye;
    int measurementNumber = -1;
    int offset = 0;
    int limit = 0;
    QString encoding;
};
// {"request": name, "payload": {"patient_id", "eye", "measurement_number",
// "databaseOffset", "databaseLimit", "databaseEncoding"}}.
QJsonObject framePageRequest(const FramePageRequest& request);
// The compact JSON text of framePageRequest(request), byte for byte; written without
// building the object where its strings need no escaping.
QByteArray framePageRequestText(const FramePageRequest& request);

// True for a non-empty object whose "response" is a non-empty string: the test a
// JSON body must pass to count as a device message.
bool isServerResponse(const QJsonObject& object);

// The response name ("" when there is none or it is not a string).
QString responseName(const QJsonObject& object);

// The object's "messageId" as a 64-bit integer; -1 when absent or not an integer.
qint64 messageId(const QJsonObject& object);

// Parses JSON text received from the device. Succeeds (ok true) only when the text
// is a JSON object that passes isServerResponse; otherwise returns an empty object.
QJsonObject parseServerMessage(const QByteArray& text, bool* ok = nullptr);

} // namespace DeviceMessage
