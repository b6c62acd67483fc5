// libFuzzer target: the BVDB batch decoder.
// Properties checked beyond "no crash, no out-of-bounds read, no UB":
//  - ok is true exactly when the object is not empty;
//  - a decoded batch is a BVDB batch, keeps the header's message id and holds
//    `count` records;
//  - the decoded records pack again into a batch that decodes with the same count.
#include "btdatabasecodec.h"

#include <QJsonArray>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No copy: a read past `size` lands in ASan's redzone.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)BtDatabaseCodec::isBvdb(bytes);
    const qint64 headerId = BtDatabaseCodec::messageId(bytes);

    bool ok = false;
    const QJsonObject object = BtDatabaseCodec::toServerResponseJson(bytes, &ok);
    if (ok == object.isEmpty())
        std::abort();
    if (!ok)
        return 0;
    if (!BtDatabaseCodec::isBvdb(bytes) || object.value(QStringLiteral("messageId")).toInteger() != headerId)
        std::abort();

    const uchar kind = uchar(bytes.at(4));
    const uchar encoding = uchar(bytes.at(5));
    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + 15);
    const QJsonObject payload = object.value(QStringLiteral("payload")).toObject();
    const QString key = kind == BtDatabaseCodec::KindAberrometry   ? QStringLiteral("aberrometry_frames")
                        : kind == BtDatabaseCodec::KindKeratometry ? QStringLiteral("keratometry_frames")
                                                                   : QStringLiteral("database");
    const QJsonArray records = payload.value(key).toArray();
    if (quint32(records.size()) != count)
        std::abort();

    const QByteArray again = BtDatabaseCodec::packBatch(
        kind, records, headerId, payload.value(QStringLiteral("hasMore")).toBool(), encoding);
    bool okAgain = false;
    const QJsonObject second = BtDatabaseCodec::toServerResponseJson(again, &okAgain);
    if (!okAgain ||
        quint32(second.value(QStringLiteral("payload")).toObject().value(key).toArray().size()) != count)
        std::abort();
    return 0;
}
