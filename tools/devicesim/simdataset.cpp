/*
 * Generates repeatable synthetic measurements and serves them as record pages, frame pages and a
 * shadow summary. addResult takes the id, patient and eye from nextMeasurementPlace, draws the
 * measured values from a generator seeded by data set and id, and lets addDerivedColumns compute
 * the rest. A record with id n sits at index n - 1 of m_results, and paging depends on that.
 * Frames are not stored: a result keeps only their counts, and framePage computes each frame from
 * its record when asked.
 */
#include "simdataset.h"

#include "aberrometrymathlibrary.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <cmath>

namespace {
// A fixed start keeps the generated dates independent of the day the simulator runs.
const QDateTime kFirstMeasurement(QDate(2024, 3, 5), QTime(8, 0, 0));
// With the eyes alternating, this gives two measurements for each eye of a patient.
constexpr int kResultsPerPatient = 4;

// Keeps two decimals, with halves going away from zero: -1.234 becomes -1.23 and 0.125 becomes
// 0.13.
double rounded(double value)
{
    return std::round(value * 100.0) / 100.0;
}
// The device's keratometric constant (index 1.3375): power in D = constant / radius in mm.
constexpr double kKeratometricConstant = 337.5;

// The columns that a device computes from a measurement, filled in as it sends them,
// so that the database record and the shadow's result carry the same values. A
// device keeps its radii unrounded: a power computed back from a radius is the
// power it measured.
void addDerivedColumns(QJsonObject& record)
{
    // The drawn values are read before anything is inserted, since some of the same columns are
    // overwritten further down.
    const int mode = record.value("measure_mode").toInt();
    const double sphere = record.value("sphere").toDouble();
    const double cylinder = record.value("cylinder").toDouble();
    const int axis = record.value("axis").toInt();
    const double pupil = record.value("pupil").toDouble();
    // Power vectors use the doubled axis, because a cylinder repeats every 180 degrees. Sphere -2,
    // cylinder -1, axis 90 gives se -2.5, j0 -0.5 and j45 0.
    const double angle = 2.0 * axis * M_PI / 180.0;
    record.insert("se", rounded(sphere + cylinder / 2.0));
    record.insert("m", rounded(sphere + cylinder / 2.0));
    record.insert("j0", rounded(-cylinder / 2.0 * std::cos(angle)));
    record.insert("j45", rounded(-cylinder / 2.0 * std::sin(angle)));
    record.insert("abe_cam_frame_rate", 30);
    record.insert("ker_cam_frame_rate", 30);
    record.insert("num_spots", mode == 2 ? 0 : 320);
    record.insert("x_center", 0.0);
    record.insert("y_center", 0.0);
    record.insert("m_chern", rounded(sphere + cylinder / 2.0));
    // The id varies the higher-order terms, so that measurements differ beyond their refraction.
    const int id = record.value("id").toInt();
    // zk1 to zk21 are the OSA coefficients 0 to 20.
    const QList<double> zernikes =
        mode == 2 ? QList<double>(21, 0.0) : SimDataSet::measuredWavefront(sphere, cylinder, axis, pupil, id);
    for (int n = 0; n <= 20; ++n)
        record.insert(QStringLiteral("zk%1").arg(n + 1), zernikes.at(n));
    record.insert("k_error_type", 0);
    record.insert("is_fogging", 0);
    // A refraction-only measurement sends its keratometry fields as zeros.
    const bool keratometry = mode != 1;
    // A refraction-only record has no k1 or k2 yet, so these read as 0; the helpers below then
    // return 0 before any division by that power.
    const double k1 = record.value("k1_diopter").toDouble();
    const double k2 = record.value("k2_diopter").toDouble();
    const double kAvg = (k1 + k2) / 2.0;
    // For example 45 D gives 337.5 / 45 = 7.5 mm.
    const auto radius = [&](double power) {
        return keratometry ? kKeratometricConstant / power : 0.0;
    };
    const auto measured = [&](double value) {
        return keratometry ? value : 0.0;
    };
    record.insert("k1_diopter", measured(k1));
    record.insert("k2_diopter", measured(k2));
    record.insert("k1_mm", radius(k1));
    record.insert("k2_mm", radius(k2));
    record.insert("k1_axis", keratometry ? axis : 0);
    // Perpendicular to k1 and kept within 0 to 179: axis 120 gives 30.
    record.insert("k2_axis", keratometry ? (axis + 90) % 180 : 0);
    // Computed from the mean power, not as the mean of the radii: 40 D and 45 D give 337.5 / 42.5,
    // about 7.94 mm, where the radii would average 7.97 mm.
    record.insert("k_avg_mm", radius(kAvg));
    record.insert("k_avg_diopter", measured(rounded(kAvg)));
    // The difference keeps its sign, since k1 may be the smaller power: 42 and 43.5 give -1.5.
    record.insert("k_cyl_diopter", measured(rounded(k1 - k2)));
    record.insert("k_cyl_axis", keratometry ? axis : 0);
    record.insert("k_pupil", measured(pupil));
    record.insert("k_pupil_max", measured(rounded(pupil + 0.3)));
    record.insert("k_pupil_min", measured(rounded(pupil - 0.3)));
    record.insert("k_pupil_std", measured(0.1));
    record.insert("distance", measured(60.0));
    // A keratometry-only measurement sends its refraction and aberrometry fields as zeros.
    if (mode == 2) {
        // Cleared last, because the keratometry columns above were taken from the drawn pupil and
        // axis and must keep them.
        for (const char* key : {"sphere", "cylinder", "se", "m", "j0", "j45", "pupil", "m_chern"})
            record.insert(QLatin1String(key), 0.0);
        record.insert("axis", 0);
    }
}
} // namespace

// Seed and reset index are initialised before the loop because addResult reads both. A size of 0
// leaves the set empty.
SimDataSet::SimDataSet(quint32 seed, int size, QString serialNumber, int resetIndex)
    : m_serialNumber(std::move(serialNumber))
    , m_resetIndex(resetIndex)
    , m_seed(seed)
{
    for (int i = 0; i < size; ++i)
        addResult();
}

// Measurements follow one another in time, four to a patient, the eyes in turn.
QJsonObject SimDataSet::nextMeasurementPlace() const
{
    // Ids start at 1 and follow the list position. Id 7 is patient 6 / 4 + 1 = 2, eye OD, and
    // measurement number 2, because id 5 was the same patient and eye.
    const int id = int(m_results.size()) + 1;
    const int patientId = (id - 1) / kResultsPerPatient + 1;
    const QString eye = id % 2 ? QStringLiteral("OD") : QStringLiteral("OS");
    // Failed results are counted as well, so they take up a measurement number.
    int measurementNumber = 1;
    for (const Result& earlier : m_results) {
        if (earlier.record.value("patient_id").toInt() == patientId &&
            earlier.record.value("eye").toString() == eye)
            ++measurementNumber;
    }
    // Each id is 97 seconds after the one before it: id 4 falls 388 seconds after the start. The
    // day offset gives results added after takeDaysLater the same shift as the older ones.
    const QDateTime taken = kFirstMeasurement.addDays(m_daysLater).addSecs(qint64(id) * 97);
    return QJsonObject{{"id", id},
                       {"patient_id", patientId},
                       {"datetime", taken.toString("dd/MM/yyyy HH:mm:ss")},
                       {"eye", eye},
                       {"measurement_number", measurementNumber}};
}

void SimDataSet::addResult()
{
    QJsonObject record = nextMeasurementPlace();
    const int id = record.value("id").toInt();
    // Each measurement has its own generator, so its values depend on seed and id and not on how
    // many results exist. Within a record the order of the draws matters: an extra draw changes
    // the values drawn after it.
    QRandomGenerator random(m_seed * 7919u + quint32(id));
    // The modes rotate with the id: ids 1, 2 and 3 give 0, 1 and 2, and id 4 starts again at 0.
    const auto mode = MeasureMode((id - 1) % 3);

    Result result;
    // The upper bound is exclusive, so a measured kind has 10 to 179 frames here and 10 to 369
    // below. A kind that was not measured has 0, which framePage answers with an empty page.
    result.abeFrames = mode == KeratometryOnly ? 0 : 10 + int(random.bounded(170));
    result.kerFrames = mode == RefractionOnly ? 0 : 10 + int(random.bounded(360));

    record.insert("acq_time", 2 + int(random.bounded(5)));
    // Sphere runs from -6 to 2 and cylinder from -3 to 0, so the cylinder is in minus notation;
    // the axis is 0 to 179 and the pupil 3 to 7.
    record.insert("sphere", rounded(-6.0 + random.generateDouble() * 8.0));
    record.insert("cylinder", rounded(-random.generateDouble() * 3.0));
    record.insert("axis", int(random.bounded(180)));
    record.insert("pupil", rounded(3.0 + random.generateDouble() * 4.0));
    record.insert("measure_mode", int(mode));
    record.insert("reset_index", m_resetIndex);
    record.insert("softwareVersion", "8.2.0");
    record.insert("temporal_rxs_count", result.abeFrames);
    record.insert("temporal_ker_count", result.kerFrames);
    // These draws come last in the record, so skipping them shifts no other value.
    if (mode != RefractionOnly) {
        record.insert("k1_diopter", rounded(40.0 + random.generateDouble() * 5.0));
        record.insert("k2_diopter", rounded(41.0 + random.generateDouble() * 5.0));
    }
    // Must follow all the drawn columns, which it reads back, and precede the copy into the
    // result, which later changes to this object would not reach.
    addDerivedColumns(record);
    result.record = record;
    m_results.append(result);
}

// A device keeps a measurement that failed in its database too, with no values and
// no frames; its shadow lists it without displaying it.
void SimDataSet::addFailedResult()
{
    // Takes the next id and measurement number like a good result, so the ids stay without gaps.
    QJsonObject record = nextMeasurementPlace();
    const int id = record.value("id").toInt();
    for (const char* key : {"acq_time", "sphere", "cylinder", "axis", "pupil"})
        record.insert(key, 0);
    record.insert("reset_index", m_resetIndex);
    record.insert("softwareVersion", "8.2.0");
    record.insert("temporal_rxs_count", 0);
    record.insert("temporal_ker_count", 0);
    // Every column as a measurement sends it, all zero: keratometry as for a
    // refraction-only one, whatever the mode it was taken in.
    record.insert("measure_mode", int(RefractionOnly));
    addDerivedColumns(record);
    // The mode of its place in the rotation replaces the one borrowed for the zero keratometry.
    record.insert("measure_mode", int(MeasureMode((id - 1) % 3)));
    // Even a zero refraction gets small higher-order terms from addDerivedColumns, and 320 spots,
    // so both are cleared afterwards.
    for (int n = 1; n <= 21; ++n)
        record.insert(QStringLiteral("zk%1").arg(n), 0.0);
    record.insert("num_spots", 0);

    Result result;
    result.record = record;
    result.failed = true;
    m_results.append(result);
}

// Moves the existing results and, through m_daysLater, those added later. Repeated calls add up.
void SimDataSet::takeDaysLater(int days)
{
    m_daysLater += days;
    for (Result& result : m_results) {
        // The pattern must match the one in nextMeasurementPlace; otherwise the parse yields an
        // invalid date and an empty string is stored.
        const QDateTime taken =
            QDateTime::fromString(result.record.value("datetime").toString(), "dd/MM/yyyy HH:mm:ss");
        result.record.insert("datetime", taken.addDays(days).toString("dd/MM/yyyy HH:mm:ss"));
    }
}

int SimDataSet::totalAbeFrames() const
{
    int total = 0;
    for (const Result& result : m_results)
        total += result.abeFrames;
    return total;
}

int SimDataSet::totalKerFrames() const
{
    int total = 0;
    for (const Result& result : m_results)
        total += result.kerFrames;
    return total;
}

// The record after id n is at index n, so afterId serves directly as the start. With 10 results, 2
// withheld and a limit of 5, afterId 0 returns ids 1 to 5 with more to come, and afterId 5 returns
// ids 6 to 8 as the last page.
QJsonArray SimDataSet::recordsAfter(int afterId, int limit, bool* hasMore, int withheld) const
{
    QJsonArray records;
    // The newest results are the ones withheld, and hasMore does not reveal them. A negative count
    // withholds nothing, and one above the size leaves nothing to send.
    const int sent = qMax(0, int(m_results.size()) - qMax(0, withheld));
    int index = qMax(0, afterId);
    for (; index < sent && records.size() < limit; ++index)
        records.append(m_results.at(index).record);
    if (hasMore)
        *hasMore = index < sent;
    return records;
}

// The pointer refers into m_results, so it must not be kept across a change to the list. It is
// null when no result matches.
const SimDataSet::Result* SimDataSet::find(int patientId, const QString& eye, int measurementNumber) const
{
    for (const Result& result : m_results) {
        if (result.record.value("patient_id").toInt() == patientId &&
            result.record.value("eye").toString() == eye &&
            result.record.value("measurement_number").toInt() == measurementNumber)
            return &result;
    }
    return nullptr;
}

QJsonArray SimDataSet::framePage(bool abe, int patientId, const QString& eye, int measurementNumber,
                                 int offset, int limit, bool* hasMore) const
{
    QJsonArray frames;
    const Result* result = find(patientId, eye, measurementNumber);
    // An unknown measurement counts as 0 frames, so the loop does not run and the null result is
    // not dereferenced.
    const int total = result ? (abe ? result->abeFrames : result->kerFrames) : 0;
    // With 25 frames, offset 20 and limit 10 end at 25 and send frames 20 to 24 as the last page.
    // An offset past the total gives an empty page with no more to come.
    const int end = qMin(total, qMax(0, offset) + qMax(0, limit));
    for (int n = qMax(0, offset); n < end; ++n) {
        QJsonObject frame{{"nframe", n}};
        // The scatter comes from id and frame number instead of a random draw, so asking for a
        // page again returns the same values.
        const double phase = double(result->record.value("id").toInt() + n);
        if (abe) {
            // Each frame measures the eye of its record, with a little scatter.
            const QJsonObject& record = result->record;
            const double m = rounded(record.value("m").toDouble() + 0.1 * std::cos(phase));
            frame.insert("pupil", rounded(record.value("pupil").toDouble() + 0.2 * std::sin(phase)));
            frame.insert("num_spots", 300 + n % 50);
            frame.insert("m", m);
            frame.insert("j0", rounded(record.value("j0").toDouble() + 0.05 * std::sin(1.3 * phase)));
            frame.insert("j45", rounded(record.value("j45").toDouble() + 0.05 * std::cos(1.7 * phase)));
            frame.insert("m_chern", m);
        } else {
            // Keratometry frames swing by at most 1 around the fixed values 60, 42 and 43.
            frame.insert("distance", rounded(60.0 + std::sin(phase)));
            frame.insert("k1", rounded(42.0 + std::cos(phase)));
            frame.insert("k2", rounded(43.0 + std::sin(phase)));
            frame.insert("angle", n % 180);
        }
        frames.append(frame);
    }
    if (hasMore)
        *hasMore = end < total;
    return frames;
}

QJsonArray SimDataSet::abeFrames(int patientId, const QString& eye, int measurementNumber, int offset,
                                 int limit, bool* hasMore) const
{
    return framePage(true, patientId, eye, measurementNumber, offset, limit, hasMore);
}

QJsonArray SimDataSet::kerFrames(int patientId, const QString& eye, int measurementNumber, int offset,
                                 int limit, bool* hasMore) const
{
    return framePage(false, patientId, eye, measurementNumber, offset, limit, hasMore);
}

// Returns the 21 OSA coefficients 0 to 20. The first three, piston and the two tilts, stay 0.
QList<double> SimDataSet::measuredWavefront(double sphere, double cylinder, int axis, double pupilDiameter,
                                            int variant)
{
    // The second-order terms are those the analysis gives a correction of this refraction,
    // so the analysis reads this refraction back from them.
    const QList<float> pwv = AberrometryMathLibrary::prescriptionToPWV({sphere, cylinder, axis});
    // The library takes the pupil radius, hence half the diameter; the coefficients are read from
    // row 0.
    const Eigen::MatrixXf secondOrder =
        AberrometryMathLibrary::calculateZernikesFromPWV(pwv[0], pwv[1], pwv[2], float(pupilDiameter / 2.0));
    QList<double> zernikes(21, 0.0);
    // Left unrounded, because rounding would change the refraction the analysis gets back.
    for (int j = 3; j <= 5; ++j)
        zernikes[j] = double(secondOrder(0, j));
    // Higher orders stay within 0.05 of zero and depend on term and variant: term 6 with variant 1
    // is 0.05 * sin(7), rounded to 0.03.
    for (int j = 6; j <= 20; ++j)
        zernikes[j] = rounded(0.05 * std::sin(double(j + variant)));
    return zernikes;
}

QJsonObject SimDataSet::shadowResults() const
{
    // The shadow covers the patient measured last; an empty set gives patient 0 and two empty
    // lists.
    const int patientId = m_results.isEmpty() ? 0 : m_results.last().record.value("patient_id").toInt();
    QJsonArray rightEye;
    QJsonArray leftEye;
    // Separate counts for the right eye (0) and the left eye (1). They start at 0 and skip
    // failures, unlike resultNumber: good, failed, good on one eye gives result numbers 1, 2, 3
    // and good numbers 0 and 1.
    int goodResults[2] = {0, 0};
    for (const Result& result : m_results) {
        const QJsonObject& record = result.record;
        if (record.value("patient_id").toInt() != patientId)
            continue;
        const bool right = record.value("eye").toString() == "OD";
        // The shadow writes the date year first, while the record stores it day first.
        const QString taken =
            QDateTime::fromString(record.value("datetime").toString(), "dd/MM/yyyy HH:mm:ss")
                .toString("yyyy-MM-dd HH:mm:ss");
        if (result.failed) {
            (right ? rightEye : leftEye)
                .append(QJsonObject{{"display", false},
                                    {"resultNumber", record.value("measurement_number").toInt()},
                                    {"errorType", 3},
                                    {"dateTime", taken}});
            continue;
        }
        const int mode = record.value("measure_mode").toInt();
        QJsonObject entry{{"display", true},
                          {"resultNumber", record.value("measurement_number").toInt()},
                          {"goodResultNumber", goodResults[right ? 0 : 1]++},
                          {"dateTime", taken},
                          {"s", record.value("sphere")},
                          {"c", record.value("cylinder")},
                          {"a", record.value("axis")},
                          {"se", record.value("se")},
                          {"kErrorType", record.value("k_error_type")},
                          {"k1Diopter", record.value("k1_diopter").toDouble()},
                          {"k2Diopter", record.value("k2_diopter").toDouble()},
                          {"k1Mm", record.value("k1_mm").toDouble()},
                          {"k2Mm", record.value("k2_mm").toDouble()},
                          {"k1Axis", record.value("k1_axis").toInt()},
                          {"k2Axis", record.value("k2_axis").toInt()},
                          {"kAvgMm", record.value("k_avg_mm").toDouble()},
                          {"kAvgDiopter", record.value("k_avg_diopter").toDouble()},
                          {"kCylinder_D", record.value("k_cyl_diopter").toDouble()},
                          {"kCylinder_A", record.value("k_cyl_axis").toInt()},
                          {"kPupilSize", record.value("k_pupil").toDouble()},
                          {"kPupilSizeMax", record.value("k_pupil_max").toDouble()},
                          {"kPupilSizeMin", record.value("k_pupil_min").toDouble()},
                          {"kPupilSizeStd", record.value("k_pupil_std").toDouble()},
                          {"distance", record.value("distance").toDouble()},
                          {"measure_mode", mode},
                          {"spotSize", record.value("pupil").toDouble()},
                          {"softwareVersion", record.value("softwareVersion").toString()},
                          {"isFoggingResult", record.value("is_fogging").toInt() != 0}};
        // The shadow names the OSA coefficients 3 to 20, the database record zk4 to zk21.
        for (int j = 3; j <= 20; ++j)
            entry.insert(QStringLiteral("z%1").arg(j), record.value(QStringLiteral("zk%1").arg(j + 1)));
        (right ? rightEye : leftEye).append(entry);
    }
    return QJsonObject{{"patientID", patientId}, {"rightEye", rightEye}, {"leftEye", leftEye}};
}
