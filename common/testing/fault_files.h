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
    // Mounts the disk again read only, as a CD or a read-only share: every
    // write to it fails (EROFS), also for root. False when refused.
    bool makeReadOnly();

private:
    std::filesystem::path m_base;
    std::filesystem::path m_path;
    std::string m_why;
    bool m_mounted = false;
};

// A copy of a file alone where it cannot be written: a read-only file in a
// folder of its own, a file in a read-only folder, or a file on a read-only
// mount (a CD, a read-only share), which needs the right to mount as SmallDisk
// does. Write through it with WithoutRootOverride, as a user does.
class ReadOnlyCopy {
public:
    enum class Storage { File, Folder, Mount };
    static constexpr Storage kStorages[] = {Storage::File, Storage::Folder, Storage::Mount};
    static const char* name(Storage storage);

    // The copy of file under the name it has, in a fresh folder under `under`
    // (on a mount of its own for Storage::Mount).
    ReadOnlyCopy(Storage storage, const std::filesystem::path& file, const std::filesystem::path& under);
    ~ReadOnlyCopy();
    ReadOnlyCopy(const ReadOnlyCopy&) = delete;
    ReadOnlyCopy& operator=(const ReadOnlyCopy&) = delete;

    // Empty when the copy is in place.
    const std::string& whyUnavailable() const { return m_why; }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path folder() const { return m_path.parent_path(); }

private:
    Storage m_storage;
    std::optional<SmallDisk> m_disk;
    std::filesystem::path m_path;
    std::string m_why;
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
