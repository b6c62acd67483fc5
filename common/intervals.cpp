/*
 * Multiplies nominal timer lengths by one process-wide factor, which is read from the environment
 * on first use and can be replaced at run time.
 */
#include "intervals.h"

#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cmath>

namespace {
double scaleFromEnvironment()
{
    bool ok = false;
    const double v = qEnvironmentVariable("BRENVIK_TIME_SCALE").toDouble(&ok);
    return ok && v > 0.0 ? v : 1.0;
}

std::atomic<double>& currentScale()
{
    static std::atomic<double> value{scaleFromEnvironment()};
    return value;
}
} // namespace

double Intervals::scale()
{
    return currentScale().load();
}

void Intervals::setScale(double factor)
{
    currentScale().store(factor > 0.0 ? factor : 1.0);
}

int Intervals::ms(int nominalMs)
{
    if (nominalMs <= 0)
        return nominalMs;
    // 10 ms at a scale of 0.01 rounds to 0 and becomes 1, which keeps a positive interval from
    // turning into a zero one.
    const double scaled = std::round(nominalMs * scale());
    return scaled < 1.0 ? 1 : static_cast<int>(scaled);
}

int Intervals::msUntil(const QDeadlineTimer& due)
{
    const qint64 ns = due.remainingTimeNSecs();
    // 1 ns left gives 1 ms; 1000001 ns give 2.
    return ns <= 0 ? 0 : static_cast<int>((ns + 999999) / 1000000);
}
