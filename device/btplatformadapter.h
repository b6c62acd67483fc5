/*
 * Declares the BtAdapter whose overrides each forward to a single Qt device created in the
 * constructor.
 */
#pragma once

#include "btadapter.h"

// The machine's adapter, through QBluetoothLocalDevice.
class BtPlatformAdapter : public BtAdapter
{
    Q_OBJECT
public:
    explicit BtPlatformAdapter(const QBluetoothAddress& address, QObject* parent = nullptr);

    QBluetoothLocalDevice::HostMode hostMode() const override;
    void powerOn() override;
    void setHostMode(QBluetoothLocalDevice::HostMode mode) override;

private:
    // Child of this object, so it needs no delete.
    QBluetoothLocalDevice* m_device;
};
