#pragma once
// A private temporary folder of symbolic links to a dataset's files under
// fixed ASCII names. OGR then finds every sidecar whatever the letter case of
// the real names, and sees the .shp and the .dbf apart when they must be read
// apart; reads and in-place writes go through the links to the real files.
// The folder and its links (never the files) are removed with the object.

#include <filesystem>
#include <memory>

#include "common/result.h"

namespace land::map {

class LinkFolder {
public:
    static Result<std::unique_ptr<LinkFolder>> create();
    ~LinkFolder();
    LinkFolder(const LinkFolder&) = delete;
    LinkFolder& operator=(const LinkFolder&) = delete;

    // Makes (or replaces) the link `name` to `target`; gives the link's path.
    Result<std::filesystem::path> link(const std::filesystem::path& target, const std::string& name);
    const std::filesystem::path& folder() const { return m_folder; }

private:
    explicit LinkFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    std::filesystem::path m_folder;
};

}  // namespace land::map
