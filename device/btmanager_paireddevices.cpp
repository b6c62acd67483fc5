// The paired devices: the list, its file "pairedDevices.json" and its text form.
#include "btmanager.h"

#include "btservices.h"
#include "clock.h"
#include "wholefile.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

namespace {
// The keys of one entry's object. jsonToDevInfo reads and devInfoToJson writes with the same
// constants, so a changed key would make entries already stored lose that field on load.
const QString kAlias = QStringLiteral("alias");
const QString kLastConnection = QStringLiteral("lastConnection");
const QString kMac = QStringLiteral("mac");
const QString kName = QStringLiteral("name");
const QString kPort = QStringLiteral("port");
const QString kServiceUuid = QStringLiteral("serviceUuid");
// Used for both writing and reading. It holds whole seconds and no time zone, for example
// 05.03.2024_14:07:09, so milliseconds are lost over a save and a load.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy_HH:mm:ss");

// The list text has no escaping: a separator inside a name would split or forge an entry.
QString listTextField(QString text)
{
    // The name "a,b;c" becomes "a b c": the length stays the same and only the list text changes,
    // since the argument is a copy.
    return text.replace(QLatin1Char(','), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
}
} // namespace

QString BtManager::pairedDevicesPath() const
{
    return dataDir + QLatin1Char('/') + QLatin1String(kPairedDevicesFile);
}

// A missing key never stops the conversion. It leaves a default in its field, and a missing or
// malformed mac gives a null address, which is what loadPairedDevices tests to spot a bad entry.
void BtManager::jsonToDevInfo(const QJsonObject& object, PairedDeviceInfo& info)
{
    const QBluetoothDeviceInfo device(QBluetoothAddress(object.value(kMac).toString()),
                                      object.value(kName).toString(), 0);
    // The control channel stands in when the entry has no port or one that is not a number.
    const quint8 channel = quint8(object.value(kPort).toInt(BtServices::kControlChannel));
    info.serviceInfo =
        BtServices::serviceRecord(device, QBluetoothUuid(object.value(kServiceUuid).toString()), channel);
    // Text that does not fit the format gives an invalid date. devInfoToJson writes that back as
    // an empty string, so an unknown time survives a round trip as unknown.
    info.lastConnection = QDateTime::fromString(object.value(kLastConnection).toString(), kDateFormat);
    info.alias = object.value(kAlias).toString();
}

void BtManager::devInfoToJson(const PairedDeviceInfo& info, QJsonObject& object)
{
    const QBluetoothDeviceInfo device = info.serviceInfo.device();
    object.insert(kAlias, info.alias);
    object.insert(kLastConnection,
                  info.lastConnection.isValid() ? info.lastConnection.toString(kDateFormat) : QString());
    object.insert(kMac, device.address().toString());
    object.insert(kName, device.name());
    object.insert(kPort, info.serviceInfo.serverChannel());
    object.insert(kServiceUuid, info.serviceInfo.serviceUuid().toString(QUuid::WithBraces));
}

// Replaces the list in memory with the file's. False means the list is now empty because the file
// could not be opened or is not a JSON list; true means it was parsed, even if some entries were
// bad. No change signal is emitted here.
bool BtManager::loadPairedDevices()
{
    pairedDevices.clear();
    QFile file(pairedDevicesPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    file.close();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        keepUnreadablePairedDevicesFile(error.errorString());
        return false;
    }
    if (!document.isArray()) {
        keepUnreadablePairedDevicesFile(QStringLiteral("not a list"));
        return false;
    }
    bool allReadable = true;
    for (const QJsonValue& element : document.array()) {
        // Once false, the flag stays false. An element that is not an object converts as an empty
        // one, so it is still appended, with a null address.
        allReadable = allReadable && element.isObject();
        PairedDeviceInfo info;
        jsonToDevInfo(element.toObject(), info);
        allReadable = allReadable && !info.serviceInfo.device().address().isNull();
        pairedDevices.append(info);
    }
    // Tested after the loop, so the file is copied once however many entries are bad.
    if (!allReadable)
        keepUnreadablePairedDevicesFile(QStringLiteral("an entry without a device address"));
    return true;
}

// The next save replaces the file, so the unreadable content is kept beside it.
void BtManager::keepUnreadablePairedDevicesFile(const QString& reason)
{
    const QString path = pairedDevicesPath();
    const QString copy = path + QStringLiteral(".bad");
    // QFile::copy refuses to overwrite, so an earlier copy has to go first. Only the latest
    // unreadable content is kept.
    QFile::remove(copy);
    const bool kept = QFile::copy(path, copy);
    qWarning().noquote() << "[Bt Manager]" << path << "is unreadable (" + reason + ");"
                         << (kept ? "its content is kept in " + copy
                                  : QStringLiteral("no copy could be kept"));
}

bool BtManager::savePairedDevices()
{
    // Written whole under a temporary name: a failed save leaves the stored list as it was.
    QJsonArray array;
    for (const PairedDeviceInfo& info : std::as_const(pairedDevices)) {
        QJsonObject object;
        devInfoToJson(info, object);
        array.append(object);
    }
    QString error;
    if (!WholeFile::write(pairedDevicesPath(), QJsonDocument(array).toJson(QJsonDocument::Indented),
                          &error)) {
        qWarning().noquote() << "[Bt Manager] Cannot write" << pairedDevicesPath() << error;
        return false;
    }
    // Listeners hear of a change only once it is stored. After a failed write the list in memory
    // keeps the change, but no signal goes out.
    getPairedDevices(true);
    return true;
}

// Builds the text in list order: aliases Pump and Fan give "Pump,mac1;Fan,mac2". An empty list
// gives an empty text, which is still emitted when asked for.
QString BtManager::getPairedDevices(bool emitSignal)
{
    QStringList entries;
    for (const PairedDeviceInfo& info : std::as_const(pairedDevices))
        entries << listTextField(info.alias) + QLatin1Char(',') +
                       info.serviceInfo.device().address().toString();
    const QString text = entries.join(QLatin1Char(';'));
    if (emitSignal)
        emit pairedDevicesListChanged(text);
    return text;
}

// Puts the device at the front of the list. A known address keeps its stored service record and
// alias and only gets a new time; the record passed in is used just for new devices, whose alias
// starts as the device name.
void BtManager::addPairedDevice(BtServiceInfo service)
{
    const QBluetoothAddress address = service.device().address();
    qsizetype found = -1;
    // The search runs to the end, so if the file held an address twice, the later entry is the one
    // moved.
    for (qsizetype i = 0; i < pairedDevices.size(); ++i)
        if (pairedDevices.at(i).serviceInfo.device().address() == address)
            found = i;
    if (found >= 0) {
        PairedDeviceInfo info = pairedDevices.takeAt(found);
        info.lastConnection = Clock::now().toLocalTime();
        pairedDevices.prepend(info);
    } else {
        pairedDevices.prepend(PairedDeviceInfo{service, Clock::now().toLocalTime(), service.device().name()});
    }
    savePairedDevices();
}

// Renames the device of the current serviceInfo, not one named by the caller. Without a match
// nothing changes, yet the list is still saved and announced.
void BtManager::setAlias(QString alias)
{
    const QBluetoothAddress address = serviceInfo.device().address();
    // Points into the list itself, so the list must not grow or shrink before the alias is set.
    PairedDeviceInfo* match = nullptr;
    for (PairedDeviceInfo& info : pairedDevices)
        if (info.serviceInfo.device().address() == address)
            match = &info;
    if (match)
        match->alias = alias;
    savePairedDevices();
}

// The mac is compared as text and must be spelled just as QBluetoothAddress::toString writes it,
// which is the form getPairedDevices hands out. An unknown mac neither saves nor signals.
void BtManager::deletePairedDevice(QString mac)
{
    for (qsizetype i = 0; i < pairedDevices.size(); ++i) {
        if (pairedDevices.at(i).serviceInfo.device().address().toString() == mac) {
            // Removal shifts the later entries down, so the loop ends here instead of going on
            // with a stale index.
            pairedDevices.removeAt(i);
            savePairedDevices();
            return;
        }
    }
}
