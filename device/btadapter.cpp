/*
 * Gives the abstract adapter interface its out-of-line destructor; subclasses supply the
 * behaviour.
 */
#include "btadapter.h"

BtAdapter::~BtAdapter() = default;
