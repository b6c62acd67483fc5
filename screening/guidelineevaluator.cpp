/*
 * Judges one eye's result row against a screening configuration. The constructor compiles each
 * category's selected guideline into factors with resolved keys, comparisons and cut-offs, and
 * evaluation afterwards only reads that form. Templates let the same code take the row as a map or
 * as a typed measurement. evaluateCategory first decides whether the category applies to the row,
 * then compares each factor's rounded value with the cut-off for the age; a skipped factor cannot
 * fail the row. Given a result list it records the outcome of the factors, and given null it stops
 * at the first failure, which is how passes reaches the verdict of evaluateAll with less work.
 */
#include "guidelineevaluator.h"

#include "decimalrounding.h"
#include "projectenums.h"
#include "rowvalue.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A row measured in this mode skips refraction and aberrometry; one measured in the mode below
// skips keratometry.
constexpr int kKeratometryOnly = ProjectEnums::K_MODE;
constexpr int kRefractionOnly = ProjectEnums::AR_MODE;

bool contains(const QString& id, QLatin1String word)
{
    return id.contains(word, Qt::CaseInsensitive);
}

// Every age is a known one: a newborn is 0 months, and an unknown age reaches here as
// the 60 months of PatientAge.
double pickCutoff(int ageCutoffMonths, double lower, double upper, int patientAgeMonths)
{
    // The split age itself already takes the upper cut-off: with a split of 60, a patient of 59
    // months gets the lower one and a patient of 60 months the upper one.
    return patientAgeMonths < ageCutoffMonths ? lower : upper;
}

// A value a stored record lacks reaches the evaluation as NaN; a power made of a
// lacking or zero radius may also be infinite.
bool lacking(double value)
{
    return !std::isfinite(value);
}

// Counts only keys the row holds with a non-finite value. A key absent from a map is not lacking
// here and later reads as 0, so callers passing maps must store NaN for a missing measurement.
template <class Row, size_t N>
bool lacksAny(const Row& measurements, const std::array<RowValue::Key, N>& keys)
{
    return std::any_of(keys.cbegin(), keys.cend(), [&measurements](const RowValue::Key& key) {
        return RowValue::lacks(measurements, key);
    });
}

using M = ScreeningMeasurement;

// Without any of these the result is screened as one without refraction or without
// keratometry, so no factor of the category is judged on what the record lacks.
const std::array<RowValue::Key, 3>& refractionKeys()
{
    // Function-local statics are built once, on first use, and C++ makes that initialization
    // thread-safe; later evaluations reuse the key texts.
    static const std::array<RowValue::Key, 3> keys{RowValue::key(M::S), RowValue::key(M::C),
                                                   RowValue::key(M::A)};
    return keys;
}

const std::array<RowValue::Key, 4>& cornealPowerKeys()
{
    // One non-finite power is enough to skip keratometry, so a row with finite K1 and K2 but a NaN
    // average is not judged in part.
    static const std::array<RowValue::Key, 4> keys{RowValue::key(M::K1Diopter), RowValue::key(M::K2Diopter),
                                                   RowValue::key(M::KAvgDiopter),
                                                   RowValue::key(M::KCylDiopter)};
    return keys;
}

const RowValue::Key& measureModeKey()
{
    static const RowValue::Key key = RowValue::key(M::MeasureMode);
    return key;
}

const RowValue::Key& keratometryErrorKey()
{
    static const RowValue::Key key = RowValue::key(M::KErrorType);
    return key;
}

QVariantMap categoryResult(bool passed, const QVariantList& results)
{
    return QVariantMap{{QStringLiteral("passed"), passed}, {QStringLiteral("results"), results}};
}
} // namespace

// One bound of the oblique axis range, held until the other bound has been met. It lives for a
// single evaluateCategory call, and its op pointer refers to the compiled factor, which must
// outlive that call.
struct GuidelineEvaluator::ObliqueRow
{
    bool filled = false;
    bool triggered = false;
    bool skipped = false;
    double value = 0.0;
    double cutoff = 0.0;
    Comparison comparison = Comparison::None;
    int decimals = 0;
    const QString* op = nullptr; // the factor's own text, not shared among threads by a copy
};

GuidelineEvaluator::GuidelineEvaluator(const QVariantMap& config)
{
    // Categories with other names are compiled as well. evaluate can reach them by name, but
    // evaluateAll and passes walk only categoryOrder.
    for (auto it = config.cbegin(); it != config.cend(); ++it)
        m_categories.insert(it.key(), compile(it.key(), it.value().toMap()));
}

const QStringList& GuidelineEvaluator::categoryOrder()
{
    static const QStringList order{QStringLiteral("refraction"), QStringLiteral("keratometry"),
                                   QStringLiteral("aberrometry")};
    return order;
}

GuidelineEvaluator::Comparison GuidelineEvaluator::parseComparison(const QString& op)
{
    // Matching is exact: a text such as "=" or one with a stray space ends as None, and a factor
    // with None never triggers.
    if (op == QLatin1String("<"))
        return Comparison::Less;
    if (op == QLatin1String("<="))
        return Comparison::LessOrEqual;
    if (op == QLatin1String(">"))
        return Comparison::Greater;
    if (op == QLatin1String(">="))
        return Comparison::GreaterOrEqual;
    return Comparison::None;
}

double GuidelineEvaluator::selectCutoff(const QVariantMap& riskFactor, int patientAgeMonths)
{
    // The defaults match those in compile: a split of 60 months and cut-offs of 0. Change them in
    // both places, or this function and the evaluation will pick different cut-offs.
    return pickCutoff(riskFactor.value(QStringLiteral("ageCutoffMonths"), 60).toInt(),
                      riskFactor.value(QStringLiteral("cutoffLower")).toDouble(),
                      riskFactor.value(QStringLiteral("cutoffUpper")).toDouble(), patientAgeMonths);
}

QString GuidelineEvaluator::mapVariableKey(const QString& variableKey)
{
    static const QHash<QString, QString> keyMap{
        {QStringLiteral("finalS"), QStringLiteral("s")},
        {QStringLiteral("finalC"), QStringLiteral("c")},
        {QStringLiteral("finalA"), QStringLiteral("a")},
        {QStringLiteral("finalSE"), QStringLiteral("se")},
        {QStringLiteral("prism"), QStringLiteral("strabismus")},
        {QStringLiteral("finalKavg_D"), QStringLiteral("kAvgDiopter")},
        {QStringLiteral("finalK1_D"), QStringLiteral("k1Diopter")},
        {QStringLiteral("finalK2_D"), QStringLiteral("k2Diopter")},
        {QStringLiteral("finalCylinder_D"), QStringLiteral("kAstigmatism")},
        {QStringLiteral("finalK1axis"), QStringLiteral("k1Axis")},
        {QStringLiteral("finalK2axis"), QStringLiteral("k2Axis")},
        {QStringLiteral("finalKavg_mm"), QStringLiteral("kAvgMm")},
        {QStringLiteral("finalK1_mm"), QStringLiteral("k1Mm")},
        {QStringLiteral("finalK2_mm"), QStringLiteral("k2Mm")},
        {QStringLiteral("rms_hoa"), QStringLiteral("rmshoa")},
    };
    // An unlisted name comes back unchanged. compile relies on this when it passes keys that are
    // already row keys, such as "hyperopia".
    return keyMap.value(variableKey, variableKey);
}

double GuidelineEvaluator::resolveValue(const QString& variableKey, const QVariantMap& measurements)
{
    // A key absent from the map gives 0, while a stored NaN comes through as NaN.
    return RowValue::number(measurements, mapVariableKey(variableKey));
}

int GuidelineEvaluator::displayDecimals(const QString& category, const QString& riskFactorId)
{
    if (riskFactorId.startsWith(QLatin1String("oblique_astigmatism")))
        return 0;
    if (riskFactorId == QLatin1String("anisometropia"))
        return category == QLatin1String("keratometry") ? 3 : 2;
    // Matched on the whole id and by case, unlike the substring matching in compile: "astigmatism"
    // gets 2 decimals, "kAstigmatism" falls through to 3. These decimals also set the rounding in
    // compare, so a change here can change verdicts.
    static const QStringList twoDecimals{QStringLiteral("hyperopia"), QStringLiteral("myopia"),
                                         QStringLiteral("astigmatism"), QStringLiteral("strabismus")};
    return twoDecimals.contains(riskFactorId) ? 2 : 3;
}

int GuidelineEvaluator::cutoffDecimals(const QString& riskFactorId)
{
    return riskFactorId.startsWith(QLatin1String("oblique_astigmatism")) ? 0 : 2;
}

bool GuidelineEvaluator::applyComparison(const QString& op, double value, double cutoff, int decimals)
{
    // Parses the operator text on each call; evaluateCategory calls compare directly with the
    // operator compile has already parsed.
    return compare(parseComparison(op), value, cutoff, decimals);
}

bool GuidelineEvaluator::compare(Comparison comparison, double value, double cutoff, int decimals)
{
    // Only the value is rounded. With 2 decimals, 0.504 becomes 0.50, so against a cut-off of 0.50
    // it satisfies ">=" but not ">"; with 3 decimals it satisfies both.
    const double v = DecimalRounding::toDecimals(value, decimals);
    switch (comparison) {
    case Comparison::Less:
        return v < cutoff;
    case Comparison::LessOrEqual:
        return v <= cutoff;
    case Comparison::Greater:
        return v > cutoff;
    case Comparison::GreaterOrEqual:
        return v >= cutoff;
    case Comparison::None:
        break;
    }
    return false;
}

double GuidelineEvaluator::cutoffFor(const Factor& factor, int patientAgeMonths)
{
    return pickCutoff(factor.ageCutoffMonths, factor.cutoffLower, factor.cutoffUpper, patientAgeMonths);
}

GuidelineEvaluator::Category GuidelineEvaluator::compile(const QString& name, const QVariantMap& category)
{
    Category out;
    out.active = category.value(QStringLiteral("active")).toBool();
    const bool refraction = name == QLatin1String("refraction");
    const bool keratometry = name == QLatin1String("keratometry");
    const bool aberrometry = name == QLatin1String("aberrometry");
    // The names are matched exactly and by case. A category with any other name is never skipped
    // as a whole.
    out.skip = refraction    ? Skip::Refraction
               : keratometry ? Skip::Keratometry
               : aberrometry ? Skip::Aberrometry
                             : Skip::Never;

    // The first guideline marked as selected wins and later ones are ignored. If none is marked,
    // the map stays empty, no factors are compiled and the category passes.
    QVariantMap selected;
    for (const QVariant& guideline : category.value(QStringLiteral("guidelines")).toList()) {
        const QVariantMap map = guideline.toMap();
        if (map.value(QStringLiteral("selected")).toBool()) {
            selected = map;
            break;
        }
    }

    // These stay false when the factor is absent, so a guideline with only one of the two bounds
    // leaves obliqueFactorsActive false.
    bool firstObliqueActive = false;
    bool secondObliqueActive = false;
    for (const QVariant& entry : selected.value(QStringLiteral("riskFactors")).toList()) {
        const QVariantMap map = entry.toMap();
        Factor factor;
        factor.id = map.value(QStringLiteral("id")).toString();
        // A factor without an "active" entry is judged.
        factor.active = map.value(QStringLiteral("active"), true).toBool();
        factor.comparisonText = map.value(QStringLiteral("comparison")).toString();
        factor.comparison = parseComparison(factor.comparisonText);
        factor.ageCutoffMonths = map.value(QStringLiteral("ageCutoffMonths"), 60).toInt();
        factor.cutoffLower = map.value(QStringLiteral("cutoffLower")).toDouble();
        factor.cutoffUpper = map.value(QStringLiteral("cutoffUpper")).toDouble();
        factor.decimals = displayDecimals(name, factor.id);

        // Factors on derived values read them under their own keys; each rule that
        // matches replaces the key an earlier one chose.
        QString key = map.value(QStringLiteral("variableKey")).toString();
        QString availableKey;
        const QString& id = factor.id;
        if (refraction && contains(id, QLatin1String("hyperopia")))
            key = QStringLiteral("hyperopia");
        if (refraction && contains(id, QLatin1String("myopia")))
            key = QStringLiteral("myopia");
        if (refraction && contains(id, QLatin1String("astigmatism")))
            key = QStringLiteral("astigmatism");
        if (keratometry && contains(id, QLatin1String("kAstigmatism")))
            key = QStringLiteral("kAstigmatism");
        // In a category other than refraction and keratometry, such a factor keeps its configured
        // key and depends on no availability flag.
        if (contains(id, QLatin1String("anisometropia"))) {
            if (refraction) {
                key = QStringLiteral("anisometropia");
                availableKey = QStringLiteral("anisometropiaAvailable");
            } else if (keratometry) {
                key = QStringLiteral("kAnisometropia");
                availableKey = QStringLiteral("kAnisometropiaAvailable");
            }
        }
        // Resolves the key to its map text and its typed field together, so both row forms read
        // the same value without a lookup by name for each measurement.
        factor.value = RowValue::key(mapVariableKey(key));

        if (contains(id, QLatin1String("oblique_astigmatism_1"))) {
            factor.oblique = Oblique::First;
            firstObliqueActive = factor.active;
        } else if (contains(id, QLatin1String("oblique_astigmatism_2"))) {
            factor.oblique = Oblique::Second;
            secondObliqueActive = factor.active;
        } else if (aberrometry && contains(id, QLatin1String("rms_hoa"))) {
            availableKey = QStringLiteral("rmshoaAvailable");
        }
        // With no flag the text of factor.available stays empty, which evaluateCategory takes as
        // always available.
        if (!availableKey.isEmpty())
            factor.available = RowValue::key(availableKey);
        out.factors.append(factor);
    }
    // The two bounds describe one axis range and mean nothing singly, so switching either off
    // disables the pair.
    out.obliqueFactorsActive = firstObliqueActive && secondObliqueActive;
    return out;
}

template <class Row> bool GuidelineEvaluator::isSkipped(Skip skip, const Row& measurements)
{
    // Returns before the row is read, so neither measure mode nor serial number affects such a
    // category.
    if (skip == Skip::Never)
        return false;
    const int measureMode = RowValue::integer(measurements, measureModeKey());
    if (skip == Skip::Refraction)
        return measureMode == kKeratometryOnly || lacksAny(measurements, refractionKeys());
    // A serial number starting with "k" in either case marks a device whose keratometry and
    // aberrometry are judged. An empty serial number therefore skips both.
    const bool keratometer =
        RowValue::serialNumber(measurements).startsWith(QLatin1Char('k'), Qt::CaseInsensitive);
    // Non-finite values are not checked here; evaluateCategory skips the single factor that reads
    // one.
    if (skip == Skip::Aberrometry)
        return measureMode == kKeratometryOnly || !keratometer;
    // Any non-zero keratometry error skips the whole category, even when all the powers are
    // finite.
    return measureMode == kRefractionOnly || RowValue::integer(measurements, keratometryErrorKey()) != 0 ||
           !keratometer || lacksAny(measurements, cornealPowerKeys());
}

// With a result list every factor is visited and passed only ever turns from true to false. With
// null the function returns at the first trigger, so the verdict is the same but later factors are
// not looked at.
template <class Row>
bool GuidelineEvaluator::evaluateCategory(const Category& category, const Row& measurements,
                                          int patientAgeMonths, QVariantList* results)
{
    const bool categorySkipped = isSkipped(category.skip, measurements);
    const bool obliqueSkipped = categorySkipped || !category.obliqueFactorsActive;
    bool passed = true;
    // Index 0 holds the first bound and index 1 the second, whichever order the configuration
    // lists them in.
    ObliqueRow obliqueRows[2];

    for (const Factor& factor : category.factors) {
        const double cutoff = cutoffFor(factor, patientAgeMonths);
        if (factor.oblique != Oblique::None) {
            // The two oblique factors report as one row, once both have been met.
            ObliqueRow& row = obliqueRows[factor.oblique == Oblique::First ? 0 : 1];
            row.filled = true;
            row.cutoff = cutoff;
            row.comparison = factor.comparison;
            row.decimals = factor.decimals;
            row.op = &factor.comparisonText;
            // The 0.0 only stands in for a skipped bound; row.skipped keeps it from being
            // compared.
            const double read = obliqueSkipped ? 0.0 : RowValue::number(measurements, factor.value);
            row.skipped = obliqueSkipped || lacking(read);
            row.value = row.skipped ? 0.0 : read;
            row.triggered = !row.skipped && compare(factor.comparison, row.value, cutoff, factor.decimals);
            // Nothing is reported or judged until both bounds are filled, so a guideline with a
            // single oblique factor adds no row.
            if (!obliqueRows[0].filled || !obliqueRows[1].filled)
                continue;
            const ObliqueRow& lower = obliqueRows[0];
            const ObliqueRow& upper = obliqueRows[1];
            const bool skipped = lower.skipped || upper.skipped;
            bool triggered = false;
            if (!skipped) {
                // An axis past 90 degrees names the mirrored oblique meridian.
                const double turned = std::fmod(lower.value - 90 + 180, 180);
                // The axis counts if it, or the axis 90 degrees away, lies within both bounds.
                // With ">=" 30 and "<=" 60, axis 135 fails directly but turns to fmod(225, 180) =
                // 45 and triggers, while 90 turns to 0 and does not. Adding 180 keeps the fmod
                // argument positive for axes below 90: 10 becomes 100 rather than -80. Only the
                // first bound's value is turned, so both factors must read the same axis.
                triggered = (lower.triggered && upper.triggered) ||
                            (compare(lower.comparison, turned, lower.cutoff, lower.decimals) &&
                             compare(upper.comparison, turned, upper.cutoff, upper.decimals));
            }
            if (triggered)
                passed = false;
            if (results) {
                // The pair is reported under one shared id, with two cut-offs and two operators in
                // place of the single "cutoff" of other factors, so readers of the list must
                // handle both shapes.
                results->append(QVariantMap{
                    {QStringLiteral("id"), QStringLiteral("oblique_astigmatism")},
                    {QStringLiteral("triggered"), triggered},
                    {QStringLiteral("value"), lower.value},
                    {QStringLiteral("cutoffLower"), lower.cutoff},
                    {QStringLiteral("cutoffUpper"), upper.cutoff},
                    {QStringLiteral("opLower"), *lower.op},
                    {QStringLiteral("opUpper"), *upper.op},
                    {QStringLiteral("skipped"), skipped},
                });
            } else if (!passed) {
                return false;
            }
            continue;
        }

        // A flag missing from the row reads as false, so a factor that needs one is skipped unless
        // the row explicitly says the value is available.
        const bool unavailable =
            !factor.available.text.isEmpty() && !RowValue::flag(measurements, factor.available);
        const double read = RowValue::number(measurements, factor.value);
        // A value the record lacks is unavailable, never judged.
        const bool skipped = !factor.active || categorySkipped || unavailable || lacking(read);
        // Skipped factors report 0.0, which keeps NaN and infinity out of the results; readers
        // must check "skipped" before taking the value as a measurement.
        const double value = skipped ? 0.0 : read;
        const bool triggered = !skipped && compare(factor.comparison, value, cutoff, factor.decimals);
        if (triggered)
            passed = false;
        if (results) {
            results->append(QVariantMap{
                {QStringLiteral("id"), factor.id},
                {QStringLiteral("triggered"), triggered},
                {QStringLiteral("value"), value},
                {QStringLiteral("cutoff"), cutoff},
                {QStringLiteral("skipped"), skipped},
            });
        } else if (!passed) {
            return false;
        }
    }
    return passed;
}

QVariantMap GuidelineEvaluator::evaluate(const QString& category, const QVariantMap& measurements,
                                         int patientAgeMonths) const
{
    // The category's active flag is not consulted, so an inactive category can still be evaluated
    // by name. An unknown name passes with no results.
    const auto it = m_categories.constFind(category);
    if (it == m_categories.cend())
        return categoryResult(true, {});
    QVariantList results;
    const bool passed = evaluateCategory(*it, measurements, patientAgeMonths, &results);
    return categoryResult(passed, results);
}

QVariantMap GuidelineEvaluator::evaluateAll(const QVariantMap& measurements, int patientAgeMonths) const
{
    bool passed = true;
    QVariantMap categories;
    for (const QString& name : categoryOrder()) {
        // A category absent from the configuration yields a default Category, which is inactive,
        // and is left out of the result.
        if (!m_categories.value(name).active)
            continue;
        // Evaluated before the verdicts are combined, so categories after a failed one still get
        // their results.
        const QVariantMap result = evaluate(name, measurements, patientAgeMonths);
        passed = passed && result.value(QStringLiteral("passed"), true).toBool();
        categories.insert(name, result);
    }
    return QVariantMap{{QStringLiteral("passed"), passed}, {QStringLiteral("categories"), categories}};
}

bool GuidelineEvaluator::passes(const QVariantMap& measurements, int patientAgeMonths) const
{
    return passesRow(measurements, patientAgeMonths);
}

bool GuidelineEvaluator::passes(const ScreeningMeasurement& measurement, int patientAgeMonths) const
{
    return passesRow(measurement, patientAgeMonths);
}

template <class Row> bool GuidelineEvaluator::passesRow(const Row& measurements, int patientAgeMonths) const
{
    for (const QString& name : categoryOrder()) {
        // An absent or inactive category cannot fail the row, so with no active category the row
        // passes, as in evaluateAll.
        const auto it = m_categories.constFind(name);
        if (it != m_categories.cend() && it->active &&
            !evaluateCategory(*it, measurements, patientAgeMonths, nullptr))
            return false;
    }
    return true;
}
