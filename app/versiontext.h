#pragma once

#include <QString>

// Version texts as the cloud jobs compare them: split at every ".", each part read
// as a base-10 integer, a part that is no number (or too large) or that the text
// lacks counting as 0; only the first `parts` parts count.
namespace VersionText {
// Negative, zero or positive as `a` is lower than, equal to or higher than `b`.
int compare(const QString& a, const QString& b, int parts);

// A firmware text with anything but digits and dots is cut to its first run of
// digits and dots ("8.1.0-beta" reads 8.1.0), or "0.0.0" when it has none.
QString cleanFirmware(const QString& text);
} // namespace VersionText
