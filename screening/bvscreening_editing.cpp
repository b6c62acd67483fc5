// BVScreening: reading and changing categories, guidelines and risk factors.
#include "bvscreening.h"

#include "screeningdefaults.h"

namespace {
// These are the keys of the stored JSON as well, so changing one would leave the values in
// existing files unread.
const QString kActive = QStringLiteral("active");
const QString kGuidelines = QStringLiteral("guidelines");
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kSelected = QStringLiteral("selected");
const QString kRiskFactors = QStringLiteral("riskFactors");
} // namespace

// A missing category or flag falls through the chain as an invalid QVariant and reads as false.
bool BVScreening::categoryActive(const QString& category) const
{
    return m_config.value(category).toMap().value(kActive).toBool();
}

void BVScreening::setCategoryActive(const QString& category, bool active)
{
    if (!m_config.contains(category))
        return;
    QVariantMap object = m_config.value(category).toMap();
    object.insert(kActive, active);
    // The configuration changes first because the list rows are read back from it; the signals
    // come last, so receivers see both updated.
    replaceCategory(category, object);
    rebuildCategoryList();
    emit categoryActiveChanged(category, active);
    concludeEdit();
}

// Returns copies: changing them has no effect on m_config until replaceGuidelines puts the list
// back.
QVariantList BVScreening::guidelinesForCategory(const QString& category) const
{
    QVariantList out;
    for (const QVariant& guideline : m_config.value(category).toMap().value(kGuidelines).toList())
        out.append(guideline.toMap());
    return out;
}

// The first guideline flagged as selected wins; an empty map means none is.
QVariantMap BVScreening::selectedGuideline(const QString& category) const
{
    for (const QVariant& guideline : guidelinesForCategory(category)) {
        const QVariantMap map = guideline.toMap();
        if (map.value(kSelected).toBool())
            return map;
    }
    return QVariantMap();
}

// "None" stands only for no selection; a selected guideline without a name gives an empty string.
QString BVScreening::selectedGuidelineName(const QString& category) const
{
    const QVariantMap guideline = selectedGuideline(category);
    return guideline.isEmpty() ? QStringLiteral("None") : guideline.value(kName).toString();
}

QString BVScreening::selectedGuidelineId(const QString& category) const
{
    return selectedGuideline(category).value(kId).toString();
}

int BVScreening::guidelineIndex(const QVariantList& guidelines, const QString& guidelineId)
{
    for (int i = 0; i < guidelines.size(); ++i) {
        if (guidelines[i].toMap().value(kId).toString() == guidelineId)
            return i;
    }
    return -1;
}

void BVScreening::selectGuideline(const QString& category, const QString& guidelineId, bool isShadow)
{
    if (!m_config.contains(category))
        return;
    QVariantList guidelines = guidelinesForCategory(category);
    // Rewrites the flag on each guideline rather than on the chosen one alone: with A selected,
    // choosing B sets B and clears A in the same pass.
    for (QVariant& guideline : guidelines) {
        QVariantMap map = guideline.toMap();
        map.insert(kSelected, map.value(kId).toString() == guidelineId);
        // toMap() gave a copy, so the changed map has to be stored back into the list.
        guideline = map;
    }
    replaceGuidelines(category, guidelines);
    rebuildCategoryList();
    emit guidelineSelected(category, guidelineId);
    concludeEdit(isShadow);
}

void BVScreening::updateGuidelineName(const QString& category, const QString& guidelineId,
                                      const QString& newName)
{
    // Capturing by reference is fine here because changeGuideline runs the function before it
    // returns.
    const bool changed = changeGuideline(category, guidelineId, [&newName](QVariantMap& guideline) {
        guideline.insert(kName, newName);
        return true;
    });
    if (!changed)
        return;
    rebuildCategoryList();
    emit guidelineNameChanged(category, guidelineId, newName);
    concludeEdit();
}

void BVScreening::deleteGuideline(const QString& category, const QString& guidelineId)
{
    if (!m_config.contains(category))
        return;
    QVariantList guidelines = guidelinesForCategory(category);
    const int index = guidelineIndex(guidelines, guidelineId);
    // A guideline without an "editable" key counts as not editable and stays. Deleting the
    // selected one selects no other, so the category's name becomes "None" unless another is
    // flagged.
    if (index < 0 || !guidelines[index].toMap().value(QStringLiteral("editable")).toBool())
        return;
    guidelines.removeAt(index);
    replaceGuidelines(category, guidelines);
    rebuildCategoryList();
    emit guidelineRemoved(category, guidelineId);
    concludeEdit();
}

void BVScreening::createGuideline(const QString& category, const QVariantMap& guideline)
{
    if (!m_config.contains(category))
        return;
    QVariantList guidelines = guidelinesForCategory(category);
    // Added at the end with its own "selected" flag, which takes effect only if no earlier
    // guideline is selected, since selectedGuideline stops at the first.
    guidelines.append(guideline);
    replaceGuidelines(category, guidelines);
    rebuildCategoryList();
    emit guidelineAdded(category, guideline.value(kId).toString());
    concludeEdit();
}

QVariantList BVScreening::riskFactors(const QString& category, const QString& guidelineId) const
{
    const QVariantList guidelines = guidelinesForCategory(category);
    const int index = guidelineIndex(guidelines, guidelineId);
    // An unknown guideline and one without risk factors both give an empty list.
    return index < 0 ? QVariantList() : guidelines[index].toMap().value(kRiskFactors).toList();
}

void BVScreening::updateRiskFactor(const QString& category, const QString& guidelineId, int riskFactorIndex,
                                   const QString& field, const QVariant& value)
{
    const bool changed = changeGuideline(category, guidelineId, [&](QVariantMap& guideline) {
        QVariantList factors = guideline.value(kRiskFactors).toList();
        // With three factors the valid indexes are 0 to 2; an index of 3 declines the change, and
        // then nothing is signalled or saved.
        if (riskFactorIndex < 0 || riskFactorIndex >= factors.size())
            return false;
        QVariantMap factor = factors[riskFactorIndex].toMap();
        factor.insert(field, value);
        // Each level is a copy, so the factor goes back into the list and the list into the
        // guideline; changeGuideline carries the guideline on into the configuration.
        factors[riskFactorIndex] = factor;
        guideline.insert(kRiskFactors, factors);
        return true;
    });
    if (!changed)
        return;
    // The category list needs no rebuild here: its rows hold the guideline's name and the active
    // flag, not risk factors.
    emit riskFactorChanged(category, guidelineId, riskFactorIndex, field, value);
    concludeEdit();
}

QVariantList BVScreening::defaultRiskFactors(const QString& category) const
{
    return ScreeningDefaults::defaultRiskFactors(category);
}

bool BVScreening::changeGuideline(const QString& category, const QString& guidelineId,
                                  const std::function<bool(QVariantMap&)>& change)
{
    if (!m_config.contains(category))
        return false;
    QVariantList guidelines = guidelinesForCategory(category);
    const int index = guidelineIndex(guidelines, guidelineId);
    if (index < 0)
        return false;
    QVariantMap guideline = guidelines[index].toMap();
    // `change` works on a copy, so declining leaves the configuration and its evaluator as they
    // were.
    if (!change(guideline))
        return false;
    guidelines[index] = guideline;
    replaceGuidelines(category, guidelines);
    return true;
}

// Starts from the stored category so that its other keys, such as "active", survive the new list.
void BVScreening::replaceGuidelines(const QString& category, const QVariantList& guidelines)
{
    QVariantMap object = m_config.value(category).toMap();
    object.insert(kGuidelines, guidelines);
    replaceCategory(category, object);
}

// `isShadow` is only passed on to receivers; the save is scheduled either way.
void BVScreening::concludeEdit(bool isShadow)
{
    emit configChanged(isShadow);
    scheduleSave();
}
