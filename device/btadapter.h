#pragma once

#include <QBluetoothAddress>
#include <QBluetoothLocalDevice>
#include <QObject>

// The local Bluetooth adapter as the link sees it: its host mode, switching it on
// and off, and its error and pairing notifications. The Bluetooth backend makes it.
class BtAdapter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~BtAdapter() override;

    virtual QBluetoothLocalDevice::HostMode hostMode() const = 0;
    virtual void powerOn() = 0;
    virtual void setHostMode(QBluetoothLocalDevice::HostMode mode) = 0;

signals:
    void hostModeStateChanged(QBluetoothLocalDevice::HostMode state);
    void errorOccurred(QBluetoothLocalDevice::Error error);
    void pairingFinished(QBluetoothAddress address, QBluetoothLocalDevice::Pairing pairing);
};
