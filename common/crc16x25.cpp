/*
 * Delegates to Qt's qChecksum() with the ISO 3309 variant named explicitly.
 */
#include "crc16x25.h"

#include <QByteArrayView>

quint16 crc16X25(const QByteArray& data)
{
    return qChecksum(QByteArrayView(data), Qt::ChecksumIso3309);
}
