#pragma once
// Writing the new files of a set, so that a failure says the system's reason
// (a full disk, no permission) and names the set: the standard library's file
// copy reports a copy cut short by a full disk as an input/output error, and a
// stream says nothing at all.

#include <cstddef>
#include <filesystem>
#include <string>

#include "common/result.h"

namespace land::map {

// Writes `size` bytes as the contents of `path`, a new file its swap has
// reserved (FreshFiles, common/map/data/set_swap.h). A failure is of kind
// Unwritable naming `title` (the file or set as the user knows it), with the
// system's reason; the file is then left empty, and its swap removes it.
Status writeNewFile(const std::filesystem::path& path, const unsigned char* data, size_t size,
                    const std::string& title);

// Copies `from` into the reserved new file `to`, as writeNewFile.
Status copyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& title);

// Removes the file `path` when it can: a file that is gone already, or that
// cannot be removed, is left as it is without a word (a left-over work file
// or index that nothing reads any more).
void removeQuietly(const std::filesystem::path& path);

}  // namespace land::map
