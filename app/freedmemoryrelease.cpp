/*
 * Joins release requests into one delayed run: a single-shot timer hands the trimming to a
 * separate thread, and the end of that run comes back as a signal on this object's thread.
 */
#include "freedmemoryrelease.h"

#include "freedmemory.h"

#include <QQmlEngine>

void FreedMemoryRelease::registerInQml()
{
    qmlRegisterSingletonType<FreedMemoryRelease>(
        "BrenvikSolo.Cpp.Extensions", 1, 0, "FreedMemory",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new FreedMemoryRelease; });
}

FreedMemoryRelease::FreedMemoryRelease(int delayMs, QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { FreedMemory::releaseFreePagesAside(this, [this] { emit released(); }); });
}

void FreedMemoryRelease::releaseSoon()
{
    m_timer.start();
}
