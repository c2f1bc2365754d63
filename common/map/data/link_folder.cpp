/*
 * Makes a uniquely named folder in the system's temporary directory and puts symbolic links to
 * absolute target paths in it. The destructor removes the folder and its links. Failures are
 * returned as Unwritable statuses that carry the system's reason.
 */
#include "common/map/data/link_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "common/system_reason.h"

namespace land::map {

Result<std::unique_ptr<LinkFolder>> LinkFolder::create() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "landmap-XXXXXX").string();
    if (ec) pattern = "/tmp/landmap-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so pattern becomes the path of the created folder.
    if (!mkdtemp(pattern.data())) {
        const std::string why = systemReason(errno);
        return Status::failure(ErrorKind::Unwritable, pattern,
                               "Cannot create a temporary folder in " + pattern + ": " + why + ".", why);
    }
    return std::unique_ptr<LinkFolder>(new LinkFolder(pattern));
}

LinkFolder::~LinkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);  // removes the links, not their targets
}

Result<std::filesystem::path> LinkFolder::link(const std::filesystem::path& target, const std::string& name) {
    std::error_code ec;
    const std::filesystem::path at = m_folder / name;
    // Any existing entry is removed first. Its error is ignored, since there is normally nothing
    // there.
    std::filesystem::remove(at, ec);
    const std::filesystem::path absolute = std::filesystem::absolute(target, ec);
    // If absolute failed, the target is linked as given; create_symlink then overwrites ec.
    std::filesystem::create_symlink(ec ? target : absolute, at, ec);
    if (ec)
        return Status::failure(ErrorKind::Unwritable, target.filename().string(),
                               "Cannot link " + target.string() + ": " + ec.message() + ".", ec.message());
    return at;
}

}  // namespace land::map
