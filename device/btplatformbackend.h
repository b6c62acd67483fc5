#pragma once

#include "btbackend.h"

// The machine's Bluetooth stack.
class BtPlatformBackend : public BtBackend
{
public:
    BtSocket* createSocket(QObject* parent = nullptr) override;
};
