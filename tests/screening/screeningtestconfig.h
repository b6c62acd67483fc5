/*
 * Builds the nested maps that the tests hand over as a screening configuration. factor() makes one
 * risk factor, and configWith() wraps a list of them in a single selected guideline of a single
 * active category.
 */
#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Small screening configurations for the tests.
namespace ScreeningTestConfig {

inline QVariantMap factor(const QString& id, const QString& variableKey, const QString& comparison,
                          double lower, double upper, bool active = true)
{
    // The age limit is fixed at 60 months. A test that gives the same value for both cutoffs makes
    // the patient's age irrelevant to that factor.
    return QVariantMap{{"id", id},
                       {"variableKey", variableKey},
                       {"comparison", comparison},
                       {"cutoffLower", lower},
                       {"cutoffUpper", upper},
                       {"ageCutoffMonths", 60},
                       {"active", active}};
}

// One active category whose selected guideline has these risk factors.
inline QVariantMap configWith(const QString& category, const QVariantList& factors)
{
    const QVariantMap guideline{{"id", "g"}, {"name", "G"}, {"selected", true}, {"riskFactors", factors}};
    return QVariantMap{{category, QVariantMap{{"active", true}, {"guidelines", QVariantList{guideline}}}}};
}

} // namespace ScreeningTestConfig
