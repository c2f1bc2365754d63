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

// The journal of the set whose .shp is `shp`: beside it, its name followed by
// "-journal".
std::filesystem::path setSwapJournal(const std::filesystem::path& shp);

// Gives each fresh file the mode of the file it replaces, flushes them and
// their folders, records the swap in the journal of `shp`, renames the fresh
// files into place, flushes the folders and removes the journal. A failure
// before the journal stands removes the fresh files and leaves every target as
// it was; a rename that fails after it leaves the journal and the fresh files,
// so that the next opening of the set finishes the swap. The error names the
// file and the reason.
Status swapSetFiles(const std::filesystem::path& shp, const std::vector<SwapFile>& files);

// Finishes the swap that the journal of `shp` records, when there is one: the
// fresh files still there are renamed into place and the journal removed.
// Fails, naming the file, when that cannot be done: the set may then be part
// old, part new, and must not be read.
Status finishSetSwap(const std::filesystem::path& shp);

// For tests that stop a swap after one of its steps, as a crash would: `seam`
// is called with the name of each step done ("flushed", "recorded", "renamed "
// and the target's file name, "folders flushed", "journal removed"). An empty
// function removes the seam.
void setSwapSeam(std::function<void(std::string_view step)> seam);

}  // namespace land::map
