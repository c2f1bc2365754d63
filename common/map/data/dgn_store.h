#pragma once
// A DGN (V7) drawing read from its bytes: the elements are located once when
// the drawing is opened, and each element's shape and header fields are
// decoded when first used, as GDAL's DGN reader gives them. The store reads
// lines, line strings, shapes, texts, arcs and ellipses (flat drawings), and
// complex chains and shapes of those; the components of cells and text nodes
// are features of their own, as GDAL gives them. A drawing holding any other
// graphic element (curves, B-splines, solids), or one of these in a form GDAL
// reads in a way of its own, is not taken: GDAL reads it whole.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "common/map/data/feature_table.h"
#include "common/map/shapefile/file_bytes.h"

class OGRGeometry;
class OGRLayer;

namespace land::map {

class DgnStore : public FeatureSource {
public:
    // What opening found: the store and the box of every feature.
    struct Opened {
        std::shared_ptr<DgnStore> store;
        std::vector<Envelope> boxes;
        // features with polygons, lines, points: the drawing's mix of shapes
        std::array<size_t, 3> kinds{};
        bool hasZ = false;
        double zMin = 0, zMax = 0;
    };

    // Reads the drawing at `path`, whose fields `fields` are those of GDAL's
    // layer `gdal` over the same file. Nothing when the drawing holds elements
    // this reader does not take, or when the first feature of each element
    // type does not read as GDAL reads it: the caller then reads the drawing
    // through GDAL.
    static std::optional<Opened> open(const std::filesystem::path& path, const std::vector<FieldDef>& fields,
                                      OGRLayer& gdal);

    GeosGeometryPtr build(size_t index) const override;
    Stored storedCoordinates(size_t index, std::vector<double>& xy) const override;
    GeosGeometryPtr buildAsStored(size_t index) const override;
    // The header fields (Type, Level, GraphicGroup, ColorIndex, Weight, Style)
    // and Text (empty but for texts) are decoded here; the others (linkages)
    // are read through GDAL when first asked for.
    std::vector<Value> column(int field) const override;

private:
    enum class Column { Type, Level, GraphicGroup, ColorIndex, Weight, Style, Text, ByGdal };
    // An element's shape as GDAL builds it: a point, a line, the ring of a
    // polygon, or lines; x, y pairs of every part in turn, the z of each point
    // in a 3D drawing.
    struct Parts {
        enum class Kind { Point, Line, Ring, Lines } kind = Kind::Point;
        std::vector<double> xy;
        std::vector<double> z;
        std::vector<size_t> ends;  // by part: the number of points up to its end
    };

    // The shape of the element at `offset`; false when this reader does not
    // take the element (`parts` is then undefined).
    bool decode(size_t offset, Parts& parts) const;
    // The line a line, line string, arc or ellipse makes, appended to `parts`.
    bool appendLine(const unsigned char* e, size_t length, Parts& parts) const;
    bool appendVertices(const unsigned char* e, size_t length, Parts& parts) const;
    bool appendArc(const unsigned char* e, size_t length, Parts& parts) const;
    bool decodeComplex(size_t offset, Parts& parts) const;
    Value headerValue(size_t feature, Column column) const;
    // Whether the element of `feature` reads here as `gdal` reads it.
    bool readsAsGdal(size_t feature, const OGRGeometry& gdal) const;
    bool simpleRing(size_t feature, const std::vector<double>& xy) const;

    std::filesystem::path m_path;
    FileBytes m_bytes;
    std::vector<uint32_t> m_elements;  // by feature: the element's offset in the file
    std::vector<uint32_t> m_ids;       // by feature: the element's number, GDAL's feature id
    // by feature: whether its ring is a valid polygon as stored (-1 not known yet)
    std::unique_ptr<std::atomic<signed char>[]> m_simpleRings;
    std::vector<FieldDef> m_fields;
    std::vector<Column> m_columns;  // by field: how it is read
    int m_dimension = 2;
    double m_scale = 1;
    double m_origin[3] = {0, 0, 0};
};

}  // namespace land::map
