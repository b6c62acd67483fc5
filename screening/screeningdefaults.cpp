/*
 * Builds the shipped screening configuration and the starting risk factors for a new guideline as
 * nested QVariantMaps. buildDefaultConfig nests categories, guidelines and factors through small
 * helpers, with the cut-offs written in place. defaultRiskFactors instead copies entries from a
 * constant table without cut-offs and fills in neutral ones. The ids, variable keys and
 * comparisons of the built-in factors appear in both places, so a change to one has to be repeated
 * in the other.
 */
#include "screeningdefaults.h"

#include <QHash>

namespace {
// Constructed at program start, so the functions here must not be called from a static initialiser
// in another source file.
const QString kDegree = QStringLiteral("\u00BA");
const QString kMicrometre = QStringLiteral("\u00B5m");

// Filled by position in buildDefaultConfig. The two flags at the end are easy to swap: false, true
// means one eye at a time and a unit of degrees, while true, false means both eyes and dioptres.
struct BuiltInFactor
{
    const char* id;
    const char* variableKey;
    double cutoff;
    const char* comparison;
    bool binocular;
    bool degrees;
};

// The single cut-off goes into both cutoffLower and cutoffUpper, so whichever of the two is
// picked, the threshold is the same.
QVariantMap riskFactor(const BuiltInFactor& factor)
{
    return QVariantMap{
        {QStringLiteral("id"), QString::fromLatin1(factor.id)},
        {QStringLiteral("variableKey"), QString::fromLatin1(factor.variableKey)},
        {QStringLiteral("ageCutoffMonths"), 60},
        {QStringLiteral("cutoffLower"), factor.cutoff},
        {QStringLiteral("cutoffUpper"), factor.cutoff},
        {QStringLiteral("comparison"), QString::fromLatin1(factor.comparison)},
        {QStringLiteral("unit"), factor.degrees ? kDegree : QStringLiteral("D")},
        {QStringLiteral("isBinocular"), factor.binocular},
        {QStringLiteral("active"), true},
    };
}

// Keeps the factors in the order given. Every guideline built here is marked as not editable.
QVariantMap guideline(const char* id, const char* name, bool selected,
                      std::initializer_list<BuiltInFactor> factors)
{
    QVariantList list;
    for (const BuiltInFactor& factor : factors)
        list.append(riskFactor(factor));
    return QVariantMap{
        {QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("name"), QString::fromLatin1(name)},
        {QStringLiteral("selected"), selected},          {QStringLiteral("editable"), false},
        {QStringLiteral("riskFactors"), list},
    };
}

QVariantMap category(bool active, const QVariantList& guidelines)
{
    return QVariantMap{{QStringLiteral("active"), active}, {QStringLiteral("guidelines"), guidelines}};
}

// Leaves out the age limit, the cut-offs and the active flag, which defaultRiskFactors adds; an
// entry taken straight from the table is incomplete.
QVariantMap templateFactor(const char* id, const char* variableKey, const QString& unit, bool binocular,
                           const char* comparison)
{
    return QVariantMap{
        {QStringLiteral("id"), QString::fromLatin1(id)},
        {QStringLiteral("variableKey"), QString::fromLatin1(variableKey)},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("isBinocular"), binocular},
        {QStringLiteral("comparison"), QString::fromLatin1(comparison)},
    };
}

// Built on the first call and constant afterwards. An id is unique only within its category:
// anisometropia stands under refraction with finalSE and under keratometry with finalKavg_D.
const QHash<QString, QVariantList>& templates()
{
    static const QHash<QString, QVariantList> table{
        {QStringLiteral("refraction"),
         {templateFactor("hyperopia", "finalS", QStringLiteral("D"), false, ">"),
          templateFactor("myopia", "finalS", QStringLiteral("D"), false, "<"),
          templateFactor("astigmatism", "finalC", QStringLiteral("D"), false, ">"),
          templateFactor("anisometropia", "finalSE", QStringLiteral("D"), true, ">"),
          templateFactor("strabismus", "prism", QStringLiteral("PD"), false, ">")}},
        {QStringLiteral("keratometry"),
         {templateFactor("flat_cornea", "finalKavg_D", QStringLiteral("D"), false, "<"),
          templateFactor("steep_cornea", "finalKavg_D", QStringLiteral("D"), false, ">="),
          templateFactor("corneal_astigmatism", "finalCylinder_D", QStringLiteral("D"), false, ">"),
          templateFactor("oblique_astigmatism_1", "finalK2axis", kDegree, false, ">="),
          templateFactor("oblique_astigmatism_2", "finalK2axis", kDegree, false, "<="),
          templateFactor("anisometropia", "finalKavg_D", QStringLiteral("D"), true, ">")}},
        {QStringLiteral("aberrometry"), {templateFactor("rms_hoa", "rms_hoa", kMicrometre, false, ">")}},
    };
    return table;
}
} // namespace

// Myopia cut-offs are negative and compared with "<", so a finalS of -1.0 passes the limit of
// -0.75 in the second guideline but not that of -1.5 in the first.
QVariantMap ScreeningDefaults::buildDefaultConfig()
{
    const QVariantMap aapos = guideline("AAPOS_BVS", "AAPOS (Brenvik Solo)", false,
                                        {{"hyperopia", "finalS", 2.25, ">", false, false},
                                         {"myopia", "finalS", -1.5, "<", false, false},
                                         {"astigmatism", "finalC", 1.5, ">", false, false},
                                         {"anisometropia", "finalSE", 1.5, ">", true, false}});
    const QVariantMap orinda = guideline("Modified_Orinda_BVS", "Modified Orinda (Brenvik Solo)", true,
                                         {{"hyperopia", "finalS", 1.0, ">", false, false},
                                          {"myopia", "finalS", -0.75, "<", false, false},
                                          {"astigmatism", "finalC", 1.0, ">", false, false},
                                          {"anisometropia", "finalSE", 0.75, ">", true, false}});
    // A factor holds one comparison, so the axis range from 30 to 60 takes two of them. An axis of
    // 45 meets both, 20 meets only the second and 70 only the first.
    const QVariantMap rabinowitz =
        guideline("Rabinowitz_BVS", "Rabinowitz (Brenvik Solo)", true,
                  {{"flat_cornea", "finalKavg_D", 42.0, "<", false, false},
                   {"steep_cornea", "finalKavg_D", 47.2, ">=", false, false},
                   {"corneal_astigmatism", "finalCylinder_D", 2.0, ">", false, false},
                   {"oblique_astigmatism_1", "finalK2axis", 30.0, ">=", false, true},
                   {"oblique_astigmatism_2", "finalK2axis", 60.0, "<=", false, true},
                   {"anisometropia", "finalKavg_D", 1.0, ">", true, false}});
    // Aberrometry still gets its guidelines key, with an empty list, so all three categories have
    // the same shape.
    return QVariantMap{
        {QStringLiteral("refraction"), category(true, {aapos, orinda})},
        {QStringLiteral("keratometry"), category(false, {rabinowitz})},
        {QStringLiteral("aberrometry"), category(false, {})},
    };
}

QVariantList ScreeningDefaults::defaultRiskFactors(const QString& category)
{
    QVariantList out;
    // value() gives an empty list for an unknown category, so the loop does not run and the result
    // is empty.
    for (const QVariant& entry : templates().value(category)) {
        // A copy, so the inserts below leave the shared table as it was.
        QVariantMap factor = entry.toMap();
        factor.insert(QStringLiteral("ageCutoffMonths"), 60);
        factor.insert(QStringLiteral("cutoffUpper"), 0.0);
        factor.insert(QStringLiteral("cutoffLower"), 0.0);
        factor.insert(QStringLiteral("active"), true);
        out.append(factor);
    }
    return out;
}
