#pragma once
// Parcel shapefiles written through OGR into a temporary folder, opened as
// map layers, for the widget tests.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/map/data/map_layer.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"

namespace land::map::testing {

struct ParcelRow {
    std::string wkt;
    std::string kh2003;
    int shthua = 0;
};

// Writes `name`.shp with fields KH2003 (text) and SHTHUA (integer) and opens
// it as a layer named `name`.
inline std::shared_ptr<MapLayer> parcelLayer(const std::filesystem::path& folder, const std::string& name,
                                             const std::vector<ParcelRow>& rows, OGRwkbGeometryType type = wkbPolygon) {
    const std::string path = (folder / (name + ".shp")).string();
    std::vector<land::testing::FixtureRow> records;
    for (const auto& row : rows) records.push_back({row.wkt, {row.kh2003, row.shthua}});
    if (!land::testing::writeShapefile(path, type, {{"KH2003", OFTString, 10}, {"SHTHUA", OFTInteger}}, records).ok())
        return nullptr;
    auto dataset = GeoDataset::openShapefile(path);
    if (!dataset) return nullptr;
    auto layer = std::make_shared<MapLayer>(dataset.value());
    layer->Name = name;
    return layer;
}

}  // namespace land::map::testing
