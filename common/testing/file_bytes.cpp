#include "common/testing/file_bytes.h"

#include <algorithm>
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
    return FileState{fileBytes(file), std::filesystem::last_write_time(file, ignored)};
}

std::vector<std::string> folderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace land::testing
