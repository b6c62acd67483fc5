/*
 * Keeps the last known state of a device and converts it from and to JSON. reset() puts defaults
 * in place, readJson() lays a message over what is held, and toJson() writes the whole state out
 * again. Messages may be partial: a member that is absent leaves its field as it was, so values
 * build up over several messages until the next reset(). Reading and writing take their member
 * names from the same DeviceShadowKeys, which keeps the two directions in agreement.
 */
#include "t_deviceshadow.h"

#include "deviceshadowkeys.h"
#include "projectenums.h"

namespace {
// Each reader changes its field only when the member is present.
void readString(const QJsonObject& o, const QString& key, QString& field, const QString& fallback = QString())
{
    // The fallback is for a member that is there but is no string, null included; an absent member
    // never brings it in.
    const auto it = o.constFind(key);
    if (it != o.constEnd())
        field = it->toString(fallback);
}

void readInt(const QJsonObject& o, const QString& key, int& field, int fallback)
{
    // Text is not converted: "7" gives the fallback, and so does a number with a fraction such as
    // 2.5.
    const auto it = o.constFind(key);
    if (it != o.constEnd())
        field = it->toInt(fallback);
}

void readDouble(const QJsonObject& o, const QString& key, double& field, double fallback)
{
    const auto it = o.constFind(key);
    if (it != o.constEnd())
        field = it->toDouble(fallback);
}

void readBool(const QJsonObject& o, const QString& key, bool& field)
{
    // Only a JSON true gives true; the number 1 or the text "true" gives false.
    const auto it = o.constFind(key);
    if (it != o.constEnd())
        field = it->toBool(false);
}
} // namespace

void t_DeviceShadow::reset()
{
    serialNumber.clear();
    softwareVersion.clear();
    deviceModel = 0;
    // Starts at 1, whereas readJson() gives 0 for a reset index that is present but not a whole
    // number.
    resetIndex = 1;
    currentState = ProjectEnums::STANDBY;
    availableMemory = 0.0;
    batteryLevel = 0;
    isCharging = false;
    cpuTemperature = 0.0;
    devTemperature = 0.0;
    lastTemperatureReading = QDateTime();
    patientID = 0;
    leftEye = QJsonArray();
    rightEye = QJsonArray();
    bluetooth = Bluetooth();

    // The fresh Settings must come first, as it overwrites every setting; the four values after it
    // are those that reset() sets on top.
    settings = Settings();
    settings.language = QStringLiteral("EN");
    settings.acquisition_time = 10;
    settings.keratometricIdx = 3;
    // readJson() never takes this from a message, so the value set here holds until other code
    // changes it.
    settings.updateFolder = QStringLiteral("Release");

    // These travel inside the settings object of the JSON but are fields of the shadow itself, so
    // the fresh Settings above does not clear them.
    updateFirmware = false;
    screening_mode = false;
    screening_pop_up = false;
    screening_cfg = QJsonObject();
}

// Does not call reset() first, so fields the payload does not mention keep their earlier values.
// The fallbacks passed below apply only to members of the wrong type and are separate from the
// defaults in reset(): a malformed battery level reads as 1, while reset() sets 0.
void t_DeviceShadow::readJson(const QJsonObject& payload)
{
    const DeviceShadowKeys k;

    readString(payload, k.serialNumber, serialNumber);
    readInt(payload, k.resetIndex, resetIndex, 0);
    readString(payload, k.softwareVersion, softwareVersion, QStringLiteral("0.0.1"));
    readInt(payload, k.deviceModel, deviceModel, 0);

    if (payload.contains(k.currentState)) {
        // A state that is not a whole number reads as standby as well.
        const int state = payload.value(k.currentState).toInt(ProjectEnums::STANDBY);
        // Standby, sleep and acquiring are kept; any other state, installing included, reads as standby.
        const bool shown = state >= ProjectEnums::STANDBY && state <= ProjectEnums::ACQUIRING;
        currentState = shown ? state : int(ProjectEnums::STANDBY);
    }
    readDouble(payload, k.availableMemory, availableMemory, 0.0);

    if (payload.contains(k.battery)) {
        // If the member is not an object, this is empty and both battery fields keep their values.
        // The temperature and settings groups behave the same way.
        const QJsonObject battery = payload.value(k.battery).toObject();
        readInt(battery, k.batteryLevel, batteryLevel, 1);
        readBool(battery, k.isCharging, isCharging);
    }

    if (payload.contains(k.results)) {
        const QJsonObject results = payload.value(k.results).toObject();
        // Unlike the lists below, the patient ID is kept when the results object does not carry
        // one.
        readInt(results, k.patientID, patientID, 0);
        // A results object always replaces both lists, even when it carries only one.
        leftEye = QJsonArray();
        rightEye = QJsonArray();
        // With only a left eye in the message, the right list stays empty, so a new measurement is
        // never paired with the other eye of an older one.
        if (results.contains(k.rightEye))
            rightEye = results.value(k.rightEye).toArray();
        if (results.contains(k.leftEye))
            leftEye = results.value(k.leftEye).toArray();
    }

    if (payload.contains(k.temperature)) {
        const QJsonObject temperature = payload.value(k.temperature).toObject();
        readDouble(temperature, k.cpuTemperature, cpuTemperature, 30.0);
        readDouble(temperature, k.devTemperature, devTemperature, 30.0);
        if (temperature.contains(k.lastTemperatureReading)) {
            const QString text =
                temperature.value(k.lastTemperatureReading).toString(QStringLiteral("2023-02-01 12:00:00"));
            // Text that does not fit the format gives an invalid date, which replaces the earlier
            // reading and which toJson() writes as an empty string.
            lastTemperatureReading = QDateTime::fromString(text, QLatin1String(temperatureDateFormat));
        }
    }

    if (payload.contains(k.settings)) {
        // localTime, updateFolder and factoryReset are never taken from the device.
        const QJsonObject s = payload.value(k.settings).toObject();
        readString(s, k.language, settings.language, QStringLiteral("EN"));
        readBool(s, k.nightmode, settings.nightmode);
        readDouble(s, k.screenBrightness, settings.screenBrightness, 0.85);
        readInt(s, k.eye_notation, settings.eye_notation, 0);
        readInt(s, k.screen_timeout, settings.screen_timeout, 1);
        readInt(s, k.shutdown_time, settings.shutdown_time, 0);
        readBool(s, k.usageReminder, settings.usageReminder);
        readBool(s, k.measurementTips, settings.measurementTips);
        readBool(s, k.foggingLensSuggestion, settings.foggingLensSuggestion);
        readBool(s, k.detailedResults, settings.detailedResults);
        readInt(s, k.acquisition_time, settings.acquisition_time, 10);
        readInt(s, k.cyl_notation, settings.cyl_notation, 0);
        readInt(s, k.diopter_precision, settings.diopter_precision, 0);
        readInt(s, k.axis_precision, settings.axis_precision, 0);
        readInt(s, k.keratometryUnit, settings.keratometryUnit, 0);
        readInt(s, k.keratometricIdx, settings.keratometricIdx, 0);
        readInt(s, k.va_notation, settings.va_notation, 0);
        readBool(s, k.save_to_disk, settings.save_to_disk);
        readBool(s, k.eraseData, settings.eraseData);
        // Stored in the shadow and not in settings, like the two screening flags at the end of
        // this block; settingsJson() puts all three back among the settings.
        readBool(s, k.updateFirmware, updateFirmware);
        // No fallback is given, so a printer name or address of the wrong type becomes an empty
        // string.
        readString(s, k.bt_printerName, settings.bt_printerName);
        readString(s, k.bt_printerMac, settings.bt_printerMac);
        readInt(s, k.bt_port, settings.bt_port, 1);
        readBool(s, k.serviceMode, settings.serviceMode);
        readBool(s, k.autoSendingMode, settings.autoSendingMode);
        readBool(s, k.showHelp, settings.showHelp);
        readBool(s, k.modelEye, settings.modelEye);
        readBool(s, k.screening_mode, screening_mode);
        readBool(s, k.screening_pop_up, screening_pop_up);
    }

    // Replaced as a whole, not merged: members missing from the new configuration are gone, and a
    // value that is not an object leaves it empty.
    if (payload.contains(k.screening_cfg))
        screening_cfg = payload.value(k.screening_cfg).toObject();
}

// Writes every setting listed, changed or not. localTime and updateFolder go out here though
// readJson() ignores them, so reading this object back does not restore those two. A new setting
// needs a line here and one in readJson() to travel both ways.
QJsonObject t_DeviceShadow::settingsJson() const
{
    const DeviceShadowKeys k;
    const Settings& s = settings;
    return QJsonObject{
        {k.language, s.language},
        {k.nightmode, s.nightmode},
        {k.eye_notation, s.eye_notation},
        {k.screen_timeout, s.screen_timeout},
        {k.shutdown_time, s.shutdown_time},
        {k.usageReminder, s.usageReminder},
        {k.measurementTips, s.measurementTips},
        {k.foggingLensSuggestion, s.foggingLensSuggestion},
        {k.detailedResults, s.detailedResults},
        {k.localTime, s.localTime},
        {k.acquisition_time, s.acquisition_time},
        {k.cyl_notation, s.cyl_notation},
        {k.diopter_precision, s.diopter_precision},
        {k.axis_precision, s.axis_precision},
        {k.keratometryUnit, s.keratometryUnit},
        {k.keratometricIdx, s.keratometricIdx},
        {k.va_notation, s.va_notation},
        {k.save_to_disk, s.save_to_disk},
        {k.eraseData, s.eraseData},
        {k.updateFirmware, updateFirmware},
        {k.screenBrightness, s.screenBrightness},
        {k.bt_printerName, s.bt_printerName},
        {k.bt_printerMac, s.bt_printerMac},
        {k.bt_port, s.bt_port},
        {k.serviceMode, s.serviceMode},
        {k.autoSendingMode, s.autoSendingMode},
        {k.showHelp, s.showHelp},
        {k.modelEye, s.modelEye},
        {k.updateFolder, s.updateFolder},
        {k.screening_mode, screening_mode},
        {k.screening_pop_up, screening_pop_up},
    };
}

// Gives the full state each time, with the same nesting that readJson() expects, so a field that
// was never received goes out with whatever value it holds.
QJsonObject t_DeviceShadow::toJson() const
{
    const DeviceShadowKeys k;
    // An invalid date, as after reset(), goes out as an empty string, so the member is still
    // present; read back, it gives an invalid date again.
    const QString lastReading = lastTemperatureReading.isValid()
                                    ? lastTemperatureReading.toString(QLatin1String(temperatureDateFormat))
                                    : QString();
    return QJsonObject{
        {k.serialNumber, serialNumber},
        {k.resetIndex, resetIndex},
        {k.softwareVersion, softwareVersion},
        {k.currentState, currentState},
        {k.deviceModel, deviceModel},
        {k.availableMemory, availableMemory},
        {k.battery, QJsonObject{{k.batteryLevel, batteryLevel}, {k.isCharging, isCharging}}},
        {k.temperature, QJsonObject{{k.cpuTemperature, cpuTemperature},
                                    {k.devTemperature, devTemperature},
                                    {k.lastTemperatureReading, lastReading}}},
        {k.results, QJsonObject{{k.patientID, patientID}, {k.leftEye, leftEye}, {k.rightEye, rightEye}}},
        {k.settings, settingsJson()},
        {k.screening_cfg, screening_cfg},
    };
}
