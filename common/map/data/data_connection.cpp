/*
 * Connect checks the folder named by Database, where a "[CAD]" prefix switches lookups to DGN
 * drawings, and sets the connected flag. FindGeoDataset then finds a file in that folder without
 * regard to case and opens it as a shapefile or a DGN dataset. Each call records its outcome in
 * m_lastFailure, and a success replaces an earlier failure. FindGeoDataset refuses to run until a
 * Connect has succeeded.
 */
#include "common/map/data/data_connection.h"

#include <filesystem>
#include <system_error>

#include "common/layer_tag.h"
#include "common/map/shapefile/shapefile_files.h"
#include "common/values.h"

namespace land::map {

namespace {
bool endsWithNoCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}
}  // namespace

bool DataConnection::Connect() {
    // Cleared first, so a failed reconnect leaves the connection unusable.
    m_connected = false;
    std::string_view database = Database;
    m_cad = database.substr(0, kCadPrefix.size()) == kCadPrefix;
    if (m_cad) database.remove_prefix(kCadPrefix.size());
    m_folder = std::string(database);
    std::error_code ec;
    if (m_folder.empty() || !std::filesystem::is_directory(m_folder, ec)) {
        m_lastFailure = Status::failure(ErrorKind::Missing, m_folder, "The folder " + m_folder + " cannot be found.");
        return false;
    }
    // Opening an iterator proves the folder can be listed, which is_directory alone does not.
    std::filesystem::directory_iterator probe(m_folder, ec);
    if (ec) {
        m_lastFailure =
            Status::failure(ErrorKind::Unreadable, m_folder,
                            "The folder " + m_folder + " cannot be read: " + ec.message() + ".", ec.message());
        return false;
    }
    m_lastFailure = Status::success();
    m_connected = true;
    return true;
}

std::shared_ptr<GeoDataset> DataConnection::FindGeoDataset(std::string_view name) {
    if (!m_connected) {
        m_lastFailure = Status::failure("The data connection is not connected.");
        return nullptr;
    }
    const std::string_view extension = m_cad ? ".dgn" : ".shp";
    // The extension is added only when missing: "thua" searches for "thua.shp", while "THUA.SHP"
    // is searched for as given.
    const std::string fileName =
        endsWithNoCase(name, extension) ? std::string(name) : std::string(name) + std::string(extension);
    auto path = findNoCase(m_folder, fileName);
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
        m_lastFailure =
            Status::failure(ErrorKind::Missing, fileName, "There is no " + fileName + " in " + m_folder + ".");
        return nullptr;
    }
    auto opened = m_cad ? GeoDataset::openDgn(*path) : GeoDataset::openShapefile(*path);
    if (!opened) {
        m_lastFailure = opened.status();
        return nullptr;
    }
    m_lastFailure = Status::success();
    return std::move(opened).value();
}

}  // namespace land::map
