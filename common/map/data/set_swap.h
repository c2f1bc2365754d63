#pragma once
// Replaces the files of a shapefile set as one step, the way a database
// journal does. The new files are written beside the files they replace (in
// the same folder, so that one rename puts each in place) and flushed to
// disk; the swap is then recorded in a journal beside the set, and only then
// are the files renamed into place, their folders flushed and the journal
// removed. A program stopped at any point leaves either the old set (no
// journal yet: new files lying beside it are not part of it) or a journal,
// from which finishSetSwap, called whenever a set is opened, finishes the
// renames. Whoever opens the set thus reads it whole, old or new.
//
// The changes of one set are made one at a time: a lock on the set is held
// from the reservation of its new files, before the writer reads the set, to
// the end of its swap, so that no writer copies one file of the set before
// another writer's swap and the next after it.
//
// A journal is outside input like the set itself (a folder may be copied,
// restored by hand or received from elsewhere): it is followed only when it
// moves the set's own new files onto the set's own files, and only while
// those new files, the ones already moved and the files they replace are the
// files it recorded.

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace land::map {

// One file of a swap: `fresh`, in the folder of `target`, takes its place.
// `target` is the real file (symbolic links followed by the caller), so that
// a link to it stays a link and reads the new file.
struct SwapFile {
    std::filesystem::path fresh;
    std::filesystem::path target;
};

// The new files of one swap, made by reserve() beside their targets under
// names of their own (".<target name>~new-" and six letters or digits),
// created exclusively so that no file already there is ever written over or
// removed, and locked from their creation. The object holds the set's lock
// and removes the files it made when it is destroyed, unless swapSetFiles has
// taken them. Files left by a program stopped before its journal was written,
// and a journal it left half written, are removed by the next reserve() for
// the same set.
class FreshFiles {
public:
    // Takes the lock of the set whose .shp is `shp` (setSwapLock), waiting
    // while another program changes the set; finishes the swap the set's
    // journal records, if any, as finishSetSwap does; then makes one empty
    // new file beside each target. A target that is a link is followed, so
    // that the new file lies beside the real file and the link stays a link
    // that reads the new set. The set's files are to be read after this,
    // never before: what is read is then what the swap replaces. The error
    // names the folder and the system's reason, or the set when another
    // program held it for longer than any commit takes.
    static Result<FreshFiles> reserve(const std::filesystem::path& shp,
                                      const std::vector<std::filesystem::path>& targets);
    FreshFiles(FreshFiles&& other) noexcept;
    FreshFiles& operator=(FreshFiles&&) = delete;
    FreshFiles(const FreshFiles&) = delete;
    ~FreshFiles();

    const std::vector<SwapFile>& files() const { return m_files; }
    const SwapFile& operator[](size_t i) const { return m_files[i]; }

private:
    friend Status swapSetFiles(const std::filesystem::path& shp, FreshFiles fresh);
    FreshFiles() = default;
    void closeLocks();
    void releaseSetLock();
    std::vector<SwapFile> m_files;
    std::vector<int> m_locks;  // open and locked while the swap may still need them
    bool m_owned = true;       // removed with the object
    int m_setLock = -1;        // the set's lock, held until the object goes
    std::filesystem::path m_setLockPath;
};

// The journal of the set whose .shp is `shp`: beside the file the .shp is
// (links followed), its name followed by "-journal", so that the set opened
// through a link or by its real path finds the same journal.
std::filesystem::path setSwapJournal(const std::filesystem::path& shp);

// The set's lock file: the journal's path with "-lock" in place of
// "-journal" (for a set name too long to take that, its start and a digest of
// the whole name, so that every set that opens can be locked). It holds
// nothing; the lock is the system's lock on it, which ends with the program
// holding it, so that a file left by a program that was stopped holds nothing
// either. Its last holder removes it.
std::filesystem::path setSwapLock(const std::filesystem::path& shp);

// Gives each fresh file the mode of the file it replaces, flushes them and
// their folders, records the swap in the journal of `shp` with the size and
// SHA-256 digest of each fresh file and of the file it replaces (or that
// there is none), renames the fresh files into place, flushes the folders,
// removes the journal and releases the set's lock. A fresh file with a second
// link (a file elsewhere would share the set's bytes) is refused. A failure
// before the journal stands, or a fresh file gone before any rename, removes
// the fresh files (and the journal) and leaves every target as it was; once a
// file may have moved, a failure leaves the journal and the fresh files, so
// that the next opening of the set finishes the swap. The error names the
// file and the reason.
Status swapSetFiles(const std::filesystem::path& shp, FreshFiles fresh);

// Finishes the swap that the journal of `shp` records, when there is one,
// under the set's lock (a commit still renaming its files ends first): the
// fresh files still there are renamed into place and the journal removed.
// Nothing moves, and the error names the journal, when the journal is not a
// small regular file that reads whole (ErrorKind::JournalRefused), moves
// anything but the set's own new files onto the set's own files of the same
// extension in the same folder, or a fresh file with a second link
// (JournalRefused), or when a file it would move or has moved is no longer
// the file it recorded, or a file still to be replaced is neither the file it
// recorded as replaced nor the new one (ErrorKind::JournalStale).
// Fails, naming the file, when a rename cannot be done: the set may then be
// part old, part new, and must not be read.
Status finishSetSwap(const std::filesystem::path& shp);

// The set's lock held for a change made in the set's own files (records
// written in place), so that no commit of the set copies its files while
// they change, and a change made after another program's swap sees the set
// that swap left.
class SetLock {
public:
    // Takes the lock of the set whose .shp is `shp` as FreshFiles::reserve
    // does, waiting while another program changes the set. On read-only
    // storage, or in a folder this user may not write, no lock file can be
    // made and no commit can replace the set either: nothing is then held,
    // and the change goes on. Fails when another program held the set for
    // longer than any commit takes (ErrorKind::SetBusy), the set's folder
    // is gone (ErrorKind::Missing) or its storage cannot lock files
    // (ErrorKind::NoLock; no lock file is left).
    static Result<SetLock> forChange(const std::filesystem::path& shp);
    SetLock(SetLock&& other) noexcept;
    SetLock& operator=(SetLock&&) = delete;
    SetLock(const SetLock&) = delete;
    ~SetLock();

    bool held() const { return m_fd >= 0; }

private:
    SetLock() = default;
    int m_fd = -1;
    bool m_made = false;
    std::filesystem::path m_path;
};

// Runs `read`, which reads the files of the set whose .shp is `shp`, so that
// what it reads is the set whole, never the files of two versions: a swap the
// set's journal records is finished first (as finishSetSwap does). Where the
// set's lock file stands (a change under way) `read` runs under the lock,
// after that change. Where none stands it runs without the lock, making no
// file, and runs again, under the lock, when a change of the set began
// meanwhile (a lock file or journal came or went, the folder was replaced) or `read`
// gives false (what it read changed while it read it). Where no lock can be
// had (read-only storage or folder) it runs again until it reads an
// unchanged set, for as long as a commit may wait (ErrorKind::SetBusy after).
// A failure of `read` without the lock is read again under it (a whole
// commit may have come and gone within the reading, leaving no trace but the
// mix read); the failure of a reading under the lock, or of one where no lock
// can be had and no change came, is given.
// A journal whose renames this user may not make (a shared folder with the
// sticky bit where the set's files are another user's), none of its files
// moved yet, is left for its owner: with `standing` given the set is read as
// it stands, old and whole, and `standing` says why; without, the opening
// fails (ErrorKind::NotOwner).
Status readSetWhole(const std::filesystem::path& shp, const std::function<Result<bool>()>& read,
                    Status* standing = nullptr);

// A thread waiting for a set's lock is called back through its wait hook
// (setOtherProgramWaitHook, common/other_program_wait.h); a wait ends at its
// action's bound (ErrorKind::SetBusy) or at once when the hook says its
// window was closed (ErrorKind::Cancelled).

// Removes the spatial indexes of the set whose .shp is `shp` (.qix, .sbn and
// .sbx of its name, in any letter case): those beside `shp` and those beside
// the file it links to. swapSetFiles and finishSetSwap call it once the
// journal stands, before the renames: the indexes describe the shapes being
// replaced, and a reader that finds one searches those.
// An index that cannot be removed is left without a word: the set itself is
// whole either way.
void removeSpatialIndexes(const std::filesystem::path& shp);

// For tests that stop a swap after one of its steps, as a crash would: `seam`
// is called with the name of each step done ("flushed", "journal written",
// "journal in place", "recorded", "renamed " and the target's file name,
// "folders flushed", "journal removed", "lock released" when the set's lock
// of a swap goes; "created " and a new file's name when
// it is made, before its lock; "lock opened" each time the set's lock file
// is opened, before it is locked; "waiting for the lock" when another program
// holds the set; "without the lock " and the .shp's file name when
// readSetWhole goes on without the lock, before it looks for a change under
// way; "reading " and the .shp's file name before readSetWhole reads), and with the steps writers and readers report
// through passedSwapStep ("checked " and the .shp's name once an opening has read the headers, "read " and the .dbf's
// name once it has read the table). An empty function removes the seam.
void setSwapSeam(std::function<void(std::string_view step)> seam);

// Reports a step of a writer of a swap's new files to the seam ("copied " and
// the target's file name after a copy of a set's file); nothing without one.
void passedSwapStep(std::string_view step);

// For tests of storage that cannot lock: `fault` is asked, before each lock
// of a set's lock file, for an error number the lock fails with (0: it is
// tried). An empty function removes it.
void setLockFault(std::function<int()> fault);

// For tests of failures a test machine cannot make: `fault` is asked, before
// each folder of a swap is flushed to disk, for an error number the flush
// fails with (0: it is done). An empty function removes it.
void setSwapFlushFault(std::function<int(const std::filesystem::path& folder)> fault);

}  // namespace land::map
