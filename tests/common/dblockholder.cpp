// Holds an SQLite database file the way another program does that writes it: a process
// of its own, its connection in a write transaction that holds the file's exclusive lock,
// so that no other connection can read the file (in the rollback journal mode; a file in
// write-ahead-log mode is still read beside it).
//   dblockholder <database file>
// Prints "locked" once the lock is held, then holds it until its standard input ends or
// it is killed. Exits 1 when the lock could not be taken, 2 on wrong arguments.
#include <cstdio>

#include <sqlite3.h>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "dblockholder: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_busy_timeout(db, 10000);
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "dblockholder: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    std::puts("locked");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
