#pragma once

#include "devicesessionstate.h"
#include "t_deviceshadow.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

class DeviceSession;

// The device shadow: the application's mirror of the device's state and settings,
// the setting changes the screens ask for, and the two requests that reach the
// device (the shadow and new settings).
class DeviceShadowManager : public QObject
{
    Q_OBJECT
public:
    explicit DeviceShadowManager(DeviceSession& link, QObject* parent = nullptr);

    const t_DeviceShadow& deviceShadow() const { return m_deviceShadow; }
    // The device a packet or a synchronisation belongs to, as this shadow names it.
    DeviceIdentity identity() const;
    // Results of the current patient that the shadow lists.
    int resultTotal() const;
    // Firmware 8.1.0 or later: a database connection, synchronisation and chunked transfers.
    bool deviceSupportsModernDbSync() const;

    void initializeDeviceShadow();
    // The link left CONNECTED: the settings held are no longer the device's.
    void endDeviceShadowSession();
    void parseJsonToDeviceShadow(QJsonObject payload);
    QJsonObject parseDeviceShadowToJson() const;
    QString parseDeviceShadowToQString() const;

    // Each returns whether the change went out to the device; the update folder,
    // which stays in the application, whether it was taken. An erase or a factory
    // reset is refused until every result of the device is stored.
    bool updateSettings(const QString& key, bool value);
    bool updateSettings(const QString& key, const QString& value);
    bool updateSettings(const QString& key, int value);
    void updateScreeningCfg(const QVariantMap& screeningCfg);
    bool restoreSettings();
    // 1 to 10 ASCII letters or digits: the folder names a part of every cloud request.
    static bool isValidUpdateFolder(const QString& folder);
    void requestDeviceShadow();

signals:
    // A settings object for the device; sent as "newSettings" while CONNECTED.
    void newSettingsShadow(QJsonObject settingsShadow);

private:
    void requestNewSettingsShadow(const QJsonObject& newSettingsShadow);
    bool changeSetting(const QString& key, const QJsonValue& value);
    bool refuseUnsyncedErase() const;
    QJsonObject settingsForChange() const;

    DeviceSession& m_link;
    t_DeviceShadow m_deviceShadow;
    bool m_isFoggingResult = false;
    // Set once the device has sent its shadow since the link last left CONNECTED;
    // until then the settings held are not the device's.
    bool m_shadowReceivedThisSession = false;
    // Settings sent to the device that no shadow has answered yet: the next change
    // carries them, so two quick changes do not undo each other.
    QJsonObject m_settingsAwaitingShadow;
    bool m_newSettingsSent = false;
    bool m_verbose = false;
};
