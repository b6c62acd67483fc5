#pragma once

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

class FieldCipher;

// The results a CSV export of checked rows covers. Each entry {"patientId",
// "serialNumber", "resetIndex", "studyId"} of the records page names result sets:
// patient number 0 stands for any patient number, serial number "%" for any serial
// number, reset index 0 for any reset index, and a null, empty or non-text study id
// for the results assigned to no patient. Entries lacking a key are left out. Serial
// numbers and study ids are compared exactly (case included).
class CsvSelection
{
public:
    CsvSelection(const QJsonArray& entries, const FieldCipher& cipher);

    // No entry could be used: the selection covers no result.
    bool isEmpty() const { return m_groups.isEmpty(); }
    // Whether the result is covered; storedStudyId as stored (enciphered; null or
    // empty for an unassigned result).
    bool covers(int patientId, const QString& serialNumber, int resetIndex,
                const QString& storedStudyId) const;

private:
    // Entries with the same serial number, study id and reset index form one group.
    struct SelectionGroupData
    {
        int resetIndex = 0;
        bool anyResetIndex = false;
        bool anyPatient = false;
        QSet<int> patientIds;
    };
    // (serial number or "%", enciphered study id or empty) -> the groups with them.
    using Key = std::pair<QString, QString>;
    bool coveredBy(const Key& key, int patientId, int resetIndex) const;

    QHash<Key, QList<SelectionGroupData>> m_groups;
};
