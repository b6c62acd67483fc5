#pragma once

#include <QString>

#include <array>

// One eye's result row in typed form: each key of the result row a stored measurement
// makes (see ScreeningDerivedValues for the derived ones) is a field. The guideline
// evaluation and the derived values read and write it as they read and write the row
// as a map, field for key (RowValue), so that a batch screens rows without building
// maps. Every field is present, 0 until set; integers and flags are held as the
// numbers they read as (a flag 1 or 0).
class ScreeningMeasurement
{
public:
    enum Field : int {
        Display,
        GoodResultNumber,
        S,
        C,
        A,
        Se,
        MeasureMode,
        KErrorType,
        K1Mm,
        K2Mm,
        K1Diopter,
        K2Diopter,
        K1Axis,
        K2Axis,
        KAvgMm,
        KAvgDiopter,
        KCylDiopter,
        KCylAxis,
        SpotSize,
        PatientId,
        ResetIndex,
        ScreeningAvailable,
        Zk0, // .. Zk0 + 20
        Hyperopia = Zk0 + 21,
        Myopia,
        Astigmatism,
        Anisometropia,
        Strabismus,
        KAnisometropia,
        KAstigmatism,
        RmsHoa,
        AnisometropiaAvailable,
        KAnisometropiaAvailable,
        RmsHoaAvailable,
        SerialNumber, // a text
        FieldCount
    };

    // The result row's key of a field: "s", "zk3", "rmshoaAvailable" and so on.
    static const QString& key(Field field);
    // The field of a result row's key; -1 for a key the row has not.
    static int field(const QString& key);

    // SerialNumber reads as its text converts to a number (0 unless it is one).
    double number(Field field) const;
    int integer(Field field) const { return int(number(field)); }
    bool flag(Field field) const { return number(field) != 0; }
    void set(Field field, double value) { m_values[field] = value; }
    void setFlag(Field field, bool value) { m_values[field] = value ? 1.0 : 0.0; }
    const QString& serialNumber() const { return m_serialNumber; }
    void setSerialNumber(const QString& text) { m_serialNumber = text; }

private:
    std::array<double, SerialNumber> m_values{};
    QString m_serialNumber;
};
