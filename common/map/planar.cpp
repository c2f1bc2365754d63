#include "common/map/planar.h"

#include <algorithm>
#include <cmath>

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
    // Every parcel of a file is checked when it is first used: the buffers
    // are kept for the next one.
    struct Box {
        double minX, minY, maxX, maxY;
    };
    thread_local struct {
        std::vector<double> xy;
        std::vector<Box> boxes;
        std::vector<size_t> slots, first, next, order;
    } scratch;
    std::vector<double>& xy = scratch.xy;
    if (!ringCoordinates(ctx, GEOSGetExteriorRing_r(ctx, geometry), xy) || xy.empty()) return std::nullopt;
    // corners without the points repeated in a row; the closing point kept
    size_t m = 0;
    double left = xy[0], right = xy[0];
    for (size_t i = 0; i < xy.size(); i += 2) {
        const double x = xy[i], y = xy[i + 1];
        if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
        if (m > 0 && xy[2 * m - 2] == x && xy[2 * m - 1] == y) continue;
        xy[2 * m] = x;
        xy[2 * m + 1] = y;
        ++m;
        left = x < left ? x : left;
        right = x > right ? x : right;
    }
    if (m < 4 || xy[0] != xy[2 * m - 2] || xy[1] != xy[2 * m - 1]) return std::nullopt;
    const size_t n = m - 1;  // corners, and as many edges (edge i from corner i to i + 1)

    // Neighbouring edges meet at their corner only: the turn there is certain.
    std::vector<Box>& boxes = scratch.boxes;
    boxes.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * i + 2], by = xy[2 * i + 3];
        const size_t k = i + 2 < m ? i + 2 : 1;
        if (certainSide(ax, ay, bx, by, xy[2 * k], xy[2 * k + 1]) == 0) return std::nullopt;
        boxes[i] = {ax < bx ? ax : bx, ay < by ? ay : by, ax < bx ? bx : ax, ay < by ? by : ay};
    }

    // Other edges certainly apart. The edges are put in n slots across the
    // ring's width by their left ends (a counting sort); an edge is tested
    // against the edges after it up to the slot of its right end, so every
    // pair whose x-ranges overlap is met once.
    const double scale = right > left ? static_cast<double>(n) / (right - left) : 0.0;
    auto slotOf = [&](double x) { return std::min(n - 1, static_cast<size_t>((x - left) * scale)); };
    auto& slots = scratch.slots;
    auto& first = scratch.first;
    auto& next = scratch.next;
    auto& order = scratch.order;
    slots.resize(n);
    order.resize(n);
    first.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) ++first[(slots[i] = slotOf(boxes[i].minX)) + 1];
    for (size_t s = 0; s < n; ++s) first[s + 1] += first[s];
    next.assign(first.begin(), first.end() - 1);
    for (size_t i = 0; i < n; ++i) order[next[slots[i]]++] = i;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = order[k];
        const Box e = boxes[i];
        const double* p = &xy[2 * i];
        const size_t end = first[slotOf(e.maxX) + 1];
        for (size_t l = k + 1; l < end; ++l) {
            const size_t j = order[l];
            const Box& f = boxes[j];
            if (f.maxX < e.minX || f.minX > e.maxX || f.maxY < e.minY || f.minY > e.maxY) continue;
            if (j + 1 == i || i + 1 == j || (i == 0 && j == n - 1) || (j == 0 && i == n - 1)) continue;  // neighbours
            const double* q = &xy[2 * j];
            const int a = certainSide(p[0], p[1], p[2], p[3], q[0], q[1]);
            const int b = certainSide(p[0], p[1], p[2], p[3], q[2], q[3]);
            if (a != 0 && a == b) continue;
            const int c = certainSide(q[0], q[1], q[2], q[3], p[0], p[1]);
            const int d = certainSide(q[0], q[1], q[2], q[3], p[2], p[3]);
            if (c != 0 && c == d) continue;
            return std::nullopt;  // they meet, or may
        }
    }
    return true;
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
            if (!ringCoordinates(ctx, r < 0 ? GEOSGetExteriorRing_r(ctx, polygon) : GEOSGetInteriorRingN_r(ctx, polygon, r), ring.xy))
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
            const bool inBox = std::min(ay, by) <= py && py <= std::max(ay, by) && std::min(ax, bx) <= px && px <= std::max(ax, bx);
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
