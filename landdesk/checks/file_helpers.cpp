/*
 * Path helpers for the checks. They split off a folder, join with "/", write or copy files while
 * returning failures as a Status whose message names the file, and find a file by exact name
 * before falling back to a case-insensitive scan.
 */
#include "landdesk/checks/file_helpers.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/values.h"

namespace land::desk {

namespace fs = std::filesystem;

Result<std::string> GetFolder(std::string_view path) {
    // A path shorter than 2 characters cannot have a separator before its last character.
    if (path.size() < 2) return Result<std::string>::failure("Không tách được thư mục của: " + std::string(path));
    // The last character is not counted, so "C:\data\" loses its last component.
    const std::string_view head = path.substr(0, path.size() - 1);
    const size_t sep = head.find_last_of("/\\");
    // For example, "a.shp" has no separator and fails, while "/a.shp" finds one at index 0 and
    // gives "".
    if (sep == std::string_view::npos)
        return Result<std::string>::failure("Không tách được thư mục của: " + std::string(path));
    return std::string(head.substr(0, sep));
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // Always adds "/", so folder "C:" and name "x" give "C:/x".
    path += '/';
    path += name;
    return path;
}

Status WriteTextFile(std::string_view text, std::string_view folder, std::string_view name) {
    const std::string path = joinPath(folder, name);
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // The deleter closes the file on each early return.
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wb"));
    if (!file) return Status::failure("Không ghi được tệp " + path);
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
        return Status::failure("Không ghi được tệp " + path);
    // Releasing first stops the deleter from closing the file a second time. The fclose result
    // also catches buffered bytes that could not be flushed.
    if (std::fclose(file.release()) != 0) return Status::failure("Không ghi được tệp " + path);
    return Status::success();
}

Status CopyFileTo(std::string_view source, std::string_view name, std::string_view folder) {
    const std::string target = joinPath(folder, name);
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing, and the system's
    // message becomes the Status detail.
    fs::copy_file(fs::path(std::string(source)), fs::path(target), fs::copy_options::overwrite_existing, ec);
    if (ec)
        return Status::failure(ErrorKind::Other, {}, "Không chép được " + std::string(source) + " sang " + target,
                               ec.message());
    return Status::success();
}

std::string findNoCase(std::string_view folder, std::string_view name) {
    const std::string exact = joinPath(folder, name);
    std::error_code ec;
    // An error from exists counts as "not found" and leads on to the scan.
    if (fs::exists(exact, ec)) return exact;
    // The scan stops at the first iteration error, and the exact path is then returned.
    for (fs::directory_iterator it(std::string(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // Returns the first match in directory order.
        if (EqualsNoCase(entry, name)) return it->path().string();
    }
    return exact;
}

}  // namespace land::desk
