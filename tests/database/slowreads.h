#pragma once

#include <QtGlobal>

// For as long as it lives, each read from a database file that SQLite opens makes the
// reading thread wait `delayMs` first: SQLite's default file system is wrapped by one of
// the test's own, made the default, so that the program's reads of a small file take as
// long as those of a very large one. One at a time.
class SlowReads
{
public:
    explicit SlowReads(int delayMs);
    ~SlowReads();
    SlowReads(const SlowReads&) = delete;
    SlowReads& operator=(const SlowReads&) = delete;

    // The reads made through it so far, from any thread.
    static qint64 reads();
};
