/*
 * Keeps a local copy of the device's shadow, updates it from incoming payloads and turns setting
 * changes into requests to the device. A change starts from the settings last reported, gains the
 * changes still unanswered, and goes out through the newSettingsShadow signal to
 * requestNewSettingsShadow, which leaves the outcome in m_newSettingsSent. Nothing is sent until
 * the link is connected and a payload has been parsed in this session. Commands that erase results
 * first have to pass the synchronisation's check.
 */
#include "deviceshadowmanager.h"

#include "btmanager.h"
#include "devicemessage.h"
#include "devicesession.h"
#include "deviceshadowkeys.h"
#include "devicesynchronisation.h"
#include "firmwareversion.h"
#include "t_clientrequests.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {
const QString kModernFirmware = QStringLiteral("8.1.0");

// A blank version, as before the device has reported one, counts as not modern, so an unknown
// device gets the older protocol.
bool isModernFirmware(const QString& version)
{
    return !version.trimmed().isEmpty() && !FirmwareVersion::isLowerThan(version, kModernFirmware);
}

// Commands rather than settings: they travel only in the message that asks for them.
bool isOneShotCommand(const QString& key)
{
    const DeviceShadowKeys k;
    return key == k.eraseData || key == k.factoryReset;
}
} // namespace

DeviceShadowManager::DeviceShadowManager(DeviceSession& link, QObject* parent)
    : QObject(parent)
    , m_link(link)
{
    // Sender and receiver are the same object, so on its own thread the slot runs inside the emit.
    // The setters depend on this: they read m_newSettingsSent straight after emitting, and a
    // queued connection would make them report false.
    connect(this, &DeviceShadowManager::newSettingsShadow, this,
            &DeviceShadowManager::requestNewSettingsShadow);
    initializeDeviceShadow();
}

DeviceIdentity DeviceShadowManager::identity() const
{
    return DeviceIdentity{m_deviceShadow.serialNumber, m_deviceShadow.resetIndex};
}

int DeviceShadowManager::resultTotal() const
{
    return int(m_deviceShadow.leftEye.size() + m_deviceShadow.rightEye.size());
}

bool DeviceShadowManager::deviceSupportsModernDbSync() const
{
    return isModernFirmware(m_deviceShadow.softwareVersion);
}

void DeviceShadowManager::initializeDeviceShadow()
{
    m_deviceShadow.reset();
    endDeviceShadowSession();
    if (m_verbose)
        qDebug() << "[Main Controller]: Device Shadow initialized";
}

// Leaves the shadow copy itself alone, so the last known values stay readable, but blocks settings
// messages until the next payload is parsed.
void DeviceShadowManager::endDeviceShadowSession()
{
    m_shadowReceivedThisSession = false;
    m_settingsAwaitingShadow = QJsonObject();
}

void DeviceShadowManager::parseJsonToDeviceShadow(QJsonObject payload)
{
    const DeviceShadowKeys k;
    m_deviceShadow.readJson(payload);

    // Runs after readJson, because the version is taken from the updated copy and not from the
    // payload.
    if (payload.contains(k.softwareVersion) && m_link.btManager()) {
        const bool modern = isModernFirmware(m_deviceShadow.softwareVersion);
        m_link.btManager()->setFileTransferUsesUiSocket(modern);
        m_link.btManager()->lockProtocolFromFirmware(modern);
    }
    if (payload.contains(k.isFoggingResult))
        m_isFoggingResult = payload.value(k.isFoggingResult).toBool(false);

    // The device's settings now answer every change sent before.
    if (payload.contains(k.settings))
        m_settingsAwaitingShadow = QJsonObject();
    m_shadowReceivedThisSession = true;
}

QJsonObject DeviceShadowManager::parseDeviceShadowToJson() const
{
    QJsonObject json = m_deviceShadow.toJson();
    json.insert(DeviceShadowKeys().isFoggingResult, m_isFoggingResult);
    return json;
}

QString DeviceShadowManager::parseDeviceShadowToQString() const
{
    return QString::fromUtf8(QJsonDocument(parseDeviceShadowToJson()).toJson(QJsonDocument::Indented));
}

// The settings as the device last reported them, with the changes it has not answered
// yet; an erase the device reports as under way is not asked for again.
QJsonObject DeviceShadowManager::settingsForChange() const
{
    QJsonObject settings = m_deviceShadow.settingsJson();
    // Without this overlay a second change would undo the first. If the device last reported
    // nightmode off and the user turns it on, then changes the language before the device answers,
    // the second message must still carry nightmode on.
    for (auto it = m_settingsAwaitingShadow.constBegin(); it != m_settingsAwaitingShadow.constEnd(); ++it)
        settings.insert(it.key(), it.value());
    settings.insert(DeviceShadowKeys().eraseData, false);
    return settings;
}

// The device's results may be erased only once every one of them is stored.
bool DeviceShadowManager::refuseUnsyncedErase() const
{
    const DeviceSynchronisation& sync = m_link.synchronisation();
    // True means refused. Any state other than the two named ones is treated as a running
    // synchronisation and refuses too.
    switch (sync.eraseRefusal()) {
    case ProjectEnums::ERASE_ALLOWED:
        return false;
    case ProjectEnums::ERASE_NOT_ALL_STORED:
        qInfo() << "[Main Controller] Erase refused: the device's data is not all stored, the synchronisation"
                   " failed with cause"
                << sync.syncFault();
        return true;
    default:
        qInfo() << "[Main Controller] Erase refused: a synchronisation runs";
        return true;
    }
}

bool DeviceShadowManager::changeSetting(const QString& key, const QJsonValue& value)
{
    // Switching a command off erases nothing, so only a true value needs the check.
    if (isOneShotCommand(key) && value.toVariant().toBool() && refuseUnsyncedErase())
        return false;
    QJsonObject settings = settingsForChange();
    settings.insert(key, value);

    m_newSettingsSent = false;
    emit newSettingsShadow(settings);
    // A change the link did not take is not remembered, so it cannot slip into a later message.
    // Commands are left out even when sent, or the next ordinary change could repeat a factory
    // reset.
    if (m_newSettingsSent && !isOneShotCommand(key))
        m_settingsAwaitingShadow.insert(key, value);
    return m_newSettingsSent;
}

bool DeviceShadowManager::isValidUpdateFolder(const QString& folder)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z]{1,10}$"));
    return pattern.match(folder).hasMatch();
}

bool DeviceShadowManager::updateSettings(const QString& key, bool value)
{
    return changeSetting(key, value);
}

bool DeviceShadowManager::updateSettings(const QString& key, const QString& value)
{
    // The release folder of the firmware downloads is this application's setting,
    // kept beside the device's and never sent.
    if (key == DeviceShadowKeys().updateFolder) {
        if (!isValidUpdateFolder(value)) {
            qInfo() << "[Main Controller] Update folder refused: not 1 to 10 letters or digits";
            return false;
        }
        m_deviceShadow.settings.updateFolder = value;
        return true;
    }
    return changeSetting(key, value);
}

bool DeviceShadowManager::updateSettings(const QString& key, int value)
{
    return changeSetting(key, value);
}

void DeviceShadowManager::updateScreeningCfg(const QVariantMap& screeningCfg)
{
    // Bypasses settingsForChange and the list of unanswered changes, and returns nothing to the
    // caller about whether the message went out.
    emit newSettingsShadow(
        QJsonObject{{DeviceShadowKeys().screening_cfg, QJsonObject::fromVariantMap(screeningCfg)}});
}

bool DeviceShadowManager::restoreSettings()
{
    // Checked unconditionally, since a restore always includes the erase.
    if (refuseUnsyncedErase())
        return false;
    const DeviceShadowKeys k;
    QJsonObject settings = settingsForChange();
    settings.insert(k.eraseData, true);
    settings.insert(k.factoryReset, true);
    m_newSettingsSent = false;
    emit newSettingsShadow(settings);
    return m_newSettingsSent;
}

void DeviceShadowManager::requestNewSettingsShadow(const QJsonObject& newSettingsShadow)
{
    // Cleared first, so that each early return below reads as "not sent".
    m_newSettingsSent = false;
    if (!m_link.isConnected()) {
        if (m_verbose)
            qDebug() << "[Main Controller] Cannot send shadow. Bluetooth is not connected";
        return;
    }
    // Before the device's shadow has arrived the settings held are defaults or those of
    // an earlier session; sending them would overwrite the device's own.
    if (!m_shadowReceivedThisSession) {
        qInfo() << "[Main Controller] Cannot send shadow. The device shadow has not arrived yet";
        return;
    }
    const QJsonObject request = DeviceMessage::request(t_ClientRequests().newSettings, newSettingsShadow);
    // True means only that the link accepted the request, not that the device applied it. A
    // missing link counts as a failed send.
    m_newSettingsSent = m_link.btManager() && m_link.btManager()->sendRequestToServer(request);
    if (!m_newSettingsSent && m_verbose)
        qDebug() << "[Main Controller] Cannot send shadow. SOCKET is BUSY";
}

// Needs a connection but no earlier shadow, since this request is what fetches one. A failed send
// is not retried here.
void DeviceShadowManager::requestDeviceShadow()
{
    if (!m_link.isConnected()) {
        if (m_verbose)
            qDebug() << "[Main Controller] Cannot request shadow. Bluetooth is not connected";
        return;
    }
    const QJsonObject request = DeviceMessage::request(t_ClientRequests().shadowState);
    if (!(m_link.btManager() && m_link.btManager()->sendRequestToServer(request)) && m_verbose)
        qDebug() << "[Main Controller] Cannot request shadow. SOCKET is BUSY";
}
