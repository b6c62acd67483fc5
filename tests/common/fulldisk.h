#pragma once

// A disk with no room left for the SQLite databases of this process, for as long as it
// is set full: every write that would make a database file or its write-ahead log
// larger fails as SQLite fails it on a full disk (SQLITE_FULL), while writes within a
// file's present size succeed, as the blocks they overwrite are already the file's.
// It sits between SQLite and the disk as the default file system of SQLite, from the
// first FullDisk on: only connections opened after that see it.
class FullDisk
{
public:
    FullDisk();
    // Leaves the disk with room again.
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // False where SQLite's file system could not be wrapped (the test should skip).
    bool isInstalled() const;
    void setFull(bool full);
    bool isFull() const;
    // The writes refused since this FullDisk was made.
    int refusedWrites() const;
};
