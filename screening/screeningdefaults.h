#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The guidelines the program ships with and the risk factors a new guideline starts
// from.
namespace ScreeningDefaults {

// The built-in configuration: refraction (active) with AAPOS and Modified Orinda
// (selected), keratometry (inactive) with Rabinowitz, aberrometry (inactive) empty.
QVariantMap buildDefaultConfig();

// The risk factors of a new guideline of `category`, cut-offs 0 and active; empty for
// a name other than the three categories. A fresh list on every call.
QVariantList defaultRiskFactors(const QString& category);

} // namespace ScreeningDefaults
