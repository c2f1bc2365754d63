// The journal of a set's swap: what it promises, and to whom.
//
// To the swap (swapSetFiles): once the journal stands in place, flushed, the
// swap is decided, and whoever opens the set next finishes it. To every
// opening (finishSetSwap, readSetWhole): a journal is outside input like the
// set itself (a folder may be copied, restored by hand or received from
// elsewhere), so it is followed only when it is a regular file of at most
// 64 KiB that reads whole as a journal of this program; when it names the
// three files of the set, each once, each moved from the set's own new file in
// the same folder, no new file having a second name; and only while every
// file still to move, every file already moved and every file still to be
// replaced is the file it recorded (or already the new one). Anything else
// moves nothing: JournalRefused or JournalStale.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <set>
#include <string>

#include "common/map/data/new_file.h"
#include "common/map/data/set_swap.h"
#include "common/map/data/set_swap_parts.h"
#include "common/map/shapefile/shapefile_files.h"
#include "common/scope_guard.h"
#include "common/system_reason.h"

namespace land::map {

namespace swap_parts {

namespace {

// The journal's first line. Journals of the second form record only the new
// files; they are still followed by the rules of their time.
constexpr std::string_view kJournalHead = "landsuite set swap 3";
constexpr std::string_view kJournalHeadWithoutOld = "landsuite set swap 2";
// A journal names at most three files, each path at most a few kilobytes.
constexpr off_t kJournalLimit = 64 * 1024;

// A path as the journal keeps it: the bare name for a file beside the
// journal, so that the folder may be moved or reached by another path before
// the swap is finished; the absolute path otherwise (a file a link points to).
std::string storedPath(const fs::path& p, const fs::path& journalFolder) {
    if (canonicalFolder(p) == journalFolder) return p.filename().string();
    return resolved(p).string();
}

Status stale(const fs::path& journal, const fs::path& shp, const std::string& why) {
    return Status::failure(ErrorKind::JournalStale, journal.filename().string(),
                           "The journal " + journal.string() + " is not followed: " + shp.filename().string() +
                               " has changed since the interrupted change it records (" + why +
                               "). The set is left as it is; move the journal aside to open it.",
                           why);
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

}  // namespace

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

bool journalStands(const fs::path& shp) {
    struct stat st {};
    return ::lstat(setSwapJournal(shp).c_str(), &st) == 0 || ::lstat((shp.string() + "-journal").c_str(), &st) == 0;
}

}  // namespace swap_parts

using namespace swap_parts;

fs::path setSwapJournal(const fs::path& shp) { return fs::path(resolved(shp).string() + "-journal"); }

}  // namespace land::map
