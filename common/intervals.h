#pragma once

// Every timer interval in the program passes through Intervals::ms so that tests
// can run time-driven behaviour (time-outs, back-offs, the inactivity logout)
// at a fraction of its real length. The scale is 1.0 unless BRENVIK_TIME_SCALE
// is set in the environment or a test calls setScale.
class QDeadlineTimer;

namespace Intervals {
double scale();
void setScale(double factor);
int ms(int nominalMs);
// The whole milliseconds left until `due`, rounded up so that a timer started with
// them does not run out before it; 0 once it has passed.
int msUntil(const QDeadlineTimer& due);
} // namespace Intervals
