#pragma once

#include <QString>

class QObject;
class QQuickWindow;

// Finds the objects of the program's window by object name, the way the
// screenshot runner and the whole-program runs drive the screens.
namespace WindowObjects {
// The first object of that name among the QObject children and the child items of
// `root` (pages that a StackView creates are reachable only as items).
QObject* findIn(QObject* root, const QString& name);
// `path` may be "outer/inner" where one name alone is not unique; null when any
// part of it is not found.
QObject* find(QQuickWindow* window, const QString& path);
} // namespace WindowObjects
