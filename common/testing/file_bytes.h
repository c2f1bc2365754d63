#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

// The names in a folder, sorted.
std::vector<std::string> folderNames(const std::filesystem::path& folder);

}  // namespace land::testing
