#include "btplatformbackend.h"

#include "btplatformsocket.h"

BtSocket* BtPlatformBackend::createSocket(QObject* parent)
{
    return new BtPlatformSocket(parent);
}
