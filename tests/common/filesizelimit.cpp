/*
 * Lowers the process's soft file-size limit in the constructor and puts the earlier value back in
 * the destructor, which does so only if the lowering succeeded.
 */
#include "filesizelimit.h"

#include "filesizesignal.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_previousLimit = limit.rlim_cur;
    FileSizeSignal::ignore();
    // The hard limit stays as it was, so that even an unprivileged process may raise the soft one
    // again.
    limit.rlim_cur = rlim_t(bytes);
    m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
#else
    Q_UNUSED(bytes);
#endif
}

FileSizeLimit::~FileSizeLimit()
{
#ifdef Q_OS_UNIX
    if (!m_set)
        return;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_previousLimit);
    setrlimit(RLIMIT_FSIZE, &limit);
#endif
}
