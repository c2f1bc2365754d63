#pragma once
// Small shapefiles written through OGR for the window tests: square parcels
// with their parcel fields, and points.

#include <stdexcept>
#include <string>
#include <vector>

#include "common/testing/fixture_shapefile.h"

namespace land::desk::test {

struct ParcelRow {
    double x0, y0, x1, y1;  // the square's corners
    int shbando;
    int shthua;
    std::string kh2003;
    std::string tenchu;  // TCVN3 bytes
};

// Writes the rows to `path` through the shared fixture writer; throws when it fails.
inline void writeShapefile(const std::string& path, OGRwkbGeometryType type,
                           const std::vector<land::testing::FixtureField>& fields,
                           const std::vector<land::testing::FixtureRow>& rows) {
    if (Status written = land::testing::writeShapefile(path, type, fields, rows); !written)
        throw std::runtime_error(written.error());
}

// Writes parcels to `path` (a .shp): fields SHBANDO, SHTHUA (numbers), KH2003,
// TENCHU (texts) and DienTich (a number whose name is not upper case).
inline void writeParcels(const std::string& path, const std::vector<ParcelRow>& rows) {
    std::vector<land::testing::FixtureRow> records;
    for (const auto& r : rows)
        records.push_back({land::testing::squareWkt(r.x0, r.y0, r.x1, r.y1),
                           {r.shbando, r.shthua, r.kh2003, r.tenchu, (r.x1 - r.x0) * (r.y1 - r.y0)}});
    writeShapefile(path, wkbPolygon,
                   {{"SHBANDO", OFTInteger},
                    {"SHTHUA", OFTInteger},
                    {"KH2003", OFTString},
                    {"TENCHU", OFTString},
                    {"DienTich", OFTReal}},
                   records);
}

// Writes points with one number field ID (no text field).
inline void writePoints(const std::string& path, const std::vector<std::pair<double, double>>& points) {
    std::vector<land::testing::FixtureRow> records;
    for (auto [x, y] : points)
        records.push_back({land::testing::pointWkt(x, y), {static_cast<int>(records.size()) + 1}});
    writeShapefile(path, wkbPoint, {{"ID", OFTInteger}}, records);
}

// Four parcels in a 2 x 2 block of 100 m squares from (1000, 2000): parcel 3
// has no land-use code, parcel 4 the number 0.
inline std::vector<ParcelRow> blockOfFour() {
    return {
        {1000, 2000, 1100, 2100, 7, 1, "LUC", "Nguy\xd6n V\xa8n A"},
        {1100, 2000, 1200, 2100, 7, 2, "ONT", "Tr\xca\xd5n B"},
        {1000, 2100, 1100, 2200, 7, 3, "", "C"},
        {1100, 2100, 1200, 2200, 7, 0, "CLN", "D"},
    };
}

}  // namespace land::desk::test
