// The swap of a set's files: what it promises, and to whom.
//
// To the batch commit and the KORAD export: the new files, reserved beside
// the set under its lock and filled by the writer, replace the set's files
// as one step. A swap that fails before its journal stands leaves every file
// of the set as it was and removes its new files (and its journal); once the
// journal stands nothing removes the files it names, and a failure on the way
// is finished once more under the lock, or else left to the next opening.
// What a swap leaves behind is the set, old or new, and nothing beside it but
// a lock file a stopped program left, which holds nothing. To every opening:
// a set read whole, never the files of two versions (readSetWhole). The
// journal's rules are in set_journal.cpp, the lock's in set_lock.cpp;
// readSetWhole, at the end of this file, is the openings' half of the lock's
// rules: a change to when set_lock.cpp takes, makes or removes the lock is a
// change to it here too.

#include "common/map/data/set_swap.h"
#include "common/map/data/set_swap_parts.h"
#include "common/other_program_wait.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "common/map/data/new_file.h"
#include "common/system_reason.h"
#include "common/map/shapefile/shapefile_files.h"
#include "common/scope_guard.h"
#include "common/values.h"

namespace land::map {

namespace swap_parts {

namespace {

// The spatial indexes a reader may keep beside a set: GDAL's and ESRI's.
constexpr std::array<const char*, 3> kIndexExtensions{".qix", ".sbn", ".sbx"};

std::function<void(std::string_view)>& seam() {
    static std::function<void(std::string_view)> s;
    return s;
}

std::function<int(const fs::path&)>& flushFault() {
    static std::function<int(const fs::path&)> f;
    return f;
}

bool isTokenChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Removes the fresh files of `target` that a swap stopped before its journal
// left behind: those of its name form that no running swap holds locked.
void removeLeftFreshFiles(const fs::path& target) {
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        if (!isFreshName(it->path().filename().string(), target)) continue;
        const int fd = openRegular(it->path(), O_RDONLY);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) removeQuietly(it->path());
        ::close(fd);
    }
}

}  // namespace

Status replaceable(const fs::path& shp, const fs::path& target) {
    struct stat file {};
    struct stat folder {};
    const uid_t user = ::geteuid();
    if (user == 0 || ::stat(target.c_str(), &file) != 0 || file.st_uid == user ||
        ::stat(folderOf(target).c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0 || folder.st_uid == user)
        return Status::success();
    const std::string name = target.filename().string();
    return Status::failure(ErrorKind::NotOwner, shp.filename().string(),
                           name + " belongs to another user in " + folderOf(target).string() +
                               ", a folder where only a file's owner may replace it; the set is left as it was.",
                           "not the owner of " + name);
}

void passed(std::string_view step) {
    if (seam()) seam()(step);
}

// Opens a file that must be a regular file, not a link, without blocking on
// a FIFO or a device; -1 with errno otherwise.
int openRegular(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Writes what the kernel holds of a file or folder to disk.
Status flushToDisk(const fs::path& path, bool folder) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) {
        const std::string why = systemReason(errno);
        return Status::failure(ErrorKind::Unwritable, path.filename().string(),
                               "Cannot flush " + path.string() + " to disk: " + why + ".", why);
    }
    int result = 0;
    if (const int fault = folder && flushFault() ? flushFault()(path) : 0; fault != 0) {
        result = -1;
        errno = fault;
    } else {
        do result = ::fsync(fd);
        while (result != 0 && errno == EINTR);
    }
    const int error = errno;
    ::close(fd);
    if (result != 0)
        return Status::failure(ErrorKind::Unwritable, path.filename().string(),
                               "Cannot flush " + path.string() + " to disk: " + systemReason(error) + ".",
                               systemReason(error));
    return Status::success();
}

Status flushFolders(const std::set<fs::path>& folders) {
    for (const auto& folder : folders)
        if (auto s = flushToDisk(folder, true); !s) return s;
    return Status::success();
}

fs::path folderOf(const fs::path& p) { return p.parent_path().empty() ? fs::path(".") : p.parent_path(); }

// The path with links followed and made absolute, as far as it exists.
fs::path resolved(const fs::path& p) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(p, ec);
    if (ec) return p.lexically_normal();
    fs::path c = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : c;
}

fs::path canonicalFolder(const fs::path& p) { return resolved(folderOf(p)); }

// The identity of the regular file at `path`, and in `links` its count of
// names; nothing (errno set) when it cannot be read or is no regular file.
std::optional<Identity> identityOf(const fs::path& path, nlink_t* links) {
    const int fd = openRegular(path, O_RDONLY);
    if (fd < 0) return std::nullopt;
    const ScopeGuard closeFd([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    if (links) *links = st.st_nlink;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    Identity id;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        id.size += static_cast<unsigned long long>(n);
        if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) != 1) return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        id.digest += kHex[digest[i] >> 4];
        id.digest += kHex[digest[i] & 15];
    }
    return id;
}

// The name a fresh file of `target` takes with `token`.
std::string freshName(const fs::path& target, std::string_view token) {
    return "." + target.filename().string() + std::string(kFreshMark) + std::string(token);
}

// Whether `name` is the name of a fresh file of `target`.
bool isFreshName(std::string_view name, const fs::path& target) {
    const std::string prefix = freshName(target, "");
    if (name.size() != prefix.size() + kTokenLength || name.substr(0, prefix.size()) != prefix) return false;
    for (char c : name.substr(prefix.size()))
        if (!isTokenChar(c)) return false;
    return true;
}

std::string randomToken() {
    static constexpr char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string token;
    for (size_t i = 0; i < kTokenLength; ++i) token += kChars[pick(generator)];
    return token;
}

namespace {

// Renames `files` into place, flushes `folders` and removes the journal. The
// spatial indexes of the set `shp` go first: the journal decides the swap, and
// one stopped from here on is finished by whoever opens the set next, perhaps
// by another path than the links `shp` may be.
Status completeSwap(const fs::path& journal, const fs::path& shp, const std::vector<SwapFile>& files,
                    const std::set<fs::path>& folders) {
    removeSpatialIndexes(shp);
    for (const auto& f : files) {
        if (::rename(f.fresh.c_str(), f.target.c_str()) != 0)
            return leftToTheJournal(journal, f.target.filename().string(),
                                    f.fresh.filename().string() + " cannot replace " + f.target.string(),
                                    systemReason(errno));
        passed("renamed " + f.target.filename().string());
    }
    if (auto s = flushFolders(folders); !s) return s;
    passed("folders flushed");
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
        return Status::failure(ErrorKind::Unwritable, journal.filename().string(),
                               "The journal " + journal.string() + " cannot be removed: " + systemReason(errno) + ".",
                               systemReason(errno));
    passed("journal removed");
    return Status::success();
}

// A swap whose journal stands and that `failed` on the way (a folder flush or
// a rename the system refused once) is finished again at once, the set's lock
// still held: the change is then made, and no failure is said. Only when that
// fails too is `failed` given, and the next opening finishes the swap.
Status finishLocked(const fs::path& shp);

Status finishedAgain(const fs::path& shp, const Status& failed) {
    if (failed) return failed;
    if (auto again = finishLocked(shp); again) return again;
    return failed;
}

Status finishJournal(const fs::path& journal, const fs::path& shp) {
    auto text = journalBytes(journal);
    if (!text) return text.status();
    const auto entries = parseJournal(text.value(), canonicalFolder(journal));
    if (!entries) return refused(journal, "it cannot be read as a journal of this program");
    if (auto s = checkEntries(journal, shp, *entries); !s) return s;
    auto left = checkIdentities(journal, shp, *entries);
    if (!left) return left.status();
    // Renames that would be refused before any file moved leave the set old
    // and whole: nothing is moved, and the set may be read as it stands.
    if (left->size() == entries->size())
        for (const auto& f : left.value())
            if (auto s = replaceable(shp, f.target); !s) return s;
    std::set<fs::path> folders;
    for (const auto& e : *entries) folders.insert(folderOf(e.file.target));
    return completeSwap(journal, shp, left.value(), folders);
}

// Finishes the swaps the journals of `shp` record, the set's lock held. The
// journal lives beside the real .shp; one beside a link to it is looked at
// too.
Status finishLocked(const fs::path& shp) {
    const fs::path journal = setSwapJournal(shp);
    const fs::path besideLink = fs::path(shp.string() + "-journal");
    for (const fs::path& j : {journal, besideLink}) {
        struct stat st {};
        if (::lstat(j.c_str(), &st) != 0) continue;  // the common case: one look-up
        if (auto s = finishJournal(j, shp); !s) return s;
    }
    return Status::success();
}

// What tells that the set may have changed while it was read without its
// lock: the lock file and journals there, and the time of the folder they lie
// in, which every change of the set's files by this suite moves (a lock file
// made or removed, new files renamed in).
struct FolderLook {
    bool lockThere = false;
    bool journalThere = false;
    ino_t inode = 0;  // the folder's: one put in its place is another
    bool operator==(const FolderLook& o) const = default;
};

// Not the folder's times: other sets and files of a busy commune folder come
// and go all the time. A change of this set shows in its lock file and its
// journal, and in its own files, whose stamp each reading checks itself.
FolderLook lookAt(const fs::path& shp, const fs::path& lock) {
    FolderLook look;
    struct stat st {};
    look.lockThere = ::lstat(lock.c_str(), &st) == 0;
    look.journalThere = journalStands(shp);
    if (::stat(folderOf(lock).c_str(), &st) == 0) look.inode = st.st_ino;
    return look;
}

}  // namespace

}  // namespace swap_parts

using namespace swap_parts;

FreshFiles::FreshFiles(FreshFiles&& other) noexcept
    : m_files(std::move(other.m_files)),
      m_locks(std::move(other.m_locks)),
      m_owned(other.m_owned),
      m_setLock(other.m_setLock),
      m_setLockPath(std::move(other.m_setLockPath)) {
    other.m_files.clear();
    other.m_locks.clear();
    other.m_setLock = -1;
}

FreshFiles::~FreshFiles() {
    if (m_owned)
        for (const auto& f : m_files) removeQuietly(f.fresh);
    closeLocks();
    releaseSetLock();
}

void FreshFiles::closeLocks() {
    for (int fd : m_locks) ::close(fd);
    m_locks.clear();
}

void FreshFiles::releaseSetLock() {
    if (m_setLock < 0) return;
    releaseLock(m_setLock, m_setLockPath, true);
    m_setLock = -1;
    passed("lock released");
}

Result<FreshFiles> FreshFiles::reserve(const fs::path& shp, const std::vector<fs::path>& files) {
    FreshFiles fresh;
    fresh.m_setLockPath = setSwapLock(shp);
    auto lock = takeSetLockForChange(fresh.m_setLockPath);
    // a folder that takes no lock file takes no new file either: the set cannot be written
    if (!lock && lock.status().kind() == ErrorKind::ReadOnly)
        return Status::failure(ErrorKind::Unwritable, lock.status().file(), lock.error(), lock.status().reason());
    if (!lock) return lock.status();
    fresh.m_setLock = lock->fd;
    if (auto s = finishLocked(shp); !s) return s;
    // With the lock held and no journal standing, new files of the set's
    // targets and half-written journals are what stopped programs left.
    std::vector<fs::path> targets;
    for (const auto& file : files) targets.push_back(resolved(file));
    for (const auto& target : targets) removeLeftFreshFiles(target);
    removeLeftFreshFiles(setSwapJournal(shp));

    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string token = randomToken();
        bool taken = false;
        for (const auto& target : targets) {
            const fs::path path = folderOf(target) / freshName(target, token);
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd < 0 && errno == EEXIST) {
                taken = true;
                break;
            }
            if (fd < 0) {
                const std::string why = systemReason(errno);
                return Status::failure(ErrorKind::Unwritable, target.filename().string(),
                                       "The new files of " + target.filename().string() + " cannot be made in " +
                                           folderOf(target).string() + ": " + why + ".",
                                       why);
            }
            passed("created " + path.filename().string());
            // Held until the swap ends, so that no other program takes it for
            // a left file. A sweep that locked it first removes it: the name
            // is then no longer this file, and another name is tried.
            struct stat made {};
            struct stat now {};
            const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            const int error = errno;
            const bool same = locked && ::fstat(fd, &made) == 0 && ::lstat(path.c_str(), &now) == 0 &&
                              made.st_dev == now.st_dev && made.st_ino == now.st_ino;
            if (!same) {
                ::close(fd);
                if (locked || error == EWOULDBLOCK) {
                    taken = true;
                    break;
                }
                removeQuietly(path);
                return Status::failure(ErrorKind::Unwritable, target.filename().string(),
                                       "The new file of " + target.filename().string() + " cannot be locked in " +
                                           folderOf(target).string() + ": " + systemReason(error) + ".",
                                       systemReason(error));
            }
            fresh.m_locks.push_back(fd);
            fresh.m_files.push_back({path, target});
        }
        if (!taken) return fresh;
        for (const auto& f : fresh.m_files) removeQuietly(f.fresh);
        fresh.m_files.clear();
        fresh.closeLocks();
    }
    return Status::failure(ErrorKind::Unwritable, targets.front().filename().string(),
                           "No free name for the new files of " + targets.front().filename().string() + " in " +
                               folderOf(targets.front()).string() + ".");
}

void removeSpatialIndexes(const fs::path& shp) {
    std::set<fs::path> looked;
    for (const fs::path& named : {shp, resolved(shp)}) {
        if (!looked.insert(canonicalFolder(named) / named.stem()).second) continue;
        const std::string stem = named.stem().string();
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::directory_iterator it(folderOf(named), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            for (const char* ext : kIndexExtensions)
                if (EqualsNoCase(name, stem + ext)) found.push_back(it->path());
        }
        for (const auto& index : found) ::unlink(index.c_str());
    }
}

void setSwapSeam(std::function<void(std::string_view step)> s) { seam() = std::move(s); }

void passedSwapStep(std::string_view step) { passed(step); }

void setSwapFlushFault(std::function<int(const fs::path& folder)> fault) { flushFault() = std::move(fault); }

Status swapSetFiles(const fs::path& shp, FreshFiles fresh) {
    // the files not taken by the journal go before the set's lock
    const ScopeGuard unlock([&] {
        if (fresh.m_owned)
            for (const auto& f : fresh.files()) removeQuietly(f.fresh);
        fresh.closeLocks();
        fresh.releaseSetLock();
    });
    std::vector<JournalEntry> entries;
    // A replaced file keeps its mode: a table readable by its owner alone stays so.
    std::set<fs::path> folders;
    for (const auto& f : fresh.files()) {
        const std::string name = f.target.filename().string();
        struct stat st {};
        const bool targetThere = ::stat(f.target.c_str(), &st) == 0;
        // found out here, before the journal: the set stays as it was
        if (auto s = replaceable(shp, f.target); !s) return s;
        if (targetThere && ::chmod(f.fresh.c_str(), st.st_mode & 07777) != 0)
            return Status::failure(
                ErrorKind::Unwritable, name,
                "The mode of " + name + " cannot be given to its new file: " + systemReason(errno) + ".",
                systemReason(errno));
        if (auto s = flushToDisk(f.fresh, false); !s) return s;
        nlink_t links = 0;
        const auto id = identityOf(f.fresh, &links);
        if (!id)
            return Status::failure(ErrorKind::Unwritable, name,
                                   "The new file of " + name + " cannot be read back: " + systemReason(errno) + ".",
                                   systemReason(errno));
        if (links != 1)
            return Status::failure(ErrorKind::Unwritable, name,
                                   "The new file of " + name + " has another name, and would share its bytes with it.",
                                   "the new file has another name");
        JournalEntry entry{f, *id, true, std::nullopt};
        if (targetThere) {
            entry.old = identityOf(f.target);
            if (!entry.old)
                return Status::failure(ErrorKind::Unwritable, name,
                                       name + " cannot be read: " + systemReason(errno) + ".", systemReason(errno));
        }
        entries.push_back(std::move(entry));
        folders.insert(folderOf(f.fresh));
    }
    const fs::path journal = setSwapJournal(shp);
    folders.insert(folderOf(journal));
    if (auto s = flushFolders(folders); !s) return s;
    passed("flushed");
    bool inPlace = false;
    const Status recorded = recordSwap(journal, journalText(entries, canonicalFolder(journal)), inPlace);
    if (inPlace) {
        fresh.m_owned = false;  // the journal now needs them
        actionBeganWriting();   // the set is being replaced: the action has begun writing
    }
    if (!recorded && !inPlace) return recorded;
    if (!recorded)
        return finishedAgain(
            shp, leftToTheJournal(journal, journal.filename().string(),
                                  "The journal " + journal.string() + " cannot be flushed to disk", recorded.reason()));
    passed("recorded");
    // A new file gone before any rename (a sync client or a scanner removing
    // hidden files) leaves a swap that cannot be done: it is undone while
    // every file of the set is still the old one.
    for (const auto& f : fresh.files()) {
        struct stat st {};
        if (::lstat(f.fresh.c_str(), &st) == 0) continue;
        const std::string name = f.fresh.filename().string(), why = systemReason(errno);
        if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
            return Status::failure(ErrorKind::Unwritable, journal.filename().string(),
                                   name + " is gone before it replaced " + f.target.string() + ", and the journal " +
                                       journal.string() + " cannot be removed: " + systemReason(errno) + ".",
                                   systemReason(errno));
        fresh.m_owned = true;
        (void)flushToDisk(folderOf(journal), true);
        return Status::failure(
            ErrorKind::Unwritable, f.target.filename().string(),
            name + " is gone before it replaced " + f.target.string() + " (" + why + "); the set is left as it was.",
            why);
    }
    return finishedAgain(shp, completeSwap(journal, shp, fresh.files(), folders));
}

Status finishSetSwap(const fs::path& shp) {
    if (!journalStands(shp)) return Status::success();  // the common case: two look-ups
    // A journal stands: it is followed under the set's lock, so that a commit
    // still renaming its files ends first. Where no lock can be had (a
    // read-only folder) no commit runs either, and the journal is looked at
    // without one; a set held too long by another program is left.
    const fs::path lockPath = setSwapLock(shp);
    auto lock = takeSetLock(lockPath, true);
    if (!lock && setWaitGaveUp(lock.status())) return lock.status();
    Status finished = finishLocked(shp);
    // a lock file the stopped commit left goes with its swap; one beside a journal not followed stays
    if (lock) releaseLock(lock->fd, lockPath, lock->made || finished.ok());
    return finished;
}

Status readSetWhole(const fs::path& shp, const std::function<Result<bool>()>& read, Status* standing) {
    const fs::path lockPath = setSwapLock(shp);
    const WaitingAction action;  // its waits share one bound
    OtherProgramWait wait(shp.filename().string());
    // The first reading makes no file: it takes the lock only where its file
    // stands. Once a change came between, the lock is made and taken.
    for (bool make = false;; make = true) {
        const bool journal = journalStands(shp);
        auto lock = takeSetLock(lockPath, make || journal);
        if (!lock && setWaitGaveUp(lock.status())) return lock.status();
        // a folder gone or one where no lock can be had (read-only, a file
        // of the lock's name that is none) is read without it
        const bool lockUsable = lock.ok();
        const TakenLock taken = lock ? lock.value() : TakenLock{};
        Status finished = finishLocked(shp);
        // a journal this user cannot finish, no file of it moved: the set is read as it stands
        if (!finished && finished.kind() == ErrorKind::NotOwner && standing) {
            *standing = finished;
            finished = Status::success();
        }
        if (!finished) {
            if (taken.fd >= 0) releaseLock(taken.fd, lockPath, taken.made);
            return finished;
        }
        if (taken.fd < 0) passed("without the lock " + shp.filename().string());
        const FolderLook start = lookAt(shp, lockPath);
        passed("reading " + shp.filename().string());
        const Result<bool> got = read();
        if (taken.fd >= 0) {
            // one left by a stopped program stays, unless its swap was finished here
            releaseLock(taken.fd, lockPath, taken.made || journal);
            if (!got) return got.status();
            return Status::success();
        }
        FolderLook end = lookAt(shp, lockPath);
        // A lock file at the end tells of a change under way, even one that
        // stood at the first look too: taken after this reading found no
        // lock file, its writer may have held the set through the whole
        // reading, half of its change made (a shape without its record),
        // the files' stamps unchanged meanwhile. Where no lock can be had, a
        // file of its name tells nothing.
        const bool undisturbed = end == start && (!end.lockThere || !lockUsable) && !end.journalThere;
        if (undisturbed && got && got.value()) return Status::success();
        // A failed reading is made again under the lock: another program's
        // whole commit may have come and gone within it, leaving nothing to
        // see but the mix it read. Only where no lock can be had, and so no
        // commit runs, is a failure with nothing seen to change final.
        if (!got && !lockUsable && undisturbed) return got.status();
        // where no lock can be had, read again after a pause, as a wait for the lock
        if (!lockUsable && !wait.again()) {
            if (!got && !wait.cancelled()) return got.status();
            return waitFailure(wait, ErrorKind::SetBusy, shp.filename().string(),
                               "The set " + shp.string() + " kept changing while it was read");
        }
    }
}

}  // namespace land::map
