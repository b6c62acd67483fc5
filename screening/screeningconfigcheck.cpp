/*
 * Walks a configuration category by category, down to the single risk factor, and stops at the
 * first fault. The innermost check names the fault and the caller adds the category, as in "a
 * non-numeric cutoffLower in a refraction risk factor". An empty result means that the
 * configuration passed.
 */
#include "screeningconfigcheck.h"

#include "guidelineevaluator.h"

#include <QJsonArray>

namespace {
QString riskFactorProblem(const QJsonObject& factor)
{
    // The values themselves stay out of the message: it goes to the log.
    const QString comparison = factor.value(QLatin1String("comparison")).toString();
    if (GuidelineEvaluator::parseComparison(comparison) == GuidelineEvaluator::Comparison::None)
        return QStringLiteral("a comparison other than <, <=, > or >=");
    for (const QLatin1String key : {QLatin1String("cutoffLower"), QLatin1String("cutoffUpper")}) {
        // A cut-off that is missing or stored as text, such as "2.25", is refused as well.
        if (!factor.value(key).isDouble())
            return QStringLiteral("a non-numeric %1").arg(key);
    }
    return QString();
}
} // namespace

QString ScreeningConfigCheck::problem(const QJsonObject& config)
{
    bool hasGuidelines = false;
    for (const QString& category : GuidelineEvaluator::categoryOrder()) {
        const QJsonValue value = config.value(category);
        // A category may be left out, but an explicit null is not undefined and fails the object
        // test below.
        if (value.isUndefined())
            continue;
        if (!value.isObject())
            return QStringLiteral("a %1 category that is not an object").arg(category);
        const QJsonValue guidelines = value.toObject().value(QLatin1String("guidelines"));
        if (guidelines.isUndefined())
            continue;
        if (!guidelines.isArray())
            return QStringLiteral("a %1 guidelines list that is not a list").arg(category);
        // An empty list is enough to count; no guideline has to be in it.
        hasGuidelines = true;
        for (const QJsonValue& guideline : guidelines.toArray()) {
            const QJsonObject object = guideline.toObject();
            for (const QJsonValue& factor : object.value(QLatin1String("riskFactors")).toArray()) {
                const QString problem = riskFactorProblem(factor.toObject());
                if (!problem.isEmpty())
                    return QStringLiteral("%1 in a %2 risk factor").arg(problem, category);
            }
        }
    }
    return hasGuidelines ? QString() : QStringLiteral("no category with a guidelines list");
}
