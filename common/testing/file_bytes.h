#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace land::testing {

// The whole content of a file as its bytes; empty when it cannot be read.
std::string fileBytes(const std::filesystem::path& file);

// What a reader may not change in a file: its bytes and its modification time.
struct FileState {
    std::string bytes;
    std::filesystem::file_time_type modified;
    bool operator==(const FileState&) const = default;
};
FileState fileState(const std::filesystem::path& file);

// The names in a folder. Throws std::filesystem::filesystem_error when the
// folder cannot be listed (gone, not a folder), so that a folder that vanished
// never reads as one left as it was.
std::set<std::string> folderNames(const std::filesystem::path& folder);

// The bytes of every file in a folder, by name; throws as folderNames does.
std::map<std::string, std::string> folderBytes(const std::filesystem::path& folder);

}  // namespace land::testing
