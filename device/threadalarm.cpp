#include "threadalarm.h"

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

ThreadAlarm::ThreadAlarm()
    : m_descriptor(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{}

ThreadAlarm::~ThreadAlarm()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool ThreadAlarm::set(QDeadlineTimer due)
{
    if (m_descriptor < 0 || due.isForever())
        return false;
    // QDeadlineTimer counts on the monotonic clock, as the timer does; a time of zero
    // would disarm it.
    const qint64 ns = qMax<qint64>(1, due.deadlineNSecs());
    itimerspec at{};
    at.it_value.tv_sec = ns / 1000000000;
    at.it_value.tv_nsec = ns % 1000000000;
    return timerfd_settime(m_descriptor, TFD_TIMER_ABSTIME, &at, nullptr) == 0;
}

void ThreadAlarm::clear()
{
    if (m_descriptor < 0)
        return;
    const itimerspec never{};
    timerfd_settime(m_descriptor, 0, &never, nullptr);
}

void ThreadAlarm::acknowledge()
{
    if (m_descriptor < 0)
        return;
    std::uint64_t rings = 0;
    // Non-blocking: nothing to read when the alarm was set anew since it rang.
    [[maybe_unused]] const ssize_t n = read(m_descriptor, &rings, sizeof rings);
}

#else

ThreadAlarm::ThreadAlarm() = default;
ThreadAlarm::~ThreadAlarm() = default;

bool ThreadAlarm::set(QDeadlineTimer)
{
    return false;
}

void ThreadAlarm::clear() {}

void ThreadAlarm::acknowledge() {}

#endif
