/*
 * Supplies the JSON member names of the device shadow and of a result entry as strings, so that a
 * lookup uses a field instead of a literal. The moc-generated property code reads each string
 * straight from the public field named after MEMBER. CONSTANT properties are read-only to the
 * property system; the others can also be written through it, and no signal reports such a write.
 * The shadow manager builds short-lived instances and uses their fields as keys for the payloads
 * it reads and the settings it sends.
 */
#pragma once

#include <QObject>
#include <QString>

// The member names of the device-shadow JSON and of one device result entry
// (registered as SHADOW_KEYS). Every property holds its own name.
class DeviceShadowKeys : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString serialNumber MEMBER serialNumber)
    Q_PROPERTY(QString deviceModel MEMBER deviceModel)
    Q_PROPERTY(QString softwareVersion MEMBER softwareVersion)
    Q_PROPERTY(QString currentState MEMBER currentState)
    Q_PROPERTY(QString availableMemory MEMBER availableMemory)
    Q_PROPERTY(QString resetIndex MEMBER resetIndex CONSTANT)
    Q_PROPERTY(QString battery MEMBER battery)
    Q_PROPERTY(QString batteryLevel MEMBER batteryLevel)
    Q_PROPERTY(QString isCharging MEMBER isCharging)
    Q_PROPERTY(QString temperature MEMBER temperature)
    Q_PROPERTY(QString cpuTemperature MEMBER cpuTemperature)
    Q_PROPERTY(QString devTemperature MEMBER devTemperature)
    Q_PROPERTY(QString lastTemperatureReading MEMBER lastTemperatureReading)
    Q_PROPERTY(QString results MEMBER results CONSTANT)
    Q_PROPERTY(QString patientID MEMBER patientID CONSTANT)
    Q_PROPERTY(QString leftEye MEMBER leftEye CONSTANT)
    Q_PROPERTY(QString rightEye MEMBER rightEye CONSTANT)
    Q_PROPERTY(QString display MEMBER display CONSTANT)
    Q_PROPERTY(QString resultNumber MEMBER resultNumber CONSTANT)
    Q_PROPERTY(QString goodResultNumber MEMBER goodResultNumber CONSTANT)
    Q_PROPERTY(QString errorType MEMBER errorType CONSTANT)
    Q_PROPERTY(QString s MEMBER s CONSTANT)
    Q_PROPERTY(QString c MEMBER c CONSTANT)
    Q_PROPERTY(QString a MEMBER a CONSTANT)
    Q_PROPERTY(QString se MEMBER se CONSTANT)
    Q_PROPERTY(QString dateTime MEMBER dateTime CONSTANT)
    Q_PROPERTY(QString kErrorType MEMBER kErrorType CONSTANT)
    Q_PROPERTY(QString k1Mm MEMBER k1Mm CONSTANT)
    Q_PROPERTY(QString k2Mm MEMBER k2Mm CONSTANT)
    Q_PROPERTY(QString k1Diopter MEMBER k1Diopter CONSTANT)
    Q_PROPERTY(QString k2Diopter MEMBER k2Diopter CONSTANT)
    Q_PROPERTY(QString k1Axis MEMBER k1Axis CONSTANT)
    Q_PROPERTY(QString k2Axis MEMBER k2Axis CONSTANT)
    Q_PROPERTY(QString kAvgMm MEMBER kAvgMm CONSTANT)
    Q_PROPERTY(QString kAvgDiopter MEMBER kAvgDiopter CONSTANT)
    Q_PROPERTY(QString kCylinder_D MEMBER kCylinder_D CONSTANT)
    Q_PROPERTY(QString kCylinder_A MEMBER kCylinder_A CONSTANT)
    Q_PROPERTY(QString kPupilSize MEMBER kPupilSize CONSTANT)
    Q_PROPERTY(QString kPupilSizeMax MEMBER kPupilSizeMax CONSTANT)
    Q_PROPERTY(QString kPupilSizeMin MEMBER kPupilSizeMin CONSTANT)
    Q_PROPERTY(QString kPupilSizeStd MEMBER kPupilSizeStd CONSTANT)
    Q_PROPERTY(QString z0 MEMBER z0 CONSTANT)
    Q_PROPERTY(QString z1 MEMBER z1 CONSTANT)
    Q_PROPERTY(QString z2 MEMBER z2 CONSTANT)
    Q_PROPERTY(QString z3 MEMBER z3 CONSTANT)
    Q_PROPERTY(QString z4 MEMBER z4 CONSTANT)
    Q_PROPERTY(QString z5 MEMBER z5 CONSTANT)
    Q_PROPERTY(QString z6 MEMBER z6 CONSTANT)
    Q_PROPERTY(QString z7 MEMBER z7 CONSTANT)
    Q_PROPERTY(QString z8 MEMBER z8 CONSTANT)
    Q_PROPERTY(QString z9 MEMBER z9 CONSTANT)
    Q_PROPERTY(QString z10 MEMBER z10 CONSTANT)
    Q_PROPERTY(QString z11 MEMBER z11 CONSTANT)
    Q_PROPERTY(QString z12 MEMBER z12 CONSTANT)
    Q_PROPERTY(QString z13 MEMBER z13 CONSTANT)
    Q_PROPERTY(QString z14 MEMBER z14 CONSTANT)
    Q_PROPERTY(QString z15 MEMBER z15 CONSTANT)
    Q_PROPERTY(QString z16 MEMBER z16 CONSTANT)
    Q_PROPERTY(QString z17 MEMBER z17 CONSTANT)
    Q_PROPERTY(QString z18 MEMBER z18 CONSTANT)
    Q_PROPERTY(QString z19 MEMBER z19 CONSTANT)
    Q_PROPERTY(QString z20 MEMBER z20 CONSTANT)
    Q_PROPERTY(QString distance MEMBER distance CONSTANT)
    Q_PROPERTY(QString spotSize MEMBER spotSize CONSTANT)
    Q_PROPERTY(QString measure_mode MEMBER measure_mode CONSTANT)
    Q_PROPERTY(QString isFoggingResult MEMBER isFoggingResult CONSTANT)
    Q_PROPERTY(QString bluetooth MEMBER bluetooth)
    Q_PROPERTY(QString bt_status MEMBER bt_status)
    Q_PROPERTY(QString connectedDevName MEMBER connectedDevName)
    Q_PROPERTY(QString connectedDevMac MEMBER connectedDevMac)
    Q_PROPERTY(QString settings MEMBER settings)
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QString nightmode MEMBER nightmode)
    Q_PROPERTY(QString screenBrightness MEMBER screenBrightness)
    Q_PROPERTY(QString eye_notation MEMBER eye_notation)
    Q_PROPERTY(QString screen_timeout MEMBER screen_timeout)
    Q_PROPERTY(QString shutdown_time MEMBER shutdown_time)
    Q_PROPERTY(QString usageReminder MEMBER usageReminder)
    Q_PROPERTY(QString measurementTips MEMBER measurementTips)
    Q_PROPERTY(QString foggingLensSuggestion MEMBER foggingLensSuggestion)
    Q_PROPERTY(QString acquisition_time MEMBER acquisition_time)
    Q_PROPERTY(QString localTime MEMBER localTime)
    Q_PROPERTY(QString cyl_notation MEMBER cyl_notation)
    Q_PROPERTY(QString diopter_precision MEMBER diopter_precision)
    Q_PROPERTY(QString axis_precision MEMBER axis_precision)
    Q_PROPERTY(QString keratometricIdx MEMBER keratometricIdx)
    Q_PROPERTY(QString keratometryUnit MEMBER keratometryUnit)
    Q_PROPERTY(QString va_notation MEMBER va_notation)
    Q_PROPERTY(QString save_to_disk MEMBER save_to_disk)
    Q_PROPERTY(QString eraseData MEMBER eraseData)
    Q_PROPERTY(QString factoryReset MEMBER factoryReset)
    Q_PROPERTY(QString updateFirmware MEMBER updateFirmware)
    Q_PROPERTY(QString bt_printerName MEMBER bt_printerName)
    Q_PROPERTY(QString bt_printerMac MEMBER bt_printerMac)
    Q_PROPERTY(QString bt_port MEMBER bt_port)
    Q_PROPERTY(QString serviceMode MEMBER serviceMode CONSTANT)
    Q_PROPERTY(QString autoSendingMode MEMBER autoSendingMode CONSTANT)
    Q_PROPERTY(QString showHelp MEMBER showHelp CONSTANT)
    Q_PROPERTY(QString modelEye MEMBER modelEye CONSTANT)
    Q_PROPERTY(QString updateFolder MEMBER updateFolder CONSTANT)
    Q_PROPERTY(QString detailedResults MEMBER detailedResults CONSTANT)
    Q_PROPERTY(QString screening_mode MEMBER screening_mode)
    Q_PROPERTY(QString screening_pop_up MEMBER screening_pop_up)
    Q_PROPERTY(QString screening_cfg MEMBER screening_cfg)

public:
    // Callers such as the shadow manager construct an instance without arguments and use its
    // fields at once, so the strings have to be filled by the time construction ends. Each
    // instance carries its own set, so a function that needs several keys keeps one local
    // instance.
    explicit DeviceShadowKeys(QObject* parent = nullptr);
    ~DeviceShadowKeys() override;

    QString serialNumber;
    QString deviceModel;
    // A payload that carries this key makes the shadow manager choose the link's protocol again
    // from the version; a payload without it leaves the earlier choice in place.
    QString softwareVersion;
    QString currentState;
    QString availableMemory;
    // DeviceIdentity pairs a reset index with the serial number, and two identities are equal only
    // when both match: the same serial number with index 2 and then 3 gives two different
    // identities.
    QString resetIndex;
    QString battery;
    QString batteryLevel;
    QString isCharging;
    QString temperature;
    QString cpuTemperature;
    QString devTemperature;
    QString lastTemperatureReading;
    QString results;
    QString patientID;
    QString leftEye;
    QString rightEye;
    QString display;
    QString resultNumber;
    QString goodResultNumber;
    QString errorType;
    QString s;
    QString c;
    QString a;
    QString se;
    QString dateTime;
    QString kErrorType;
    QString k1Mm;
    QString k2Mm;
    QString k1Diopter;
    QString k2Diopter;
    QString k1Axis;
    QString k2Axis;
    QString kAvgMm;
    QString kAvgDiopter;
    // Names in this list mix camel case and underscores. QJsonObject compares keys exactly, so a
    // tidied spelling such as kCylinderD would find no entry and yield an undefined value without
    // an error.
    QString kCylinder_D;
    QString kCylinder_A;
    QString kPupilSize;
    QString kPupilSizeMax;
    QString kPupilSizeMin;
    QString kPupilSizeStd;
    QString z0;
    QString z1;
    QString z2;
    QString z3;
    QString z4;
    QString z5;
    QString z6;
    QString z7;
    QString z8;
    QString z9;
    QString z10;
    QString z11;
    QString z12;
    QString z13;
    QString z14;
    QString z15;
    QString z16;
    QString z17;
    QString z18;
    QString z19;
    QString z20;
    QString distance;
    QString spotSize;
    QString measure_mode;
    // Sits at the top level of the payload, and the shadow manager keeps its value in a field of
    // its own. Only a JSON boolean counts: a number 1 or the string "true" reads as false.
    QString isFoggingResult;
    QString bluetooth;
    QString bt_status;
    QString connectedDevName;
    QString connectedDevMac;
    // Its mere presence in an incoming payload tells the shadow manager that the device has
    // answered the changes sent so far. Outgoing changes go without this wrapper: the settings
    // object itself is the request's payload.
    QString settings;
    QString language;
    QString nightmode;
    QString screenBrightness;
    QString eye_notation;
    QString screen_timeout;
    QString shutdown_time;
    QString usageReminder;
    QString measurementTips;
    QString foggingLensSuggestion;
    QString acquisition_time;
    QString localTime;
    QString cyl_notation;
    QString diopter_precision;
    QString axis_precision;
    QString keratometricIdx;
    QString keratometryUnit;
    QString va_notation;
    QString save_to_disk;
    // A command shaped like a setting. Messages built from the full settings carry it as false
    // unless the erase is being asked for, and true is refused while the synchronisation does not
    // allow it.
    QString eraseData;
    // A restore sets this and eraseData to true in the same message. Neither is kept among the
    // unanswered changes, so a later change does not pick the command up from there.
    QString factoryReset;
    QString updateFirmware;
    QString bt_printerName;
    QString bt_printerMac;
    QString bt_port;
    QString serviceMode;
    QString autoSendingMode;
    QString showHelp;
    QString modelEye;
    // Handled apart from the other settings: the shadow manager stores the value locally and
    // returns before building a message. "abc1" is accepted, while an empty string or "v8.1" is
    // refused.
    QString updateFolder;
    QString detailedResults;
    QString screening_mode;
    QString screening_pop_up;
    // Its value is a nested JSON object made from a variant map, not a bool, string or int. It
    // travels in a message that holds this key alone, without the other settings.
    QString screening_cfg;
};
