#pragma once
// Faults of the file system made for a test: a disk that fills up and a folder
// the test cannot write in, also when the tests run as root.

#include <filesystem>
#include <optional>
#include <string>

namespace land::testing {

// A small file system of its own (a tmpfs) mounted on a fresh folder, seen
// only by the calling thread, which moves into a mount namespace of its own
// for it. Needs the right to mount (root, as the test machines run);
// whyUnavailable() says why not, for LAND_CANNOT_SET_UP (required.h).
class SmallDisk {
public:
    // A disk of `bytes` (rounded up to whole pages by the kernel).
    explicit SmallDisk(size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when the disk is mounted.
    const std::string& whyUnavailable() const { return m_why; }
    const std::filesystem::path& path() const { return m_path; }
    // Fills the disk with a file of its own until at most `bytes` are left
    // free; the free space reached (the kernel counts whole pages).
    size_t fillLeaving(size_t bytes);
    // The bytes still free on the disk.
    size_t freeBytes() const;

private:
    std::filesystem::path m_base;
    std::filesystem::path m_path;
    std::string m_why;
    bool m_mounted = false;
};

// While it lives, the calling thread no longer writes past the modes of files
// and folders as root does: a folder of mode 0555 refuses it as it refuses
// any user. Does nothing for a user who is not root.
class WithoutRootOverride {
public:
    WithoutRootOverride();
    ~WithoutRootOverride();
    WithoutRootOverride(const WithoutRootOverride&) = delete;
    WithoutRootOverride& operator=(const WithoutRootOverride&) = delete;

private:
    std::optional<unsigned> m_saved;
};

}  // namespace land::testing
