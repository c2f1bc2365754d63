/*
 * Reads a whole file into one buffer it owns. Files of 2 MiB or more go into anonymous memory,
 * rounded up to whole 2 MiB pages and advised toward huge pages. Smaller files, or any file whose
 * mapping fails, go into new[] memory. MappedRelease records which of the two was used, so the
 * deleter frees the memory the matching way.
 */
#include "common/map/shapefile/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace land::map {

// A nonzero length marks memory from mmap, which is unmapped whole by that rounded length; zero
// means the memory came from new[].
void MappedRelease::operator()(unsigned char* p) const {
    if (mapped)
        ::munmap(p, mapped);
    else
        delete[] p;
}

Result<FileBytes> FileBytes::read(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const std::string why = std::error_code(errno, std::generic_category()).message();
        if (fd >= 0) ::close(fd);
        return Status::failure(ErrorKind::Unreadable, path.filename().string(),
                               "Cannot read " + path.filename().string() + ".", why);
    }
    FileBytes bytes;
    const auto size = static_cast<size_t>(st.st_size);
    // 2 << 20 is 2 MiB, the page size the mapping is advised toward.
    constexpr size_t kHugePage = size_t{2} << 20;
    if (size >= kHugePage) {
        // Rounded up to whole 2 MiB pages: a 5 MiB file maps (5 + 2 - 1) / 2 = 3 pages, which is 6
        // MiB.
        const size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            ::madvise(p, mapped, MADV_HUGEPAGE);
            bytes.m_data =
                std::unique_ptr<unsigned char[], MappedRelease>(static_cast<unsigned char*>(p), MappedRelease{mapped});
        }
    }
    // Also taken when the mapping failed. At least one byte is allocated, so an empty file still
    // has a buffer.
    if (!bytes.m_data)
        bytes.m_data = std::unique_ptr<unsigned char[], MappedRelease>(new unsigned char[std::max<size_t>(1, size)],
                                                                       MappedRelease{});
    size_t done = 0;
    while (done < static_cast<size_t>(st.st_size)) {
        const ssize_t n = ::read(fd, bytes.m_data.get() + done, static_cast<size_t>(st.st_size) - done);
        // A read interrupted by a signal is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a file cut short since: what was read is what there is
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.m_size = done;
    return bytes;
}

}  // namespace land::map
