#pragma once
// A DGN (V7) drawing of lines and line strings read from its bytes: the
// elements are located once when the drawing is opened, and each element's
// shape and header fields are decoded when first used, as GDAL's DGN reader
// gives them. A drawing holding any other kind of graphic element (text,
// arcs, shapes, cells, complex chains) is not taken: GDAL reads it whole.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "common/map/data/feature_table.h"
#include "common/map/shapefile/file_bytes.h"

class OGRLayer;

namespace land::map {

class DgnStore : public FeatureSource {
public:
    // What opening found: the store and the box of every feature.
    struct Opened {
        std::shared_ptr<DgnStore> store;
        std::vector<Envelope> boxes;
        bool hasZ = false;
        double zMin = 0, zMax = 0;
    };

    // Reads the drawing at `path`, whose fields `fields` are those of GDAL's
    // layer `gdal` over the same file. Nothing when the drawing holds elements
    // this reader does not take, or when its first feature does not read as
    // GDAL reads it: the caller then reads the drawing through GDAL.
    static std::optional<Opened> open(const std::filesystem::path& path, const std::vector<FieldDef>& fields, OGRLayer& gdal);

    GeosGeometryPtr build(size_t index) const override;
    Stored storedCoordinates(size_t index, std::vector<double>& xy) const override;
    // The header fields (Type, Level, GraphicGroup, ColorIndex, Weight, Style)
    // and Text (empty for lines) are decoded here; the others (linkages) are
    // read through GDAL when first asked for.
    std::vector<Value> column(int field) const override;

private:
    enum class Column { Type, Level, GraphicGroup, ColorIndex, Weight, Style, Text, ByGdal };
    // The vertices of the element of `feature`, in map units: x, y pairs, and
    // the z of each in `z` when given and the drawing is 3D.
    void vertices(size_t feature, std::vector<double>& xy, std::vector<double>* z) const;
    Value headerValue(size_t feature, Column column) const;

    std::filesystem::path m_path;
    FileBytes m_bytes;
    std::vector<uint32_t> m_elements;  // by feature: the element's offset in the file
    std::vector<uint32_t> m_ids;       // by feature: the element's number, GDAL's feature id
    std::vector<FieldDef> m_fields;
    std::vector<Column> m_columns;     // by field: how it is read
    int m_dimension = 2;
    double m_scale = 1;
    double m_origin[3] = {0, 0, 0};
};

}  // namespace land::map
