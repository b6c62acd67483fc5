// The simulated device's database records: every field a device sends, the same values
// as the device shadow shows for the measurement, and a wavefront from which the
// analysis reads the measured refraction.
#include "aberrometrymathlibrary.h"
#include "btdatabasecodec.h"
#include "simdataset.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <cmath>

namespace {

// The refraction the analysis reads from a wavefront: sphere, minus cylinder, axis.
QList<double> refractionOf(const QList<double>& zernikes, double pupilDiameter)
{
    // The library takes a matrix of floats, one row per wavefront. QList::value gives 0.0 past the
    // end, so a list shorter than 21 reads as if padded with zeros.
    Eigen::MatrixXf row = Eigen::MatrixXf::Zero(1, 21);
    for (int j = 0; j < 21; ++j)
        row(0, j) = float(zernikes.value(j));
    // The library wants the pupil's radius while the records hold its diameter: 5.5 mm goes in as
    // 2.75.
    const QList<float> pwv =
        AberrometryMathLibrary::calculatePWVFromZernikes(row, float(pupilDiameter / 2.0));
    return AberrometryMathLibrary::pwvToPrescription(pwv[0], pwv[1], pwv[2]);
}

// Axes compared on the half circle (0 and 180 are one axis); no cylinder has no axis.
void compareRefraction(const QList<double>& read, double sphere, double cylinder, double axis)
{
    // A failing QVERIFY2 returns from this helper only, not from the test that called it. Callers
    // therefore have to ask QTest::currentTestFailed() afterwards.
    QVERIFY2(std::abs(read[0] - sphere) < 0.005, qPrintable(QString::number(read[0])));
    QVERIFY2(std::abs(read[1] - cylinder) < 0.005, qPrintable(QString::number(read[1])));
    if (std::abs(cylinder) >= 0.01) {
        // For 179.8 read against an axis of 0 the difference is 179.8, and the shorter way round
        // is 180 - 179.8 = 0.2 degrees, which passes.
        const double off = std::fmod(std::abs(read[2] - axis), 180.0);
        QVERIFY2(std::min(off, 180.0 - off) < 0.5, qPrintable(QString::number(read[2])));
    }
}

} // namespace

// Tests SimDataSet at three points: the records against the device shadow, the wavefront generator
// by itself, and the records after a trip through BtDatabaseCodec. The last two share the helpers
// above to read a refraction back from coefficients.
class TestSimDataSet : public QObject
{
    Q_OBJECT

private slots:
    void recordsCarryEveryField()
    {
        SimDataSet data(7, 12);
        // Puts a failed measurement among the results, so that its record too must carry the full
        // set of keys.
        data.addFailedResult();
        for (const SimDataSet::Result& result : data.results()) {
            for (const QString& key : BtDatabaseCodec::resultRecordKeys())
                QVERIFY2(result.record.contains(key), qPrintable(key));
        }
    }

    // The shadow of the newest patient against that patient's records, measurement by
    // measurement, in every measure mode; a failed measurement is in both, listed and
    // not displayed, as a device keeps it.
    void shadowAndRecordsAgree()
    {
        // Eleven results and the failed one make the twelve records that recordsAfter has to
        // return at the end.
        SimDataSet data(7, 11);
        data.addFailedResult();
        const QJsonObject shadow = data.shadowResults();
        const int patient = shadow.value("patientID").toInt();
        // Pairs of the shadow's key and the record's column for the same quantity. The Zernike
        // coefficients are left out because their names follow a rule, handled in the loop below.
        const QList<std::pair<QString, QString>> same{{"s", "sphere"},
                                                      {"c", "cylinder"},
                                                      {"a", "axis"},
                                                      {"se", "se"},
                                                      {"k1Mm", "k1_mm"},
                                                      {"k2Mm", "k2_mm"},
                                                      {"k1Diopter", "k1_diopter"},
                                                      {"k2Diopter", "k2_diopter"},
                                                      {"k1Axis", "k1_axis"},
                                                      {"k2Axis", "k2_axis"},
                                                      {"kAvgMm", "k_avg_mm"},
                                                      {"kAvgDiopter", "k_avg_diopter"},
                                                      {"kCylinder_D", "k_cyl_diopter"},
                                                      {"kCylinder_A", "k_cyl_axis"},
                                                      {"kPupilSize", "k_pupil"}};
        QSet<int> modes;
        int compared = 0;
        for (const char* side : {"rightEye", "leftEye"}) {
            const QString eye = QLatin1String(side) == QLatin1String("rightEye") ? "OD" : "OS";
            for (const QJsonValue& value : shadow.value(side).toArray()) {
                const QJsonObject entry = value.toObject();
                // Entries that are not displayed skip the value comparison; they are counted
                // further down instead.
                if (!entry.value("display").toBool())
                    continue;
                const SimDataSet::Result* result = nullptr;
                // Patient, eye and measurement number together pick the record, since the
                // measurement number is compared only within one eye of one patient.
                for (const SimDataSet::Result& candidate : data.results()) {
                    if (candidate.record.value("patient_id").toInt() == patient &&
                        candidate.record.value("eye").toString() == eye &&
                        candidate.record.value("measurement_number").toInt() ==
                            entry.value("resultNumber").toInt())
                        result = &candidate;
                }
                QVERIFY(result);
                const QJsonObject& record = result->record;
                // Remembers which measure modes were met, for the check after the loops.
                modes.insert(record.value("measure_mode").toInt());
                for (const auto& [shadowKey, column] : same)
                    QCOMPARE(entry.value(shadowKey).toDouble(), record.value(column).toDouble());
                // The shadow numbers the coefficients from 0 and the records from 1, so z3 is held
                // against zk4 and z20 against zk21.
                for (int j = 3; j <= 20; ++j)
                    QCOMPARE(entry.value(QStringLiteral("z%1").arg(j)).toDouble(),
                             record.value(QStringLiteral("zk%1").arg(j + 1)).toDouble());
                // A power computed back from the radius is the measured power.
                if (record.value("measure_mode").toInt() != 1)
                    QCOMPARE(qRound(33750.0 / record.value("k1_mm").toDouble()),
                             qRound(100.0 * record.value("k1_diopter").toDouble()));
                ++compared;
            }
        }
        // Without these two minimums the test would also pass if the loops had compared nothing,
        // or had met a single measure mode.
        QVERIFY(compared >= 2);
        QVERIFY(modes.size() >= 2);

        int records = 0;
        bool hidden = false;
        // Each comparison adds 1 or 0, which counts the newest patient's records over both eyes,
        // the failed one included if it is that patient's.
        for (const SimDataSet::Result& result : data.results())
            records += result.record.value("patient_id").toInt() == patient;
        for (const QJsonValue& value : shadow.value("rightEye").toArray() + shadow.value("leftEye").toArray())
            hidden = hidden || !value.toObject().value("display").toBool();
        // Hidden entries count here as well: the shadow must list as many measurements as there
        // are records, whether displayed or not.
        QCOMPARE(shadow.value("rightEye").toArray().size() + shadow.value("leftEye").toArray().size(),
                 records);
        QVERIFY(hidden);
        // Starts as true so that the final check holds only if recordsAfter itself writes false.
        bool more = true;
        QCOMPARE(data.recordsAfter(0, 100, &more).size(), 12);
        // The same query with 1 as its last argument must return one record fewer, eleven of the
        // twelve.
        QCOMPARE(data.recordsAfter(0, 100, &more, 1).size(), 11);
        QVERIFY(!more);
    }

    // The analysis reads back from a simulated wavefront the refraction it was made of,
    // over any pupil; the higher orders stay small.
    void wavefrontGivesBackItsRefraction_data()
    {
        QTest::addColumn<double>("sphere");
        QTest::addColumn<double>("cylinder");
        QTest::addColumn<int>("axis");
        QTest::addColumn<double>("pupil");
        // Where the cylinder is 0 the axis column is only a filler, since compareRefraction leaves
        // the axis out for such rows.
        QTest::newRow("myope 3 mm") << -3.75 << 0.0 << 0 << 3.0;
        QTest::newRow("myope 5.5 mm") << -3.75 << 0.0 << 0 << 5.5;
        QTest::newRow("myope 7 mm") << -3.75 << -0.25 << 175 << 7.0;
        QTest::newRow("hyperope 4 mm") << 2.5 << 0.0 << 0 << 4.0;
        QTest::newRow("hyperope 6.3 mm") << 1.25 << -0.5 << 90 << 6.3;
        // This row and the next lie on either side of the point where the axis wraps. Reading 0.1
        // for an axis of 180 differs by 179.9, but is only 0.1 off on the half circle.
        QTest::newRow("astigmat 180") << -0.5 << -2.75 << 180 << 5.0;
        QTest::newRow("astigmat 1") << -0.5 << -2.75 << 1 << 3.2;
        QTest::newRow("astigmat 45") << 0.0 << -1.5 << 45 << 4.5;
        QTest::newRow("astigmat 90") << 1.0 << -3.0 << 90 << 6.0;
        QTest::newRow("astigmat 135") << -2.0 << -1.0 << 135 << 3.5;
        QTest::newRow("astigmat 170") << -6.0 << -0.75 << 170 << 7.0;
    }

    void wavefrontGivesBackItsRefraction()
    {
        QFETCH(double, sphere);
        QFETCH(double, cylinder);
        QFETCH(int, axis);
        QFETCH(double, pupil);
        const QList<double> zernikes = SimDataSet::measuredWavefront(sphere, cylinder, axis, pupil, 5);
        QCOMPARE(zernikes.size(), 21);
        compareRefraction(refractionOf(zernikes, pupil), sphere, cylinder, axis);
        // Stops here after a mismatch, because the helper's failed check has not ended this
        // function.
        if (QTest::currentTestFailed())
            return;
        // Coefficients 0 to 2 must be exactly zero. Those at 3 to 5 carry the refraction and were
        // judged through it above, which leaves 6 to 20 for the sum below.
        for (int j = 0; j < 3; ++j)
            QCOMPARE(zernikes[j], 0.0);
        double higher = 0.0;
        for (int j = 6; j <= 20; ++j)
            higher += zernikes[j] * zernikes[j];
        // The root of the summed squares has an upper limit, but must also be above zero: a
        // wavefront made of the refraction alone would fail.
        QVERIFY(std::sqrt(higher) > 0.0 && std::sqrt(higher) < 0.3);
    }

    // Records as the program decodes them: the wavefront of every aberrometry record is its
    // refraction at its pupil, and its frames measure that eye; a keratometry-only record
    // carries zeros for every refraction and aberrometry field, as the device sends them.
    void recordsAsDecodedFollowTheirRefraction()
    {
        const SimDataSet data(3, 60);
        QJsonArray sent;
        for (const SimDataSet::Result& result : data.results())
            sent.append(result.record);
        // Set to false beforehand, so the codec has to report success itself. The batch is packed
        // and decoded again in one go, and the checks below look at what came out, not at what was
        // sent.
        bool ok = false;
        const QJsonObject response = BtDatabaseCodec::toServerResponseJson(
            BtDatabaseCodec::packPatientBatch(sent, 1, false, false), &ok);
        QVERIFY(ok);
        const QJsonArray decoded = response.value("payload").toObject().value("database").toArray();
        QCOMPARE(decoded.size(), sent.size());
        QSet<int> pupils;
        int keratometryOnly = 0;
        for (const QJsonValue& value : decoded) {
            const QJsonObject record = value.toObject();
            const int mode = record.value("measure_mode").toInt();
            QList<double> zernikes;
            // Turns zk1 to zk21 into a list counted from 0, the order refractionOf expects.
            for (int j = 1; j <= 21; ++j)
                zernikes << record.value(QStringLiteral("zk%1").arg(j)).toDouble();
            const double pupil = record.value("pupil").toDouble();
            // These records must skip the wavefront check: their pupil is 0, which would hand the
            // library a radius of 0. Only the keratometry pupil has a size here.
            if (mode == SimDataSet::KeratometryOnly) {
                ++keratometryOnly;
                for (const char* key :
                     {"sphere", "cylinder", "axis", "se", "m", "j0", "j45", "pupil", "m_chern", "num_spots"})
                    QCOMPARE(record.value(QLatin1String(key)).toDouble(), 0.0);
                QCOMPARE(zernikes, QList<double>(21, 0.0));
                QVERIFY(record.value("k_pupil").toDouble() > 0.0);
                continue;
            }
            // Rounded to whole millimetres, so that pupils of 5.1 and 5.3 count as one size when
            // the variety is checked at the end.
            pupils.insert(qRound(pupil));
            compareRefraction(refractionOf(zernikes, pupil), record.value("sphere").toDouble(),
                              record.value("cylinder").toDouble(), record.value("axis").toDouble());
            if (QTest::currentTestFailed())
                return;

            // The id counts from 1 while the list counts from 0, so the record with id 1 belongs
            // to results().at(0). This relies on ids following the order of the list.
            const int id = record.value("id").toInt();
            const SimDataSet::Result& result = data.results().at(id - 1);
            bool more = false;
            // Asks from frame 0 for as many frames as the result says it has, so a single call
            // must return the full set.
            const QJsonArray frames =
                data.abeFrames(record.value("patient_id").toInt(), record.value("eye").toString(),
                               record.value("measurement_number").toInt(), 0, result.abeFrames, &more);
            QCOMPARE(frames.size(), result.abeFrames);
            // sums[k] belongs to keys[k]; the two arrays have to keep the same order.
            double sums[4] = {0, 0, 0, 0};
            const char* keys[4] = {"m", "j0", "j45", "pupil"};
            for (const QJsonValue& frame : frames) {
                for (int k = 0; k < 4; ++k)
                    sums[k] += frame.toObject().value(QLatin1String(keys[k])).toDouble();
            }
            // Single frames may scatter, but their mean has to meet the record: values of -3.70,
            // -3.80 and -3.75 for m average to -3.75. The limit is 0.1 for each of the four
            // quantities.
            for (int k = 0; k < 4; ++k)
                QVERIFY2(std::abs(sums[k] / frames.size() - record.value(QLatin1String(keys[k])).toDouble()) <
                             0.1,
                         keys[k]);
        }
        // Makes sure the data set held keratometry-only records at all, and pupils of at least
        // three sizes, so that both branches above were really tried.
        QVERIFY(keratometryOnly > 0);
        QVERIFY(pupils.size() >= 3);
    }
};

QTEST_GUILESS_MAIN(TestSimDataSet)
#include "tst_simdataset.moc"
