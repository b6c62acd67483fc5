#pragma once

#include "rowvalue.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// A screening configuration read once into the form evaluation walks: for each
// category the risk factors of its selected guideline with their measurement keys,
// comparisons and cut-offs already resolved. Judges one eye's result row (with the
// derived screening values added) against the configuration.
class GuidelineEvaluator
{
public:
    enum class Comparison { None, Less, LessOrEqual, Greater, GreaterOrEqual };

    explicit GuidelineEvaluator(const QVariantMap& config);

    // {"passed", "results"} for the category's selected guideline; {"passed": true,
    // "results": []} when it has none or the guideline has no risk factors.
    QVariantMap evaluate(const QString& category, const QVariantMap& measurements,
                         int patientAgeMonths) const;
    // {"passed", "categories"} over the active categories.
    QVariantMap evaluateAll(const QVariantMap& measurements, int patientAgeMonths) const;
    // evaluateAll's "passed" without building the results; of a row as a map, or in
    // typed form, judged alike.
    bool passes(const QVariantMap& measurements, int patientAgeMonths) const;
    bool passes(const ScreeningMeasurement& measurement, int patientAgeMonths) const;

    // refraction, keratometry, aberrometry: the order categories are always walked in.
    static const QStringList& categoryOrder();
    static Comparison parseComparison(const QString& op);
    // The cut-off for the age in months: the lower one below the factor's age split,
    // the upper one from it on. Age 0 is a newborn's; an unknown age is passed as 60.
    static double selectCutoff(const QVariantMap& riskFactor, int patientAgeMonths);
    // The measurement key of a configuration variable key; other keys map to themselves.
    static QString mapVariableKey(const QString& variableKey);
    static double resolveValue(const QString& variableKey, const QVariantMap& measurements);
    // The decimals the screening result pane shows a risk factor's value with: 0 for
    // the oblique axis, 2 for the refraction dioptres and prism, 3 for the rest.
    static int displayDecimals(const QString& category, const QString& riskFactorId);
    // The decimals a risk factor's cut-off is entered and shown with: 0 for the oblique
    // axis bounds, 2 for the rest.
    static int cutoffDecimals(const QString& riskFactorId);
    // Compares the value rounded to `decimals` with the cut-off as entered, so that the
    // verdict agrees with the value shown: 0.054 is above 0.05, and 1.10 + 0.20 is not
    // above 1.30. Any other comparison never triggers.
    static bool applyComparison(const QString& op, double value, double cutoff, int decimals);

private:
    enum class Oblique { None, First, Second };
    struct Factor
    {
        QString id;
        QString comparisonText;
        Comparison comparison = Comparison::None;
        RowValue::Key value;     // the value's measurement key
        RowValue::Key available; // a flag that must be true for the factor to count; empty: none
        Oblique oblique = Oblique::None;
        int decimals = 3; // of the value, as displayed
        bool active = true;
        int ageCutoffMonths = 60;
        double cutoffLower = 0.0;
        double cutoffUpper = 0.0;
    };
    enum class Skip { Never, Refraction, Keratometry, Aberrometry };
    struct Category
    {
        bool active = false;
        Skip skip = Skip::Never;
        QList<Factor> factors;
        bool obliqueFactorsActive = false; // both oblique factors exist and are active
    };
    struct ObliqueRow;

    static Category compile(const QString& name, const QVariantMap& category);
    template <class Row> static bool isSkipped(Skip skip, const Row& measurements);
    static double cutoffFor(const Factor& factor, int patientAgeMonths);
    static bool compare(Comparison comparison, double value, double cutoff, int decimals);
    // The category's verdict; fills `results` when given.
    template <class Row>
    static bool evaluateCategory(const Category& category, const Row& measurements, int patientAgeMonths,
                                 QVariantList* results);
    template <class Row> bool passesRow(const Row& measurements, int patientAgeMonths) const;

    QMap<QString, Category> m_categories;
};
