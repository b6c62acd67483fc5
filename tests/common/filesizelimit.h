#pragma once

#include <QtGlobal>

// For as long as it lives, writing a file past `bytes` fails as on a full disk: the
// process's file-size limit, with SIGXFSZ ignored as the program ignores it from its
// start (FileSizeSignal::ignore), never by a handler of the test's own.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False where the platform has no such limit or it could not be set (the test should skip).
    bool isSet() const { return m_set; }

private:
    bool m_set = false;
#ifdef Q_OS_UNIX
    unsigned long long m_previousLimit = 0;
#endif
};
