#pragma once
// What the three parts of a set's swap share, and no other caller: the swap
// and its recovery (set_swap.cpp), the journal (set_journal.cpp) and the
// set's lock (set_lock.cpp). The public side is common/map/data/set_swap.h.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/map/data/set_swap.h"
#include "common/result.h"

namespace land::map::swap_parts {

namespace fs = std::filesystem;

inline constexpr std::string_view kFreshMark = "~new-";
inline constexpr size_t kTokenLength = 6;
inline constexpr std::array<const char*, 3> kSetExtensions{".shp", ".shx", ".dbf"};

// Paths, flushes and the files' identity (set_swap.cpp).

// Reports a step to the test seam (setSwapSeam).
void passed(std::string_view step);
// Whether this user may rename over `target`, a file of the set `shp`: in a
// folder with the sticky bit only the owner of the file, or of the folder,
// may (ErrorKind::NotOwner otherwise, naming the set).
Status replaceable(const fs::path& shp, const fs::path& target);
// Opens a file that must be a regular file, not a link, without blocking on
// a FIFO or a device; -1 with errno otherwise.
int openRegular(const fs::path& path, int flags);
// Writes what the kernel holds of a file or folder to disk.
Status flushToDisk(const fs::path& path, bool folder);
Status flushFolders(const std::set<fs::path>& folders);
fs::path folderOf(const fs::path& p);
// The path with links followed and made absolute, as far as it exists.
fs::path resolved(const fs::path& p);
fs::path canonicalFolder(const fs::path& p);

// What a swap records of each fresh file: its size and SHA-256 digest in hex.
struct Identity {
    unsigned long long size = 0;
    std::string digest;
    bool operator==(const Identity&) const = default;
};

// The identity of the regular file at `path`, and in `links` its count of
// names; nothing (errno set) when it cannot be read or is no regular file.
std::optional<Identity> identityOf(const fs::path& path, nlink_t* links = nullptr);

// The name a fresh file of `target` takes with `token`.
std::string freshName(const fs::path& target, std::string_view token);
// Whether `name` is the name of a fresh file of `target`.
bool isFreshName(std::string_view name, const fs::path& target);
std::string randomToken();

// The journal (set_journal.cpp).

struct JournalEntry {
    SwapFile file;
    Identity fresh;
    bool oldKnown = false;        // false in a journal of the second form
    std::optional<Identity> old;  // the file replaced; nothing when there was none
};

// The journal's text for `entries`, and the entries a journal's text records
// (nothing when it is not a journal of this program, whole).
std::string journalText(const std::vector<JournalEntry>& entries, const fs::path& journalFolder);
std::optional<std::vector<JournalEntry>> parseJournal(std::string_view text, const fs::path& journalFolder);
// The refusal of a journal that is not to be followed (ErrorKind::JournalRefused).
Status refused(const fs::path& journal, const std::string& why);
// The bytes of a journal: only a regular file of a bounded size is read.
Result<std::string> journalBytes(const fs::path& journal);
// Whether every entry moves one of the set's own fresh files onto the set's
// own file of its extension, each once, and names all three.
Status checkEntries(const fs::path& journal, const fs::path& shp, const std::vector<JournalEntry>& entries);
// Whether the files are still those the journal recorded; gives the files still to be renamed.
Result<std::vector<SwapFile>> checkIdentities(const fs::path& journal, const fs::path& shp,
                                              const std::vector<JournalEntry>& entries);
// Writes the journal and renames it into place: from then on the swap is
// decided, and `inPlace` is set.
Status recordSwap(const fs::path& journal, const std::string& text, bool& inPlace);
// The failure of a swap whose journal stands: the next opening finishes it.
Status leftToTheJournal(const fs::path& journal, const std::string& file, const std::string& what,
                        const std::string& why);
// Whether a journal stands beside the set (or beside the link it was opened by).
bool journalStands(const fs::path& shp);

// The set's lock (set_lock.cpp).

struct TakenLock {
    int fd = -1;
    bool made = false;  // the file was made here
};

// The test's fault of the lock (setLockFault).
std::function<int()>& lockFault();
// Takes the set's lock at `lock`, making the file when `create`; see set_lock.cpp.
Result<TakenLock> takeSetLock(const fs::path& lock, bool create);
// Takes the set's lock at `lock` for a change of the set (a commit, a write in
// place): refused at once (ErrorKind::Cancelled) in an action whose wait was
// cancelled, its window closed, so that the rest of the action changes no set.
Result<TakenLock> takeSetLockForChange(const fs::path& lock);
// Releases a lock taken by takeSetLock, removing its file, when `remove`,
// while it is still the one locked.
void releaseLock(int fd, const fs::path& lock, bool remove);

}  // namespace land::map::swap_parts
