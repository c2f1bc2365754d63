#pragma once
// A disk that fills up on demand, for the SQLite files of a test: while it is
// full, a write that would make a file under the given path longer fails as
// on a full disk (SQLITE_FULL); writes inside a file's length still succeed.
// It stands between SQLite and its default file system for as long as it
// lives, for every connection the test opens.

#include <string>

namespace land::db::test {

class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Files whose path begins with prefix (the database, its -wal and -shm
    // files) can no longer grow; the empty text frees the disk again.
    void fill(const std::string& prefix);
};

}  // namespace land::db::test
