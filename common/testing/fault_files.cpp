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
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        m_why = stepFailed("mount --make-rprivate /");
        return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("landsuite-test", m_path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        m_why = stepFailed("mount tmpfs");
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk() {
    if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!m_base.empty()) std::filesystem::remove_all(m_base, ignored);
}

size_t SmallDisk::freeBytes() const {
    struct statvfs st {};
    if (::statvfs(m_path.c_str(), &st) != 0) return 0;
    return static_cast<size_t>(st.f_bavail) * st.f_frsize;
}

size_t SmallDisk::fillLeaving(size_t bytes) {
    const size_t free = freeBytes();
    if (free > bytes) {
        std::ofstream filler(m_path / ".filler", std::ios::binary | std::ios::app);
        const std::vector<char> block(free - bytes, '\0');
        filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return freeBytes();
}

namespace {
// The capabilities of the calling thread (the kernel's call: capabilities are
// per thread, and so is this change).
bool capabilities(bool set, __user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, &data) == 0;
}
}  // namespace

WithoutRootOverride::WithoutRootOverride() {
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::geteuid() != 0 || !capabilities(false, data)) return;
    m_saved = data[0].effective;
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (!capabilities(true, data)) m_saved.reset();
}

WithoutRootOverride::~WithoutRootOverride() {
    if (!m_saved) return;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (!capabilities(false, data)) return;
    data[0].effective = *m_saved;
    capabilities(true, data);
}

}  // namespace land::testing
