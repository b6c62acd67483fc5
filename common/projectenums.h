#pragma once

#include <QObject>

// The small enumerations shared by the logic and the screens (registered as ENUMS).
class ProjectEnums : public QObject
{
    Q_OBJECT
public:
    explicit ProjectEnums(QObject* parent = nullptr);
    ~ProjectEnums() override;

    enum BluetoothStates { BTOFF = 0, BTON = 1, PAIRING = 2, SCANNING = 3, CONNECTED = 4 };
    Q_ENUM(BluetoothStates)

    enum BluetoothConnectionError {
        PAIRING_ERROR = 0,
        NO_HOST_AVAILABLE = 1,
        READ_WRITE_ERROR = 2,
        HOST_CLOSED_CONNECTION = 3,
        UNKOWN_CONN_ERROR = 4
    };
    Q_ENUM(BluetoothConnectionError)

    enum BluetoothScanError {
        POWERED_OFF_ERROR = 0,
        INPUT_OUTPUT_ERROR = 1,
        UNSUPPORTED_PLATFORM = 2,
        UNSUPPORTED_DISCOVERY = 3,
        LOCATION_IS_OFF = 4,
        UNKNOWN_SCAN_ERROR = 5,
        NO_LOCAL_ADAPTER = 6
    };
    Q_ENUM(BluetoothScanError)

    enum DeviceState { STANDBY = 0, SLEEP = 1, ACQUIRING = 2, INSTALLING = 3 };
    Q_ENUM(DeviceState)

    // SYNC_FAILED: the last synchronisation could not store everything the device holds.
    enum DatabaseStatus { SYNCING = 0, SYNCED = 1, SYNC_FAILED = 2 };
    Q_ENUM(DatabaseStatus)

    // Why the patient database could not take or give what was asked of it.
    enum StorageFault {
        STORAGE_OK = 0,
        STORAGE_FULL = 1,         // "database or disk is full"
        STORAGE_NOT_WRITABLE = 2, // a write was refused for any other reason
        STORAGE_NOT_OPENED = 3,   // the file cannot be opened or is not a patient database
        STORAGE_DAMAGED = 4,      // the file opens but fails its quick check
        // Not the database's: the device lists results or frames that it never sent.
        DEVICE_RESULTS_MISSING = 5,
        // The database holds other results under the device's serial number and reset
        // index than those the device lists, and not all of the device's own, which could
        // not be read again (once they were, what still lacks is DEVICE_RESULTS_MISSING).
        OTHER_RESULTS_STORED = 6,
        // The file could not be brought up to date: some of its data could not be converted.
        STORAGE_NOT_UPDATED = 7,
        // The file was not brought up to date: records in it would have been lost.
        STORAGE_ROWS_LOST = 8,
        // Another program holds the file locked: it could not be read or brought up to date.
        STORAGE_IN_USE = 9,
        // A write would have made the file larger than the system allows (the process's
        // file-size limit).
        STORAGE_FILE_TOO_LARGE = 10
    };
    Q_ENUM(StorageFault)

    // Why the connected device may not be erased or reset to its factory state now.
    enum EraseRefusal {
        ERASE_ALLOWED = 0,
        ERASE_WHILE_SYNCING = 1, // a synchronisation runs or is about to
        ERASE_NOT_ALL_STORED = 2 // the last synchronisation failed; its cause says why
    };
    Q_ENUM(EraseRefusal)

    // Why a file the user chose (a CSV export, a report) was not written.
    enum ExportFault {
        EXPORT_NOT_MADE = 0,            // no export file was made to be copied
        EXPORT_NO_FOLDER = 1,           // the chosen folder does not exist
        EXPORT_FOLDER_NOT_WRITABLE = 2, // the chosen folder takes no new file
        EXPORT_NOT_WRITTEN = 3,         // the folder takes files; this one failed for another cause
        EXPORT_DISK_FULL = 4,           // the disk is full
        EXPORT_FILE_TOO_LARGE = 5       // the file is larger than the system lets a file be
    };
    Q_ENUM(ExportFault)

    enum Model { BVSOLO = 0, BVSOLO_MAX_KERATOMETRY = 1, BVSOLO_DUZURAROV_APP = 2 };
    Q_ENUM(Model)

    enum AberrometryMode { LOAHOA = 1, LOA = 2, HOA = 3 };
    Q_ENUM(AberrometryMode)

    enum ShadowDBTimeCheck { SHADOW_AHEAD = 0, SHADOW_EQUAL = 1, SHADOW_BEHIND = 2 };
    Q_ENUM(ShadowDBTimeCheck)

    enum GuiPage {
        PATIENT_PAGE = 1,
        RECORDS_PAGE = 2,
        CONNECTED_PAGE = 3,
        NOT_CONNECTED_PAGE = 4,
        DETAILED_RESULTS_PAGE = 5,
        SUPPORT_PAGE = 6,
        LOGIN_PAGE = 7,
        SCREENING_RESULTS_PAGE = 8
    };
    Q_ENUM(GuiPage)

    enum MeasureMode { AR_K_MODE = 0, AR_MODE = 1, K_MODE = 2 };
    Q_ENUM(MeasureMode)

    // Makes the enumerations usable as arguments of string-based (queued) connections.
    static void registerMetaTypes();
};

Q_DECLARE_METATYPE(ProjectEnums::BluetoothConnectionError)
Q_DECLARE_METATYPE(ProjectEnums::BluetoothScanError)
Q_DECLARE_METATYPE(ProjectEnums::BluetoothStates)
