#pragma once

#include <filesystem>
#include <string>

namespace land::testing {

// A fresh folder of its own under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    // Throws std::runtime_error when the folder cannot be made.
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The path of a file named `name` in the folder (not created).
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

}  // namespace land::testing
