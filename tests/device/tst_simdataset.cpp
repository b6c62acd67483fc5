// The simulated device's database records: every field a device sends, and the same
// values as the device shadow shows for the measurement.
#include "btdatabasecodec.h"
#include "simdataset.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

class TestSimDataSet : public QObject
{
    Q_OBJECT

private slots:
    void recordsCarryEveryField()
    {
        SimDataSet data(7, 12);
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
        SimDataSet data(7, 11);
        data.addFailedResult();
        const QJsonObject shadow = data.shadowResults();
        const int patient = shadow.value("patientID").toInt();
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
                if (!entry.value("display").toBool())
                    continue;
                const SimDataSet::Result* result = nullptr;
                for (const SimDataSet::Result& candidate : data.results()) {
                    if (candidate.record.value("patient_id").toInt() == patient &&
                        candidate.record.value("eye").toString() == eye &&
                        candidate.record.value("measurement_number").toInt() ==
                            entry.value("resultNumber").toInt())
                        result = &candidate;
                }
                QVERIFY(result);
                const QJsonObject& record = result->record;
                modes.insert(record.value("measure_mode").toInt());
                for (const auto& [shadowKey, column] : same)
                    QCOMPARE(entry.value(shadowKey).toDouble(), record.value(column).toDouble());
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
        QVERIFY(compared >= 2);
        QVERIFY(modes.size() >= 2);

        int records = 0;
        bool hidden = false;
        for (const SimDataSet::Result& result : data.results())
            records += result.record.value("patient_id").toInt() == patient;
        for (const QJsonValue& value : shadow.value("rightEye").toArray() + shadow.value("leftEye").toArray())
            hidden = hidden || !value.toObject().value("display").toBool();
        QCOMPARE(shadow.value("rightEye").toArray().size() + shadow.value("leftEye").toArray().size(),
                 records);
        QVERIFY(hidden);
        bool more = true;
        QCOMPARE(data.recordsAfter(0, 100, &more).size(), 12);
        QCOMPARE(data.recordsAfter(0, 100, &more, 1).size(), 11);
        QVERIFY(!more);
    }
};

QTEST_GUILESS_MAIN(TestSimDataSet)
#include "tst_simdataset.moc"
