/*
 * Gives the abstract service discovery interface its out-of-line virtual destructor.
 */
#include "btservicediscovery.h"

BtServiceDiscovery::~BtServiceDiscovery() = default;
