#include "common/map/feature_table.h"

#include <algorithm>
#include <cstdint>

#include "common/values.h"

namespace land::map {

void Envelope::expand(const Envelope& o) {
    if (o.isEmpty()) return;
    minX = std::min(minX, o.minX);
    minY = std::min(minY, o.minY);
    maxX = std::max(maxX, o.maxX);
    maxY = std::max(maxY, o.maxY);
}

Envelope Envelope::of(const GEOSGeometry* geometry) {
    Envelope e;
    auto* ctx = geosContext();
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
    values.resize(m_fields.size());
    for (auto& v : values) m_values.push_back(std::move(v));
    const Envelope box = Envelope::of(geometry.get());
    m_extent.expand(box);
    m_envelopes.push_back(box);
    m_geometries.push_back(std::move(geometry));
    invalidateIndex();
    return m_geometries.size() - 1;
}

void FeatureTable::setValue(size_t feature, int field, Value value) {
    m_values[feature * m_fields.size() + static_cast<size_t>(field)] = std::move(value);
}

void FeatureTable::setGeometry(size_t feature, GeosGeometryPtr geometry) {
    m_envelopes[feature] = Envelope::of(geometry.get());
    m_geometries[feature] = std::move(geometry);
    m_extent = Envelope();
    for (const auto& e : m_envelopes) m_extent.expand(e);
    invalidateIndex();
}

namespace {
void collect(void* item, void* userdata) {
    static_cast<std::vector<size_t>*>(userdata)->push_back(reinterpret_cast<uintptr_t>(item));
}
}  // namespace

std::vector<size_t> FeatureTable::candidates(const Envelope& box) const {
    std::vector<size_t> found;
    if (box.isEmpty() || m_extent.isEmpty() || !box.intersects(m_extent)) return found;
    auto* ctx = geosContext();
    if (!m_tree) {
        m_tree.reset(GEOSSTRtree_create_r(ctx, 10));
        for (size_t i = 0; i < m_geometries.size(); ++i)
            if (!m_envelopes[i].isEmpty())
                GEOSSTRtree_insert_r(ctx, m_tree.get(), m_geometries[i].get(), reinterpret_cast<void*>(static_cast<uintptr_t>(i)));
    }
    GeosGeometryPtr query(GEOSGeom_createRectangle_r(ctx, box.minX, box.minY, box.maxX, box.maxY));
    GEOSSTRtree_query_r(ctx, m_tree.get(), query.get(), collect, &found);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace land::map
