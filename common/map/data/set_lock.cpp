// The set's lock: what it promises, and to whom.
//
// The set's lock is the system's exclusive flock() on the set's lock file.
// flock() belongs to the open file, not to the process, so it keeps out a
// commit of the same set in this program as well as in another; the system
// drops it when its holder ends, however it ends, so a lock file left behind
// holds nothing and is never trusted: only the lock on it counts. flock()
// needs no right to write the file: one another user made (and this user
// may only read) is locked all the same. The lock file lies beside the
// journal, links followed, so that a set opened by a link or by its real path
// has one lock. A lock on the .shp itself would not do: each swap puts a new
// .shp in place, and a program waiting on the old one would take a lock
// nobody else looks at.
//
// A commit removes the file when it releases the lock, and so does an opening
// that made it or finished the swap; an opening that follows no journal
// leaves one it found. A waiter may thus get the lock of a file no longer in
// place: it then tries again on the one that is. The file is taken only when
// it is an empty regular file (no link, FIFO or folder, and never a file with
// content, which a release would remove).
//
// Every wait ends (common/other_program_wait.h): at the bound of the action
// it is part of with ErrorKind::SetBusy, at once as ErrorKind::Cancelled when
// the waiting window was closed, at once when the
// folder is gone (ErrorKind::Missing) or no lock file can be made in it
// (ErrorKind::ReadOnly: read-only storage or a folder this user may not
// write, where no commit runs either) or the storage cannot lock at all
// (ErrorKind::NoLock, ENOLCK: a network share without its lock service,
// where nothing is changed and the lock file made for it is removed). Without `create` a missing lock file is
// not made and nothing is held (fd -1). A failure names the set's .shp, the
// file the user knows.
//
// To the commits (FreshFiles::reserve, until the swap ends), to the writers
// in place (SetLock, for each write) and to the readings that meet a change
// under way (readSetWhole): no two of them hold the set at once, wherever
// they run; a thread waiting for it is called back through its wait hook.
//
// The other half of these rules is the openings' side, readSetWhole at the
// end of set_swap.cpp: when a reading goes without the lock, what tells it
// that a change came (this file's lock file and the journal), and when it
// reads again under the lock. A change to when the lock is taken, made or
// removed here is a change to it there.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "common/map/data/set_swap.h"
#include "common/map/data/set_swap_parts.h"
#include "common/other_program_wait.h"
#include "common/scope_guard.h"
#include "common/system_reason.h"

namespace land::map {

namespace swap_parts {

std::function<int()>& lockFault() {
    static std::function<int()> fault;
    return fault;
}

namespace {

// The set's .shp named by its lock file, the file the user knows.
std::string setOfLock(const fs::path& lock) {
    const std::string lockName = lock.filename().string();
    return lockName.substr(0, lockName.size() - std::string_view("-lock").size());
}

}  // namespace

Result<TakenLock> takeSetLock(const fs::path& lock, bool create) {
    const std::string name = setOfLock(lock);
    const auto failed = [&](ErrorKind kind, const std::string& why) {
        return Status::failure(kind, name, "The lock " + lock.string() + " of the set cannot be taken: " + why + ".",
                               why);
    };
    OtherProgramWait wait(name);
    const std::string lockTaken = "The lock " + lock.string() + " of the set cannot be taken";
    bool waited = false;
    for (;;) {
        constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        TakenLock taken;
        int fd = create ? ::open(lock.c_str(), O_RDWR | kFlags | O_CREAT | O_EXCL, 0666) : -1;
        taken.made = fd >= 0;
        // Every user may read it, whatever this user's umask: a lock file
        // left by a stopped commit must not stop another officer's, and flock
        // needs no more than reading.
        if (struct stat made{}; taken.made && ::fstat(fd, &made) == 0 && (made.st_mode & 0444) != 0444)
            ::fchmod(fd, (made.st_mode & 07777) | 0444);
        if (create && fd < 0 && errno != EEXIST) {
            const int error = errno;
            if (error == ENOENT) return failed(ErrorKind::Missing, "its folder is gone (" + systemReason(error) + ")");
            if (error == EROFS || error == EACCES || error == EPERM)
                return failed(ErrorKind::ReadOnly, systemReason(error));
            return failed(ErrorKind::Unwritable, systemReason(error));
        }
        // a lock file another user made may be one this user can only read
        if (fd < 0) fd = ::open(lock.c_str(), O_RDWR | kFlags);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = ::open(lock.c_str(), O_RDONLY | kFlags);
        if (fd < 0 && errno == ENOENT) {
            if (!create) return taken;  // no change under way
            // removed by its holder meanwhile: made anew, unless the wait is over
            if (!wait.again()) return waitFailure(wait, ErrorKind::SetBusy, name, lockTaken);
            continue;
        }
        if (fd < 0) return failed(ErrorKind::Unwritable, systemReason(errno));
        passed("lock opened");
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) {
            ::close(fd);
            return failed(ErrorKind::Unwritable,
                          "it is not an empty file; move it aside if no program of this suite is running");
        }
        int error = lockFault() ? lockFault()() : 0;
        if (error == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // the file locked must still be the one in place: its last holder
            // may have removed it between the opening and the lock
            struct stat now {};
            if (::lstat(lock.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
                taken.fd = fd;
                return taken;
            }
        } else if (error == 0) {
            error = errno;
        }
        if (error != 0 && error != EWOULDBLOCK && error != EINTR) {
            releaseLock(fd, lock, taken.made);  // a file made for a lock that cannot be had goes
            // storage without locks (a network share without its lock service): no change is safe there
            if (error == ENOLCK)
                return failed(ErrorKind::NoLock, "the storage cannot lock files (" + systemReason(error) + ")");
            return failed(ErrorKind::Unwritable, systemReason(error));
        }
        ::close(fd);
        if (error == 0 && !wait.over()) continue;  // removed meanwhile: the one in place is taken
        if (!wait.again()) return waitFailure(wait, ErrorKind::SetBusy, name, lockTaken);
        if (!waited) passed("waiting for the lock");
        waited = true;
    }
}

// Releases a lock taken by takeSetLock, removing its file, when `remove`,
// while it is still the one locked.
void releaseLock(int fd, const fs::path& lock, bool remove) {
    struct stat held {};
    struct stat now {};
    if (remove && ::fstat(fd, &held) == 0 && ::lstat(lock.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
        now.st_ino == held.st_ino)
        ::unlink(lock.c_str());
    ::close(fd);
}

Result<TakenLock> takeSetLockForChange(const fs::path& lock) {
    if (waitCancelled()) {
        const std::string name = setOfLock(lock);
        return Status::failure(
            ErrorKind::Cancelled, name,
            "The set " + name + " was not changed: the window that waited for another program was closed.");
    }
    return takeSetLock(lock, true);
}

}  // namespace swap_parts

using namespace swap_parts;

fs::path setSwapLock(const fs::path& shp) {
    const fs::path real = resolved(shp);
    const std::string name = real.filename().string();
    constexpr size_t kNameMax = 255;  // bytes of a file name on the systems the sets live on
    constexpr std::string_view kSuffix = "-lock";
    if (name.size() + kSuffix.size() <= kNameMax) return fs::path(real.string() + std::string(kSuffix));
    // A name too long for the suffix: its start, and a digest of the whole
    // name that tells it from another set's of the same start.
    uint64_t digest = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : name) digest = (digest ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    const std::string tail = "~" + std::string(hex) + std::string(kSuffix);
    return real.parent_path() / (name.substr(0, kNameMax - tail.size()) + tail);
}

void setLockFault(std::function<int()> fault) { lockFault() = std::move(fault); }

SetLock::SetLock(SetLock&& other) noexcept : m_fd(other.m_fd), m_made(other.m_made), m_path(std::move(other.m_path)) {
    other.m_fd = -1;
}

SetLock::~SetLock() {
    if (m_fd >= 0) releaseLock(m_fd, m_path, true);
}

Result<SetLock> SetLock::forChange(const fs::path& shp) {
    SetLock held;
    held.m_path = setSwapLock(shp);
    auto lock = takeSetLockForChange(held.m_path);
    // read-only storage, or a folder this user may not write: no commit can
    // replace the set there, and the change goes on without the lock
    if (!lock && lock.status().kind() == ErrorKind::ReadOnly) {
        actionBeganWriting();
        return held;
    }
    if (!lock) return lock.status();
    held.m_fd = lock->fd;
    held.m_made = lock->made;
    actionBeganWriting();  // the change is made under it
    return held;
}

}  // namespace land::map
