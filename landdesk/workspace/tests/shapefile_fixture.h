#pragma once
// Small shapefiles written through OGR for the window tests: square parcels
// with their parcel fields, and points.

#include <gdal.h>
#include <ogrsf_frmts.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace land::desk::test {

struct ParcelRow {
    double x0, y0, x1, y1;  // the square's corners
    int shbando;
    int shthua;
    std::string kh2003;
    std::string tenchu;     // TCVN3 bytes
};

inline GDALDatasetUniquePtr createShapefile(const std::string& path) {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    return GDALDatasetUniquePtr(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
}

inline OGRLayer* createLayer(GDALDataset& ds, const char* name, OGRwkbGeometryType type) {
    const char* options[] = {"ENCODING=", nullptr};  // keep TCVN3 bytes as they are
    return ds.CreateLayer(name, nullptr, type, const_cast<char**>(options));
}

// Writes parcels to `path` (a .shp): fields SHBANDO, SHTHUA (numbers), KH2003,
// TENCHU (texts) and DienTich (a number whose name is not upper case).
inline void writeParcels(const std::string& path, const std::vector<ParcelRow>& rows) {
    auto ds = createShapefile(path);
    OGRLayer* layer = createLayer(*ds, "parcels", wkbPolygon);
    for (auto [name, type] : {std::pair{"SHBANDO", OFTInteger}, {"SHTHUA", OFTInteger}, {"KH2003", OFTString},
                              {"TENCHU", OFTString}, {"DienTich", OFTReal}}) {
        OGRFieldDefn field(name, type);
        layer->CreateField(&field);
    }
    for (const auto& r : rows) {
        OGRFeature feature(layer->GetLayerDefn());
        feature.SetField("SHBANDO", r.shbando);
        feature.SetField("SHTHUA", r.shthua);
        feature.SetField("KH2003", r.kh2003.c_str());
        feature.SetField("TENCHU", r.tenchu.c_str());
        feature.SetField("DienTich", (r.x1 - r.x0) * (r.y1 - r.y0));
        OGRLinearRing ring;
        ring.addPoint(r.x0, r.y0);
        ring.addPoint(r.x0, r.y1);
        ring.addPoint(r.x1, r.y1);
        ring.addPoint(r.x1, r.y0);
        ring.addPoint(r.x0, r.y0);
        OGRPolygon polygon;
        polygon.addRing(&ring);
        feature.SetGeometry(&polygon);
        if (layer->CreateFeature(&feature) != OGRERR_NONE) throw std::runtime_error("cannot write " + path);
    }
}

// Writes points with one number field ID (no text field).
inline void writePoints(const std::string& path, const std::vector<std::pair<double, double>>& points) {
    auto ds = createShapefile(path);
    OGRLayer* layer = createLayer(*ds, "points", wkbPoint);
    OGRFieldDefn field("ID", OFTInteger);
    layer->CreateField(&field);
    int id = 1;
    for (auto [x, y] : points) {
        OGRFeature feature(layer->GetLayerDefn());
        feature.SetField("ID", id++);
        OGRPoint point(x, y);
        feature.SetGeometry(&point);
        if (layer->CreateFeature(&feature) != OGRERR_NONE) throw std::runtime_error("cannot write " + path);
    }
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
