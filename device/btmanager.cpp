#include "btmanager.h"

#include <QBluetoothLocalDevice>

BtManager::BtManager(QString bluetoothDir, QObject* parent)
    : QObject(parent)
    , m_bluetoothDir(std::move(bluetoothDir))
{}

BtManager::~BtManager() = default;

bool BtManager::checkLocalAdapterAvailability()
{
    return QBluetoothLocalDevice::allDevices().isEmpty();
}

bool BtManager::checkMacHostMode()
{
    return false;
}

QString BtManager::getPairedDevices(bool emitSignal)
{
    const QString empty = QStringLiteral("[]");
    if (emitSignal)
        emit pairedDevicesListChanged(empty);
    return empty;
}

void BtManager::startScanning() {}

void BtManager::setAlias(QString alias)
{
    Q_UNUSED(alias);
}

bool BtManager::sendRequestToServer(QJsonObject request)
{
    Q_UNUSED(request);
    return false;
}

void BtManager::setFileTransferUsesUiSocket(bool useUiSocket)
{
    Q_UNUSED(useUiSocket);
}

void BtManager::lockProtocolFromFirmware(bool newFirmware)
{
    Q_UNUSED(newFirmware);
}
