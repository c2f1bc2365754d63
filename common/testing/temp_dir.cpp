#include "common/testing/temp_dir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace land::testing {

TempDir::TempDir() {
    // mkdtemp makes a name no other test program running at the same time has.
    std::string pattern = (std::filesystem::temp_directory_path() / "landsuite-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder in " + pattern);
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace land::testing
