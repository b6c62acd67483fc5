/*
 * Both readings ask the installed source first and fall back to the system clock while none is
 * installed.
 */
#include "clock.h"

namespace {
std::function<QDateTime()>& source()
{
    // Being local to the function, it is constructed at first use, whatever the order of static
    // initialisation.
    static std::function<QDateTime()> current;
    return current;
}
} // namespace

QDateTime Clock::now()
{
    const auto& s = source();
    return s ? s() : QDateTime::currentDateTime();
}

qint64 Clock::msecsSinceEpoch()
{
    const auto& s = source();
    return s ? s().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

void Clock::setSource(std::function<QDateTime()> newSource)
{
    source() = std::move(newSource);
}

void Clock::reset()
{
    source() = nullptr;
}
