/*
 * Snapshots of files and folders for tests that check something was left unchanged: fileState
 * pairs a file's bytes with its modification time, while folderNames and folderBytes list a
 * folder's entries.
 */
#include "common/testing/file_bytes.h"

#include <fstream>
#include <sstream>

namespace land::testing {

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

FileState fileState(const std::filesystem::path& file) {
    std::error_code ignored;
    // For a missing file the bytes are empty and, with the error ignored, the time is
    // file_time_type::min().
    return FileState{fileBytes(file), std::filesystem::last_write_time(file, ignored)};
}

std::set<std::string> folderNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::map<std::string, std::string> folderBytes(const std::filesystem::path& folder) {
    std::map<std::string, std::string> bytes;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        bytes[entry.path().filename().string()] = fileBytes(entry.path());
    return bytes;
}

}  // namespace land::testing
