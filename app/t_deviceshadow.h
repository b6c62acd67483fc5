#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The application's mirror of the device's state and settings. The device sends it,
// whole or in part, as the payload of "shadowAvailable"; members a payload lacks
// keep their values. Decimal values are held as double so that they go back to the
// device exactly as they came (a float would turn 0.85 into 0.8500000238418579).
struct t_DeviceShadow
{
    struct Bluetooth
    {
        int bt_status = 0;
        QString connectedDevName;
        QString connectedDevMac;
    };

    struct Settings
    {
        QString language;
        bool nightmode = false;
        double screenBrightness = 0.0;
        int screen_timeout = 0;
        int shutdown_time = 0;
        QString localTime;
        int acquisition_time = 0;
        bool detailedResults = false;
        bool usageReminder = false;
        bool foggingLensSuggestion = false;
        bool measurementTips = false;
        int cyl_notation = 0;
        int diopter_precision = 0;
        int axis_precision = 0;
        int eye_notation = 0;
        int keratometryUnit = 0;
        int keratometricIdx = 0;
        int va_notation = 0;
        bool eraseData = false;
        QString bt_printerName;
        QString bt_printerMac;
        int bt_port = 0;
        bool autoSendingMode = false;
        bool modelEye = false;
        bool save_to_disk = false;
        bool serviceMode = false;
        bool showHelp = false;
        QString updateFolder;
    };

    QString serialNumber;
    QString softwareVersion;
    int deviceModel = 0;
    int resetIndex = 0;
    int currentState = 0;
    double availableMemory = 0.0;
    int batteryLevel = 0;
    bool isCharging = false;
    double cpuTemperature = 0.0;
    double devTemperature = 0.0;
    QDateTime lastTemperatureReading;
    int patientID = 0;
    QJsonArray leftEye;
    QJsonArray rightEye;
    Bluetooth bluetooth;
    Settings settings;
    bool updateFirmware = false;
    bool screening_mode = false;
    bool screening_pop_up = false;
    QJsonObject screening_cfg;

    // The values the record holds before any shadow has arrived.
    void reset();
    // Takes over the members the payload carries; a member of the wrong type takes
    // the fallback the device protocol defines for it. Never fails.
    void readJson(const QJsonObject& payload);
    // The shadow's JSON form without "isFoggingResult" (the facade keeps that flag).
    QJsonObject toJson() const;
    // The 31 members of the "settings" object of the JSON form.
    QJsonObject settingsJson() const;

    static constexpr const char* temperatureDateFormat = "yyyy-MM-dd hh:mm:ss";
};
