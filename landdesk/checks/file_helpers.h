#pragma once
// Landdesk's file routines: the folder part of a path, writing a report text,
// copying a file, and finding the program folder's own files. Paths use "/" on Linux and "\" in the stored layer tags
// and some user paths, so both count as folder separators here.

#include <string>
#include <string_view>

#include "common/result.h"

namespace land::desk {

// The folder part of a path: the text left of the last separator ("/" or "\"),
// the path's last character not counted, the separator itself left out.
// "/data/a.shp" gives "/data", "C:\data\" gives "C:", "/a.shp" gives "" (the
// root). A path with no separator before its last character has no folder and
// is a failure.
Result<std::string> GetFolder(std::string_view path);

// The path of `name` in `folder`, joined with "/" (an empty folder is the root).
std::string joinPath(std::string_view folder, std::string_view name);

// Writes `text` (bytes, TCVN3, written exactly as passed, no line end added) as
// the whole content of folder/name, creating or emptying the file. Fails with a
// message naming the file when it cannot be created or fully written; callers
// report that instead of announcing the report as done.
Status WriteTextFile(std::string_view text, std::string_view folder, std::string_view name);

// Copies the existing file `source` to folder/name, replacing a file of that
// name. Fails with a message when the source is missing or the copy fails.
// No window calls it: the KORAD export copies its files into the new files of
// its set's swap (copyToNewFile, common/map/data/new_file.h), which never
// write over the set it replaces.
Status CopyFileTo(std::string_view source, std::string_view name, std::string_view folder);

// The entry of `folder` whose name equals `name` without regard to letter case
// (the exact name first), as a full path; folder/name when there is none.
std::string findNoCase(std::string_view folder, std::string_view name);

}  // namespace land::desk
