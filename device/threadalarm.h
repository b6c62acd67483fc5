#pragma once

#include <QDeadlineTimer>

// A time at which the thread that watches the alarm wakes up, which any thread can set
// without waking that thread to do so. On Linux it is a timer file descriptor: the
// watching thread's event loop polls it as it polls a socket (a QSocketNotifier on
// descriptor()), and it becomes readable once the time has come. Elsewhere there is
// none (descriptor() is -1): whoever sets a time must then wake the thread itself.
// set() and clear() are thread-safe; acknowledge() belongs to the watching thread.
class ThreadAlarm
{
public:
    ThreadAlarm();
    ~ThreadAlarm();
    ThreadAlarm(const ThreadAlarm&) = delete;
    ThreadAlarm& operator=(const ThreadAlarm&) = delete;

    bool isAvailable() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }
    // Rings at `due` (at once when it has passed), in place of a time set before. False
    // when there is no alarm or it could not be set.
    bool set(QDeadlineTimer due);
    // Rings at no time until set again.
    void clear();
    // Ends a ring: the descriptor is no longer readable until the alarm rings again.
    void acknowledge();

private:
    int m_descriptor = -1;
};
