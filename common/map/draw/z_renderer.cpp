/*
 * Works out one Z value per feature geometry and puts features into classes by it. featureZ walks
 * every coordinate sequence, going through a polygon's rings and a collection's parts, and gathers
 * the maximum, minimum, sum and count of the Z values it finds. ZRenderer::classify passes the
 * chosen value to the inherited classOf.
 */
#include "common/map/draw/z_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/map/data/feature_table.h"

namespace land::map {

namespace {

// The maximum starts at -infinity and the minimum at +infinity, so the first Z sets both. A count
// of 0 means no Z was read.
struct ZStats {
    double max = -std::numeric_limits<double>::infinity();
    double min = std::numeric_limits<double>::infinity();
    double sum = 0;
    size_t count = 0;
};

void addSequence(GEOSContextHandle_t ctx, const GEOSCoordSequence* seq, ZStats& s) {
    unsigned int size = 0;
    if (!seq || !GEOSCoordSeq_getSize_r(ctx, seq, &size)) return;
    for (unsigned int i = 0; i < size; ++i) {
        double z = std::numeric_limits<double>::quiet_NaN();
        // A vertex whose Z cannot be read or is NaN is skipped, so it changes neither the extremes
        // nor the mean.
        if (!GEOSCoordSeq_getZ_r(ctx, seq, i, &z) || std::isnan(z)) continue;
        s.max = std::max(s.max, z);
        s.min = std::min(s.min, z);
        s.sum += z;
        ++s.count;
    }
}

void addGeometry(GEOSContextHandle_t ctx, const GEOSGeometry* g, ZStats& s) {
    switch (GEOSGeomTypeId_r(ctx, g)) {
    case GEOS_POINT:
    case GEOS_LINESTRING:
    case GEOS_LINEARRING: addSequence(ctx, GEOSGeom_getCoordSeq_r(ctx, g), s); break;
    case GEOS_POLYGON: {
        addGeometry(ctx, GEOSGetExteriorRing_r(ctx, g), s);
        const int holes = GEOSGetNumInteriorRings_r(ctx, g);
        for (int i = 0; i < holes; ++i) addGeometry(ctx, GEOSGetInteriorRingN_r(ctx, g, i), s);
        break;
    }
    // Multi-part geometries and collections reach this branch and are walked part by part.
    default: {
        const int parts = GEOSGetNumGeometries_r(ctx, g);
        for (int i = 0; i < parts; ++i) addGeometry(ctx, GEOSGetGeometryN_r(ctx, g, i), s);
    }
    }
}

}  // namespace

std::optional<double> featureZ(const GEOSGeometry* geometry, int calculation) {
    auto* ctx = geosContext();
    if (!geometry || GEOSisEmpty_r(ctx, geometry) != 0 || GEOSHasZ_r(ctx, geometry) != 1) return std::nullopt;
    ZStats s;
    addGeometry(ctx, geometry, s);
    // A geometry flagged as having Z can still yield no usable Z, for example when every Z is NaN.
    if (s.count == 0) return std::nullopt;
    switch (calculation) {
    case moZMinimum: return s.min;
    case moZMean: return s.sum / static_cast<double>(s.count);
    // Any calculation code other than minimum or mean gives the maximum.
    default: return s.max;
    }
}

std::vector<int> ZRenderer::classify(const FeatureTable& table) const {
    std::vector<int> out(table.size(), -1);
    for (size_t f = 0; f < table.size(); ++f)
        if (const auto z = featureZ(table.geometry(f), ValueCalculation)) out[f] = classOf(*z);
    return out;
}

}  // namespace land::map
