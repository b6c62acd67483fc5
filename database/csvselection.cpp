/*
 * Decides whether a stored result belongs to a selection given as JSON entries. The constructor
 * groups the entries by serial number and enciphered study id, and covers() looks a result up
 * under its own serial number and then under the wildcard. Study ids are compared in enciphered
 * form, so a match needs the cipher to give the same text as the stored one.
 */
#include "csvselection.h"

#include "fieldcipher.h"

#include <QJsonObject>

#include <algorithm>

namespace {
// Compared as a plain key here, not as a pattern: it matches only entries whose serial number is
// exactly this text.
const QString kAnySerialNumber = QStringLiteral("%");
} // namespace

CsvSelection::CsvSelection(const QJsonArray& entries, const FieldCipher& cipher)
{
    static const QStringList keys{QStringLiteral("patientId"), QStringLiteral("serialNumber"),
                                  QStringLiteral("resetIndex"), QStringLiteral("studyId")};
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        if (!value.isObject() || !std::all_of(keys.cbegin(), keys.cend(),
                                              [&entry](const QString& key) { return entry.contains(key); }))
            continue;
        const int patientId = entry.value(keys[0]).toInt(0);
        const QString serialNumber = entry.value(keys[1]).toString();
        const int resetIndex = entry.value(keys[2]).toInt(0);
        const QString plainStudyId = entry.value(keys[3]).toString();
        const Key key{serialNumber, plainStudyId.isEmpty() ? QString() : cipher.encrypt(plainStudyId)};

        QList<SelectionGroupData>& groups = m_groups[key];
        // Reset index 0 stands for any, so it has a group of its own and never joins that of a
        // specific index.
        auto group = std::find_if(groups.begin(), groups.end(), [resetIndex](const SelectionGroupData& g) {
            return g.anyResetIndex ? resetIndex == 0 : resetIndex == g.resetIndex;
        });
        if (group == groups.end())
            group = groups.insert(groups.end(), SelectionGroupData{resetIndex, resetIndex == 0, false, {}});
        if (patientId == 0)
            group->anyPatient = true;
        else
            group->patientIds.insert(patientId);
    }
}

bool CsvSelection::covers(int patientId, const QString& serialNumber, int resetIndex,
                          const QString& storedStudyId) const
{
    // An unassigned result's study id may be NULL or, from older files, empty.
    const QString studyId = storedStudyId.isEmpty() ? QString() : storedStudyId;
    return coveredBy({serialNumber, studyId}, patientId, resetIndex) ||
           coveredBy({kAnySerialNumber, studyId}, patientId, resetIndex);
}

bool CsvSelection::coveredBy(const Key& key, int patientId, int resetIndex) const
{
    const auto it = m_groups.constFind(key);
    if (it == m_groups.cend())
        return false;
    // One matching group is enough. With entries for patient 5 at reset index 0 and patient 0 at
    // index 2, patient 7 is covered at index 2 but not at 3, while patient 5 is covered at both.
    for (const SelectionGroupData& group : *it) {
        if ((group.anyResetIndex || group.resetIndex == resetIndex) &&
            (group.anyPatient || group.patientIds.contains(patientId)))
            return true;
    }
    return false;
}
