#pragma once

#include <ctime>

// CPU times for the benchmarks, ms: unlike wall time, they do not grow when other
// processes share the machine.
namespace CpuTime {

// Of the calling thread.
inline double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Of the whole process, every thread.
inline double processMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

} // namespace CpuTime
