#pragma once

#include <ctime>

// CPU times for the benchmarks, ms: unlike wall time, they do not grow when other
// processes share the machine.
namespace CpuTime {

// Of a CPU-time clock: a thread's own (pthread_getcpuclockid), or one of those below.
inline double clockMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Of the calling thread.
inline double threadMs()
{
    return clockMs(CLOCK_THREAD_CPUTIME_ID);
}

// Of the whole process, every thread.
inline double processMs()
{
    return clockMs(CLOCK_PROCESS_CPUTIME_ID);
}

} // namespace CpuTime
