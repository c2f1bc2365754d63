#include "common/map/data/set_swap.h"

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

namespace fs = std::filesystem;

namespace {

// The journal's first line. Journals of the second form record only the new
// files; they are still followed by the rules of their time.
constexpr std::string_view kJournalHead = "landsuite set swap 3";
constexpr std::string_view kJournalHeadWithoutOld = "landsuite set swap 2";
// How long a commit waits for another program's change of the same set:
// longer than any commit of a commune takes.
constexpr auto kLockWait = std::chrono::minutes(2);
constexpr std::string_view kFreshMark = "~new-";
constexpr size_t kTokenLength = 6;
// A journal names at most three files, each path at most a few kilobytes.
constexpr off_t kJournalLimit = 64 * 1024;
constexpr std::array<const char*, 3> kSetExtensions{".shp", ".shx", ".dbf"};
// The spatial indexes a reader may keep beside a set: GDAL's and ESRI's.
constexpr std::array<const char*, 3> kIndexExtensions{".qix", ".sbn", ".sbx"};

std::function<void(std::string_view)>& seam() {
    static std::function<void(std::string_view)> s;
    return s;
}

void passed(std::string_view step) {
    if (seam()) seam()(step);
}

std::function<int(const fs::path&)>& flushFault() {
    static std::function<int(const fs::path&)> f;
    return f;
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

// What a swap records of each fresh file: its size and SHA-256 digest in hex.
struct Identity {
    unsigned long long size = 0;
    std::string digest;
    bool operator==(const Identity&) const = default;
};

// The identity of the regular file at `path`, and in `links` its count of
// names; nothing (errno set) when it cannot be read or is no regular file.
std::optional<Identity> identityOf(const fs::path& path, nlink_t* links = nullptr) {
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

bool isTokenChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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

// A path as the journal keeps it: the bare name for a file beside the
// journal, so that the folder may be moved or reached by another path before
// the swap is finished; the absolute path otherwise (a file a link points to).
std::string storedPath(const fs::path& p, const fs::path& journalFolder) {
    if (canonicalFolder(p) == journalFolder) return p.filename().string();
    return resolved(p).string();
}

struct JournalEntry {
    SwapFile file;
    Identity fresh;
    bool oldKnown = false;        // false in a journal of the second form
    std::optional<Identity> old;  // the file replaced; nothing when there was none
};

// The journal's text: a head line, the count of files, then per file its
// fresh and its target path, each as its length in bytes, a blank and the
// bytes (a path may hold any byte but NUL), the fresh file's size and digest,
// and the replaced file's, or "none"; and "end". Only a journal ending in
// "end" is taken: it is written under another name and renamed whole.
std::string journalText(const std::vector<JournalEntry>& entries, const fs::path& journalFolder) {
    std::string text = std::string(kJournalHead) + "\n" + std::to_string(entries.size()) + "\n";
    for (const auto& e : entries) {
        for (const auto* p : {&e.file.fresh, &e.file.target}) {
            const std::string stored = storedPath(*p, journalFolder);
            text += std::to_string(stored.size()) + " " + stored + "\n";
        }
        text += std::to_string(e.fresh.size) + " " + e.fresh.digest + "\n";
        text += e.old ? std::to_string(e.old->size) + " " + e.old->digest + "\n" : "none\n";
    }
    return text + "end\n";
}

std::optional<std::vector<JournalEntry>> parseJournal(std::string_view text, const fs::path& journalFolder) {
    const auto line = [&](std::string_view& out) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return false;
        out = text.substr(0, end);
        text.remove_prefix(end + 1);
        return true;
    };
    const auto number = [](std::string_view s, unsigned long long& n) {
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        return !s.empty() && ec == std::errc() && end == s.data() + s.size();
    };
    // A path: its length, a blank, its bytes and a line end. The length is
    // checked against what is left before any sum is formed with it.
    const auto path = [&](fs::path& out) {
        const size_t blank = text.find(' ');
        unsigned long long length = 0;
        if (blank == std::string_view::npos || !number(text.substr(0, blank), length)) return false;
        const std::string_view rest = text.substr(blank + 1);
        if (length == 0 || length >= rest.size() || rest[length] != '\n') return false;
        const fs::path stored(std::string(rest.substr(0, length)));
        for (const auto& part : stored)
            if (part == ".." || part == ".") return false;
        if (!stored.is_absolute() && stored.has_parent_path()) return false;
        out = stored.is_absolute() ? stored : journalFolder / stored;
        text = rest.substr(length + 1);
        return true;
    };
    const auto identity = [&](Identity& out, bool mayBeNone, bool& none) {
        std::string_view l;
        if (!line(l)) return false;
        none = mayBeNone && l == "none";
        if (none) return true;
        const size_t blank = l.find(' ');
        if (blank == std::string_view::npos || !number(l.substr(0, blank), out.size)) return false;
        out.digest = std::string(l.substr(blank + 1));
        if (out.digest.size() != 64) return false;
        for (char c : out.digest)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        return true;
    };
    std::string_view head, count;
    unsigned long long n = 0;
    if (!line(head) || (head != kJournalHead && head != kJournalHeadWithoutOld) || !line(count) || !number(count, n) ||
        n == 0 || n > kSetExtensions.size())
        return std::nullopt;
    std::vector<JournalEntry> entries(n);
    for (auto& e : entries) {
        bool none = false;
        if (!path(e.file.fresh) || !path(e.file.target) || !identity(e.fresh, false, none)) return std::nullopt;
        e.oldKnown = head == kJournalHead;
        Identity old;
        if (e.oldKnown && !identity(old, true, none)) return std::nullopt;
        if (e.oldKnown && !none) e.old = old;
    }
    return text == "end\n" ? std::optional(std::move(entries)) : std::nullopt;
}

Status refused(const fs::path& journal, const std::string& why) {
    const std::string name = journal.filename().string();
    return Status::failure(ErrorKind::JournalRefused, name,
                           "The journal " + journal.string() + " is not followed: " + why +
                               ". The set is left as it is; move the journal aside to open it.",
                           why);
}

// The bytes of a journal: only a regular file of a bounded size is read, so
// that a FIFO, a device or a link to one cannot block or flood the opening.
Result<std::string> journalBytes(const fs::path& journal) {
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0) return refused(journal, "it cannot be read: " + systemReason(errno));
    if (!S_ISREG(st.st_mode)) return refused(journal, "it is not a regular file");
    if (st.st_size > kJournalLimit) return refused(journal, "it is larger than any journal");
    const int fd = openRegular(journal, O_RDONLY);
    if (fd < 0) return refused(journal, "it cannot be read: " + systemReason(errno));
    const ScopeGuard closeFd([fd] { ::close(fd); });
    std::string text;
    std::vector<char> buffer(static_cast<size_t>(kJournalLimit) + 1);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refused(journal, "it cannot be read: " + systemReason(errno));
        if (n == 0) break;
        text.append(buffer.data(), static_cast<size_t>(n));
        if (text.size() > static_cast<size_t>(kJournalLimit)) return refused(journal, "it is larger than any journal");
    }
    return text;
}

// Whether every entry moves one of the set's own fresh files onto the set's
// own file of its extension, in that file's folder (the file a link of the
// set points to, as it is resolved now), each file at most once.
Status checkEntries(const fs::path& journal, const fs::path& shp, const std::vector<JournalEntry>& entries) {
    std::vector<fs::path> own;
    const fs::path folder = folderOf(shp);
    const std::string stem = shp.stem().string();
    for (const char* ext : kSetExtensions) {
        const fs::path file =
            ext == kSetExtensions[0] ? shp : findNoCase(folder, stem + ext).value_or(folder / (stem + ext));
        own.push_back(resolved(file));
    }
    std::set<fs::path> seen;
    for (const auto& e : entries) {
        const fs::path target = e.file.target.lexically_normal();
        if (std::find(own.begin(), own.end(), target) == own.end())
            return refused(journal, target.string() + " is not a file of " + shp.filename().string());
        if (!seen.insert(target).second) return refused(journal, "it names " + target.string() + " twice");
        const fs::path fresh = e.file.fresh.lexically_normal();
        if (fresh.parent_path() != target.parent_path() || !isFreshName(fresh.filename().string(), target))
            return refused(journal, fresh.string() + " is not a new file of " + target.filename().string());
    }
    // every swap replaces the three files: a journal naming fewer would leave a set of two versions
    if (seen.size() != own.size())
        return refused(journal, "it names " + std::to_string(seen.size()) + " of the set's " +
                                    std::to_string(own.size()) + " files");
    return Status::success();
}

Status stale(const fs::path& journal, const fs::path& shp, const std::string& why) {
    return Status::failure(ErrorKind::JournalStale, journal.filename().string(),
                           "The journal " + journal.string() + " is not followed: " + shp.filename().string() +
                               " has changed since the interrupted change it records (" + why +
                               "). The set is left as it is; move the journal aside to open it.",
                           why);
}

// Whether each fresh file still there is the file the journal recorded, with
// no second name, and the file it is to replace the one recorded as replaced
// or already the new one; and whether each target a fresh file was moved onto
// is the file recorded. Gives the files still to be renamed.
Result<std::vector<SwapFile>> checkIdentities(const fs::path& journal, const fs::path& shp,
                                              const std::vector<JournalEntry>& entries) {
    std::vector<SwapFile> left;
    for (const auto& e : entries) {
        struct stat st {};
        const bool freshThere = ::lstat(e.file.fresh.c_str(), &st) == 0;
        if (!freshThere && errno != ENOENT)
            return refused(journal, e.file.fresh.string() + " cannot be read: " + systemReason(errno));
        if (freshThere && S_ISREG(st.st_mode) && st.st_nlink != 1)
            return refused(journal, e.file.fresh.string() + " has another name, and would share its bytes with it");
        const fs::path& now = freshThere ? e.file.fresh : e.file.target;
        const auto id = identityOf(now);
        if (!id || !(*id == e.fresh))
            return stale(journal, shp, now.filename().string() + " is not the file the journal recorded");
        if (!freshThere) continue;
        left.push_back(e.file);
        if (!e.oldKnown) continue;
        const bool targetThere = ::lstat(e.file.target.c_str(), &st) == 0;
        const auto replaced = targetThere ? identityOf(e.file.target) : std::nullopt;
        const bool asRecorded = e.old ? replaced && *replaced == *e.old : !targetThere;
        if (!asRecorded && !(replaced && *replaced == e.fresh))
            return stale(
                journal, shp,
                e.file.target.filename().string() + " is neither the file the journal replaces nor its new one");
    }
    return left;
}

// Writes `text` into a new file `path` (never one already there) and flushes it.
Status writeJournalFile(const fs::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        const std::string name = path.filename().string(), why = systemReason(errno);
        return Status::failure(ErrorKind::Unwritable, name, name + " cannot be made: " + why + ".", why);
    }
    ::close(fd);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (auto s = writeNewFile(path, bytes, text.size(), path.filename().string()); !s) return s;
    return flushToDisk(path, false);
}

// Writes the journal under a name of its own, flushes it and renames it into
// place: from then on the swap is decided, and `inPlace` is set. The journal's
// folder is then flushed; when that fails the journal stays.
Status recordSwap(const fs::path& journal, const std::string& text, bool& inPlace) {
    const fs::path pending =
        folderOf(journal) / ("." + journal.filename().string() + std::string(kFreshMark) + randomToken());
    const auto failed = [&](const Status& s) {
        removeQuietly(pending);
        return Status::failure(ErrorKind::Unwritable, journal.filename().string(),
                               "The journal " + journal.filename().string() + " cannot be written: " + s.reason(),
                               s.reason());
    };
    if (auto s = writeJournalFile(pending, text); !s) return failed(s);
    passed("journal written");
    if (::rename(pending.c_str(), journal.c_str()) != 0)
        return failed(Status::failure(ErrorKind::Unwritable, {}, {}, systemReason(errno)));
    inPlace = true;
    passed("journal in place");
    return flushToDisk(folderOf(journal), true);
}

// The failure of a swap whose journal stands: the next opening finishes it.
Status leftToTheJournal(const fs::path& journal, const std::string& file, const std::string& what,
                        const std::string& why) {
    return Status::failure(ErrorKind::Unwritable, file,
                           what + ": " + why + ". The set is left as the journal " + journal.filename().string() +
                               " records; opening it again finishes the change.",
                           why);
}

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

bool journalStands(const fs::path& shp) {
    struct stat st {};
    return ::lstat(setSwapJournal(shp).c_str(), &st) == 0 || ::lstat((shp.string() + "-journal").c_str(), &st) == 0;
}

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
// Every wait ends: at kLockWait with ErrorKind::SetBusy, at once when the
// folder is gone (ErrorKind::Missing) or no lock file can be made in it
// (ErrorKind::ReadOnly: read-only storage or a folder this user may not
// write, where no commit runs either). Without `create` a missing lock file is
// not made and nothing is held (fd -1). A failure names the set's .shp, the
// file the user knows.
struct TakenLock {
    int fd = -1;
    bool made = false;  // the file was made here
};

std::function<void(std::string_view)>& waitHook() {
    static thread_local std::function<void(std::string_view)> hook;
    return hook;
}

Result<TakenLock> takeSetLock(const fs::path& lock, bool create) {
    const std::string lockName = lock.filename().string();
    const std::string name = lockName.substr(0, lockName.size() - std::string_view("-lock").size());
    const auto failed = [&](ErrorKind kind, const std::string& why) {
        return Status::failure(kind, name, "The lock " + lock.string() + " of the set cannot be taken: " + why + ".",
                               why);
    };
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    // said in the user's words alone: the message stays in the log
    const auto busy = [&] {
        return Status::failure(ErrorKind::SetBusy, name,
                               "The lock " + lock.string() +
                                   " of the set cannot be taken: another program has been changing the set for " +
                                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kLockWait).count()) +
                                   " seconds.");
    };
    bool waited = false;
    const ScopeGuard endWait([&] {
        if (waited && waitHook()) waitHook()({});
    });
    for (;;) {
        constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        TakenLock taken;
        int fd = create ? ::open(lock.c_str(), O_RDWR | kFlags | O_CREAT | O_EXCL, 0666) : -1;
        taken.made = fd >= 0;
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
            if (std::chrono::steady_clock::now() > until) return busy();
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
        int error = 0;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // the file locked must still be the one in place: its last holder
            // may have removed it between the opening and the lock
            struct stat now {};
            if (::lstat(lock.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
                taken.fd = fd;
                return taken;
            }
        } else {
            error = errno;
        }
        ::close(fd);
        if (error != 0 && error != EWOULDBLOCK && error != EINTR)
            return failed(ErrorKind::Unwritable, systemReason(error));
        if (std::chrono::steady_clock::now() > until) return busy();
        if (error == 0) continue;  // removed meanwhile: the one in place is taken
        if (!waited) passed("waiting for the lock");
        waited = true;
        if (waitHook()) waitHook()(name);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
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

// What tells that the set may have changed while it was read without its
// lock: the lock file and journals there, and the time of the folder they lie
// in, which every change of the set's files by this suite moves (a lock file
// made or removed, new files renamed in).
struct FolderLook {
    bool lockThere = false;
    bool journalThere = false;
    struct timespec modified {};
    struct timespec changed {};
    ino_t inode = 0;
    bool operator==(const FolderLook& o) const {
        return lockThere == o.lockThere && journalThere == o.journalThere && inode == o.inode &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

FolderLook lookAt(const fs::path& shp, const fs::path& lock) {
    FolderLook look;
    struct stat st {};
    look.lockThere = ::lstat(lock.c_str(), &st) == 0;
    look.journalThere = journalStands(shp);
    if (::stat(folderOf(lock).c_str(), &st) == 0) {
        look.modified = st.st_mtim;
        look.changed = st.st_ctim;
        look.inode = st.st_ino;
    }
    return look;
}

}  // namespace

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
    if (m_setLock >= 0) releaseLock(m_setLock, m_setLockPath, true);
    m_setLock = -1;
}

Result<FreshFiles> FreshFiles::reserve(const fs::path& shp, const std::vector<fs::path>& files) {
    FreshFiles fresh;
    fresh.m_setLockPath = setSwapLock(shp);
    auto lock = takeSetLock(fresh.m_setLockPath, true);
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

fs::path setSwapJournal(const fs::path& shp) { return fs::path(resolved(shp).string() + "-journal"); }

fs::path setSwapLock(const fs::path& shp) { return fs::path(resolved(shp).string() + "-lock"); }

void setSwapSeam(std::function<void(std::string_view step)> s) { seam() = std::move(s); }

void passedSwapStep(std::string_view step) { passed(step); }

void setSetWaitHook(std::function<void(std::string_view set)> waiting) { waitHook() = std::move(waiting); }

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
    if (inPlace) fresh.m_owned = false;  // the journal now needs them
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
    if (!lock && lock.status().kind() == ErrorKind::SetBusy) return lock.status();
    Status finished = finishLocked(shp);
    // a lock file the stopped commit left goes with its swap; one beside a journal not followed stays
    if (lock) releaseLock(lock->fd, lockPath, lock->made || finished.ok());
    return finished;
}

SetLock::SetLock(SetLock&& other) noexcept : m_fd(other.m_fd), m_made(other.m_made), m_path(std::move(other.m_path)) {
    other.m_fd = -1;
}

SetLock::~SetLock() {
    if (m_fd >= 0) releaseLock(m_fd, m_path, true);
}

Result<SetLock> SetLock::forChange(const fs::path& shp) {
    SetLock held;
    held.m_path = setSwapLock(shp);
    auto lock = takeSetLock(held.m_path, true);
    // read-only storage, or a folder this user may not write: no commit can
    // replace the set there, and the change goes on without the lock
    if (!lock && lock.status().kind() == ErrorKind::ReadOnly) return held;
    if (!lock) return lock.status();
    held.m_fd = lock->fd;
    held.m_made = lock->made;
    return held;
}

Status readSetWhole(const fs::path& shp, const std::function<Result<bool>()>& read) {
    const fs::path lockPath = setSwapLock(shp);
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    bool waited = false;
    const ScopeGuard endWait([&] {
        if (waited && waitHook()) waitHook()({});
    });
    // The first reading makes no file: it takes the lock only where its file
    // stands. Once a change came between, the lock is made and taken.
    for (bool make = false;; make = true) {
        const bool journal = journalStands(shp);
        auto lock = takeSetLock(lockPath, make || journal);
        if (!lock && lock.status().kind() == ErrorKind::SetBusy) return lock.status();
        // a folder gone or one where no lock can be had (read-only, a file
        // of the lock's name that is none) is read without it
        const bool lockUsable = lock.ok();
        const TakenLock taken = lock ? lock.value() : TakenLock{};
        Status finished = finishLocked(shp);
        if (!finished) {
            if (taken.fd >= 0) releaseLock(taken.fd, lockPath, taken.made);
            return finished;
        }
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
        // where no lock can be had, a file of its name tells nothing
        const bool undisturbed = end == start && (!end.lockThere || !lockUsable) && !end.journalThere;
        if (undisturbed && !got) return got.status();
        if (undisturbed && got.value()) return Status::success();
        if (!lockUsable && std::chrono::steady_clock::now() > until) {
            if (!got) return got.status();
            return Status::failure(ErrorKind::SetBusy, shp.filename().string(),
                                   "The set " + shp.string() + " kept changing while it was read.");
        }
        if (!lockUsable) {  // read again after a pause, as a wait for the lock
            waited = true;
            if (waitHook()) waitHook()(shp.filename().string());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

}  // namespace land::map
