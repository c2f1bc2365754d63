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

}  // namespace land::testing
