#pragma once

#include "common/result.h"

#include <filesystem>
#include <string>

namespace land::samples {

// A folder in GDAL's memory file system (/vsimem) where a writer lets a GDAL
// driver build its files, then saves them to disk in one write each. The
// drivers write record by record with many small seeks, which on disk takes
// longer than all the rest of the work. The folder and its files are removed
// with the object.
class MemoryFolder {
public:
    MemoryFolder();
    ~MemoryFolder();
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;

    // The /vsimem path of a file of this folder.
    std::string path(const std::string& name) const;
    // Removes a file of this folder.
    void remove(const std::string& name) const;
    // Writes every file of this folder into dir, replacing files of the same
    // names; fails with the file that could not be written.
    Status saveTo(const std::filesystem::path& dir) const;

private:
    std::string m_path;
};

}  // namespace land::samples
