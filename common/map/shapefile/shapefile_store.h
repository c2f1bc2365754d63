#pragma once
// The stored bytes of a shapefile, read once when it is opened, from which a
// FeatureTable decodes the shapes and field values it is asked for. The
// decoding gives what GDAL's shapefile reader gives for the same bytes; a
// record laid out in a way this reader does not take (a ring left open, a
// part with too few points, a coordinate that is not a number, a shape type
// other than the file's) is read through a fallback reader (GDAL's, see
// common/map/data/gdal_adapter.h) when the file is opened, and a field of a
// type it does not decode (dates) likewise. No GDAL here.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/map/data/feature_table.h"
#include "common/map/shapefile/dbf_cells.h"
#include "common/map/shapefile/file_bytes.h"
#include "common/map/shapefile/shapefile_files.h"
#include "common/result.h"

namespace land::map {

// Groups the closed `rings` of one polygon record into polygons with their
// holes; each ring holds its points' x, y (and z when `hasZ`) in turn.
using RingGrouper = GeosGeometryPtr (*)(const std::vector<std::vector<double>>& rings, bool hasZ);

// What the reader leaves to another reader of the same files.
struct ShapefileFallback {
    // The shape of record `record`: null when the record holds no shape or an
    // empty one, nothing when it cannot be read.
    std::function<std::optional<GeosGeometryPtr>(size_t record)> shape;
    // Field `field` of .dbf record `record` as text: Null when blank, nothing
    // when the record cannot be read.
    std::function<std::optional<Value>(size_t record, int field)> text;
    // Kept by the store: called whenever a polygon of several rings is built.
    RingGrouper groupRings = nullptr;
};

class ShapefileStore : public FeatureSource {
public:
    using Decode = DbfDecode;

    // What opening found: the store, the envelope of every feature, the Z range
    // of the shapes and the shapes GDAL read (by feature).
    struct Opened {
        std::shared_ptr<ShapefileStore> store;
        std::vector<Envelope> boxes;
        std::vector<std::pair<size_t, GeosGeometryPtr>> readByGdal;
        double zMin = 0, zMax = 0;
        bool hasZRange = false;
    };

    // Reads the .shp of `files` (its records where `files` found them) beside
    // `dbf`, the .dbf read whole. `records` gives each feature's record number
    // (empty: the feature number is the record number); `fields` and
    // `decodes` describe the .dbf's fields as GDAL typed them; `fallback`
    // reads what this reader leaves to another. Nothing when the .dbf's
    // layout is not one this reader takes: the caller then reads the whole
    // file through GDAL. Either way a .shx that disagrees with the .shp's
    // record headers (ShxAgreement) fails the open as damaged, naming the .shx.
    static Result<std::optional<Opened>> open(const ShapefileFiles& files, FileBytes dbf, std::vector<size_t> records,
                                              size_t features, const std::vector<FieldDef>& fields,
                                              const std::vector<Decode>& decodes, const ShapefileFallback& fallback,
                                              bool polygons);

    GeosGeometryPtr build(size_t index) const override;
    Stored storedCoordinates(size_t index, std::vector<double>& xy) const override;
    GeosGeometryPtr buildAsStored(size_t index) const override;
    std::vector<Value> column(int field) const override;

private:
    struct Field {
        size_t offset = 0;
        size_t width = 0;
        Decode decode = Decode::Text;
    };
    size_t recordOf(size_t feature) const { return m_records.empty() ? feature : m_records[feature]; }
    // The content of the record of `feature` in the .shp (after its 8-byte header).
    std::string_view content(size_t feature) const;
    // Whether the one ring of polygon `feature`, whose x, y pairs `xy` holds,
    // is certainly valid as stored; worked out once per feature.
    bool simpleRing(size_t feature, const std::vector<double>& xy) const;

    FileBytes m_shp;
    std::vector<std::pair<size_t, size_t>> m_index;  // by record: content offset and length in m_shp
    FileBytes m_dbf;
    size_t m_dbfHeader = 0;
    size_t m_dbfRecordLength = 0;
    size_t m_dbfRecords = 0;
    std::vector<Field> m_fields;
    std::vector<std::vector<Value>> m_gdalColumns;  // by field: the values GDAL read, for ByGdal fields
    RingGrouper m_groupRings = nullptr;
    std::vector<size_t> m_records;
    size_t m_features = 0;
    int m_shapeType = 0;
    bool m_polygons = false;
    // By feature: -1 not looked at yet, 1 a ring valid as stored, 0 not.
    std::unique_ptr<std::atomic<signed char>[]> m_simpleRings;
};

}  // namespace land::map
