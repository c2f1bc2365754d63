#include "common/map/data/set_swap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "common/scope_guard.h"

namespace land::map {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournalHead = "landsuite set swap 1";

std::function<void(std::string_view)>& seam() {
    static std::function<void(std::string_view)> s;
    return s;
}

void passed(std::string_view step) {
    if (seam()) seam()(step);
}

std::string reasonOf(int error) { return std::error_code(error, std::generic_category()).message(); }

void removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// Writes what the kernel holds of a file or folder to disk.
Status flushToDisk(const fs::path& path, bool folder) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) {
        const std::string why = reasonOf(errno);
        return Status::failure(ErrorKind::Unwritable, path.filename().string(),
                               "Cannot flush " + path.string() + " to disk: " + why + ".", why);
    }
    int result = 0;
    do result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        return Status::failure(ErrorKind::Unwritable, path.filename().string(),
                               "Cannot flush " + path.string() + " to disk: " + reasonOf(error) + ".", reasonOf(error));
    return Status::success();
}

Status flushFolders(const std::set<fs::path>& folders) {
    for (const auto& folder : folders)
        if (auto s = flushToDisk(folder, true); !s) return s;
    return Status::success();
}

fs::path folderOf(const fs::path& p) { return p.parent_path().empty() ? fs::path(".") : p.parent_path(); }

fs::path canonicalFolder(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(fs::absolute(folderOf(p), ec), ec);
    return ec ? folderOf(p) : c;
}

// A path as the journal keeps it: the bare name for a file beside the
// journal, so that the folder may be moved or reached by another path before
// the swap is finished; the absolute path otherwise (a file a link points to).
std::string storedPath(const fs::path& p, const fs::path& journalFolder) {
    if (canonicalFolder(p) == journalFolder) return p.filename().string();
    std::error_code ec;
    const fs::path absolute = fs::absolute(p, ec);
    return (ec ? p : absolute).string();
}

// The journal's text: a head line, the count of files, then per file its
// fresh and its target path, each as its length in bytes, a blank and the
// bytes (a path may hold any byte but NUL), and "end". Only a journal ending
// in "end" is taken: it is written under another name and renamed whole.
std::string journalText(const std::vector<SwapFile>& files, const fs::path& journalFolder) {
    std::string text = std::string(kJournalHead) + "\n" + std::to_string(files.size()) + "\n";
    for (const auto& f : files)
        for (const auto* p : {&f.fresh, &f.target}) {
            const std::string stored = storedPath(*p, journalFolder);
            text += std::to_string(stored.size()) + " " + stored + "\n";
        }
    return text + "end\n";
}

std::optional<std::vector<SwapFile>> parseJournal(std::string_view text, const fs::path& journalFolder) {
    const auto line = [&](std::string_view& out) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return false;
        out = text.substr(0, end);
        text.remove_prefix(end + 1);
        return true;
    };
    const auto number = [](std::string_view s, size_t& n) {
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        return ec == std::errc() && end == s.data() + s.size();
    };
    const auto path = [&](fs::path& out) {
        const size_t blank = text.find(' ');
        size_t length = 0;
        if (blank == std::string_view::npos || !number(text.substr(0, blank), length) ||
            text.size() < blank + 1 + length + 1 || text[blank + 1 + length] != '\n')
            return false;
        const fs::path stored(std::string(text.substr(blank + 1, length)));
        out = stored.is_absolute() ? stored : journalFolder / stored;
        text.remove_prefix(blank + 1 + length + 1);
        return !stored.empty();
    };
    std::string_view head, count;
    size_t n = 0;
    if (!line(head) || head != kJournalHead || !line(count) || !number(count, n) || n == 0 || n > 16)
        return std::nullopt;
    std::vector<SwapFile> files(n);
    for (auto& f : files)
        if (!path(f.fresh) || !path(f.target)) return std::nullopt;
    return text == "end\n" ? std::optional(std::move(files)) : std::nullopt;
}

// The bytes of a journal, of a few hundred bytes; nothing when unreadable.
std::optional<std::string> journalBytes(const fs::path& journal) {
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    if (n < 0) return std::nullopt;
    return text;
}

// Writes the journal under a name of its own, flushes it and renames it into
// place: from then on the swap is decided.
Status recordSwap(const fs::path& journal, const std::string& text) {
    const fs::path pending = fs::path(journal.string() + "~");
    const auto failed = [&](const std::string& why) {
        removeQuietly(pending);
        return Status::failure(ErrorKind::Unwritable, journal.filename().string(),
                               "The journal " + journal.filename().string() + " cannot be written: " + why + ".", why);
    };
    {
        std::ofstream out(pending, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) return failed("the folder takes no new file");
    }
    if (auto s = flushToDisk(pending, false); !s) return failed(s.error());
    if (::rename(pending.c_str(), journal.c_str()) != 0) return failed(reasonOf(errno));
    if (auto s = flushToDisk(folderOf(journal), true); !s) return s;
    return Status::success();
}

// Renames the fresh files still there into place, flushes their folders and
// removes the journal. A fresh file no longer there was renamed already.
Status completeSwap(const fs::path& journal, const std::vector<SwapFile>& files) {
    std::set<fs::path> folders;
    for (const auto& f : files) {
        folders.insert(folderOf(f.target));
        struct stat st {};
        if (::lstat(f.fresh.c_str(), &st) != 0 && errno == ENOENT) continue;
        if (::rename(f.fresh.c_str(), f.target.c_str()) != 0 && errno != ENOENT)
            return Status::failure(ErrorKind::Unwritable, f.target.filename().string(),
                                   f.fresh.filename().string() + " cannot replace " + f.target.string() + ": " +
                                       reasonOf(errno) + ". The set is left as the journal " +
                                       journal.filename().string() + " records; opening it again finishes the change.");
        passed("renamed " + f.target.filename().string());
    }
    if (auto s = flushFolders(folders); !s) return s;
    passed("folders flushed");
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
        return Status::failure(ErrorKind::Unwritable, journal.filename().string(),
                               "The journal " + journal.string() + " cannot be removed: " + reasonOf(errno) + ".");
    passed("journal removed");
    return Status::success();
}

}  // namespace

fs::path setSwapJournal(const fs::path& shp) { return fs::path(shp.string() + "-journal"); }

void setSwapSeam(std::function<void(std::string_view step)> s) { seam() = std::move(s); }

Status swapSetFiles(const fs::path& shp, const std::vector<SwapFile>& files) {
    ScopeGuard removeFresh([&] {
        for (const auto& f : files) removeQuietly(f.fresh);
    });

    // A replaced file keeps its mode: a table readable by its owner alone stays so.
    std::set<fs::path> folders;
    for (const auto& f : files) {
        struct stat st {};
        if (::stat(f.target.c_str(), &st) == 0 && ::chmod(f.fresh.c_str(), st.st_mode & 07777) != 0)
            return Status::failure(ErrorKind::Unwritable, f.target.filename().string(),
                                   "The mode of " + f.target.filename().string() +
                                       " cannot be given to its new file: " + reasonOf(errno) + ".");
        if (auto s = flushToDisk(f.fresh, false); !s) return s;
        folders.insert(folderOf(f.fresh));
    }
    const fs::path journal = setSwapJournal(shp);
    folders.insert(folderOf(journal));
    if (auto s = flushFolders(folders); !s) return s;
    passed("flushed");
    if (auto s = recordSwap(journal, journalText(files, canonicalFolder(journal))); !s) return s;
    removeFresh.dismiss();  // the journal now needs them
    passed("recorded");
    return completeSwap(journal, files);
}

Status finishSetSwap(const fs::path& shp) {
    const fs::path journal = setSwapJournal(shp);
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0) return Status::success();  // the common case: one look-up
    const auto text = journalBytes(journal);
    const auto files = text ? parseJournal(*text, canonicalFolder(journal)) : std::nullopt;
    if (!files)
        return Status::failure(
            ErrorKind::Unreadable, journal.filename().string(),
            "The journal " + journal.filename().string() + " beside " + shp.filename().string() +
                " cannot be read: the change it records may be half done, so the set is not opened.");
    return completeSwap(journal, *files);
}

}  // namespace land::map
