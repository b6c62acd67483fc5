/*
 * Converts BVDB batches between bytes and JSON objects or frame pages. Three ordered field tables
 * describe the records, and both reading and writing walk them, which keeps the two directions in
 * step. Decoding starts in readHeader, which compares the announced count with the data size
 * before a record is touched; toServerResponseJson then reads through the stream, while
 * toFramePage steps over the fixed-width numbers by pointer. The pack functions meet in packBatch.
 * A stream must go through prepare before its first multi-byte field. The tables are built on
 * first use and only read afterwards.
 */
#include "btdatabasecodec.h"

#include <QIODevice>
#include <QJsonValue>
#include <QList>
#include <QVariant>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace BtDatabaseCodec {

namespace {

// How a field is held: an integer (u16 compact, u32 full), a real (f16 compact,
// f32 full) or a text (ASCII[width] compact, UTF-8 string full).
enum class FieldType { Integer, Real, Text };

// One field of a record. Keys are never written to the stream, so a field is recognised only by
// its position in the table.
struct Field
{
    QString key;
    FieldType type;
    int width; // ASCII width of a text in the compact encoding
};

// The width stays 0 for numbers, whose size follows from the encoding alone: 2 bytes compact, 4
// bytes full.
Field integer(const char* key)
{
    return {QString::fromLatin1(key), FieldType::Integer, 0};
}
Field real(const char* key)
{
    return {QString::fromLatin1(key), FieldType::Real, 0};
}
Field text(const char* key, int width)
{
    return {QString::fromLatin1(key), FieldType::Text, width};
}

// Result record (kind 3), in wire order.
const QList<Field>& resultLayout()
{
    // Moving or adding a field changes the wire format, and kResultCompactSize and
    // kResultFullFixedSize must follow. With 60 numbers and 3 texts, a compact record takes 60 x 2
    // + 16 + 2 + 5 = 143 bytes, and a full one 60 x 4 + 3 x 2 length bytes = 246 before its text
    // bytes.
    static const QList<Field> layout = [] {
        QList<Field> fields{integer("id"), integer("patient_id"), text("datetime", 16), text("eye", 2),
                            // block B
                            integer("measurement_number"), integer("acq_time"), integer("abe_cam_frame_rate"),
                            integer("ker_cam_frame_rate"), real("sphere"), real("cylinder"), integer("axis"),
                            real("se"), real("m"), real("j0"), real("j45"), real("pupil"), real("x_center"),
                            real("y_center"), integer("num_spots"), real("m_chern")};
        for (int i = 1; i <= 21; ++i)
            fields.append({QStringLiteral("zk%1").arg(i), FieldType::Real, 0});
        fields << integer("k_error_type") << real("k1_mm") << real("k2_mm") << real("k1_diopter")
               << real("k2_diopter") << integer("k1_axis") << integer("k2_axis") << real("k_avg_mm")
               << real("k_avg_diopter") << real("k_cyl_diopter") << integer("k_cyl_axis") << real("k_pupil")
               << real("k_pupil_max") << real("k_pupil_min") << real("k_pupil_std") << integer("measure_mode")
               << integer("reset_index")
               // after block B
               << text("softwareVersion", 5)
               // block C
               << real("distance") << integer("is_fogging") << integer("temporal_rxs_count")
               << integer("temporal_ker_count");
        return fields;
    }();
    return layout;
}

// Aberrometry frame (kind 1).
const QList<Field>& abeLayout()
{
    // Nine numbers give the 18 compact and 36 full bytes that readHeader multiplies by the count.
    // A text must not be added here, as toFramePage advances by a fixed width per field.
    static const QList<Field> layout{integer("nframe"), real("pupil"),    integer("num_spots"),
                                     real("x_center"),  real("y_center"), real("m"),
                                     real("j0"),        real("j45"),      real("m_chern")};
    return layout;
}

// Keratometry frame (kind 2).
const QList<Field>& kerLayout()
{
    // Sixteen numbers, so 32 bytes compact and 64 full; the size constants in the header must
    // follow any change.
    static const QList<Field> layout{
        integer("nframe"),      real("distance"),    real("pupil_size"),  real("pupil_x_center"),
        real("pupil_y_center"), real("hint"),        real("hext"),        real("ext_std"),
        real("or_center_x"),    real("or_center_y"), real("ir_center_x"), real("ir_center_y"),
        real("kavg"),           real("k1"),          real("k2"),          integer("angle")};
    return layout;
}

QStringList keysOf(const QList<Field>& layout)
{
    QStringList keys;
    keys.reserve(layout.size());
    for (const Field& field : layout)
        keys.append(field.key);
    return keys;
}

void prepare(QDataStream& stream)
{
    // QDataStream starts out big-endian and in double precision, so both settings are needed:
    // without the second, each real of the full encoding would take 8 bytes instead of 4.
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
}

// Reads one whole number or real of the encoding; the caller checks the stream's status.
double readNumber(QDataStream& stream, FieldType type, bool compact)
{
    if (compact) {
        quint16 value = 0;
        stream >> value;
        return type == FieldType::Integer ? double(value) : double(halfToFloat(value));
    }
    if (type == FieldType::Integer) {
        quint32 value = 0;
        stream >> value;
        // A double holds every 32-bit whole number exactly, so nothing is lost before readRecord
        // turns it back into an integer.
        return double(value);
    }
    float value = 0;
    stream >> value;
    return double(value);
}

// Reads one record of the layout; the caller checks the stream's status.
QJsonObject readRecord(QDataStream& stream, const QList<Field>& layout, bool compact)
{
    QJsonObject record;
    for (const Field& field : layout) {
        // Stops at the first failed read and returns an incomplete record; toServerResponseJson
        // then sees the status and drops the whole batch.
        if (stream.status() != QDataStream::Ok)
            break;
        if (field.type == FieldType::Text) {
            record.insert(field.key, compact ? readFixedAscii(stream, field.width) : readUtf8(stream));
            continue;
        }
        const double number = readNumber(stream, field.type, compact);
        if (field.type == FieldType::Integer)
            record.insert(field.key, qint64(number));
        else
            record.insert(field.key, number);
    }
    return record;
}

// For each field of a frame layout, its column in the frame page.
QList<int> pageColumns(const QList<Field>& layout, FramePage::Kind kind)
{
    QList<int> columns;
    // Each layout key must be among the page's columns: indexOf gives -1 for a missing one, and
    // toFramePage uses the result as an index into the row.
    for (const Field& field : layout)
        columns.append(int(FramePage::columns(kind).indexOf(field.key)));
    return columns;
}

void writeRecord(QDataStream& stream, const QJsonObject& record, const QList<Field>& layout, bool compact)
{
    for (const Field& field : layout) {
        switch (field.type) {
        case FieldType::Integer:
            if (compact)
                writeU16(stream, record, field.key);
            else
                writeU32(stream, record, field.key);
            break;
        case FieldType::Real:
            if (compact)
                writeF16Key(stream, record, field.key);
            else
                writeF32(stream, record, field.key);
            break;
        case FieldType::Text: {
            // The conversion through QVariant also accepts a number where a text is expected and
            // writes its digits.
            const QString value = record.value(field.key).toVariant().toString();
            if (compact)
                writeFixedAscii(stream, value, field.width);
            else
                writeUtf8(stream, value);
            break;
        }
        }
    }
}

} // namespace

QStringList resultRecordKeys()
{
    return keysOf(resultLayout());
}
QStringList abeFrameKeys()
{
    return keysOf(abeLayout());
}
QStringList kerFrameKeys()
{
    return keysOf(kerLayout());
}

// ---------------------------------------------------------------- binary16

quint16 floatToHalf(float value)
{
    // The bits are copied rather than cast, which keeps to the aliasing rules. A float has 8
    // exponent bits biased by 127 and 23 fraction bits; a half has 5 biased by 15 and 10.
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const quint16 sign = quint16((bits >> 16) & 0x8000u);
    const int e = int((bits >> 23) & 0xFFu);
    const quint32 f = bits & 0x7FFFFFu;
    // Any NaN becomes the one quiet NaN and loses its payload; infinities stay infinite, and both
    // keep the sign.
    if (e == 255)
        return sign | (f != 0 ? 0x7E00u : 0x7C00u);
    // An exponent of 143 means at least 2^16 = 65536, beyond the largest half, 65504.
    if (e >= 143)
        return sign | 0x7C00u;
    // Subtracting 112 moves the bias from 127 to 15, and 0x1000 is half of the last kept bit. 1.0
    // has e = 127 and f = 0, giving 15 << 10 = 0x3C00. 65520 has e = 142 and f = 0x7FF000; the sum
    // carries, and 0x7800 + 0x400 = 0x7C00 is infinity.
    if (e >= 113) // normal range; a carry out of the fraction raises the exponent
        return quint16(sign | ((quint32(e - 112) << 10) + ((f + 0x1000u) >> 13)));
    // The implicit leading 1 is made explicit and the whole shifted into units of 2^-24, after
    // adding half a unit. For 2^-25, e = 102 and f = 0: (0x800000 + 0x800000) >> 24 = 1, so the
    // tie goes up to the smallest subnormal. Rounding up from the top of this range gives 0x400,
    // which is the smallest normal half.
    if (e >= 102) // subnormal range
        return quint16(sign | (((f | 0x800000u) + (1u << (125 - e))) >> (126 - e)));
    // Magnitudes below 2^-25 are under half of the smallest subnormal.
    return sign; // signed zero
}

float halfToFloat(quint16 half)
{
    const quint32 sign = quint32(half & 0x8000u) << 16;
    int exponent = (half >> 10) & 0x1F;
    quint32 fraction = half & 0x3FFu;
    quint32 bits = 0;
    if (exponent == 31) {
        // The fraction is carried over, so a NaN stays a NaN and a zero fraction stays infinity.
        bits = sign | 0x7F800000u | (fraction << 13);
    } else if (exponent != 0) {
        // Adding 112 restores the float bias: 0x3C00 has exponent 15, which becomes 127, so the
        // result is 1.0.
        bits = sign | (quint32(exponent + 112) << 23) | (fraction << 13);
    } else if (fraction == 0) {
        bits = sign;
    } else { // subnormal: fraction x 2^-24, normalised
        // Shifts the fraction until its leading 1 reaches bit 10, lowering the exponent each time.
        // Fraction 1 needs ten shifts, so e = 103 and the value is 2^-24. A zero fraction was
        // taken out above because this loop would not end for it.
        int e = 113;
        while ((fraction & 0x400u) == 0) {
            fraction <<= 1;
            --e;
        }
        fraction &= 0x3FFu;
        bits = sign | (quint32(e) << 23) | (fraction << 13);
    }
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// ---------------------------------------------------------------- header

bool isBvdb(const QByteArray& data)
{
    // The size is tested first so that memcmp stays within the data.
    return data.size() >= kHeaderSize && std::memcmp(data.constData(), kMagic, 4) == 0;
}

qint64 messageId(const QByteArray& data)
{
    if (data.size() < kHeaderSize)
        return -1;
    // The id follows 4 magic bytes, the kind and the encoding. A stored id of -1 cannot be told
    // from data that is too short.
    return qFromLittleEndian<qint64>(data.constData() + 6);
}

void setMessageId(QByteArray& data, qint64 id)
{
    if (data.size() < kHeaderSize)
        return;
    // data() detaches a shared array first, so other copies of the batch keep their old id.
    qToLittleEndian<qint64>(id, data.data() + 6);
}

// ---------------------------------------------------------------- field readers

QString readFixedAscii(QDataStream& stream, int n)
{
    if (n <= 0 || stream.status() != QDataStream::Ok)
        return {};
    QByteArray bytes(n, '\0');
    if (stream.readRawData(bytes.data(), n) != n) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return {};
    }
    // Strips the NUL padding that writeFixedAscii adds, and trailing spaces too. NULs and spaces
    // before the last other character are kept.
    qsizetype end = bytes.size();
    while (end > 0 && (bytes.at(end - 1) == '\0' || bytes.at(end - 1) == ' '))
        --end;
    return QString::fromUtf8(bytes.constData(), end);
}

QString readUtf8(QDataStream& stream)
{
    if (stream.status() != QDataStream::Ok)
        return {};
    quint16 length = 0;
    // The 16-bit length limits the allocation below to 65,535 bytes, whatever the data claims.
    stream >> length;
    if (stream.status() != QDataStream::Ok || length == 0)
        return {};
    QByteArray bytes(length, '\0');
    if (stream.readRawData(bytes.data(), length) != length) {
        // Marks the failure on the stream, since the empty string returned here looks the same as
        // a valid empty text.
        stream.setStatus(QDataStream::ReadPastEnd);
        return {};
    }
    return QString::fromUtf8(bytes);
}

QJsonObject readPatientRecord(QDataStream& stream, bool compact)
{
    return readRecord(stream, resultLayout(), compact);
}

// ---------------------------------------------------------------- decoding

namespace {
// The header fields the decoders need; readHeader reduces the encoding byte to a flag once it has
// checked it.
struct Header
{
    quint8 kind = 0;
    bool compact = false;
    qint64 id = 0;
    bool hasMore = false;
    quint32 count = 0;
};

// Reads and checks the header, leaving the stream at the first record; false when the
// batch cannot hold what the header announces.
bool readHeader(QDataStream& stream, const QByteArray& data, Header* header)
{
    if (!isBvdb(data))
        return false;
    prepare(stream);
    char magic[4];
    quint8 encoding = 0;
    qint8 hasMore = 0;
    // isBvdb has already compared the magic; it is read again only to move the stream on to the
    // kind.
    stream.readRawData(magic, 4);
    stream >> header->kind >> encoding >> header->id >> hasMore >> header->count;
    if (stream.status() != QDataStream::Ok)
        return false;
    // With other encodings and kinds refused here, later code can treat the encoding as a yes or
    // no and the last kind branch as results.
    if (encoding != EncodingFull && encoding != EncodingCompact)
        return false;
    const quint8 kind = header->kind;
    if (kind != KindAberrometry && kind != KindKeratometry && kind != KindResults)
        return false;
    const bool compact = encoding == EncodingCompact;
    header->compact = compact;
    header->hasMore = hasMore != 0;

    // Length check, in 64 bits so that no count can overflow it. A full result
    // record is at least kResultFullFixedSize bytes: checking that lower bound up
    // front refuses early what the record loop would refuse anyway.
    quint64 recordSize = 0;
    switch (kind) {
    case KindAberrometry:
        recordSize = compact ? kAbeCompactSize : kAbeFullSize;
        break;
    case KindKeratometry:
        recordSize = compact ? kKerCompactSize : kKerFullSize;
        break;
    default:
        recordSize = compact ? kResultCompactSize : kResultFullFixedSize;
        break;
    }
    // Two compact result records need 19 + 2 x 143 = 305 bytes. A count of 0 passes with the bare
    // header, and bytes beyond the last record are accepted and ignored.
    return quint64(kHeaderSize) + quint64(header->count) * recordSize <= quint64(data.size());
}
} // namespace

bool toFramePage(const QByteArray& data, FramePage* page)
{
    // The stream serves for the header only; the rows are read through a pointer below.
    QDataStream stream(data);
    Header header;
    if (!readHeader(stream, data, &header) || header.kind == KindResults)
        return false;
    const bool abe = header.kind == KindAberrometry;
    const FramePage::Kind kind = abe ? FramePage::Aberrometry : FramePage::Keratometry;
    // The mapping from wire position to page column is worked out once per kind, which spares a
    // key lookup for each value.
    static const QList<int> abeColumns = pageColumns(abeLayout(), FramePage::Aberrometry);
    static const QList<int> kerColumns = pageColumns(kerLayout(), FramePage::Keratometry);
    const QList<Field>& layout = abe ? abeLayout() : kerLayout();
    const QList<int>& columns = abe ? abeColumns : kerColumns;

    // Frames hold numbers only, each of a fixed width, and readHeader checked that the
    // batch holds them all: they are read straight from the bytes, as the stream would
    // read them (little-endian, reals as single precision).
    FramePage decoded(kind);
    decoded.hasMore = header.hasMore;
    // The count has been checked against the data size, so this reservation stays in proportion to
    // the input.
    decoded.reserveFrames(int(header.count));
    const char* at = data.constData() + kHeaderSize;
    for (quint32 i = 0; i < header.count; ++i) {
        double* values = decoded.appendFrame();
        for (qsizetype f = 0; f < layout.size(); ++f) {
            const bool integer = layout.at(f).type == FieldType::Integer;
            double value = 0;
            if (header.compact) {
                // Records begin at byte 19, so the values are not aligned; qFromLittleEndian copes
                // with that, where a cast pointer might not.
                const quint16 bits = qFromLittleEndian<quint16>(at);
                value = integer ? double(bits) : double(halfToFloat(bits));
                at += 2;
            } else {
                value =
                    integer ? double(qFromLittleEndian<quint32>(at)) : double(qFromLittleEndian<float>(at));
                at += 4;
            }
            // The layout gives the wire order, while the page may order its columns differently.
            values[columns.at(f)] = value;
        }
    }
    *page = std::move(decoded);
    return true;
}

QJsonObject toServerResponseJson(const QByteArray& data, bool* ok)
{
    // Cleared first and set only at the very end, so every early return reports failure.
    if (ok)
        *ok = false;
    QDataStream stream(data);
    Header header;
    if (!readHeader(stream, data, &header))
        return {};
    const quint8 kind = header.kind;
    const bool compact = header.compact;
    const quint32 count = header.count;
    const qint64 id = header.id;
    const bool hasMore = header.hasMore;

    const QList<Field>& layout = kind == KindAberrometry   ? abeLayout()
                                 : kind == KindKeratometry ? kerLayout()
                                                           : resultLayout();
    QJsonArray records;
    for (quint32 i = 0; i < count; ++i) {
        QJsonObject record = readRecord(stream, layout, compact);
        // For full result records the header check covered only the fixed part. Their texts can
        // still run past the end, which shows up here, and the records decoded so far are
        // discarded.
        if (stream.status() != QDataStream::Ok)
            return {};
        records.append(record);
    }

    QJsonObject payload;
    payload.insert(QStringLiteral("hasMore"), hasMore);
    QString response;
    switch (kind) {
    case KindAberrometry:
        response = QStringLiteral("databaseAbe");
        payload.insert(QStringLiteral("aberrometry_frames"), records);
        break;
    case KindKeratometry:
        response = QStringLiteral("databaseKer");
        payload.insert(QStringLiteral("keratometry_frames"), records);
        break;
    default:
        response = QStringLiteral("database");
        payload.insert(QStringLiteral("database"), records);
        // Takes the id of the first record in the batch, or -1 when the batch is empty.
        payload.insert(QStringLiteral("recordId"),
                       records.isEmpty()
                           ? qint64(-1)
                           : records.first().toObject().value(QStringLiteral("id")).toInteger(-1));
        break;
    }

    QJsonObject object;
    object.insert(QStringLiteral("response"), response);
    object.insert(QStringLiteral("messageId"), id);
    object.insert(QStringLiteral("payload"), payload);
    if (ok)
        *ok = true;
    return object;
}

// ---------------------------------------------------------------- field writers

void writeU16(QDataStream& stream, const QJsonObject& record, const QString& key)
{
    // Larger values are held at the top instead of wrapping: 70000 is written as 65535, not 4464.
    // Values that do not convert become 0.
    const uint value = record.value(key).toVariant().toUInt();
    stream << quint16(std::min<uint>(value, 65535u));
}

void writeU32(QDataStream& stream, const QJsonObject& record, const QString& key)
{
    stream << quint32(record.value(key).toVariant().toUInt());
}

void writeF16Key(QDataStream& stream, const QJsonObject& record, const QString& key)
{
    stream << floatToHalf(record.value(key).toVariant().toFloat());
}

void writeF32(QDataStream& stream, const QJsonObject& record, const QString& key)
{
    // The stream's precision decides how many bytes a float takes, so it is forced to single here
    // and then put back for a caller that uses another setting.
    const QDataStream::FloatingPointPrecision precision = stream.floatingPointPrecision();
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream << record.value(key).toVariant().toFloat();
    stream.setFloatingPointPrecision(precision);
}

void writeFixedAscii(QDataStream& stream, const QString& text, int n)
{
    if (n <= 0)
        return;
    // The cut counts UTF-8 bytes, not characters. Shorter text is padded with NULs, so "OD" in a
    // width of 5 gets three of them; text that fills the width has no terminator.
    QByteArray bytes = text.toUtf8().left(n);
    bytes.append(QByteArray(n - bytes.size(), '\0'));
    stream.writeRawData(bytes.constData(), n);
}

void writeUtf8(QDataStream& stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The length prefix has 16 bits, so longer text is cut to 65,535 bytes to keep the prefix and
    // the bytes in agreement.
    const int length = int(std::min<qsizetype>(bytes.size(), 65535));
    stream << quint16(length);
    if (length > 0)
        stream.writeRawData(bytes.constData(), length);
}

void writeKerFrame(QDataStream& stream, const QJsonObject& frame, bool compact)
{
    writeRecord(stream, frame, kerLayout(), compact);
}

// ---------------------------------------------------------------- encoding

QByteArray packBatch(uchar kind, const QJsonArray& records, qint64 id, bool hasMore, uchar encoding)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    // Must come before the first number, or the id and count would be written big-endian and
    // readHeader would misread them.
    prepare(stream);
    const bool compact = encoding == EncodingCompact;
    stream.writeRawData(kMagic, 4);
    // These fields and their widths mirror the reads in readHeader: 4 + 1 + 1 + 8 + 1 + 4 = 19
    // bytes.
    stream << quint8(kind) << quint8(encoding) << qint64(id) << qint8(hasMore ? 1 : 0)
           << quint32(records.size());
    // Each element yields exactly one record, even when it is no object, so the count already
    // written stays true.
    for (const QJsonValue& element : records) {
        const QJsonObject record = element.toObject(); // a non-object is an empty object
        if (kind == KindKeratometry)
            writeKerFrame(stream, record, compact);
        else if (kind == KindAberrometry)
            writeRecord(stream, record, abeLayout(), compact);
        else
            writeRecord(stream, record, resultLayout(), compact);
    }
    return out;
}

QByteArray packPatientBatch(const QJsonArray& records, qint64 id, bool hasMore, bool compact)
{
    // An empty array gives just the 19-byte header, which decodes to an empty list with recordId
    // -1.
    return packBatch(KindResults, records, id, hasMore, compact ? EncodingCompact : EncodingFull);
}

QByteArray packAbeBatch(const QJsonArray& frames, qint64 id, bool hasMore, bool compact)
{
    // The compact form is lossy: whole numbers stop at 65535 and reals are rounded to half
    // precision.
    return packBatch(KindAberrometry, frames, id, hasMore, compact ? EncodingCompact : EncodingFull);
}

QByteArray packKerBatch(const QJsonArray& frames, qint64 id, bool hasMore, bool compact)
{
    // Two compact frames take 19 + 2 x 32 = 83 bytes, the exact size readHeader asks for.
    return packBatch(KindKeratometry, frames, id, hasMore, compact ? EncodingCompact : EncodingFull);
}

} // namespace BtDatabaseCodec
