#pragma once

#include <QSet>
#include <QString>

// The texts that every edition of the translation database holds, the one the cloud
// serves included, as "Table.TextID": a downloaded database that lacks one of them is
// not used. Texts this program added later are not among them; where a download lacks
// those, they are taken from the shipped database.
namespace RequiredLanguageTexts {
const QSet<QString>& qualifiedTextIds();
} // namespace RequiredLanguageTexts
