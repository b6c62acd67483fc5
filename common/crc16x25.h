#pragma once

#include <QByteArray>

// CRC-16 of ISO 3309 (X.25): reflected polynomial 0x1021, initial value and final
// XOR 0xFFFF; "123456789" gives 0x906E. The checksum of legacy packages.
quint16 crc16X25(const QByteArray& data);
