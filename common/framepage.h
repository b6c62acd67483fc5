#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One page of per-frame data of one measurement, aberrometry or keratometry, as the
// rows of its frame table: per frame the value of every frame column in column order,
// whole numbers and reals alike held as doubles. The device's batches are decoded
// straight into it, and a page in its JSON form ("databaseAbe" / "databaseKer"
// payload) reads into the same rows, so frames reach the database one way.
class FramePage
{
public:
    enum Kind { Aberrometry, Keratometry };

    FramePage() = default;
    explicit FramePage(Kind kind);

    // The frame columns of the kind's table, which are also the keys of a frame object:
    // "nframe", the reals, and for keratometry "angle" last.
    static const QStringList& columns(Kind kind);
    // "nframe" and "angle" hold whole numbers; every other column a real.
    static bool isWholeNumberColumn(Kind kind, int column);
    // "aberrometry_frames" or "keratometry_frames".
    static QString framesKey(Kind kind);
    // `number` when it is a whole number within the signed 32-bit range, else the default.
    static int wholeNumber(double number, int defaultValue);

    // The frames of `kind` of a JSON payload: a value that is not a number reads as 0,
    // an element that is not an object as an empty object. The measurement's keys are
    // taken from "patient_id", "eye", "measurement_number" and "results_id" where the
    // payload has them.
    static FramePage fromJson(const QJsonObject& payload, Kind kind);

    Kind kind() const { return m_kind; }
    int frameCount() const;
    bool isEmpty() const { return m_values.isEmpty(); }
    // The values of frame `frame`, columns(kind()).size() of them.
    const double* frame(int frame) const;
    // Appends a frame of zeros and returns its values.
    double* appendFrame();
    // Room for `count` frames in all, so that appending them does not reallocate.
    void reserveFrames(int count);
    // The same bytes for the same frames.
    QByteArray fingerprint() const;
    // The measurement's keys where the page has none; a results id above 0 replaces its own.
    void fillKeys(int patientId, const QString& eye, int measurementNumber, int resultsId);

    bool hasMore = false;
    // The measurement the page belongs to, where known: -1 or empty otherwise.
    int patientId = -1;
    QString eye;
    int measurementNumber = -1;
    int resultsId = -1;

private:
    Kind m_kind = Aberrometry;
    QList<double> m_values;
};

Q_DECLARE_METATYPE(FramePage)
