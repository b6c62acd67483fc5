#pragma once

#include <QString>

// Paths that the screens hand over come either as file URLs ("file:///home/a/x.pdf")
// or, from older screens, as the path with its "file:///" cut off ("home/a/x.pdf").
// Both are turned into the local absolute path; an absolute path stays as it is,
// so a path can make any number of round trips through the screens unchanged.
// A "content://" document URI is passed through as it is.
namespace ScreenPath {
QString toLocalPath(const QString& fromScreen);
}
