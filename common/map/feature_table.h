#pragma once
// The in-memory features of a dataset: one row of field values and one GEOS
// geometry per feature, in stored order, with an STR-tree over the feature
// envelopes for every spatial search. Layers, record sets, searches and the
// map's drawing all read the features from here; nothing scans the file again.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/map/geos.h"
#include "common/map/value.h"

namespace land::map {

// Shape type codes of datasets and layers.
enum ShapeType : int {
    moShapeTypePoint = 21,
    moShapeTypeLine = 22,
    moShapeTypePolygon = 23,
    moShapeTypeMultipoint = 24,
};

struct FieldDef {
    std::string name;  // as stored (letter case kept)
    FieldType type = moString;
    int width = 0;      // characters of a text field, digits of a number
    int precision = 0;  // decimals of a number
};

// An axis-aligned box in map units; empty (isEmpty) when it holds nothing.
struct Envelope {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    bool isEmpty() const { return !(minX <= maxX && minY <= maxY); }
    double width() const { return isEmpty() ? 0.0 : maxX - minX; }
    double height() const { return isEmpty() ? 0.0 : maxY - minY; }
    bool intersects(const Envelope& o) const {
        return !isEmpty() && !o.isEmpty() && minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
    void expand(const Envelope& o);
    static Envelope of(const GEOSGeometry* geometry);  // empty for null or empty geometries
};

class FeatureTable {
public:
    FeatureTable(int shapeType, bool hasZ, std::vector<FieldDef> fields);
    FeatureTable(const FeatureTable&) = delete;
    FeatureTable& operator=(const FeatureTable&) = delete;

    int shapeType() const { return m_shapeType; }
    bool hasZ() const { return m_hasZ; }

    const std::vector<FieldDef>& fields() const { return m_fields; }
    // Index of the field named `name` without regard to letter case, or nothing.
    std::optional<int> fieldIndex(std::string_view name) const;

    size_t size() const { return m_geometries.size(); }
    // Makes room for `features` features, so that loading a file appends
    // without moving what it has read.
    void reserve(size_t features);

    // Appends a feature and gives its index. The geometry may be null (a record
    // with no shape); `values` holds one value per field (missing ones are Null).
    size_t append(GeosGeometryPtr geometry, std::vector<Value> values);
    void setValue(size_t feature, int field, Value value);
    void setGeometry(size_t feature, GeosGeometryPtr geometry);

    const Value& value(size_t feature, int field) const { return m_values[feature * m_fields.size() + static_cast<size_t>(field)]; }
    // Owned by the table; null for a record with no shape.
    const GEOSGeometry* geometry(size_t feature) const { return m_geometries[feature].get(); }
    const Envelope& envelope(size_t feature) const { return m_envelopes[feature]; }
    // The box of all features; empty for a table with no shapes.
    const Envelope& extent() const { return m_extent; }

    // Features whose envelope overlaps `box`, in ascending order. The STR-tree
    // is built on the first search; features appended or reshaped after that
    // are searched one by one beside it until there are enough of them to
    // rebuild, so that an edit-then-search loop over a layer stays n log n.
    std::vector<size_t> candidates(const Envelope& box) const;

private:
    // Records that the feature's envelope is no longer the one in the tree.
    void markChanged(size_t feature);

    int m_shapeType;
    bool m_hasZ;
    std::vector<FieldDef> m_fields;
    std::vector<Value> m_values;  // row-major: feature * fields + field
    std::vector<GeosGeometryPtr> m_geometries;
    std::vector<Envelope> m_envelopes;
    Envelope m_extent;
    mutable GeosTreePtr m_tree;
    mutable std::vector<size_t> m_changed;      // features not (rightly) in the tree, in no order
    mutable std::vector<bool> m_changedFlags;   // by feature, beside m_changed
};

}  // namespace land::map
