/*
 * Keeps a dataset's features in memory. Field values sit row-major in one vector, and geometries
 * and their cached envelopes sit in parallel vectors. The overall extent is updated on every
 * append and every change of shape. Spatial search uses a GEOS STR-tree built on the first
 * candidates call. Features appended or reshaped after that are listed in m_changed, each with a
 * flag, and scanned beside the tree until a full rebuild takes them in.
 */
#include "common/map/feature_table.h"

#include <algorithm>
#include <cstdint>

#include "common/values.h"

namespace land::map {

void Envelope::expand(const Envelope& o) {
    // An empty box adds nothing. An empty receiver takes o whole, because its infinite bounds lose
    // every min and max.
    if (o.isEmpty()) return;
    minX = std::min(minX, o.minX);
    minY = std::min(minY, o.minY);
    maxX = std::max(maxX, o.maxX);
    maxY = std::max(maxY, o.maxY);
}

Envelope Envelope::of(const GEOSGeometry* geometry) {
    Envelope e;
    auto* ctx = geosContext();
    // A null or empty geometry keeps the default box, which isEmpty reports as empty.
    if (!geometry || GEOSisEmpty_r(ctx, geometry) != 0) return e;
    GEOSGeom_getXMin_r(ctx, geometry, &e.minX);
    GEOSGeom_getYMin_r(ctx, geometry, &e.minY);
    GEOSGeom_getXMax_r(ctx, geometry, &e.maxX);
    GEOSGeom_getYMax_r(ctx, geometry, &e.maxY);
    return e;
}

FeatureTable::FeatureTable(int shapeType, bool hasZ, std::vector<FieldDef> fields)
    : m_shapeType(shapeType), m_hasZ(hasZ), m_fields(std::move(fields)) {}

std::optional<int> FeatureTable::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (EqualsNoCase(m_fields[i].name, name)) return static_cast<int>(i);
    return std::nullopt;
}

void FeatureTable::reserve(size_t features) {
    m_values.reserve(features * m_fields.size());
    m_geometries.reserve(features);
    m_envelopes.reserve(features);
}

size_t FeatureTable::append(GeosGeometryPtr geometry, std::vector<Value> values) {
    // Padding with default values, or cutting extra ones, makes each row exactly one value per
    // field. The row-major index in value() and setValue depends on that.
    values.resize(m_fields.size());
    for (auto& v : values) m_values.push_back(std::move(v));
    const Envelope box = Envelope::of(geometry.get());
    m_extent.expand(box);
    m_envelopes.push_back(box);
    m_geometries.push_back(std::move(geometry));
    // The flag is pushed before markChanged so that the flags vector already covers the new index.
    m_changedFlags.push_back(false);
    markChanged(m_geometries.size() - 1);
    return m_geometries.size() - 1;
}

void FeatureTable::markChanged(size_t feature) {
    if (!m_tree || m_changedFlags[feature]) return;  // without a tree the next search builds it whole
    m_changedFlags[feature] = true;
    m_changed.push_back(feature);
}

void FeatureTable::setValue(size_t feature, int field, Value value) {
    m_values[feature * m_fields.size() + static_cast<size_t>(field)] = std::move(value);
}

void FeatureTable::setGeometry(size_t feature, GeosGeometryPtr geometry) {
    const Envelope old = m_envelopes[feature];
    const Envelope box = Envelope::of(geometry.get());
    m_envelopes[feature] = box;
    m_geometries[feature] = std::move(geometry);
    // The extent only shrinks when the old shape reached its edge.
    const bool onEdge = !old.isEmpty() && (old.minX <= m_extent.minX || old.minY <= m_extent.minY ||
                                           old.maxX >= m_extent.maxX || old.maxY >= m_extent.maxY);
    if (onEdge) {
        m_extent = Envelope();
        // Rebuilds the extent from every envelope. Empty ones are ignored by expand.
        for (const auto& e : m_envelopes) m_extent.expand(e);
    } else {
        m_extent.expand(box);
    }
    markChanged(feature);
}

namespace {
void collect(void* item, void* userdata) {
    // The tree item holds the feature index cast to a pointer; here it is cast back.
    static_cast<std::vector<size_t>*>(userdata)->push_back(reinterpret_cast<uintptr_t>(item));
}
}  // namespace

std::vector<size_t> FeatureTable::candidates(const Envelope& box) const {
    std::vector<size_t> found;
    if (box.isEmpty() || m_extent.isEmpty() || !box.intersects(m_extent)) return found;
    auto* ctx = geosContext();
    // A packed STR-tree takes no inserts after its first query: changed
    // features are scanned beside it, and the tree is rebuilt once they are
    // many enough for the scan to cost more than a rebuild.
    const size_t rebuildAt = std::max<size_t>(256, m_geometries.size() / 32);
    if (!m_tree || m_changed.size() > rebuildAt) {
        m_tree.reset(GEOSSTRtree_create_r(ctx, 10));
        // The rebuilt tree holds every present envelope, so no feature counts as changed any more.
        for (const size_t i : m_changed) m_changedFlags[i] = false;
        m_changed.clear();
        // Features with empty envelopes are left out of the tree. Such a feature can never
        // intersect a search box.
        for (size_t i = 0; i < m_geometries.size(); ++i)
            if (!m_envelopes[i].isEmpty())
                GEOSSTRtree_insert_r(ctx, m_tree.get(), m_geometries[i].get(), reinterpret_cast<void*>(static_cast<uintptr_t>(i)));
    }
    GeosGeometryPtr query(GEOSGeom_createRectangle_r(ctx, box.minX, box.minY, box.maxX, box.maxY));
    GEOSSTRtree_query_r(ctx, m_tree.get(), query.get(), collect, &found);
    if (!m_changed.empty()) {
        // The tree's entries for changed features are stale: drop them, then
        // test the changed features' present envelopes.
        std::erase_if(found, [this](size_t i) { return m_changedFlags[i]; });
        for (const size_t i : m_changed)
            if (m_envelopes[i].intersects(box)) found.push_back(i);
    }
    // Neither the tree's results nor the appended changed features come in index order, so sorting
    // gives the promised ascending order.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace land::map
