#pragma once

#include <QString>

// Firmware versions compare numerically part by part, after dropping every
// character that is not a digit or a dot ("v8.1.0-rc2" reads as 8.1.02 → 8.1.2).
// Only the first three parts count; a missing or empty part counts as 0.
namespace FirmwareVersion {
bool isLowerThan(const QString& version, const QString& minimum);
}
