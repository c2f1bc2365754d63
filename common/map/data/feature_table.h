#pragma once
// The in-memory features of a dataset: field values and a shape per feature,
// in stored order, with an R-tree over the feature envelopes for every spatial
// search. Layers, record sets, searches and the map's drawing all read the
// features from here; nothing scans the file again.
//
// A table read from a file holds the stored bytes and decodes from them what
// is used: a field's values when the field is first read, a feature's
// geometry when its shape is first used. Opening a file thus costs what
// locates each feature, and a batch that reads three fields of a layer whose
// shapes mostly meet nothing pays for little more. A table is used on one
// thread at a time.

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/map/data/geos.h"
#include "common/map/data/shape.h"
#include "common/map/data/value.h"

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

// What a table read from a file decodes from: the shapes (GeometrySource)
// and the values of a field for every feature.
class FeatureSource : public GeometrySource {
public:
    // The values of field `field`, one per feature of the table.
    virtual std::vector<Value> column(int field) const = 0;
};

class FeatureTable {
public:
    FeatureTable(int shapeType, bool hasZ, std::vector<FieldDef> fields);
    // The features of a file: `boxes` holds one envelope per feature (empty
    // for a record without a shape); shapes and values come from `source`.
    FeatureTable(int shapeType, bool hasZ, std::vector<FieldDef> fields, std::shared_ptr<const FeatureSource> source,
                 std::vector<Envelope> boxes);
    ~FeatureTable();
    FeatureTable(const FeatureTable&) = delete;
    FeatureTable& operator=(const FeatureTable&) = delete;

    int shapeType() const { return m_shapeType; }
    bool hasZ() const { return m_hasZ; }

    const std::vector<FieldDef>& fields() const { return m_fields; }
    // Index of the field named `name` without regard to letter case, or nothing.
    std::optional<int> fieldIndex(std::string_view name) const;

    size_t size() const { return m_envelopes.size(); }
    // Makes room for `features` features, so that loading a file appends
    // without moving what it has read.
    void reserve(size_t features);

    // Appends a feature and gives its index. The geometry may be null (a record
    // with no shape); `values` holds one value per field (missing ones are Null).
    size_t append(GeosGeometryPtr geometry, std::vector<Value> values);
    void setValue(size_t feature, int field, Value value);
    // Replaces a feature's shape; a null shape leaves the record without one.
    void setShape(size_t feature, Shape shape);
    void setGeometry(size_t feature, GeosGeometryPtr geometry) {
        setShape(feature, Shape::adopt(std::move(geometry), true));
    }

    const Value& value(size_t feature, int field) const { return column(field)[feature]; }
    // The shape of a feature (shared, not copied); a null shape for a record without one.
    const Shape& shape(size_t feature) const;
    // Owned by the table; null for a record with no shape.
    const GEOSGeometry* geometry(size_t feature) const { return shape(feature).geos(); }
    // The x, y pairs of a feature's shape as its file stores them, when its
    // shape is made of exactly these (see GeometrySource::storedCoordinates)
    // and has not been replaced since; None otherwise.
    GeometrySource::Stored storedCoordinates(size_t feature, std::vector<double>& xy) const {
        if (!m_source || m_replaced[feature] || m_envelopes[feature].isEmpty()) return GeometrySource::Stored::None;
        return m_source->storedCoordinates(feature, xy);
    }
    // A stored feature's geometry as its file stores it, a polygon not made
    // valid, while nothing has asked for its shape; null once something has,
    // or when the file cannot give it apart from the shape.
    GeosGeometryPtr unbuiltAsStored(size_t feature) const {
        if (!m_source || m_replaced[feature] || m_envelopes[feature].isEmpty() || shape(feature).isBuilt())
            return nullptr;
        return m_source->buildAsStored(feature);
    }
    const Envelope& envelope(size_t feature) const { return m_envelopes[feature]; }
    // The box of all features; empty for a table with no shapes.
    const Envelope& extent() const { return m_extent; }

    // Features whose envelope overlaps `box`, in ascending order. The STR-tree
    // is built on the first search; features appended or reshaped after that
    // are searched one by one beside it until there are enough of them to
    // rebuild, so that an edit-then-search loop over a layer stays n log n.
    std::vector<size_t> candidates(const Envelope& box) const;

private:
    class BoxTree;
    // Records that the feature's envelope is no longer the one in the tree.
    void markChanged(size_t feature);
    const std::vector<Value>& column(int field) const;
    std::vector<Value>& decodedColumn(int field) {
        column(field);
        return m_columns[static_cast<size_t>(field)];
    }

    int m_shapeType;
    bool m_hasZ;
    std::vector<FieldDef> m_fields;
    std::shared_ptr<const FeatureSource> m_source;      // null for a table built in memory
    mutable std::vector<std::vector<Value>> m_columns;  // by field, one value per feature
    mutable std::vector<bool> m_decoded;                // by field: whether m_columns holds it
    mutable std::vector<Shape> m_shapes;                // a stored feature's shape is made when first asked for
    std::vector<bool> m_replaced;                       // by feature: its shape is no longer the stored one
    std::vector<Envelope> m_envelopes;
    Envelope m_extent;
    mutable std::unique_ptr<BoxTree> m_tree;
    mutable std::vector<size_t> m_changed;     // features not (rightly) in the tree, in no order
    mutable std::vector<bool> m_changedFlags;  // by feature, beside m_changed
};

}  // namespace land::map
