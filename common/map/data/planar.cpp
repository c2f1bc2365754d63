#include "common/map/data/planar.h"

#include <algorithm>
#include <cmath>

#include "common/map/data/stored_ring.h"

namespace land::map {

namespace {

// The side of c from the line through a and b: 1 left, -1 right, 0 when the
// rounding error of the determinant may reach its value (then the side is not
// known). The error bound is Shewchuk's for the fast orientation test.
int certainSide(double ax, double ay, double bx, double by, double cx, double cy) {
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double det = left - right;
    const double bound = 3.3306690738754716e-16 * (std::fabs(left) + std::fabs(right));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    return 0;
}

// The coordinates of a ring as x, y pairs; false when GEOS cannot give them.
bool ringCoordinates(GEOSContextHandle_t ctx, const GEOSGeometry* ring, std::vector<double>& xy) {
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, ring);
    unsigned n = 0;
    if (!seq || !GEOSCoordSeq_getSize_r(ctx, seq, &n)) return false;
    xy.resize(2 * size_t{n});
    return n == 0 || GEOSCoordSeq_copyToBuffer_r(ctx, seq, xy.data(), 0, 0) != 0;
}

}  // namespace

std::optional<bool> quickSimplePolygon(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    if (!geometry || GEOSGeomTypeId_r(ctx, geometry) != GEOS_POLYGON || GEOSGetNumInteriorRings_r(ctx, geometry) != 0)
        return std::nullopt;
    // Every parcel of a file is checked when it is first used: the buffer is
    // kept for the next one.
    thread_local std::vector<double> xy;
    if (!ringCoordinates(ctx, GEOSGetExteriorRing_r(ctx, geometry), xy) || xy.empty()) return std::nullopt;
    if (isCertainlySimpleRing(xy.data(), xy.size() / 2)) return true;
    return std::nullopt;
}

RingLocator::RingLocator(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    if (!geometry) return;
    const int type = GEOSGeomTypeId_r(ctx, geometry);
    if (type != GEOS_POLYGON && type != GEOS_MULTIPOLYGON) return;
    const int parts = type == GEOS_POLYGON ? 1 : GEOSGetNumGeometries_r(ctx, geometry);
    for (int p = 0; p < parts; ++p) {
        const GEOSGeometry* polygon = type == GEOS_POLYGON ? geometry : GEOSGetGeometryN_r(ctx, geometry, p);
        const int holes = GEOSGetNumInteriorRings_r(ctx, polygon);
        for (int r = -1; r < holes; ++r) {
            Ring ring;
            if (!ringCoordinates(ctx,
                                 r < 0 ? GEOSGetExteriorRing_r(ctx, polygon) : GEOSGetInteriorRingN_r(ctx, polygon, r),
                                 ring.xy))
                return;
            if (ring.xy.empty()) continue;
            Envelope& box = ring.box;
            box = {ring.xy[0], ring.xy[1], ring.xy[0], ring.xy[1]};
            for (size_t i = 2; i + 1 < ring.xy.size(); i += 2) {
                box.minX = std::min(box.minX, ring.xy[i]);
                box.maxX = std::max(box.maxX, ring.xy[i]);
                box.minY = std::min(box.minY, ring.xy[i + 1]);
                box.maxY = std::max(box.maxY, ring.xy[i + 1]);
            }
            m_rings.push_back(std::move(ring));
        }
    }
    m_usable = true;
}

std::optional<bool> RingLocator::interiorContains(double px, double py) const {
    // Crossings of a ray from the point towards +x; in a valid polygon an odd
    // count over all rings means inside. Edges are half-open in y, so a ray
    // through a corner counts it once.
    bool inside = false;
    for (const auto& ring : m_rings) {
        const Envelope& b = ring.box;
        if (py < b.minY || py > b.maxY || px > b.maxX) continue;  // ray and ring apart
        const auto& xy = ring.xy;
        for (size_t i = 0; i + 3 < xy.size(); i += 2) {
            const double ax = xy[i], ay = xy[i + 1], bx = xy[i + 2], by = xy[i + 3];
            const bool spans = (ay > py) != (by > py);
            const bool inBox =
                std::min(ay, by) <= py && py <= std::max(ay, by) && std::min(ax, bx) <= px && px <= std::max(ax, bx);
            if (!spans && !inBox) continue;
            if (spans && px > std::max(ax, bx)) continue;  // the edge lies left of the point
            if (spans && px < std::min(ax, bx)) {
                inside = !inside;
                continue;
            }
            const int side = certainSide(ax, ay, bx, by, px, py);
            if (side == 0) return std::nullopt;  // on the edge, or too near to tell
            if (spans && (by > ay ? side > 0 : side < 0)) inside = !inside;
        }
    }
    return inside;
}

}  // namespace land::map
