#pragma once
// A data connection: the folder the programs find datasets in. `Database` is a
// folder of shapefiles, or "[CAD]" followed by a folder of DGN drawings.

#include <memory>
#include <string>
#include <string_view>

#include "common/map/data/geo_dataset.h"

namespace land::map {

class DataConnection {
public:
    std::string Database;

    // True when `Database` names a folder that can be read; lastError() says why not.
    bool Connect();
    bool Connected() const { return m_connected; }

    // The dataset named `name`, with or without its extension (".shp", or
    // ".dgn" on a "[CAD]" connection), found without regard to letter case.
    // Null when there is none or it cannot be opened; lastError() then says
    // which and why. Requires a successful Connect.
    std::shared_ptr<GeoDataset> FindGeoDataset(std::string_view name);

    // Why the last Connect or FindGeoDataset failed: its kind, the file or
    // folder concerned and the reason; a success after one that worked.
    const Status& lastFailure() const { return m_lastFailure; }
    const std::string& lastError() const { return m_lastFailure.error(); }

private:
    bool m_connected = false;
    bool m_cad = false;
    std::string m_folder;
    Status m_lastFailure = Status::success();
};

}  // namespace land::map
