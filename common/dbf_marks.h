#pragma once
// The deletion marks of a dBASE (.dbf) table. A record deleted by dBASE and
// the programs that follow it is still in the file, marked with '*' in its
// first byte, until the table is packed. Such a record is not a record of the
// table: GDAL skips it, as other GIS programs do, and our readers count on
// knowing where it was.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace land {

// The 0-based numbers of the records of `dbf` that carry the deletion mark,
// ascending. An error when the file cannot be read or its header does not
// describe the records it holds.
Result<std::vector<size_t>> dbfDeletedRecords(const std::filesystem::path& dbf);
// The same for a table already read whole into memory; `name` is its file
// name, for the error.
Result<std::vector<size_t>> dbfDeletedRecords(const unsigned char* table, size_t size, const std::string& name);

}  // namespace land
