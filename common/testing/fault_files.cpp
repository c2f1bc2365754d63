/*
 * Sets up file-system faults for tests on Linux. SmallDisk makes a temporary folder, moves the
 * calling thread into a private mount namespace and mounts a size-limited tmpfs there; filling and
 * remounting read only act on that mount. ReadOnlyCopy puts a copy of a file where it cannot be
 * written in one of three ways, using a SmallDisk for the mount. WithoutRootOverride drops the
 * calling thread's capabilities that let root pass file modes and restores them when it goes.
 */
#include "common/testing/fault_files.h"

#include <linux/capability.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "common/system_reason.h"

namespace land::testing {

namespace {
// What failed at `step`, with the system's reason.
std::string stepFailed(const char* step) { return std::string(step) + ": " + systemReason(errno); }
}  // namespace

// Each failing step leaves its reason in m_why and returns; m_base is set before the mount, so the
// destructor still removes the temporary folder.
SmallDisk::SmallDisk(size_t bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "landsuite-disk-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        m_why = stepFailed("mkdtemp");
        return;
    }
    m_base = pattern;
    m_path = m_base / "disk";
    std::filesystem::create_directory(m_path);
    // The thread's own mount namespace, its mounts private to it, so that the
    // disk is seen by no other program (and no other thread of this one).
    if (::unshare(CLONE_NEWNS) != 0) {
        m_why = stepFailed("unshare(CLONE_NEWNS)");
        return;
    }
    // Making / recursively private keeps the tmpfs mount below from spreading to the namespace the
    // thread came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        m_why = stepFailed("mount --make-rprivate /");
        return;
    }
    // For example bytes 65536 gives "size=65536,mode=0755".
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("landsuite-test", m_path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        m_why = stepFailed("mount tmpfs");
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH unmounts even while files on the disk are still open, so remove_all then works on
    // a plain folder.
    if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!m_base.empty()) std::filesystem::remove_all(m_base, ignored);
}

size_t SmallDisk::freeBytes() const {
    struct statvfs st {};
    if (::statvfs(m_path.c_str(), &st) != 0) return 0;
    // The space an unprivileged writer may use: available blocks times the fragment size; 0 when
    // statvfs fails.
    return static_cast<size_t>(st.f_bavail) * st.f_frsize;
}

// Appends free - bytes zero bytes to .filler in one write, e.g. 100000 free and bytes 4096 writes
// 95904; the result is measured again because tmpfs counts whole pages.
size_t SmallDisk::fillLeaving(size_t bytes) {
    const size_t free = freeBytes();
    if (free > bytes) {
        std::ofstream filler(m_path / ".filler", std::ios::binary | std::ios::app);
        const std::vector<char> block(free - bytes, '\0');
        filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return freeBytes();
}

bool SmallDisk::makeReadOnly() {
    return m_mounted && ::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// A label for each storage kind, for naming test cases.
const char* ReadOnlyCopy::name(Storage storage) {
    switch (storage) {
    case Storage::File: return "read-only file";
    case Storage::Folder: return "read-only folder";
    case Storage::Mount: return "read-only mount";
    }
    return "";
}

ReadOnlyCopy::ReadOnlyCopy(Storage storage, const std::filesystem::path& file, const std::filesystem::path& under)
    : m_storage(storage) {
    namespace fs = std::filesystem;
    fs::path folder = under / "read-only";
    if (storage == Storage::Mount) {
        std::error_code ec;
        // The disk is the file's size plus 1 MiB of room.
        m_disk.emplace(fs::file_size(file, ec) + (1 << 20));
        if (!m_disk->whyUnavailable().empty()) {
            m_why = m_disk->whyUnavailable();
            return;
        }
        folder = m_disk->path();
    } else {
        fs::create_directory(folder);
    }
    m_path = folder / file.filename();
    // copy_file throws when the copy cannot be made, for instance when the target already exists.
    fs::copy_file(file, m_path);
    switch (storage) {
    case Storage::File:
        // File: the copy gets mode 0444. Folder: the folder becomes 0500, so the copy reads but no
        // entry can be made, renamed or removed there. Mount: the whole disk is remounted read
        // only.
        fs::permissions(m_path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
    case Storage::Folder: fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); break;
    case Storage::Mount:
        if (!m_disk->makeReadOnly()) m_why = stepFailed("mount -o remount,ro");
        break;
    }
}

ReadOnlyCopy::~ReadOnlyCopy() {
    // For File and Folder the folder's owner rights come back first, since remove_all cannot
    // delete entries of a 0500 folder; a Mount's files go when m_disk unmounts and removes its
    // disk.
    if (m_storage == Storage::Mount || m_path.empty()) return;  // the disk goes with its files
    std::error_code ignored;
    std::filesystem::permissions(folder(), std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder(), ignored);
}

namespace {
// The capabilities of the calling thread (the kernel's call: capabilities are
// per thread, and so is this change).
bool capabilities(bool set, __user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3]) {
    // A version 3 header with pid 0 names the calling thread; data holds two 32-bit words, and
    // both capabilities changed here lie in the first.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, &data) == 0;
}
}  // namespace

// Only root whose capabilities could be read is changed; m_saved stays empty otherwise, and then
// the destructor does nothing.
WithoutRootOverride::WithoutRootOverride() {
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::geteuid() != 0 || !capabilities(false, data)) return;
    m_saved = data[0].effective;
    // Only the effective set is cleared; the permitted set keeps both capabilities, which lets the
    // destructor raise them again.
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (!capabilities(true, data)) m_saved.reset();
}

// Reads the current words again and puts back only the saved effective word, leaving the other
// fields as they are now.
WithoutRootOverride::~WithoutRootOverride() {
    if (!m_saved) return;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (!capabilities(false, data)) return;
    data[0].effective = *m_saved;
    capabilities(true, data);
}

}  // namespace land::testing
