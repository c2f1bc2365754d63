#pragma once

#include <filesystem>
#include <string>

namespace land::testing {

// The whole content of a file as its bytes; empty when it cannot be read.
std::string fileBytes(const std::filesystem::path& file);

}  // namespace land::testing
