/*
 * Builds the JSON requests for the device, and checks and reads the JSON that comes back.
 * Acknowledgements and frame page requests exist both as an object and as text written by hand;
 * the two forms must stay equal byte for byte, so a key changed in one has to change in the other.
 * Received text enters through parseServerMessage, which lets through only what isServerResponse
 * accepts; responseName and messageId read single fields and tolerate missing ones.
 */
#include "devicemessage.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <charconv>

namespace DeviceMessage {

namespace {
// The hand-written texts below spell these words out again in their literals.
const QString kRequest = QStringLiteral("request");
const QString kResponse = QStringLiteral("response");
const QString kPayload = QStringLiteral("payload");
const QString kMessageId = QStringLiteral("messageId");
const QString kInformationReceived = QStringLiteral("informationReceived");
} // namespace

QJsonObject request(const QString& name)
{
    QJsonObject object;
    object.insert(kRequest, name);
    return object;
}

QJsonObject request(const QString& name, const QJsonObject& payload)
{
    QJsonObject object = request(name);
    // An empty payload object is still written, as {}; only the overload without a payload leaves
    // the key out.
    object.insert(kPayload, payload);
    return object;
}

QJsonObject request(const QString& name, const QString& payload)
{
    QJsonObject object = request(name);
    object.insert(kPayload, payload);
    return object;
}

QJsonObject acknowledgement(qint64 id)
{
    // A negative id stands for a message without one, which is what messageId() reports as -1; 0
    // is an ordinary id.
    if (id < 0)
        return request(kInformationReceived);
    QJsonObject payload;
    payload.insert(kMessageId, id);
    return request(kInformationReceived, payload);
}

QByteArray acknowledgementText(qint64 id)
{
    // The keys in the order QJsonDocument writes them (sorted), the id as it writes a
    // whole number.
    if (id < 0)
        return QByteArrayLiteral(R"({"request":"informationReceived"})");
    // Id 42 gives {"payload":{"messageId":42},"request":"informationReceived"}.
    return QByteArrayLiteral(R"({"payload":{"messageId":)") + QByteArray::number(id) +
           QByteArrayLiteral(R"(},"request":"informationReceived"})");
}

QJsonObject framePageRequest(const FramePageRequest& request)
{
    const QJsonObject payload{{QStringLiteral("patient_id"), request.patientId},
                              {QStringLiteral("eye"), request.eye},
                              {QStringLiteral("measurement_number"), request.measurementNumber},
                              {QStringLiteral("databaseOffset"), request.offset},
                              {QStringLiteral("databaseLimit"), request.limit},
                              {QStringLiteral("databaseEncoding"), request.encoding}};
    // The namespace is needed because the parameter named request hides the function.
    return DeviceMessage::request(request.name, payload);
}

QByteArray framePageRequestText(const FramePageRequest& request)
{
    // Accepts only characters that JSON writes as themselves in one byte; a quote, a backslash, a
    // control character or an accented letter sends the whole request through QJsonDocument
    // instead.
    const auto plain = [](const QString& text) {
        for (const QChar c : text) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char('"') || c == QLatin1Char('\\'))
                return false;
        }
        return true;
    };
    if (!plain(request.name) || !plain(request.eye) || !plain(request.encoding))
        return QJsonDocument(framePageRequest(request)).toJson(QJsonDocument::Compact);
    // The keys in the order QJsonDocument writes them (sorted), written into one buffer:
    // a request goes out for every frame page.
    QByteArray text;
    // The fixed text takes 128 bytes, which leaves 32 for the four numbers; longer ones only make
    // the buffer grow.
    text.reserve(160 + request.name.size() + request.eye.size() + request.encoding.size());
    // The narrowing to char loses nothing, because plain() has already limited the text to ASCII.
    const auto appendPlain = [&text](const QString& plainText) {
        for (const QChar c : plainText)
            text.append(char(c.unicode()));
    };
    // The longest 32-bit value, -2147483648, takes 11 characters. std::to_chars writes no
    // terminating zero, so the length comes from the end pointer it returns.
    char digits[12];
    const auto appendNumber = [&text, &digits](int value) {
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    };
    text.append(R"({"payload":{"databaseEncoding":")");
    appendPlain(request.encoding);
    text.append(R"(","databaseLimit":)");
    appendNumber(request.limit);
    text.append(R"(,"databaseOffset":)");
    appendNumber(request.offset);
    text.append(R"(,"eye":")");
    appendPlain(request.eye);
    text.append(R"(","measurement_number":)");
    appendNumber(request.measurementNumber);
    text.append(R"(,"patient_id":)");
    appendNumber(request.patientId);
    text.append(R"(},"request":")");
    appendPlain(request.name);
    text.append(R"("})");
    return text;
}

bool isServerResponse(const QJsonObject& object)
{
    if (object.isEmpty())
        return false;
    const QJsonValue name = object.value(kResponse);
    return name.isString() && !name.toString().isEmpty();
}

QString responseName(const QJsonObject& object)
{
    const QJsonValue name = object.value(kResponse);
    return name.isString() ? name.toString() : QString();
}

qint64 messageId(const QJsonObject& object)
{
    const QJsonValue id = object.value(kMessageId);
    if (!id.isDouble())
        return -1;
    // A number with a fraction yields the default, so 7 gives 7 while 7.5 gives -1; the string "7"
    // has already failed the test above.
    return id.toInteger(-1);
}

QJsonObject parseServerMessage(const QByteArray& text, bool* ok)
{
    // Set to false up front, so that each early return reports failure; only the last step turns
    // it to true.
    if (ok)
        *ok = false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject object = document.object();
    if (!isServerResponse(object))
        return {};
    if (ok)
        *ok = true;
    return object;
}

} // namespace DeviceMessage
