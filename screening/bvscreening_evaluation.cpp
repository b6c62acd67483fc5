// BVScreening: evaluation of one eye's result row and the queries about what is active.
#include "bvscreening.h"

#include "guidelineevaluator.h"
#include "screeningderivedvalues.h"

namespace {
// The only keys derivedKeysOf copies from a computed row, so a newly calculated value reaches
// callers of derivedValues only once it is listed here too.
const QStringList kDerivedKeys{QStringLiteral("hyperopia"),
                               QStringLiteral("myopia"),
                               QStringLiteral("astigmatism"),
                               QStringLiteral("anisometropia"),
                               QStringLiteral("anisometropiaAvailable"),
                               QStringLiteral("strabismus"),
                               QStringLiteral("kAstigmatism"),
                               QStringLiteral("kAnisometropia"),
                               QStringLiteral("kAnisometropiaAvailable"),
                               QStringLiteral("rmshoa"),
                               QStringLiteral("rmshoaAvailable")};

// Adds the values that one eye's row gives by itself to copies of the rows, in their given order.
// The comparison between the eyes needs a partner row, so derivedValues fills it in afterwards.
QList<QVariantMap> eyeRows(const QVariantList& rows, double prism)
{
    using namespace ScreeningDerivedValues;
    QList<QVariantMap> out;
    for (const QVariant& value : rows) {
        QVariantMap row = value.toMap();
        calculateHyperopia(row);
        calculateMyopia(row);
        calculateAstigmatism(row);
        calculateStrabismus(row, prism);
        calculatekAstigmatism(row);
        calculateRmsHoa(row);
        // Placeholders for a row that gets no partner: the false flag makes the evaluator skip the
        // anisometropia factor instead of judging this 0.0 as a real difference.
        row.insert(QStringLiteral("anisometropia"), 0.0);
        row.insert(QStringLiteral("anisometropiaAvailable"), false);
        row.insert(QStringLiteral("kAnisometropia"), 0.0);
        row.insert(QStringLiteral("kAnisometropiaAvailable"), false);
        out.append(row);
    }
    return out;
}

QVariantList derivedKeysOf(const QList<QVariantMap>& rows)
{
    QVariantList out;
    for (const QVariantMap& row : rows) {
        QVariantMap derived;
        // A key the row does not hold is still inserted, with an invalid QVariant, so each output
        // map has the same set of keys.
        for (const QString& key : kDerivedKeys)
            derived.insert(key, row.value(key));
        out.append(derived);
    }
    return out;
}
} // namespace

const GuidelineEvaluator& BVScreening::evaluator() const
{
    // Built from m_config on first use and then kept. The evaluator holds a compiled form that
    // does not follow m_config, so code that changes m_config must also reset m_evaluator, or the
    // old cut-offs stay in force.
    if (!m_evaluator)
        m_evaluator = std::make_unique<GuidelineEvaluator>(m_config);
    return *m_evaluator;
}

QVariantMap BVScreening::evaluate(const QString& category, const QVariantMap& measurements,
                                  int patientAgeMonths) const
{
    return evaluator().evaluate(category, measurements, patientAgeMonths);
}

QVariantMap BVScreening::evaluateAll(const QVariantMap& measurements, int patientAgeMonths) const
{
    return evaluator().evaluateAll(measurements, patientAgeMonths);
}

QVariantMap BVScreening::reevaluateAll() const
{
    // Keys absent from a map read as 0 and do not count as lacking, so an empty map would have
    // refraction factors judged on zeros. No measurements means a pass with no categories.
    if (m_measurements.isEmpty())
        return QVariantMap{{QStringLiteral("passed"), true}, {QStringLiteral("categories"), QVariantMap()}};
    return evaluateAll(m_measurements, m_patientAge);
}

bool BVScreening::passes(const QVariantMap& measurements, int patientAgeMonths) const
{
    return evaluator().passes(measurements, patientAgeMonths);
}

bool BVScreening::passes(const ScreeningMeasurement& measurement, int patientAgeMonths) const
{
    return evaluator().passes(measurement, patientAgeMonths);
}

QList<QString> BVScreening::activeCategories() const
{
    QList<QString> out;
    // The result follows the evaluator's fixed order, and a configured category outside that order
    // is not listed.
    for (const QString& category : GuidelineEvaluator::categoryOrder()) {
        if (categoryActive(category))
            out.append(category);
    }
    return out;
}

bool BVScreening::hasActiveCategories() const
{
    return !activeCategories().isEmpty();
}

QList<QString> BVScreening::activeRiskFactors(const QString& category) const
{
    QList<QString> out;
    for (const QVariant& factor : selectedRiskFactors(category)) {
        const QVariantMap map = factor.toMap();
        // A factor without an "active" entry counts as inactive in this query.
        if (map.value(QStringLiteral("active"), false).toBool())
            out.append(map.value(QStringLiteral("id")).toString());
    }
    return out;
}

bool BVScreening::hasActiveRiskFactors(const QString& category) const
{
    return !activeRiskFactors(category).isEmpty();
}

bool BVScreening::hasActiveRiskFactors() const
{
    // Only active categories are searched, so an active factor inside an inactive category does
    // not count.
    for (const QString& category : activeCategories()) {
        if (hasActiveRiskFactors(category))
            return true;
    }
    return false;
}

int BVScreening::displayDecimals(const QString& category, const QString& riskFactorId) const
{
    return GuidelineEvaluator::displayDecimals(category, riskFactorId);
}

int BVScreening::cutoffDecimals(const QString& riskFactorId) const
{
    return GuidelineEvaluator::cutoffDecimals(riskFactorId);
}

QVariantList BVScreening::selectedRiskFactors(const QString& category) const
{
    // A guideline without risk factors gives an empty list, which the queries above treat as
    // nothing active.
    return selectedGuideline(category).value(QStringLiteral("riskFactors")).toList();
}

QVariantMap BVScreening::derivedValues(const QVariantList& leftRows, const QVariantList& rightRows,
                                       const QVariant& prismOS, const QVariant& prismOD) const
{
    using namespace ScreeningDerivedValues;
    // One prism value per eye applies to all of that eye's rows.
    QList<QVariantMap> left = eyeRows(leftRows, prismValue(prismOS));
    QList<QVariantMap> right = eyeRows(rightRows, prismValue(prismOD));
    // Rows pair up by index, so both lists must be in matching order. With 3 left and 2 right
    // rows, indexes 0 and 1 are compared and the third left row keeps its 0.0 and false
    // placeholders.
    for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
        calculateAnisometropia(right[i], left[i]);
        calculatekAnisometropia(right[i], left[i]);
    }
    return QVariantMap{{QStringLiteral("left"), derivedKeysOf(left)},
                       {QStringLiteral("right"), derivedKeysOf(right)}};
}
