/*
 * Holds one page of per-frame measurements as a flat array of doubles, frame after frame.
 * columns() defines both the JSON keys and the width of a frame, and every offset is computed from
 * it. fromJson() fills a page from a reply; appendFrame() and reserveFrames() serve building one
 * by hand. fillKeys() then supplies identifying keys that the page lacks, and fingerprint()
 * digests the values alone.
 */
#include "framepage.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {
int wholeNumberOr(const QJsonValue& value, int defaultValue)
{
    return value.isDouble() ? FramePage::wholeNumber(value.toDouble(), defaultValue) : defaultValue;
}
} // namespace

FramePage::FramePage(Kind kind)
    : m_kind(kind)
{}

// The order is the storage layout: a value's place in its frame is the index of its name here.
// Aberrometry has 30 columns (9 named ones and zk1 to zk21), keratometry 16.
const QStringList& FramePage::columns(Kind kind)
{
    static const QStringList aberrometry = [] {
        QStringList list{QStringLiteral("nframe"),   QStringLiteral("m"),         QStringLiteral("j0"),
                         QStringLiteral("j45"),      QStringLiteral("pupil"),     QStringLiteral("x_center"),
                         QStringLiteral("y_center"), QStringLiteral("num_spots"), QStringLiteral("m_chern")};
        for (int i = 1; i <= 21; ++i)
            list << QStringLiteral("zk%1").arg(i);
        return list;
    }();
    static const QStringList keratometry{QStringLiteral("nframe"),
                                         QStringLiteral("distance"),
                                         QStringLiteral("pupil_size"),
                                         QStringLiteral("pupil_x_center"),
                                         QStringLiteral("pupil_y_center"),
                                         QStringLiteral("hint"),
                                         QStringLiteral("hext"),
                                         QStringLiteral("ext_std"),
                                         QStringLiteral("or_center_x"),
                                         QStringLiteral("or_center_y"),
                                         QStringLiteral("ir_center_x"),
                                         QStringLiteral("ir_center_y"),
                                         QStringLiteral("kavg"),
                                         QStringLiteral("k1"),
                                         QStringLiteral("k2"),
                                         QStringLiteral("angle")};
    return kind == Aberrometry ? aberrometry : keratometry;
}

bool FramePage::isWholeNumberColumn(Kind kind, int column)
{
    // Column 0 is the frame number; the last keratometry column is the angle. The angle is found
    // by being last, so a column added after it would take over this role.
    return column == 0 || (kind == Keratometry && column == columns(kind).size() - 1);
}

QString FramePage::framesKey(Kind kind)
{
    return kind == Aberrometry ? QStringLiteral("aberrometry_frames") : QStringLiteral("keratometry_frames");
}

// The range is tested before the cast because converting a double that does not fit into an int is
// undefined. 3.0 gives 3; 2.5, NaN and 1e10 give the default.
int FramePage::wholeNumber(double number, int defaultValue)
{
    if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return defaultValue;
    return int(number);
}

FramePage FramePage::fromJson(const QJsonObject& payload, Kind kind)
{
    FramePage page(kind);
    page.hasMore = payload.value(QStringLiteral("hasMore")).toBool(false);
    // -1 stands for a key not given; fillKeys() replaces negative ids.
    page.patientId = wholeNumberOr(payload.value(QStringLiteral("patient_id")), -1);
    const QJsonValue eye = payload.value(QStringLiteral("eye"));
    page.eye = eye.isString() ? eye.toString() : QString();
    page.measurementNumber = wholeNumberOr(payload.value(QStringLiteral("measurement_number")), -1);
    page.resultsId = wholeNumberOr(payload.value(QStringLiteral("results_id")), -1);
    const QStringList& keys = columns(kind);
    const QJsonArray frames = payload.value(framesKey(kind)).toArray();
    page.m_values.reserve(frames.size() * keys.size());
    for (const QJsonValue& element : frames) {
        // An element that is not an object becomes an empty one and still adds a frame of zeros,
        // so frameCount() equals the length of the array.
        const QJsonObject frame = element.toObject();
        double* values = page.appendFrame();
        for (qsizetype column = 0; column < keys.size(); ++column) {
            const QJsonValue value = frame.value(keys.at(column));
            // A missing or non-numeric value keeps the 0.0 that appendFrame() put there, and
            // cannot be told from a measured zero.
            if (value.isDouble())
                values[column] = value.toDouble();
        }
    }
    return page;
}

int FramePage::frameCount() const
{
    return int(m_values.size() / columns(m_kind).size());
}

// Frame 2 of a keratometry page starts at 2 * 16 = 32. The index is not checked: the caller keeps
// it from 0 to frameCount() - 1.
const double* FramePage::frame(int frame) const
{
    return m_values.constData() + qsizetype(frame) * columns(m_kind).size();
}

// Returns the new zero-filled frame for the caller to write. The pointer holds only until the next
// append, since growing the array may move it.
double* FramePage::appendFrame()
{
    const qsizetype start = m_values.size();
    m_values.resize(start + columns(m_kind).size(), 0.0);
    return m_values.data() + start;
}

void FramePage::reserveFrames(int count)
{
    m_values.reserve(qsizetype(count) * columns(m_kind).size());
}

void FramePage::fillKeys(int patientIdOfResult, const QString& eyeOfResult, int measurementNumberOfResult,
                         int resultsIdOfResult)
{
    if (patientId < 0)
        patientId = patientIdOfResult;
    if (eye.isEmpty())
        eye = eyeOfResult;
    if (measurementNumber < 0)
        measurementNumber = measurementNumberOfResult;
    // The results id works the other way round from the keys above: a positive argument replaces
    // even an id that the page brought.
    if (resultsIdOfResult > 0)
        resultsId = resultsIdOfResult;
}

// Covers the raw bytes of the doubles only, not the kind, the keys or hasMore, so pages with equal
// values but different keys match. 0.0 and -0.0 differ in their bytes and give different digests.
QByteArray FramePage::fingerprint() const
{
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(m_values.constData()), m_values.size() * sizeof(double)),
        QCryptographicHash::Sha1);
}
