/*
 * A SQLite file system for tests that fakes a full disk. It wraps the default file system and
 * sends every call to it, except that a write which would grow a file whose name starts with the
 * prefix set by fill fails with SQLITE_FULL. Each open file is a small header followed, in the
 * same allocation, by the wrapped system's own file. The constructor makes the wrapper the default
 * for connections opened afterwards, and the destructor makes the previous default the default
 * again. The prefix sits behind a mutex because it is checked on every write.
 */
#include "common/db/tests/full_disk.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace land::db::test {

namespace {

std::mutex g_mutex;
// The prefix is matched against the start of the name SQLite passes, so a database path also
// catches its -wal and -journal files.
std::string g_prefix;  // files that cannot grow; empty: none
sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

// Our file: a header, then the default file system's own file.
struct File {
    sqlite3_file base;
    // The name can be null, for SQLite's unnamed temporary files, and full() then answers false.
    const char* name;  // SQLite keeps it until the file is closed
    // This points just past the header. The room is there because szOsFile reserves sizeof(File)
    // plus the wrapped file's own size.
    sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
File* fileOf(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
sqlite3_file* inner(sqlite3_file* f) { return fileOf(f)->inner(); }

bool full(const File& file) {
    std::lock_guard lock(g_mutex);
    return file.name && !g_prefix.empty() && std::strncmp(file.name, g_prefix.c_str(), g_prefix.size()) == 0;
}

int xClose(sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); }
int xRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    return inner(f)->pMethods->xRead(inner(f), out, amount, offset);
}
int xWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    if (full(*fileOf(f))) {
        sqlite3_int64 size = 0;
        // Overwrites inside the current size still succeed, and only growth fails. With a file of
        // 8192 bytes, writing 4096 bytes at 4096 ends at 8192 and goes through, while writing at
        // 8192 would end at 12288 and gives SQLITE_FULL. A failed size query also gives
        // SQLITE_FULL.
        if (inner(f)->pMethods->xFileSize(inner(f), &size) != SQLITE_OK || offset + amount > size) return SQLITE_FULL;
    }
    return inner(f)->pMethods->xWrite(inner(f), data, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return inner(f)->pMethods->xTruncate(inner(f), size); }
int xSync(sqlite3_file* f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return inner(f)->pMethods->xFileSize(inner(f), size); }
int xLock(sqlite3_file* f, int lock) { return inner(f)->pMethods->xLock(inner(f), lock); }
int xUnlock(sqlite3_file* f, int lock) { return inner(f)->pMethods->xUnlock(inner(f), lock); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return inner(f)->pMethods->xFileControl(inner(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return inner(f)->pMethods->xShmMap(inner(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return inner(f)->pMethods->xFetch(inner(f), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return inner(f)->pMethods->xUnfetch(inner(f), offset, p);
}

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = fileOf(f);
    // The wrapper gets a method table only when the wrapped open set one, so SQLite closes exactly
    // the files the wrapped system opened.
    file->base.pMethods = nullptr;
    file->name = name;
    const int rc = g_base->xOpen(g_base, name, file->inner(), flags, outFlags);
    if (file->inner()->pMethods) {
        // The version is copied from the wrapped methods so that SQLite asks only for the
        // shared-memory and fetch calls the wrapped file provides.
        g_methods.iVersion = file->inner()->pMethods->iVersion;
        file->base.pMethods = &g_methods;
    }
    return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_base->xDelete(g_base, name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_base->xAccess(g_base, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return g_base->xFullPathname(g_base, name, size, out);
}

}  // namespace

FullDisk::FullDisk() {
    g_base = sqlite3_vfs_find(nullptr);
    g_vfs = *g_base;
    g_vfs.zName = "landsuite-full-disk";
    g_vfs.pNext = nullptr;
    // Room for the header plus the wrapped file, which File::inner relies on.
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_base->szOsFile;
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = xDelete;
    g_vfs.xAccess = xAccess;
    g_vfs.xFullPathname = xFullPathname;
    g_methods = sqlite3_io_methods{3,
                                   xClose,
                                   xRead,
                                   xWrite,
                                   xTruncate,
                                   xSync,
                                   xFileSize,
                                   xLock,
                                   xUnlock,
                                   xCheckReservedLock,
                                   xFileControl,
                                   xSectorSize,
                                   xDeviceCharacteristics,
                                   xShmMap,
                                   xShmLock,
                                   xShmBarrier,
                                   xShmUnmap,
                                   xFetch,
                                   xUnfetch};
    // The second argument makes this file system the default, so connections opened afterwards
    // without naming one go through it.
    sqlite3_vfs_register(&g_vfs, 1);
}

FullDisk::~FullDisk() {
    // Clearing the prefix stops the failures before the wrapped file system becomes the default
    // again.
    fill({});
    sqlite3_vfs_unregister(&g_vfs);
    sqlite3_vfs_register(g_base, 1);
}

void FullDisk::fill(const std::string& prefix) {
    std::lock_guard lock(g_mutex);
    // This takes effect at the next write, for files that are already open too, since full()
    // checks on each write.
    g_prefix = prefix;
}

}  // namespace land::db::test
