/*
 * Asks the operating system for the process's file-size limit and compares planned sizes with it.
 */
#include "processfilesizelimit.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include <limits>

qint64 ProcessFileSizeLimit::bytes()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    // Comparing before the cast keeps a huge limit from turning negative.
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= rlim_t(std::numeric_limits<qint64>::max()))
        return -1;
    return qint64(limit.rlim_cur);
#else
    return -1;
#endif
}

bool ProcessFileSizeLimit::allows(qint64 size)
{
    const qint64 limit = bytes();
    return limit < 0 || size <= limit;
}
