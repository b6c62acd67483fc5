/*
 * Ties each field number of a result row to its text key and back, and reads a field as a number.
 * One table of keys, built on first use, is the single source: key() indexes it directly, and
 * field() searches a hash built from it, so the two directions agree. Both tables are constant
 * once built, and C++ initialises function-local statics once even under concurrent first calls,
 * so lookups need no lock. Numeric values sit in an array, while the serial number is a separate
 * text converted on reading.
 */
#include "screeningmeasurement.h"

#include <QHash>
#include <QVariant>

namespace {
// Indexed by Field, so the position in the array is the field number. A field named neither in the
// list nor by the zk loop would keep an empty key, so a new enum value needs an entry here.
const std::array<QString, ScreeningMeasurement::FieldCount>& keys()
{
    static const std::array<QString, ScreeningMeasurement::FieldCount> out = [] {
        std::array<QString, ScreeningMeasurement::FieldCount> k;
        using M = ScreeningMeasurement;
        // Static texts: rows copied and written on many threads at once share no counted text.
        const std::pair<M::Field, QString> named[] = {
            {M::Display, QStringLiteral("display")},
            {M::GoodResultNumber, QStringLiteral("goodResultNumber")},
            {M::S, QStringLiteral("s")},
            {M::C, QStringLiteral("c")},
            {M::A, QStringLiteral("a")},
            {M::Se, QStringLiteral("se")},
            {M::MeasureMode, QStringLiteral("measureMode")},
            {M::KErrorType, QStringLiteral("kErrorType")},
            {M::K1Mm, QStringLiteral("k1Mm")},
            {M::K2Mm, QStringLiteral("k2Mm")},
            {M::K1Diopter, QStringLiteral("k1Diopter")},
            {M::K2Diopter, QStringLiteral("k2Diopter")},
            {M::K1Axis, QStringLiteral("k1Axis")},
            {M::K2Axis, QStringLiteral("k2Axis")},
            {M::KAvgMm, QStringLiteral("kAvgMm")},
            {M::KAvgDiopter, QStringLiteral("kAvgDiopter")},
            {M::KCylDiopter, QStringLiteral("kCylDiopter")},
            {M::KCylAxis, QStringLiteral("kCylAxis")},
            {M::SpotSize, QStringLiteral("spotSize")},
            {M::PatientId, QStringLiteral("patientId")},
            {M::ResetIndex, QStringLiteral("resetIndex")},
            {M::ScreeningAvailable, QStringLiteral("screeningAvailable")},
            {M::Hyperopia, QStringLiteral("hyperopia")},
            {M::Myopia, QStringLiteral("myopia")},
            {M::Astigmatism, QStringLiteral("astigmatism")},
            {M::Anisometropia, QStringLiteral("anisometropia")},
            {M::Strabismus, QStringLiteral("strabismus")},
            {M::KAnisometropia, QStringLiteral("kAnisometropia")},
            {M::KAstigmatism, QStringLiteral("kAstigmatism")},
            {M::RmsHoa, QStringLiteral("rmshoa")},
            {M::AnisometropiaAvailable, QStringLiteral("anisometropiaAvailable")},
            {M::KAnisometropiaAvailable, QStringLiteral("kAnisometropiaAvailable")},
            {M::RmsHoaAvailable, QStringLiteral("rmshoaAvailable")},
            {M::SerialNumber, QStringLiteral("serialNumber")},
        };
        for (const auto& [field, name] : named)
            k[field] = name;
        const QString zernike[] = {QStringLiteral("zk0"),  QStringLiteral("zk1"),  QStringLiteral("zk2"),
                                   QStringLiteral("zk3"),  QStringLiteral("zk4"),  QStringLiteral("zk5"),
                                   QStringLiteral("zk6"),  QStringLiteral("zk7"),  QStringLiteral("zk8"),
                                   QStringLiteral("zk9"),  QStringLiteral("zk10"), QStringLiteral("zk11"),
                                   QStringLiteral("zk12"), QStringLiteral("zk13"), QStringLiteral("zk14"),
                                   QStringLiteral("zk15"), QStringLiteral("zk16"), QStringLiteral("zk17"),
                                   QStringLiteral("zk18"), QStringLiteral("zk19"), QStringLiteral("zk20")};
        // Zk0 is 22 in the enum, so "zk3" lands at index 25 and "zk20" at 42, just before
        // Hyperopia at 43.
        for (int j = 0; j < 21; ++j)
            k[M::Zk0 + j] = zernike[j];
        return k;
    }();
    return out;
}
} // namespace

const QString& ScreeningMeasurement::key(Field field)
{
    return keys()[field];
}

// Case matters: "s" gives 2, "S" gives -1.
int ScreeningMeasurement::field(const QString& key)
{
    static const QHash<QString, int> fields = [] {
        QHash<QString, int> out;
        for (int f = 0; f < FieldCount; ++f)
            out.insert(keys()[f], f);
        return out;
    }();
    return fields.value(key, -1);
}

double ScreeningMeasurement::number(Field field) const
{
    // m_values has SerialNumber elements, so that field's number is one past its end and must take
    // the other branch. The text "1234" reads as 1234, "SN12" as 0.
    return field == SerialNumber ? QVariant(m_serialNumber).toDouble() : m_values[field];
}
