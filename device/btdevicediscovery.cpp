/*
 * Gives the abstract discovery interface its out-of-line destructor; subclasses do the scanning.
 */
#include "btdevicediscovery.h"

BtDeviceDiscovery::~BtDeviceDiscovery() = default;
