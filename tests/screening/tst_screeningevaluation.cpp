// Guideline evaluation of one eye's result row, and the derived screening values the
// batch, the CSV export and the report add to it.
#include "bvscreening.h"
#include "screeningdefaults.h"
#include "screeningderivedvalues.h"
#include "screeningtestconfig.h"
#include "screeningworker.h"
#include "testenvironment.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace ScreeningTestConfig;

namespace {
// NaN stands for a value the record lacks. It compares unequal even to itself, so the tests check
// the skipped flag or a 0.0 result and never compare against NaN.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A missing "results" key gives an empty list here, and first() needs at least one entry. A test
// that expects no row must therefore check isEmpty() before reading one.
QVariantList results(const QVariantMap& categoryResult)
{
    return categoryResult.value("results").toList();
}

// The serial number starts with K because a keratometry row with an N serial, or with none, is
// skipped. The mean power of 44.0 has to stay clear of the default flat and steep limits, as
// obliqueAstigmatismIsOneRow expects the axis alone to decide whether the category passes.
QVariantMap keratometryRow(double k2Axis)
{
    return QVariantMap{{"serialNumber", "K0000001"}, {"k2Axis", k2Axis}, {"kAvgDiopter", 44.0}};
}
} // namespace

// Qt Test runs the private slots in order and calls a test once per row of its matching _data
// slot. The tests build their own BVScreening and give it a small configuration or the defaults,
// so no guideline, age or measurement carries over from one to the next. The first half checks how
// a finished row is judged, the derived-value tests check how the judged keys are computed, and
// the last test returns to the store's initial age.
class TestScreeningEvaluation : public QObject
{
    Q_OBJECT

    TestEnvironment m_env; // edits write their store's file when it is destroyed

private slots:
    // Each row gives the two bands different limits, so the reported cut-off shows which band was
    // chosen. The first newborn row has the larger limit below the split and the second has the
    // smaller one there, so neither "take the larger" nor "take the smaller" could satisfy both.
    void cutoffByAge_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("cutoff");
        // A newborn is 0 months old, an age like any other: the band below the split.
        QTest::newRow("newborn: below the split") << 0 << 1.5 << 1.0 << 1.5;
        QTest::newRow("newborn: whatever the magnitudes") << 0 << -0.75 << 0.75 << -0.75;
        // An unknown age reaches the evaluation as 60 months.
        QTest::newRow("unknown age: 60 months") << 60 << 1.0 << 1.5 << 1.5;
        // This row and the next pin the split from both sides: 59 months still takes the lower
        // limit of 1.0, while 60 months itself already takes the upper limit of 1.5.
        QTest::newRow("59 months") << 59 << 1.0 << 1.5 << 1.0;
        QTest::newRow("60 months") << 60 << 1.0 << 1.5 << 1.5;
        // A negative age gets no special meaning: -3 is below 60, so the lower limit applies. It
        // is not turned into the 60 months of an unknown age.
        QTest::newRow("negative age") << -3 << 1.0 << 1.5 << 1.0;
    }
    void cutoffByAge()
    {
        QFETCH(int, age);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, cutoff);
        BVScreening store;
        store.useConfiguration(configWith("refraction", {factor("hyperopia", "finalS", ">", lower, upper)}));
        // The hyperopia of 0.0 only gives the factor something to judge. The test looks at the
        // cut-off reported in the entry, not at the verdict.
        const QVariantMap result = store.evaluate("refraction", {{"hyperopia", 0.0}}, age);
        QCOMPARE(results(result).first().toMap().value("cutoff").toDouble(), cutoff);
    }

    // Apart from the operator and flag cases, most rows hold a value that would trigger if the
    // rule under test were missing, so a skipped result can't come about by chance. Both age
    // limits are equal in each factor, which keeps the age of 24 months used by factorRules() out
    // of the outcome.
    void factorRules_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QVariantMap>("riskFactor");
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<bool>("triggered");
        QTest::addColumn<bool>("skipped");
        const QVariantMap hyperopia = factor("hyperopia", "finalS", ">", 1.0, 1.0);
        // The factor names finalS, yet the judged value comes from the "hyperopia" key: s = 5.0
        // would exceed 1.0, but 0.5 does not. The next row reverses this, with s = 0.0 and a
        // derived value of 1.25 that triggers.
        QTest::newRow("reads the derived key, not s")
            << "refraction" << hyperopia << QVariantMap{{"s", 5.0}, {"hyperopia", 0.5}} << false << false;
        QTest::newRow("derived key triggers")
            << "refraction" << hyperopia << QVariantMap{{"s", 0.0}, {"hyperopia", 1.25}} << true << false;
        // Value and limit are both exactly 1.0, so this would trigger if "=" were treated as a
        // comparison. The factor still counts as judged, not skipped.
        QTest::newRow("\"=\" never triggers") << "refraction" << factor("hyperopia", "finalS", "=", 1.0, 1.0)
                                              << QVariantMap{{"hyperopia", 1.0}} << false << false;
        QTest::newRow("no comparison never triggers")
            << "refraction" << factor("hyperopia", "finalS", "", 1.0, 1.0) << QVariantMap{{"hyperopia", 9.0}}
            << false << false;
        // A value the stored record lacks (NaN) is unavailable: skipped, not judged as passed.
        QTest::newRow("NaN is skipped") << "refraction" << factor("hyperopia", "finalS", "<", 1.0, 1.0)
                                        << QVariantMap{{"hyperopia", kNaN}} << false << true;
        // The sphere and cylinder would give -3.0 + -1.0 / 2 = -3.5, which is below -1.0.
        // Expecting a skip shows that the missing "se" is not recomputed from them.
        QTest::newRow("lacking SE read directly is skipped")
            << "refraction" << factor("se_limit", "finalSE", "<", -1.0, -1.0)
            << QVariantMap{{"s", -3.0}, {"c", -1.0}, {"a", 90}, {"se", kNaN}} << false << true;
        QTest::newRow("SE read directly is judged")
            << "refraction" << factor("se_limit", "finalSE", "<", -1.0, -1.0)
            << QVariantMap{{"s", -3.0}, {"c", -1.0}, {"a", 90}, {"se", -3.5}} << true << false;
        // The hyperopia of 3.0 is usable and above 1.0, yet one NaN among the refraction fields
        // makes the whole refraction unavailable.
        QTest::newRow("lacking axis skips the refraction")
            << "refraction" << hyperopia << QVariantMap{{"a", kNaN}, {"hyperopia", 3.0}} << false << true;
        // As with the axis above, one missing corneal power rules out the whole keratometry,
        // although the judged kAstigmatism of 3.0 is present and above 2.0.
        QTest::newRow("lacking corneal power skips the keratometry")
            << "keratometry" << factor("corneal_astigmatism", "finalCylinder_D", ">", 2.0, 2.0)
            << QVariantMap{{"serialNumber", "K1"}, {"k1Diopter", kNaN}, {"kAstigmatism", 3.0}} << false
            << true;
        // Infinity is not below 42.0, so the factor would not trigger in any case. The skipped
        // flag is what tells "not available" apart from "judged and fine".
        QTest::newRow("infinite corneal power skips the keratometry")
            << "keratometry" << factor("flat_cornea", "finalKavg_D", "<", 42.0, 42.0)
            << QVariantMap{{"serialNumber", "K1"}, {"kAvgDiopter", qInf()}} << false << true;
        // Measure mode 2 marks a result that holds keratometry without refraction, so a refraction
        // value left in the row must not be judged.
        QTest::newRow("keratometry-only result skips refraction")
            << "refraction" << hyperopia << QVariantMap{{"hyperopia", 3.0}, {"measureMode", 2}} << false
            << true;
        // The last argument of factor() is its active flag. An inactive factor still gets an entry
        // in the results, marked as skipped.
        QTest::newRow("inactive factor")
            << "refraction" << factor("hyperopia", "finalS", ">", 1.0, 1.0, false)
            << QVariantMap{{"hyperopia", 3.0}} << false << true;
        // Both anisometropia and se are 3.0, above the limit of 1.0, so neither source may be used
        // while anisometropiaAvailable is absent. An absent flag reads as false.
        QTest::newRow("anisometropia without its flag")
            << "refraction" << factor("anisometropia", "finalSE", ">", 1.0, 1.0)
            << QVariantMap{{"anisometropia", 3.0}, {"se", 3.0}} << false << true;
        QTest::newRow("anisometropia with its flag")
            << "refraction" << factor("anisometropia", "finalSE", ">", 1.0, 1.0)
            << QVariantMap{{"anisometropia", 3.0}, {"anisometropiaAvailable", true}} << true << false;
        const QVariantMap flat = factor("flat_cornea", "finalKavg_D", "<", 42.0, 42.0);
        // The first letter of the serial number decides whether the device has a keratometer: N
        // has none and K has one. The 40.0 would be below 42.0 and trigger if it were judged.
        QTest::newRow("keratometry on a device without keratometer")
            << "keratometry" << flat << QVariantMap{{"serialNumber", "N0000001"}, {"kAvgDiopter", 40.0}}
            << false << true;
        QTest::newRow("keratometry without serial number")
            << "keratometry" << flat << QVariantMap{{"kAvgDiopter", 40.0}} << false << true;
        // The letter is matched without regard to case, so "k" is judged like "K" and 40.0
        // triggers.
        QTest::newRow("lower-case k serial")
            << "keratometry" << flat << QVariantMap{{"serialNumber", "k0000001"}, {"kAvgDiopter", 40.0}}
            << true << false;
        // A non-zero kErrorType makes the keratometry unusable even though a mean power of 40.0 is
        // stored beside it.
        QTest::newRow("keratometry error")
            << "keratometry" << flat
            << QVariantMap{{"serialNumber", "K0000001"}, {"kAvgDiopter", 40.0}, {"kErrorType", 3}} << false
            << true;
        // The signed kCylDiopter of -3.0 is not above 2.0, so reading it would let this cornea
        // pass. The derived kAstigmatism holds the magnitude 3.0 and triggers.
        QTest::newRow("corneal astigmatism reads kAstigmatism")
            << "keratometry" << factor("corneal_astigmatism", "finalCylinder_D", ">", 2.0, 2.0)
            << QVariantMap{{"serialNumber", "K1"}, {"kCylDiopter", -3.0}, {"kAstigmatism", 3.0}} << true
            << false;
        QTest::newRow("rms without its flag")
            << "aberrometry" << factor("rms_hoa", "rms_hoa", ">", 0.1, 0.1)
            << QVariantMap{{"serialNumber", "K1"}, {"rmshoa", 0.5}} << false << true;
        QTest::newRow("rms with its flag")
            << "aberrometry" << factor("rms_hoa", "rms_hoa", ">", 0.1, 0.1)
            << QVariantMap{{"serialNumber", "K1"}, {"rmshoa", 0.5}, {"rmshoaAvailable", true}} << true
            << false;
        // Aberrometry follows the same device rule as keratometry: with an N serial even a value
        // flagged as available is skipped. The next row does the same for measure mode 2.
        QTest::newRow("rms on a device without keratometer")
            << "aberrometry" << factor("rms_hoa", "rms_hoa", ">", 0.1, 0.1)
            << QVariantMap{{"serialNumber", "N1"}, {"rmshoa", 0.5}, {"rmshoaAvailable", true}} << false
            << true;
        QTest::newRow("rms of a keratometry-only result")
            << "aberrometry" << factor("rms_hoa", "rms_hoa", ">", 0.1, 0.1)
            << QVariantMap{{"serialNumber", "K1"},
                           {"rmshoa", 0.5},
                           {"rmshoaAvailable", true},
                           {"measureMode", 2}}
            << false << true;
    }
    void factorRules()
    {
        QFETCH(QString, category);
        QFETCH(QVariantMap, riskFactor);
        QFETCH(QVariantMap, row);
        QFETCH(bool, triggered);
        QFETCH(bool, skipped);
        BVScreening store;
        store.useConfiguration(configWith(category, {riskFactor}));
        // An age of 24 months picks the lower limits, which equal the upper ones in the rows
        // above.
        const QVariantMap result = store.evaluate(category, row, 24);
        const QVariantMap entry = results(result).first().toMap();
        QCOMPARE(entry.value("triggered").toBool(), triggered);
        QCOMPARE(entry.value("skipped").toBool(), skipped);
        // A skipped factor counts as passed, so the category fails exactly when its single factor
        // triggers.
        QCOMPARE(result.value("passed").toBool(), !triggered);
        // A skipped entry reports 0.0 whatever the row held, be it NaN, infinity or a real 3.0, so
        // no unjudged number reaches a reader of the results.
        if (skipped)
            QCOMPARE(entry.value("value").toDouble(), 0.0);
        // passes() reaches its verdict from the bare row without a category name. With one
        // configured category it has to agree with evaluate(), or two callers could report
        // different outcomes for the same eye.
        QCOMPARE(store.passes(row, 24), !triggered);
    }

    // A value is judged as the result pane shows it (2 decimals for refraction
    // dioptres, 3 for the keratometric quantities and HOA RMS), against the cut-off
    // as entered.
    void comparedAtDisplayedPrecision_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QVariantMap>("riskFactor");
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<bool>("triggered");
        const QVariantMap hyperopia = factor("hyperopia", "finalS", ">", 1.3, 1.3);
        const QVariantMap rms = factor("rms_hoa", "rms_hoa", ">", 0.05, 0.05);
        const QVariantMap flat = factor("flat_cornea", "finalKavg_D", "<", 42.0, 42.0);
        const QVariantMap kAniso = factor("anisometropia", "finalKavg_D", ">", 1.0, 1.0);
        const QVariantMap rmsRow{{"serialNumber", "K1"}, {"rmshoaAvailable", true}};
        // The row is taken by value, so each call extends its own copy and the shared rmsRow and
        // keratometer stay as they are for the following rows.
        const auto with = [](QVariantMap row, const QString& key, double value) {
            row.insert(key, value);
            return row;
        };
        const QVariantMap keratometer{{"serialNumber", "K1"}, {"kAnisometropiaAvailable", true}};
        // With three decimals 0.054 stays above 0.05. Rounded to two it would become 0.05 and no
        // longer trigger.
        QTest::newRow("HOA RMS 0.054 above 0.05")
            << "aberrometry" << rms << with(rmsRow, "rmshoa", 0.054) << true;
        QTest::newRow("HOA RMS 0.0504 shown 0.050, not above 0.05")
            << "aberrometry" << rms << with(rmsRow, "rmshoa", 0.0504) << false;
        // The same 1.004 gives opposite results for the two kinds of anisometropia: the
        // keratometric one keeps three decimals and exceeds 1.00, while the refraction row further
        // down rounds to 1.00 and does not.
        QTest::newRow("K anisometropia 1.004 above 1.00")
            << "keratometry" << kAniso << with(keratometer, "kAnisometropia", 1.004) << true;
        QTest::newRow("K anisometropia 1.0004 shown 1.000, not above 1.00")
            << "keratometry" << kAniso << with(keratometer, "kAnisometropia", 1.0004) << false;
        QTest::newRow("mean K 41.996 below 42.00")
            << "keratometry" << flat << with(keratometer, "kAvgDiopter", 41.996) << true;
        QTest::newRow("mean K 41.9996 shown 42.000, not below 42.00")
            << "keratometry" << flat << with(keratometer, "kAvgDiopter", 41.9996) << false;
        // In binary floating point 1.1 + 0.2 comes out slightly above 1.3, so an unrounded
        // comparison would trigger here. Rounding to 1.30 first makes the two equal.
        QTest::newRow("1.10 + 0.20 not above 1.30")
            << "refraction" << hyperopia << QVariantMap{{"hyperopia", 1.1 + 0.2}} << false;
        QTest::newRow("0.10 + 0.20 shown 0.30, not above 0.30")
            << "refraction" << factor("hyperopia", "finalS", ">", 0.3, 0.3)
            << QVariantMap{{"hyperopia", 0.1 + 0.2}} << false;
        QTest::newRow("hyperopia 1.304 shown 1.30, not above 1.30")
            << "refraction" << hyperopia << QVariantMap{{"hyperopia", 1.304}} << false;
        // Rounding can also work against the patient: 1.296 is below 1.3 as stored, but it is
        // judged as 1.30 and therefore meets ">=".
        QTest::newRow("hyperopia 1.296 shown 1.30, reaches 1.30")
            << "refraction" << factor("hyperopia", "finalS", ">=", 1.3, 1.3)
            << QVariantMap{{"hyperopia", 1.296}} << true;
        QTest::newRow("refraction anisometropia 1.004 shown 1.00, not above 1.00")
            << "refraction" << factor("anisometropia", "finalSE", ">", 1.0, 1.0)
            << QVariantMap{{"anisometropia", 1.004}, {"anisometropiaAvailable", true}} << false;
        // Rounded as the value reads, not as its binary neighbour below the tie does.
        QTest::newRow("hyperopia 1.005 shown 1.01, reaches 1.01")
            << "refraction" << factor("hyperopia", "finalS", ">=", 1.01, 1.01)
            << QVariantMap{{"hyperopia", 1.005}} << true;
        // 0.5005 lies halfway between 0.500 and 0.501. Rounded down it would equal the limit and
        // pass, so the expected trigger depends on rounding the tie upwards.
        QTest::newRow("HOA RMS 0.5005 shown 0.501, above 0.50")
            << "aberrometry" << factor("rms_hoa", "rms_hoa", ">", 0.5, 0.5) << with(rmsRow, "rmshoa", 0.5005)
            << true;
    }
    void comparedAtDisplayedPrecision()
    {
        QFETCH(QString, category);
        QFETCH(QVariantMap, riskFactor);
        QFETCH(QVariantMap, row);
        QFETCH(bool, triggered);
        BVScreening store;
        store.useConfiguration(configWith(category, {riskFactor}));
        const QVariantMap result = store.evaluate(category, row, 24);
        const QVariantMap entry = results(result).first().toMap();
        // Without this check a row expecting no trigger could succeed merely because its factor
        // was skipped and never compared.
        QCOMPARE(entry.value("skipped").toBool(), false);
        QCOMPARE(entry.value("triggered").toBool(), triggered);
        QCOMPARE(store.passes(row, 24), !triggered);
    }

    // The oblique band runs from 30 to 60 degrees with both ends included, and repeats from 120 to
    // 150. Rounding comes before the comparison: 29.6 becomes 30 and triggers, 29.4 becomes 29 and
    // does not, 60.6 becomes 61 and falls outside, and 150.4 becomes 150 and stays inside.
    void obliqueAstigmatismIsOneRow_data()
    {
        QTest::addColumn<double>("k2Axis");
        QTest::addColumn<bool>("triggered");
        // The axis is shown, and judged, in whole degrees.
        for (double axis : {0.0, 90.0, 180.0, 29.0, 61.0, 29.4, 60.6})
            QTest::addRow("axis %g", axis) << axis << false;
        for (double axis : {45.0, 135.0, 30.0, 60.0, 120.0, 150.0, 29.6, 150.4})
            QTest::addRow("axis %g", axis) << axis << true;
    }
    void obliqueAstigmatismIsOneRow()
    {
        QFETCH(double, k2Axis);
        QFETCH(bool, triggered);
        BVScreening store;
        store.useConfiguration(ScreeningDefaults::buildDefaultConfig());
        store.setCategoryActive("keratometry", true);
        const QVariantMap result = store.evaluate("keratometry", keratometryRow(k2Axis), 24);
        QStringList ids;
        for (const QVariant& entry : results(result))
            ids << entry.toMap().value("id").toString();
        // The configured factors oblique_astigmatism_1 and oblique_astigmatism_2 appear as one
        // entry, oblique_astigmatism. The order matters too, because the lookup below takes that
        // entry by its index 3.
        QCOMPARE(ids, (QStringList{"flat_cornea", "steep_cornea", "corneal_astigmatism",
                                   "oblique_astigmatism", "anisometropia"}));
        const QVariantMap oblique = results(result).at(3).toMap();
        QCOMPARE(oblique.value("triggered").toBool(), triggered);
        // The entry reports the axis as it was stored, neither rounded nor folded into the first
        // quadrant: for 150.4 the value is 150.4, although it was judged as 150 against a band
        // ending at 60.
        QCOMPARE(oblique.value("value").toDouble(), k2Axis);
        // The merged entry carries both ends of the band: the operator of the first factor as
        // opLower and the limit of the second as cutoffUpper.
        QCOMPARE(oblique.value("opLower"), QVariant(">="));
        QCOMPARE(oblique.value("cutoffUpper").toDouble(), 60.0);
        QCOMPARE(result.value("passed").toBool(), !triggered);
    }

    // An axis of 45 lies inside the band, so a complete pair would fail the category. Each half of
    // this test takes one factor away in a different manner and expects a pass.
    void obliqueRowsNeedBothFactors()
    {
        BVScreening store;
        // Either factor inactive: the merged row is skipped.
        store.useConfiguration(
            configWith("keratometry", {factor("oblique_astigmatism_1", "finalK2axis", ">=", 30, 30),
                                       factor("oblique_astigmatism_2", "finalK2axis", "<=", 60, 60, false)}));
        QVariantMap result = store.evaluate("keratometry", keratometryRow(45), 24);
        QCOMPARE(results(result).size(), 1);
        QCOMPARE(results(result).first().toMap().value("skipped").toBool(), true);
        QCOMPARE(result.value("passed").toBool(), true);
        // Only one of them: no row, and it never fails the category.
        store.useConfiguration(
            configWith("keratometry", {factor("oblique_astigmatism_1", "finalK2axis", ">=", 30, 30)}));
        result = store.evaluate("keratometry", keratometryRow(45), 24);
        // A switched-off partner leaves a skipped entry, but a missing partner leaves none, so the
        // two cases differ in the result list even though both pass.
        QVERIFY(results(result).isEmpty());
        QCOMPARE(result.value("passed").toBool(), true);
    }

    void categoriesAndQueries()
    {
        BVScreening store;
        QVariantMap config = ScreeningDefaults::buildDefaultConfig();
        // A store without a configuration has nothing to judge: it passes with an empty category
        // map. This has to run before useConfiguration() below, as the default configuration
        // brings an active refraction category.
        QCOMPARE(store.reevaluateAll(), (QVariantMap{{"passed", true}, {"categories", QVariantMap()}}));
        store.useConfiguration(config);
        QCOMPARE(store.activeCategories(), QList<QString>{"refraction"});

        // A category without a selected guideline passes with no results.
        store.selectGuideline("refraction", "none", false);
        // Comparing the whole map checks that "results" is present as an empty list, so that
        // readers can go through it without a special case, and that no further key is added.
        QCOMPARE(store.evaluate("refraction", {{"hyperopia", 9.0}}, 24),
                 (QVariantMap{{"passed", true}, {"results", QVariantList()}}));

        store.setCategoryActive("refraction", false);
        // With its only active category switched off, evaluateAll() does not list refraction at
        // all, in contrast to the category without a guideline above, which still returns a result
        // of its own.
        QCOMPARE(store.evaluateAll({{"hyperopia", 9.0}}, 24),
                 (QVariantMap{{"passed", true}, {"categories", QVariantMap()}}));
        QVERIFY(!store.hasActiveCategories());
        QVERIFY(!store.hasActiveRiskFactors());

        // Every active category is evaluated, also after one has failed.
        store.useConfiguration(config);
        store.setCategoryActive("keratometry", true);
        // Both values fail the default guidelines at 24 months, so a loop that stopped at the
        // first failure would leave one category out of the map. The measurements and the age stay
        // in the store, which is where reevaluateAll() takes them from.
        store.setMeasurements({{"hyperopia", 9.0}, {"serialNumber", "K1"}, {"kAvgDiopter", 40.0}});
        store.setPatientAge(24);
        const QVariantMap all = store.reevaluateAll();
        QCOMPARE(all.value("passed").toBool(), false);
        // A QVariantMap returns its keys sorted, so this list says which categories were judged
        // and not in what order.
        QCOMPARE(all.value("categories").toMap().keys(), (QStringList{"keratometry", "refraction"}));
        QCOMPARE(all.value("categories").toMap().value("keratometry").toMap().value("passed").toBool(),
                 false);
        // Both failing categories switched off: nothing judges.
        QVERIFY(!store.passes(store.getMeasurements(), 24));
        store.setCategoryActive("keratometry", false);
        store.setCategoryActive("refraction", false);
        QVERIFY(store.passes(store.getMeasurements(), 24));

        // "active" missing: evaluated, yet not counted as an active risk factor.
        QVariantMap noFlag = factor("myopia", "finalS", "<", -1.0, -1.0);
        // The two readings of a missing flag differ on purpose of this check: the query treats it
        // as not active, while the evaluation still judges the factor, so -2.0 below -1.0 fails
        // the category.
        noFlag.remove("active");
        store.useConfiguration(configWith("refraction", {noFlag}));
        QVERIFY(!store.hasActiveRiskFactors("refraction"));
        QCOMPARE(store.selectedRiskFactors("refraction").size(), 1);
        QCOMPARE(store.evaluate("refraction", {{"myopia", -2.0}}, 24).value("passed").toBool(), false);
    }

    // --- Derived values ---

    void meridiansInEitherNotation_data()
    {
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("c");
        QTest::addColumn<int>("measureMode");
        QTest::addColumn<double>("hyperopia");
        QTest::addColumn<double>("myopia");
        QTest::addColumn<double>("astigmatism");
        QTest::newRow("minus cylinder") << 1.0 << -0.5 << 0 << 1.0 << 0.5 << 0.5;
        QTest::newRow("plus cylinder") << 0.5 << 0.5 << 0 << 1.0 << 0.5 << 0.5;
        QTest::newRow("minus form, mixed") << 1.0 << -2.0 << 0 << 1.0 << -1.0 << 2.0;
        QTest::newRow("plus form, mixed") << -1.0 << 2.0 << 1 << 1.0 << -1.0 << 2.0;
        QTest::newRow("keratometry only") << 1.0 << -2.0 << 2 << 0.0 << 0.0 << 0.0;
        // Without a cylinder the second meridian is unknown, so all three values become 0.0,
        // hyperopia included, although the sphere of 1.0 is there.
        QTest::newRow("NaN cylinder") << 1.0 << kNaN << 0 << 0.0 << 0.0 << 0.0;
    }
    void meridiansInEitherNotation()
    {
        QFETCH(double, s);
        QFETCH(double, c);
        QFETCH(int, measureMode);
        // The calculations add their results to this same row and read s, c and measureMode from
        // it, so the row must not be const.
        QVariantMap row{{"s", s}, {"c", c}, {"measureMode", measureMode}};
        ScreeningDerivedValues::calculateHyperopia(row);
        ScreeningDerivedValues::calculateMyopia(row);
        ScreeningDerivedValues::calculateAstigmatism(row);
        QTEST(row.value("hyperopia").toDouble(), "hyperopia");
        QTEST(row.value("myopia").toDouble(), "myopia");
        QTEST(row.value("astigmatism").toDouble(), "astigmatism");
    }

    // The RMS is restated for a 3 mm pupil. A fourth-order term shrinks with the fourth power of 3
    // / pupil: at 4 mm that is 0.75^4 = 0.31640625, and times 0.2 it gives 0.06328125. A pupil
    // below 3 mm, missing or NaN gives 0 with the flag false.
    void rmsOverThreeMillimetres_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<bool>("available");
        QTest::addColumn<double>("rms");
        const auto zk12 = [](double pupil) {
            return QVariantMap{{"zk12", 0.2}, {"spotSize", pupil}};
        };
        QTest::newRow("3 mm") << zk12(3.0) << true << 0.2;
        QTest::newRow("4 mm") << zk12(4.0) << true << 0.06328125;
        QTest::newRow("6 mm") << zk12(6.0) << true << 0.0125;
        QTest::newRow("8 mm") << zk12(8.0) << true << 0.003955078125;
        QTest::newRow("2.99 mm") << zk12(2.99) << false << 0.0;
        QTest::newRow("no pupil") << QVariantMap{{"zk12", 0.2}} << false << 0.0;
        QTest::newRow("NaN pupil") << zk12(kNaN) << false << 0.0;
        QVariantMap keratometryOnly = zk12(6.0);
        keratometryOnly.insert("measureMode", 2);
        QTest::newRow("keratometry only") << keratometryOnly << false << 0.0;
        QTest::newRow("last fourth-order term")
            << QVariantMap{{"zk14", 0.2}, {"spotSize", 3.0}} << true << 0.2;
        // Scaling down from 6 mm turns part of zk17 into third order: 0.125 * sqrt(24) * 0.1 *
        // 0.75 = 0.0459. The row has no third-order term of its own, so this share is the whole
        // RMS.
        QTest::newRow("fifth order feeds the third")
            << QVariantMap{{"zk17", 0.1}, {"spotSize", 6.0}} << true << 0.0459279326771846;
        // Several terms at once: the root of the sum of squares; at 6 mm the fifth-order
        // zk17 moves into zk7 against it: 0.125 (0.2 - 0.1 * sqrt(24) * 0.75).
        QTest::newRow("two terms") << QVariantMap{{"zk6", 0.3}, {"zk12", 0.4}, {"spotSize", 3.0}} << true
                                   << 0.5;
        QTest::newRow("fifth order against the third")
            << QVariantMap{{"zk7", 0.2}, {"zk17", 0.1}, {"spotSize", 6.0}} << true << 0.0209279326771846;
        // A fifth-order term feeds only the third-order term of its own frequency.
        const double e6 = 0.5, e4 = 0.75; // 3 mm over 6 mm and over 4 mm
        // The share of zk17 lands in zk7, so it is independent of zk8 and the two combine as a
        // root of squares: 0.0125 and 0.0459 give about 0.0476. If it were added to zk8 instead,
        // the opposite signs would leave about 0.0334.
        QTest::newRow("zk17 beside zk8 of the other frequency, 6 mm")
            << QVariantMap{{"zk8", 0.1}, {"zk17", 0.1}, {"spotSize", 6.0}} << true
            << std::hypot(std::pow(e6, 3) * 0.1, std::pow(e6, 3) * std::sqrt(24.0) * 0.1 * (e6 * e6 - 1));
        // The share of zk19 does belong to zk9, so those two are summed before squaring. The
        // factor 0.75 * 0.75 - 1 is negative and so is zk19, which makes the share enlarge zk9
        // here instead of reducing it. The fourth-order zk13 is then combined as a separate term.
        QTest::newRow("zk9, zk19 and zk13, 4 mm")
            << QVariantMap{{"zk9", 0.15}, {"zk19", -0.05}, {"zk13", 0.1}, {"spotSize", 4.0}} << true
            << std::hypot(std::pow(e4, 3) * (0.15 + std::sqrt(24.0) * -0.05 * (e4 * e4 - 1)),
                          std::pow(e4, 4) * 0.1);
    }
    void rmsOverThreeMillimetres()
    {
        QFETCH(QVariantMap, row);
        QFETCH(bool, available);
        QFETCH(double, rms);
        ScreeningDerivedValues::calculateRmsHoa(row);
        QCOMPARE(row.value("rmshoaAvailable").toBool(), available);
        // An absolute tolerance serves the rows that expect 0 as well as those with irrational
        // factors. The failure text prints 17 significant digits, enough to tell any two doubles
        // apart.
        QVERIFY2(std::abs(row.value("rmshoa").toDouble() - rms) < 1e-12,
                 qPrintable(QString::number(row.value("rmshoa").toDouble(), 'g', 17)));
    }

    void rescalingKeepsAFullPupilAndMovesTheFifthOrder()
    {
        ScreeningDerivedValues::ZernikeCoefficients coefficients{};
        // Every coefficient gets its own non-zero value, so one that is dropped, scaled or swapped
        // at a full 3 mm pupil breaks the exact comparison below. The fifth order is kept as well
        // at this stage; leaving it out is up to the RMS.
        for (int j = 0; j < ScreeningDerivedValues::zernikeCount; ++j)
            coefficients[j] = 0.01 * (j + 1);
        QCOMPARE(ScreeningDerivedValues::rescaleTo3mm(coefficients, 3.0), coefficients);
        ScreeningDerivedValues::ZernikeCoefficients zk17{};
        zk17[17] = 0.1;
        const auto rescaled = ScreeningDerivedValues::rescaleTo3mm(zk17, 6.0);
        // The sign is what counts here: zk7 receives -0.045928. The RMS tests with zk17 alone
        // square the term and could not notice a flipped sign.
        QVERIFY(std::abs(rescaled[7] + 0.045928) < 1e-6);
    }

    // The spheres 1.0 and 3.0 differ by 2.0, the second meridians 0.0 and 1.0 only by 1.0, so the
    // anisometropia is 2.0. Both rows receive the value and the flag, as each eye is later judged
    // from its own row.
    void twoEyeValues()
    {
        QVariantMap right{{"s", 1.0}, {"c", -1.0}, {"kAvgDiopter", 43.25}};
        QVariantMap left{{"s", 3.0}, {"c", -2.0}, {"kAvgDiopter", 44.0}};
        ScreeningDerivedValues::calculateAnisometropia(right, left);
        ScreeningDerivedValues::calculatekAnisometropia(right, left);
        for (const QVariantMap& row : {right, left}) {
            QCOMPARE(row.value("anisometropia").toDouble(), 2.0);
            QCOMPARE(row.value("anisometropiaAvailable").toBool(), true);
            QCOMPARE(row.value("kAnisometropia").toDouble(), 0.75);
            QCOMPARE(row.value("kAnisometropiaAvailable").toBool(), true);
        }
        // Equal spheres: the meridians sphere + cylinder differ by 2.00.
        QVariantMap plano{{"s", 0.0}, {"c", 0.0}};
        QVariantMap cylinder{{"s", 0.0}, {"c", -2.0}};
        ScreeningDerivedValues::calculateAnisometropia(plano, cylinder);
        QCOMPARE(plano.value("anisometropia").toDouble(), 2.0);
        // A keratometry-only eye has no refraction to compare, a refraction-only or
        // failed keratometry no cornea: 0 and unavailable, whatever the other eye has.
        left.insert("measureMode", 2);
        right.insert("kErrorType", 3);
        ScreeningDerivedValues::calculateAnisometropia(right, left);
        ScreeningDerivedValues::calculatekAnisometropia(right, left);
        for (const QVariantMap& row : {right, left}) {
            QCOMPARE(row.value("anisometropia"), QVariant(0.0));
            QCOMPARE(row.value("anisometropiaAvailable"), QVariant(false));
            QCOMPARE(row.value("kAnisometropia"), QVariant(0.0));
            QCOMPARE(row.value("kAnisometropiaAvailable"), QVariant(false));
        }
    }

    // The larger of the differences of the second meridians (s + c) and of the spheres,
    // whichever eye is given first.
    void anisometropiaIsTheLargerMeridianDifference_data()
    {
        QTest::addColumn<QVariantMap>("rowA");
        QTest::addColumn<QVariantMap>("rowB");
        QTest::addColumn<bool>("available");
        QTest::addColumn<double>("anisometropia");
        const auto eye = [](double s, double c, int measureMode = 0) {
            return QVariantMap{{"s", s}, {"c", c}, {"measureMode", measureMode}};
        };
        QTest::newRow("spheres differ more") << eye(1, -1) << eye(3, -2) << true << 2.0;
        QTest::newRow("cylinders alone differ") << eye(0, -2) << eye(0, 0) << true << 2.0;
        // The meridians are -1.0 and -1.5 against -0.5 and -3.5: the spheres differ by 0.5 and the
        // second meridians by 2.0. The following row swaps the eyes and must give the same result.
        QTest::newRow("second meridians differ more") << eye(-1, -0.5) << eye(-0.5, -3) << true << 2.0;
        QTest::newRow("second meridians differ more, eyes swapped")
            << eye(-0.5, -3) << eye(-1, -0.5) << true << 2.0;
        // Mode 1 still has a refraction to compare: the second meridians -2.0 and 0.5 differ by
        // 2.5. In the next row the same numbers give 0 and unavailable, because one eye has mode
        // 2.
        QTest::newRow("refraction only on one eye") << eye(0, -2, 1) << eye(0.5, 0) << true << 2.5;
        QTest::newRow("keratometry only on the second eye") << eye(0, -2) << eye(0.5, 0, 2) << false << 0.0;
    }
    void anisometropiaIsTheLargerMeridianDifference()
    {
        QFETCH(QVariantMap, rowA);
        QFETCH(QVariantMap, rowB);
        QFETCH(bool, available);
        QFETCH(double, anisometropia);
        ScreeningDerivedValues::calculateAnisometropia(rowA, rowB);
        for (const QVariantMap& row : {rowA, rowB}) {
            QCOMPARE(row.value("anisometropiaAvailable").toBool(), available);
            QCOMPARE(row.value("anisometropia").toDouble(), anisometropia);
        }
    }

    // A category that is switched off is neither judged nor listed, whatever its factors
    // would say; the verdict over the others fails when any of them fails, not only the last.
    void switchedOffCategoriesGiveNoVerdict_data()
    {
        QTest::addColumn<double>("hyperopia");
        QTest::addColumn<double>("rmshoa");
        QTest::addColumn<bool>("passed");
        QTest::newRow("the switched-off category alone would fail") << 0.0 << 0.01 << true;
        QTest::newRow("the first active one fails, the last passes") << 2.0 << 0.01 << false;
        QTest::newRow("the last active one fails") << 0.0 << 0.5 << false;
    }
    void switchedOffCategoriesGiveNoVerdict()
    {
        QFETCH(double, hyperopia);
        QFETCH(double, rmshoa);
        QFETCH(bool, passed);
        QVariantMap config = configWith("refraction", {factor("hyperopia", "finalS", ">", 1.0, 1.0)});
        config.insert(configWith("keratometry", {factor("flat_cornea", "finalKavg_D", "<", 42.0, 42.0)}));
        config.insert(configWith("aberrometry", {factor("rms_hoa", "rms_hoa", ">", 0.1, 0.1)}));
        // toMap() returns a copy, so the changed category has to be put back into the
        // configuration for the flag to take effect.
        QVariantMap keratometry = config.value("keratometry").toMap();
        keratometry.insert("active", false);
        config.insert("keratometry", keratometry);
        BVScreening store;
        store.useConfiguration(config);
        const QVariantMap row{{"serialNumber", "K1"},
                              {"hyperopia", hyperopia},
                              {"kAvgDiopter", 40.0},
                              {"rmshoa", rmshoa},
                              {"rmshoaAvailable", true}};
        // Asked for by name, the inactive category is still judged, and 40.0 below 42.0 fails.
        // This proves that the pass expected below comes from leaving keratometry out, not from
        // harmless data.
        QVERIFY(!store.evaluate("keratometry", row, 24).value("passed").toBool());
        const QVariantMap all = store.evaluateAll(row, 24);
        QCOMPARE(all.value("categories").toMap().keys(), (QStringList{"aberrometry", "refraction"}));
        QCOMPARE(all.value("passed").toBool(), passed);
        QCOMPARE(store.passes(row, 24), passed);
    }

    void singleEyeValues()
    {
        // Mode 2 has a cornea, so kAstigmatism is the magnitude of kCylDiopter. The switch to mode
        // 1 below must replace the 1.25 already in the row with 0.0, and a NaN prism likewise
        // replaces the 2.0.
        QVariantMap row{{"measureMode", 2}, {"kCylDiopter", -1.25}};
        ScreeningDerivedValues::calculatekAstigmatism(row);
        ScreeningDerivedValues::calculateStrabismus(row, 2.0);
        QCOMPARE(row.value("kAstigmatism").toDouble(), 1.25);
        QCOMPARE(row.value("strabismus").toDouble(), 2.0);
        row.insert("measureMode", 1);
        ScreeningDerivedValues::calculatekAstigmatism(row);
        ScreeningDerivedValues::calculateStrabismus(row, kNaN);
        QCOMPARE(row.value("kAstigmatism").toDouble(), 0.0);
        QCOMPARE(row.value("strabismus").toDouble(), 0.0);
        // Text counts only if it is a number as a whole: "2 BI" gives 0.0, not 2.0, just like a
        // dash or an empty variant.
        for (const QVariant& stored : {QVariant("-"), QVariant(), QVariant("2 BI")})
            QCOMPARE(ScreeningDerivedValues::prismValue(stored), 0.0);
        QCOMPARE(ScreeningDerivedValues::prismValue(QVariant("1.5")), 1.5);
    }

    void workerPairsRowsByPosition()
    {
        // Three right-eye rows and one left-eye row: only the first rows pair.
        const QVariantMap right{{"s", 1.0}, {"c", 0.0}, {"kAvgDiopter", 43.0}};
        const QVariantMap left{{"s", 2.0}, {"c", 0.0}, {"kAvgDiopter", 44.0}};
        QList<QVariant> rights{right, right, right};
        QList<QVariant> lefts{left};
        ScreeningWorker worker;
        // The worker takes the left eyes first and writes the results back into both lists, which
        // is why they are not const.
        worker.calculateAnisometropia(lefts, rights);
        worker.calculatekAnisometropia(lefts, rights);
        QCOMPARE(rights[0].toMap().value("anisometropia").toDouble(), 1.0);
        QCOMPARE(lefts[0].toMap().value("kAnisometropia").toDouble(), 1.0);
        // Rows without a partner still get their keys, set to 0.0 and false, so that later steps
        // find an explicit "not available" and not a missing entry.
        for (int i : {1, 2}) {
            QCOMPARE(rights[i].toMap().value("anisometropiaAvailable"), QVariant(false));
            QCOMPARE(rights[i].toMap().value("kAnisometropia"), QVariant(0.0));
            QCOMPARE(rights[i].toMap().value("kAnisometropiaAvailable"), QVariant(false));
        }
    }

    void storeDerivesTheValuesOfAResultSet()
    {
        // The screens' call: each eye's rows newest first, the n-th newest paired.
        const QVariantMap right{{"s", "1"},         {"c", "-1"},           {"measureMode", 0},
                                {"kErrorType", 0},  {"kAvgDiopter", 43.0}, {"kCylDiopter", -0.75},
                                {"spotSize", "2.9"}};
        const QVariantMap left{
            {"s", "0"}, {"c", "0"}, {"measureMode", 0}, {"kErrorType", 0}, {"kAvgDiopter", 44.5}};
        BVScreening store;
        // No configuration is needed for deriving values. The left eye comes first in both pairs
        // of arguments, the rows and then the prisms, so "-" becomes a strabismus of 0.0 on the
        // left and "2.5" belongs to the right. Sphere, cylinder and pupil arrive as text here and
        // have to be converted.
        const QVariantMap derived = store.derivedValues({left}, {right, right, right}, "-", "2.5");
        const QVariantList rights = derived.value("right").toList();
        const QVariantList lefts = derived.value("left").toList();
        QCOMPARE(rights.size(), 3);
        QCOMPARE(lefts.size(), 1);
        // The right eye has the meridians 1 and 0, the left 0 and 0, so the larger difference is
        // 1.0.
        QCOMPARE(rights[0].toMap().value("anisometropia").toDouble(), 1.0);
        QCOMPARE(lefts[0].toMap().value("anisometropia").toDouble(), 1.0);
        QCOMPARE(lefts[0].toMap().value("kAnisometropia").toDouble(), 1.5);
        QCOMPARE(rights[1].toMap().value("anisometropiaAvailable"), QVariant(false));
        QCOMPARE(rights[2].toMap().value("kAnisometropia").toDouble(), 0.0);
        QCOMPARE(rights[0].toMap().value("astigmatism").toDouble(), 1.0);
        QCOMPARE(rights[0].toMap().value("kAstigmatism").toDouble(), 0.75);
        QCOMPARE(rights[0].toMap().value("strabismus").toDouble(), 2.5);
        QCOMPARE(lefts[0].toMap().value("strabismus").toDouble(), 0.0);
        // The stored pupil of "2.9" is just under 3 mm, so the RMS is unavailable despite a pupil
        // being given.
        QCOMPARE(rights[0].toMap().value("rmshoaAvailable"), QVariant(false));
        // The seven input fields are not handed back: the eleven keys are the derived values and
        // their availability flags. A new derived value changes this number.
        QCOMPARE(rights[0].toMap().keys().size(), 11);
    }

    // Each of the 21 coefficients alone, 0.2 µm: at 3 mm the third and fourth orders
    // count as they are and nothing else counts; over a 6 mm pupil (ε = 1/2) they shrink
    // by ε^n, and the fifth-order terms of the third order's frequencies (zk16..zk19)
    // move into it: ε³ √24 (ε² − 1) 0.2.
    void eachCoefficientAloneGivesItsRms_data()
    {
        QTest::addColumn<int>("j");
        QTest::addColumn<double>("rmsAt3mm");
        QTest::addColumn<double>("rmsAt6mm");
        const double fifthIntoThird = 0.125 * std::sqrt(24.0) * 0.75 * 0.2;
        for (int j = 0; j <= 20; ++j) {
            // The order follows from the index, with new orders starting at 1, 3, 6, 10 and 15: j
            // = 12 is below 15 but not below 10, so its order is 4. Indices 15 and 20 are fifth
            // order too, but have no third-order partner and keep an expected RMS of 0 at both
            // pupils.
            const int order = j < 1 ? 0 : j < 3 ? 1 : j < 6 ? 2 : j < 10 ? 3 : j < 15 ? 4 : 5;
            double at3 = 0.0, at6 = 0.0;
            if (order == 3)
                at3 = 0.2, at6 = 0.2 * 0.125;
            else if (order == 4)
                at3 = 0.2, at6 = 0.2 * 0.0625;
            else if (j >= 16 && j <= 19)
                at6 = fifthIntoThird;
            QTest::addRow("zk%d (order %d)", j, order) << j << at3 << at6;
        }
    }
    void eachCoefficientAloneGivesItsRms()
    {
        QFETCH(int, j);
        QFETCH(double, rmsAt3mm);
        QFETCH(double, rmsAt6mm);
        for (const auto& [pupil, rms] : {std::pair{3.0, rmsAt3mm}, std::pair{6.0, rmsAt6mm}}) {
            QVariantMap row{{QStringLiteral("zk%1").arg(j), 0.2}, {"spotSize", pupil}};
            ScreeningDerivedValues::calculateRmsHoa(row);
            // Availability depends on the pupil, not on the outcome: a coefficient that
            // contributes nothing still gives a valid RMS of 0.
            QVERIFY(row.value("rmshoaAvailable").toBool());
            QVERIFY2(
                std::abs(row.value("rmshoa").toDouble() - rms) < 1e-12,
                qPrintable(
                    QStringLiteral("%1 mm: %2").arg(pupil).arg(row.value("rmshoa").toDouble(), 0, 'g', 17)));
        }
    }

    // Until a result card sets its patient's age, the store's age is the unknown one,
    // 60 months, never the newborn's 0.
    void theStoresAgeStartsUnknown()
    {
        BVScreening store;
        // The measured 2.5 lies between the two limits, so the verdict shows which age is in use:
        // at 60 months it is not above 3.0 and passes, at 0 months it is above 2.25 and fails.
        store.useConfiguration(configWith("refraction", {factor("hyperopia", "finalS", ">", 2.25, 3.0)}));
        QCOMPARE(store.getPatientAge(), 60);
        store.setMeasurements({{"hyperopia", 2.5}});
        QVERIFY(store.reevaluateAll().value("passed").toBool());
        store.setPatientAge(0);
        QVERIFY(!store.reevaluateAll().value("passed").toBool());
    }
};

// The tests need no window system, so a plain core application is enough. The moc include after it
// is required because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestScreeningEvaluation)
#include "tst_screeningevaluation.moc"
