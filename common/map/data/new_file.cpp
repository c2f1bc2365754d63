#include "common/map/data/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "common/system_reason.h"

namespace land::map {

namespace {

Status unwritable(const std::string& title, const std::filesystem::path& path, int error) {
    const std::string why = systemReason(error);
    return Status::failure(ErrorKind::Unwritable, title, path.string() + " cannot be written: " + why + ".", why);
}

// Writes all of `size` bytes, going on after a partial write; false with errno set.
bool writeAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The file descriptor of the reserved new file `path`, emptied; -1 with errno
// set. A link is not followed and a file with a second name is not written
// (EMLINK): the file was made by its swap, with one name, and emptying or
// writing a file that has another name elsewhere would change that file.
int openReserved(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (st.st_nlink != 1)
        error = EMLINK;
    else if (::ftruncate(fd, 0) != 0)
        error = errno;
    if (error == 0) return fd;
    ::close(fd);
    errno = error;
    return -1;
}

// Closes `fd`, and on a failure (`error` not 0, or the close failing) empties
// the file, so that a full disk gets its space back, and gives the failure.
Status finish(int fd, int error, const std::filesystem::path& path, const std::string& title) {
    if (error != 0) (void)::ftruncate(fd, 0);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return Status::success();
    return unwritable(title, path, error);
}

}  // namespace

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

Status writeNewFile(const std::filesystem::path& path, const unsigned char* data, size_t size,
                    const std::string& title) {
    const int fd = openReserved(path);
    if (fd < 0) return unwritable(title, path, errno);
    return finish(fd, writeAll(fd, data, size) ? 0 : errno, path, title);
}

Status copyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& title) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        const std::string why = systemReason(errno);
        return Status::failure(ErrorKind::Unreadable, from.filename().string(),
                               from.string() + " cannot be read: " + why + ".", why);
    }
    const int out = openReserved(to);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return unwritable(title, to, error);
    }
    std::vector<unsigned char> buffer(1 << 16);
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            ::close(in);
            (void)finish(out, error, to, title);
            const std::string why = systemReason(error);
            return Status::failure(ErrorKind::Unreadable, from.filename().string(),
                                   from.string() + " cannot be read: " + why + ".", why);
        }
        if (n == 0) break;
        if (!writeAll(out, buffer.data(), static_cast<size_t>(n))) {
            error = errno;
            break;
        }
    }
    ::close(in);
    return finish(out, error, to, title);
}

}  // namespace land::map
