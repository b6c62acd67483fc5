/*
 * Searches depth-first by object name, trying an object's QObject descendants before its child
 * items, and resolves a path by looking for each part beneath the object found for the previous
 * one.
 */
#include "windowobjects.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace WindowObjects {

QObject* findIn(QObject* root, const QString& name)
{
    if (QObject* child = root->findChild<QObject*>(name))
        return child;
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QObject* found = findIn(child, name))
                return found;
        }
    }
    return nullptr;
}

QObject* find(QQuickWindow* window, const QString& path)
{
    QObject* found = nullptr;
    for (const QString& name : path.split(QLatin1Char('/'))) {
        // Only the first part starts at the window; its own QObject children are the fallback.
        if (!found) {
            found = findIn(window->contentItem(), name);
            if (!found)
                found = window->findChild<QObject*>(name);
        } else {
            found = findIn(found, name);
        }
        if (!found)
            return nullptr;
    }
    return found;
}

} // namespace WindowObjects
