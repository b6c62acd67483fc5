#pragma once

#include <QObject>
#include <QTimer>

// Gives the system back what the allocator's pools keep free once a screen that held
// much memory has gone (registered as the singleton FreedMemory). The screen's items,
// its pictures and the render thread's textures are freed only after its destruction
// (deleted later, released with the window's next frame), so the pools are trimmed a
// little later, once for any number of requests meanwhile, on a thread of their own.
class FreedMemoryRelease : public QObject
{
    Q_OBJECT
public:
    // Registers the singleton in BrenvikSolo.Cpp.Extensions 1.0.
    static void registerInQml();

    explicit FreedMemoryRelease(int delayMs = 1000, QObject* parent = nullptr);

    // Asks for a release after the delay; a request while one waits moves it on.
    Q_INVOKABLE void releaseSoon();

signals:
    // The free pages have been given back.
    void released();

private:
    QTimer m_timer;
};
