#pragma once

#include "btadapter.h"

class BtSimulatedBackend;

// The simulated adapter: connectable until switched off. Every adapter object shows
// the one host mode the simulated backend keeps.
class BtSimulatedAdapter : public BtAdapter
{
    Q_OBJECT
public:
    explicit BtSimulatedAdapter(BtSimulatedBackend& backend, QObject* parent = nullptr);

    QBluetoothLocalDevice::HostMode hostMode() const override;
    void powerOn() override;
    void setHostMode(QBluetoothLocalDevice::HostMode mode) override;

    // Reports a change of the host mode later, as an adapter does.
    void announceHostMode(QBluetoothLocalDevice::HostMode mode);

private:
    BtSimulatedBackend& m_backend;
};
