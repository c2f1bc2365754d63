/*
 * Each parcelLayer call writes one shapefile in a single pass, closes it, and only then reopens it
 * through GeoDataset::openShapefile, so the layer reads what went to disk. TempFolder gives each
 * instance in a process its own folder and removes it on destruction.
 */
#pragma once
// Parcel shapefiles written through OGR into a temporary folder, opened as
// map layers, for the widget tests.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/map/map_layer.h"

namespace land::map::testing {

// One feature to write: its geometry as WKT and its KH2003 and SHTHUA values.
struct ParcelRow {
    std::string wkt;
    std::string kh2003;
    int shthua = 0;
};

class TempFolder {
public:
    TempFolder() {
        // The process id keeps concurrent test processes apart; the counter keeps the folders of
        // one process apart.
        m_path = std::filesystem::temp_directory_path() /
                 ("landmap-draw-" + std::to_string(::getpid()) + "-" + std::to_string(s_next++));
        std::filesystem::create_directories(m_path);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempFolder() { std::error_code ec; std::filesystem::remove_all(m_path, ec); }
    const std::filesystem::path& path() const { return m_path; }

private:
    static inline int s_next = 0;
    std::filesystem::path m_path;
};

// Writes `name`.shp with fields KH2003 (text) and SHTHUA (integer) and opens
// it as a layer named `name`.
inline std::shared_ptr<MapLayer> parcelLayer(const std::filesystem::path& folder, const std::string& name,
                                             const std::vector<ParcelRow>& rows, OGRwkbGeometryType type = wkbPolygon) {
    GDALAllRegister();
    const std::string path = (folder / (name + ".shp")).string();
    {
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        GDALDatasetUniquePtr ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRLayer* layer = ds->CreateLayer(name.c_str(), nullptr, type, nullptr);
        OGRFieldDefn kh("KH2003", OFTString);
        kh.SetWidth(10);
        layer->CreateField(&kh);
        OGRFieldDefn so("SHTHUA", OFTInteger);
        layer->CreateField(&so);
        for (const auto& row : rows) {
            OGRFeatureUniquePtr f(OGRFeature::CreateFeature(layer->GetLayerDefn()));
            f->SetField("KH2003", row.kh2003.c_str());
            f->SetField("SHTHUA", row.shthua);
            OGRGeometry* g = nullptr;
            OGRGeometryFactory::createFromWkt(row.wkt.c_str(), nullptr, &g);
            f->SetGeometryDirectly(g);
            // A feature OGR refuses makes the call return nullptr, and the partly written file
            // stays in the folder.
            if (layer->CreateFeature(f.get()) != OGRERR_NONE) return nullptr;
        }
    }
    auto dataset = GeoDataset::openShapefile(path);
    // An empty result from openShapefile also yields nullptr.
    if (!dataset) return nullptr;
    auto layer = std::make_shared<MapLayer>(dataset.value());
    // The layer takes the file's stem as its name, the same name the OGR layer was given.
    layer->Name = name;
    return layer;
}

}  // namespace land::map::testing
