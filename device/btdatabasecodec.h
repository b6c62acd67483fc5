#pragma once

#include "framepage.h"

#include <QByteArray>
#include <QDataStream>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The `BVDB` database batch: a 19-byte little-endian header
// (magic "BVDB", kind, encoding, messageId, hasMore, count) followed by `count`
// records of one kind in one encoding.
//
//   kind 1 aberrometry frames -> {"response": "databaseAbe", "payload": {"hasMore", "aberrometry_frames"}}
//   kind 2 keratometry frames -> {"response": "databaseKer", "payload": {"hasMore", "keratometry_frames"}}
//   kind 3 result records     -> {"response": "database",    "payload": {"hasMore", "database", "recordId"}}
//   encoding 1 full (u32, f32, UTF-8 strings), 2 compact (u16, f16, fixed ASCII)
//
// A namespace of plain, reentrant functions without state that never log: the
// decoder reports failure by an empty object and `*ok` false, and a batch decodes
// completely or not at all. The input is untrusted: every read is bounds-checked
// and the memory used is proportional to the input's size.
namespace BtDatabaseCodec {

inline constexpr char kMagic[4] = {'B', 'V', 'D', 'B'};
inline constexpr int kHeaderSize = 19;

enum Kind : uchar { KindAberrometry = 1, KindKeratometry = 2, KindResults = 3 };
enum Encoding : uchar { EncodingFull = 1, EncodingCompact = 2 };

// Record sizes of the fixed layouts. A full result record is
// kResultFullFixedSize plus the UTF-8 bytes of its three texts.
inline constexpr int kAbeFullSize = 36;
inline constexpr int kAbeCompactSize = 18;
inline constexpr int kKerFullSize = 64;
inline constexpr int kKerCompactSize = 32;
inline constexpr int kResultFullFixedSize = 246;
inline constexpr int kResultCompactSize = 143;

// True when the data is at least 19 bytes long and begins with "BVDB".
bool isBvdb(const QByteArray& data);
// The little-endian 64-bit message id at offset 6; -1 when shorter than 19 bytes.
// The magic is not looked at.
qint64 messageId(const QByteArray& data);
// Decodes a batch into its response object; on any failure an empty object and
// `*ok` false (when ok is given).
QJsonObject toServerResponseJson(const QByteArray& data, bool* ok = nullptr);
// Decodes a batch of frames straight into the rows of a page, the same values that
// the page's JSON form gives; false, with the page left as it was, for a batch of
// result records and on any failure.
bool toFramePage(const QByteArray& data, FramePage* page);
// Overwrites bytes 6 to 13 with the id; data shorter than 19 bytes is left unchanged.
void setMessageId(QByteArray& data, qint64 id);

// Writers (used by the simulated device and the tests; the application only reads).
// Encoding 2 when `compact`, else 1. Missing keys are written as 0, 0.0 or "".
QByteArray packPatientBatch(const QJsonArray& records, qint64 messageId, bool hasMore, bool compact);
QByteArray packAbeBatch(const QJsonArray& frames, qint64 messageId, bool hasMore, bool compact);
QByteArray packKerBatch(const QJsonArray& frames, qint64 messageId, bool hasMore, bool compact);

// The JSON keys of each layout, in wire order.
QStringList resultRecordKeys();
QStringList abeFrameKeys();
QStringList kerFrameKeys();

// Binary16 conversions: the writer's rounding (to nearest, ties away
// from zero, overflow to infinity, NaN to 0x7E00) and the reader's exact widening.
quint16 floatToHalf(float value);
float halfToFloat(quint16 half);

// ---- Internal to the codec; declared here for the tests. All take a little-endian
// stream of single floating-point precision positioned at the field or record.
QByteArray packBatch(uchar kind, const QJsonArray& records, qint64 messageId, bool hasMore, uchar encoding);
QJsonObject readPatientRecord(QDataStream& stream, bool compact);
void writeKerFrame(QDataStream& stream, const QJsonObject& frame, bool compact);
void writeU16(QDataStream& stream, const QJsonObject& record, const QString& key);
void writeU32(QDataStream& stream, const QJsonObject& record, const QString& key);
void writeF16Key(QDataStream& stream, const QJsonObject& record, const QString& key);
void writeF32(QDataStream& stream, const QJsonObject& record, const QString& key);
void writeFixedAscii(QDataStream& stream, const QString& text, int n);
void writeUtf8(QDataStream& stream, const QString& text);
// Reading past the end leaves the stream's status at QDataStream::ReadPastEnd.
QString readFixedAscii(QDataStream& stream, int n);
QString readUtf8(QDataStream& stream);

} // namespace BtDatabaseCodec
