#include "common/map/data/shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/map/data/feature_table.h"
#include "common/map/data/planar.h"
#include "common/map/data/stored_ring.h"

namespace land::map {

namespace {

GEOSCoordSequence* sequenceOf(const std::vector<Point>& points, bool close) {
    auto* ctx = geosContext();
    const bool addClosing =
        close && !points.empty() && !(points.front().X == points.back().X && points.front().Y == points.back().Y);
    const size_t n = points.size() + (addClosing ? 1 : 0);
    const bool hasZ = std::any_of(points.begin(), points.end(), [](const Point& p) { return p.Z != 0; });
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(n), hasZ ? 3 : 2);
    for (size_t i = 0; i < n; ++i) {
        const Point& p = points[i < points.size() ? i : 0];
        if (hasZ)
            GEOSCoordSeq_setXYZ_r(ctx, seq, static_cast<unsigned>(i), p.X, p.Y, p.Z);
        else
            GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(i), p.X, p.Y);
    }
    return seq;
}

// Calls visit(polygon) for each polygon of a geometry (polygon, multipolygon
// or collection), in order.
template <typename Visit>
void forEachPolygon(const GEOSGeometry* geometry, Visit visit) {
    auto* ctx = geosContext();
    std::vector<const GEOSGeometry*> stack{geometry};
    while (!stack.empty()) {
        const GEOSGeometry* g = stack.back();
        stack.pop_back();
        const int t = GEOSGeomTypeId_r(ctx, g);
        if (t == GEOS_POLYGON) {
            visit(g);
        } else if (t == GEOS_MULTIPOLYGON || t == GEOS_GEOMETRYCOLLECTION) {
            // pushed in reverse so that parts keep their order
            for (int i = GEOSGetNumGeometries_r(ctx, g) - 1; i >= 0; --i)
                stack.push_back(GEOSGetGeometryN_r(ctx, g, i));
        }
    }
}

// The polygons of a geometry (polygon, multipolygon or collection) gathered
// into one Polygon or MultiPolygon; an empty polygon when there are none.
GeosGeometryPtr extractPolygons(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    const int type = GEOSGeomTypeId_r(ctx, geometry);
    if (type == GEOS_POLYGON || type == GEOS_MULTIPOLYGON) return GeosGeometryPtr(GEOSGeom_clone_r(ctx, geometry));
    std::vector<GEOSGeometry*> parts;
    forEachPolygon(geometry, [&](const GEOSGeometry* g) {
        if (!GEOSisEmpty_r(ctx, g)) parts.push_back(GEOSGeom_clone_r(ctx, g));
    });
    if (parts.empty()) return GeosGeometryPtr(GEOSGeom_createEmptyPolygon_r(ctx));
    if (parts.size() == 1) return GeosGeometryPtr(parts.front());
    return GeosGeometryPtr(
        GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, parts.data(), static_cast<unsigned>(parts.size())));
}

bool isPolygonal(const GEOSGeometry* g) {
    const int t = GEOSGeomTypeId_r(geosContext(), g);
    return t == GEOS_POLYGON || t == GEOS_MULTIPOLYGON;
}

// Whether an overlay of these two may have a polygonal part: not when either
// is a line or points (or a collection of them). GEOS would still node every
// crossing of a long line with itself before finding that nothing has area.
bool mayShareArea(const GEOSGeometry* a, const GEOSGeometry* b) {
    auto* ctx = geosContext();
    return GEOSGeom_getDimensions_r(ctx, a) == 2 && GEOSGeom_getDimensions_r(ctx, b) == 2;
}

void zRangeOf(const GEOSGeometry* g, double& lo, double& hi) {
    auto* ctx = geosContext();
    switch (GEOSGeomTypeId_r(ctx, g)) {
    case GEOS_POINT:
    case GEOS_LINESTRING:
    case GEOS_LINEARRING: {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, g);
        unsigned n = 0;
        if (!seq || !GEOSCoordSeq_getSize_r(ctx, seq, &n)) return;
        for (unsigned i = 0; i < n; ++i) {
            double z = 0;
            GEOSCoordSeq_getZ_r(ctx, seq, i, &z);
            if (std::isnan(z)) continue;
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
        return;
    }
    case GEOS_POLYGON: {
        zRangeOf(GEOSGetExteriorRing_r(ctx, g), lo, hi);
        for (int i = 0; i < GEOSGetNumInteriorRings_r(ctx, g); ++i) zRangeOf(GEOSGetInteriorRingN_r(ctx, g, i), lo, hi);
        return;
    }
    default:
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx, g); ++i) zRangeOf(GEOSGetGeometryN_r(ctx, g, i), lo, hi);
    }
}

// Rings longer than this go to GEOS: the quick overlay is for parcels.
constexpr unsigned kMaxConvexVertices = 256;

double ringArea(const std::vector<double>& xy) {
    const size_t n = xy.size() / 2;
    double twice = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        twice += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    }
    return twice / 2;
}

// Whether a common part of `area` is rounding noise rather than a common part:
// two shapes that only touch can leave a sliver a few ulps wide through
// either overlay. Noise is at most 1e-12 of the larger shape's area, or a
// strip 16 ulps of the largest coordinate wide along the longest side of the
// two boxes (far from the origin an ulp is wide). The same rule on both
// overlays and in either order, so that they agree on whether a part exists.
bool negligibleCommonPart(double area, double areaA, double areaB, const Envelope& a, const Envelope& b) {
    double reach = 0, length = 0;
    for (const Envelope* e : {&a, &b}) {
        reach = std::max({reach, std::fabs(e->minX), std::fabs(e->maxX), std::fabs(e->minY), std::fabs(e->maxY)});
        length = std::max({length, e->width(), e->height()});
    }
    const double ulp = std::nextafter(reach, std::numeric_limits<double>::infinity()) - reach;
    const double noise = std::max(1e-12 * std::max(std::fabs(areaA), std::fabs(areaB)), 16 * ulp * length);
    return !(area > noise);
}

// The ring of a flat polygon without holes as x, y pairs, counter-clockwise,
// without repeated points, when the polygon is convex. The shape is valid, so
// turns all of one sign mean convex.
bool readConvexRing(const GEOSGeometry* g, std::vector<double>& out) {
    auto* ctx = geosContext();
    if (GEOSGeomTypeId_r(ctx, g) != GEOS_POLYGON || GEOSGetNumInteriorRings_r(ctx, g) != 0 || GEOSHasZ_r(ctx, g) == 1)
        return false;
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, GEOSGetExteriorRing_r(ctx, g));
    unsigned n = 0;
    if (!seq || !GEOSCoordSeq_getSize_r(ctx, seq, &n) || n < 4 || n > kMaxConvexVertices) return false;
    std::vector<double> xy(2 * size_t{n});
    if (!GEOSCoordSeq_copyToBuffer_r(ctx, seq, xy.data(), 0, 0)) return false;
    out.clear();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (!out.empty() && out[out.size() - 2] == xy[2 * i] && out.back() == xy[2 * i + 1]) continue;
        out.push_back(xy[2 * i]);
        out.push_back(xy[2 * i + 1]);
    }
    while (out.size() >= 4 && out[0] == out[out.size() - 2] && out[1] == out.back()) out.resize(out.size() - 2);
    const size_t m = out.size() / 2;
    if (m < 3) return false;
    // turns measured from the first vertex, where the numbers are small
    const double ox = out[0], oy = out[1];
    int sign = 0;
    for (size_t i = 0; i < m; ++i) {
        const size_t j = (i + 1) % m, k = (i + 2) % m;
        const double cross = ((out[2 * j] - ox) - (out[2 * i] - ox)) * ((out[2 * k + 1] - oy) - (out[2 * j + 1] - oy)) -
                             ((out[2 * j + 1] - oy) - (out[2 * i + 1] - oy)) * ((out[2 * k] - ox) - (out[2 * j] - ox));
        const int s = (cross > 0) - (cross < 0);
        if (s == 0) continue;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    if (sign == 0) return false;
    if (sign < 0)
        for (size_t i = 1, j = m - 1; i < j; ++i, --j) {
            std::swap(out[2 * i], out[2 * j]);
            std::swap(out[2 * i + 1], out[2 * j + 1]);
        }
    return true;
}

// The part of convex ring `subject` inside convex ring `clip` (both
// counter-clockwise), clipped edge by edge. Coordinates are taken relative to
// (ox, oy) so that parcels far from the origin keep their precision.
std::vector<double> clipConvex(const std::vector<double>& subject, const std::vector<double>& clip, double ox,
                               double oy) {
    std::vector<double> out;
    out.reserve(subject.size() + 8);
    for (size_t i = 0; i < subject.size(); i += 2) {
        out.push_back(subject[i] - ox);
        out.push_back(subject[i + 1] - oy);
    }
    std::vector<double> in;
    const size_t m = clip.size() / 2;
    for (size_t e = 0; e < m && out.size() >= 6; ++e) {
        const double ax = clip[2 * e] - ox, ay = clip[2 * e + 1] - oy;
        const double bx = clip[2 * ((e + 1) % m)] - ox, by = clip[2 * ((e + 1) % m) + 1] - oy;
        in.swap(out);
        out.clear();
        const size_t n = in.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const double px = in[2 * i], py = in[2 * i + 1];
            const double qx = in[2 * ((i + 1) % n)], qy = in[2 * ((i + 1) % n) + 1];
            const double sp = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
            const double sq = (bx - ax) * (qy - ay) - (by - ay) * (qx - ax);
            if (sp >= 0) {
                out.push_back(px);
                out.push_back(py);
            }
            if ((sp > 0 && sq < 0) || (sp < 0 && sq > 0)) {
                const double t = sp / (sp - sq);
                out.push_back(px + t * (qx - px));
                out.push_back(py + t * (qy - py));
            }
        }
    }
    return out;
}

}  // namespace

namespace {

// What is decided about a polygon from its rings, before GEOS is asked
// anything: GEOS's validity test and repair cost what this measures, so a
// shape's fate is the same on every machine and under any load.
//
// GEOS's repair (MakeValid) takes time that grows with the square of the
// places where a polygon's edges cross or touch (bench_repair): about 20 ms at
// 200, 0.3 to 0.9 s at 1,000 to 1,270, 1.3 to 1.8 s at 2,000, two minutes for
// one ring of 488 scattered corners. Edges stored twice (a ring repeated, two
// parts along one line) and points repeated in place are not counted: the
// copies are taken out before the repair (removeRepeatedBoundary), where they
// would cost it about the cube of their number.
constexpr size_t kRepairableMeetings = 1200;
// Pairs of edges compared to tell that (about a tenth of a second at most);
// past it GEOS's own noding would compare as many.
constexpr size_t kRepairCheckBudget = size_t{1} << 25;
// Rings nested in one another by their boxes (measureNesting): the repair
// takes about 2 microseconds per unit, shells nested hundreds deep far more
// than a second (50 shells of 60 corners weigh 100,000 and take 0.2 s, 100
// such shells weigh 410,000 and take 0.8 s, 300 take 3 s, 1,000 take 35 s;
// the validity test 1.5 s at 1,000 and 25 s at 4,000).
constexpr size_t kRepairableNesting = 420000;
// Boxes compared to tell that.
constexpr size_t kNestingCheckBudget = size_t{1} << 25;

// A last net under the measure: the validity test and the repair stop after
// this much of their thread's processor time, and the polygon is kept as
// stored, named as stopped by time. The slowest polygon the measure lets
// through takes about 0.9 s here and four times that on a machine four times
// slower; the net is far above both.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LANDSUITE_CHECKED_ALLOCATION 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LANDSUITE_CHECKED_ALLOCATION 1
#endif
#if defined(LANDSUITE_CHECKED_ALLOCATION) && !defined(LANDSUITE_FUZZING)
// Under the sanitizers every allocation of GEOS is checked and a repair runs
// some twelve to twenty times slower: the net grows eightfold, so that it
// stays a net there too. The fuzz targets keep the plain net, since an input
// that takes seconds is a finding there.
constexpr double kRepairNetSeconds = 10.0 * 8;
#else
constexpr double kRepairNetSeconds = 10.0;
#endif

thread_local double t_repairNet = kRepairNetSeconds;

// Tags on the geometries polygonalPart gives, so that what was decided about
// a shape is remembered with it and never decided again.
char g_validTag, g_costlyTag, g_outOfTimeTag;

GeosGeometryPtr tagged(GeosGeometryPtr g, char& tag) {
    if (g) GEOSGeom_setUserData_r(geosContext(), g.get(), &tag);
    return g;
}

// Whether the rings (copies taken out) are within what the validity test and
// the repair are let cost.
bool withinMeasure(const std::vector<std::vector<double>>& rings) {
    // the nesting first: it stops at once on rings nested thousands deep
    return measureNesting(rings, kRepairableNesting, kNestingCheckBudget).whole &&
           countEdgeMeetings(rings, kRepairableMeetings, kRepairCheckBudget).whole;
}

// One polygon per ring of x, y pairs: a geometry whose boundary is the same
// lines, which is all GEOS's repair looks at.
GeosGeometryPtr polygonOfRings(const std::vector<std::vector<double>>& rings) {
    auto* ctx = geosContext();
    std::vector<GEOSGeometry*> parts;
    std::vector<double> closed;
    for (const auto& xy : rings) {
        closed = xy;
        while (closed.size() < 8) closed.insert(closed.end(), {xy[0], xy[1]});  // a ring holds four points
        GEOSGeometry* ring = GEOSGeom_createLinearRing_r(
            ctx, GEOSCoordSeq_copyFromBuffer_r(ctx, closed.data(), static_cast<unsigned>(closed.size() / 2), 0, 0));
        if (GEOSGeometry* polygon = ring ? GEOSGeom_createPolygon_r(ctx, ring, nullptr, 0) : nullptr)
            parts.push_back(polygon);
    }
    return GeosGeometryPtr(
        GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, parts.data(), static_cast<unsigned>(parts.size())));
}

}  // namespace

RepairTimeNet::RepairTimeNet(double seconds) : m_earlier(t_repairNet) { t_repairNet = seconds; }

RepairTimeNet::~RepairTimeNet() { t_repairNet = m_earlier; }

std::vector<std::vector<double>> polygonRings(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    std::vector<std::vector<double>> rings;
    const auto addRing = [&](const GEOSGeometry* ring) {
        const GEOSCoordSequence* seq = ring ? GEOSGeom_getCoordSeq_r(ctx, ring) : nullptr;
        unsigned n = 0;
        if (!seq || !GEOSCoordSeq_getSize_r(ctx, seq, &n) || n == 0) return;
        auto& xy = rings.emplace_back(2 * size_t{n});
        GEOSCoordSeq_copyToBuffer_r(ctx, seq, xy.data(), 0, 0);
    };
    forEachPolygon(geometry, [&](const GEOSGeometry* g) {
        addRing(GEOSGetExteriorRing_r(ctx, g));
        for (int i = 0; i < GEOSGetNumInteriorRings_r(ctx, g); ++i) addRing(GEOSGetInteriorRingN_r(ctx, g, i));
    });
    return rings;
}

bool isValidPolygonal(const GEOSGeometry* geometry) {
    if (!geometry) return false;
    if (GEOSGeom_getUserData_r(geosContext(), geometry) == &g_validTag || quickSimplePolygon(geometry)) return true;
    return polygonFateOf(geometry) == PolygonFate::Valid;
}

PolygonFate polygonFateOf(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    if (!geometry || !isPolygonal(geometry)) return PolygonFate::Valid;
    const void* tag = GEOSGeom_getUserData_r(ctx, geometry);
    if (tag == &g_validTag || quickSimplePolygon(geometry)) return PolygonFate::Valid;
    if (tag == &g_costlyTag) return PolygonFate::KeptTooCostly;
    if (tag == &g_outOfTimeTag) return PolygonFate::KeptOutOfTime;
    std::vector<std::vector<double>> rings = polygonRings(geometry);
    // a copy taken out leaves a polygon that was not valid as stored
    if (removeRepeatedBoundary(rings)) return PolygonFate::Repairable;
    if (!withinMeasure(rings)) return PolygonFate::KeptTooCostly;
    GeosTimeBudget net(t_repairNet);
    const char valid = GEOSisValid_r(ctx, geometry);
    if (net.spent()) return PolygonFate::KeptOutOfTime;
    return valid == 1 ? PolygonFate::Valid : PolygonFate::Repairable;
}

PolygonFate foreseenFate(const GEOSGeometry* geometry) {
    if (!geometry || !isPolygonal(geometry)) return PolygonFate::Valid;
    const void* tag = GEOSGeom_getUserData_r(geosContext(), geometry);
    if (tag == &g_costlyTag) return PolygonFate::KeptTooCostly;
    if (tag == &g_outOfTimeTag) return PolygonFate::KeptOutOfTime;
    if (tag == &g_validTag || quickSimplePolygon(geometry)) return PolygonFate::Valid;
    std::vector<std::vector<double>> rings = polygonRings(geometry);
    removeRepeatedBoundary(rings);
    return withinMeasure(rings) ? PolygonFate::Valid : PolygonFate::KeptTooCostly;
}

GeosGeometryPtr polygonalPart(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    if (!geometry) return nullptr;
    const auto copy = [&](char& tag) { return tagged(GeosGeometryPtr(GEOSGeom_clone_r(ctx, geometry)), tag); };
    if (isPolygonal(geometry) && quickSimplePolygon(geometry)) return copy(g_validTag);
    std::vector<std::vector<double>> rings = polygonRings(geometry);
    const GeosGeometryPtr withoutCopies = removeRepeatedBoundary(rings) ? polygonOfRings(rings) : nullptr;
    if (!withinMeasure(rings)) return tagged(extractPolygons(geometry), g_costlyTag);
    GeosGeometryPtr valid;
    {
        GeosTimeBudget net(t_repairNet);
        // a shape whose copies were taken out was not valid as stored
        if (!withoutCopies && isPolygonal(geometry)) {
            const char stored = GEOSisValid_r(ctx, geometry);
            if (stored == 1) return copy(g_validTag);
            if (net.spent()) return tagged(extractPolygons(geometry), g_outOfTimeTag);
        }
        valid.reset(GEOSMakeValid_r(ctx, withoutCopies ? withoutCopies.get() : geometry));
        if (net.spent()) return tagged(extractPolygons(geometry), g_outOfTimeTag);
    }
    if (!valid) return nullptr;
    return tagged(extractPolygons(valid.get()), g_validTag);
}

std::pair<double, double> zRange(const GEOSGeometry* geometry) {
    if (!geometry || GEOSHasZ_r(geosContext(), geometry) != 1) return {0.0, 0.0};
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    zRangeOf(geometry, lo, hi);
    if (lo > hi) return {0.0, 0.0};
    return {lo, hi};
}

Shape::Shape(const Point& point) {
    auto* ctx = geosContext();
    GEOSGeometry* g = point.Z != 0 ? GEOSGeom_createPoint_r(ctx, sequenceOf({point}, false))
                                   : GEOSGeom_createPointFromXY_r(ctx, point.X, point.Y);
    *this = adopt(GeosGeometryPtr(g), true);
}

Shape::Shape(const Rectangle& r) {
    auto* ctx = geosContext();
    *this = adopt(GeosGeometryPtr(GEOSGeom_createRectangle_r(ctx, std::min(r.Left, r.Right), std::min(r.Bottom, r.Top),
                                                             std::max(r.Left, r.Right), std::max(r.Bottom, r.Top))),
                  true);
}

const GEOSGeometry* Shape::Data::get() const {
    if (base) return base->get();
    if (!geometry && source) {
        geometry = source->build(index);
        if (!geometry) geometry.reset(GEOSGeom_createEmptyCollection_r(geosContext(), GEOS_GEOMETRYCOLLECTION));
    }
    return geometry.get();
}

Shape Shape::deferred(std::shared_ptr<const GeometrySource> source, size_t index, const Envelope& box) {
    auto data = std::make_shared<Data>();
    data->source = std::move(source);
    data->index = index;
    data->box = box;
    return Shape(std::shared_ptr<const Data>(std::move(data)));
}

Shape Shape::withOwnCaches() const {
    if (!m_data) return {};
    auto data = std::make_shared<Data>();
    data->base = m_data->base ? m_data->base : m_data;
    return Shape(std::shared_ptr<const Data>(std::move(data)));
}

Envelope Shape::bounds() const {
    if (!m_data) return {};
    const Data& root = m_data->base ? *m_data->base : *m_data;
    if (root.source && !root.geometry) return root.box;
    return Envelope::of(root.get());
}

Shape Shape::adopt(GeosGeometryPtr geometry, bool knownValid) {
    if (!geometry) return Shape();
    if (!knownValid && isPolygonal(geometry.get()) && !quickSimplePolygon(geometry.get())) {
        GeosGeometryPtr repaired = polygonalPart(geometry.get());
        if (repaired) geometry = std::move(repaired);
    }
    auto data = std::make_shared<Data>();
    data->geometry = std::move(geometry);
    return Shape(std::shared_ptr<const Data>(std::move(data)));
}

bool Shape::isBuilt() const {
    if (!m_data) return true;
    const Data& root = m_data->base ? *m_data->base : *m_data;
    return !root.source || root.geometry;
}

bool Shape::isEmpty() const { return !m_data || GEOSisEmpty_r(geosContext(), m_data->get()) != 0; }

int Shape::shapeType() const {
    if (!m_data) return 0;
    auto* ctx = geosContext();
    const GEOSGeometry* g = m_data->get();
    switch (GEOSGeomTypeId_r(ctx, g)) {
    case GEOS_POINT: return moShapeTypePoint;
    case GEOS_MULTIPOINT: return moShapeTypeMultipoint;
    case GEOS_LINESTRING:
    case GEOS_LINEARRING:
    case GEOS_MULTILINESTRING: return moShapeTypeLine;
    case GEOS_POLYGON:
    case GEOS_MULTIPOLYGON: return moShapeTypePolygon;
    default: {
        const int dims = GEOSGeom_getDimensions_r(ctx, g);
        return dims == 2 ? moShapeTypePolygon : dims == 1 ? moShapeTypeLine : moShapeTypeMultipoint;
    }
    }
}

GeosGeometryPtr Shape::cloneGeos() const {
    return m_data ? GeosGeometryPtr(GEOSGeom_clone_r(geosContext(), m_data->get())) : nullptr;
}

Rectangle Shape::Extent() const {
    const Envelope e = Envelope::of(geos());
    if (e.isEmpty()) return {};
    const auto [lo, hi] = zRange(geos());
    return {e.minX, e.maxX, e.maxY, e.minY, lo, hi};
}

double Shape::Area() const {
    double area = 0;
    if (m_data && isPolygonal(m_data->get())) GEOSArea_r(geosContext(), m_data->get(), &area);
    return area;
}

double Shape::Length() const {
    double length = 0;
    if (m_data) GEOSLength_r(geosContext(), m_data->get(), &length);
    return length;
}

namespace {

Point centroidOf(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    Point p;
    if (!geometry || GEOSisEmpty_r(ctx, geometry) != 0) return p;
    GeosGeometryPtr c(GEOSGetCentroid_r(ctx, geometry));
    if (c && !GEOSisEmpty_r(ctx, c.get())) {
        GEOSGeomGetX_r(ctx, c.get(), &p.X);
        GEOSGeomGetY_r(ctx, c.get(), &p.Y);
    }
    return p;
}

}  // namespace

const Shape::Data* Shape::unbuiltRoot() const {
    if (!m_data) return nullptr;
    const Data& root = m_data->base ? *m_data->base : *m_data;
    return root.source && !root.geometry ? &root : nullptr;
}

std::optional<Point> Shape::storedCentroid() const {
    // A stored shape not built yet: from its stored coordinates, the same
    // number GEOS gives, without building it.
    if (const Data* root = unbuiltRoot()) {
        thread_local std::vector<double> xy;
        switch (root->source->storedCoordinates(root->index, xy)) {
        case GeometrySource::Stored::Ring: return ringCentroid(xy.data(), xy.size() / 2);
        case GeometrySource::Stored::Point: return Point{xy[0], xy[1], 0};
        default: break;
        }
    }
    return std::nullopt;
}

Point Shape::Centroid() const {
    if (const auto stored = storedCentroid()) return *stored;
    return centroidOf(geos());
}

const GEOSGeometry* Shape::geosAsDrawn(GeosGeometryPtr& scratch) const {
    if (const Data* root = unbuiltRoot()) {
        scratch = root->source->buildAsStored(root->index);
        if (scratch) return scratch.get();
    }
    return geos();
}

Point Shape::centroidAsDrawn() const {
    if (const auto stored = storedCentroid()) return *stored;
    GeosGeometryPtr scratch;
    return centroidOf(geosAsDrawn(scratch));
}

const GEOSPreparedGeometry* Shape::prepared() const {
    // A shape overlaid with many others (a parcel against its candidates) gets
    // a prepared geometry, so that candidates it does not meet cost little.
    if (!m_data) return nullptr;
    if (!m_data->prepared && ++m_data->uses >= 2) m_data->prepared.reset(GEOSPrepare_r(geosContext(), m_data->get()));
    return m_data->prepared.get();
}

const std::vector<double>* Shape::convexRing() const {
    if (!m_data) return nullptr;
    if (m_data->convexState < 0) m_data->convexState = readConvexRing(m_data->get(), m_data->convexRing) ? 1 : 0;
    return m_data->convexState == 1 ? &m_data->convexRing : nullptr;
}

PolygonFate Shape::polygonFate() const {
    if (!m_data) return PolygonFate::Valid;
    if (m_data->fate < 0) m_data->fate = static_cast<int>(polygonFateOf(m_data->get()));
    return static_cast<PolygonFate>(m_data->fate);
}

PolygonFate Shape::polygonFateAsDrawn() const {
    if (!unbuiltRoot()) return polygonFate();
    GeosGeometryPtr stored;
    return foreseenFate(geosAsDrawn(stored));
}

bool Shape::invalidPolygon() const { return polygonFate() != PolygonFate::Valid; }

std::optional<Status> Shape::refuseInvalid(const Shape& other) const {
    // GEOS's overlay of such a polygon fails anyway, after seconds of trying
    if (invalidPolygon() || other.invalidPolygon())
        return Status::failure(ErrorKind::Geometry, {},
                               "A polygon that crosses itself too often to be repaired cannot be overlaid.");
    return std::nullopt;
}

std::optional<std::pair<Envelope, Envelope>> Shape::meetingBoxes(const Shape& other) const {
    if (isEmpty() || other.isEmpty()) return std::nullopt;
    const Envelope box = Envelope::of(geos()), otherBox = Envelope::of(other.geos());
    if (!box.intersects(otherBox)) return std::nullopt;
    return std::pair{box, otherBox};
}

Result<std::optional<Polygon>> Shape::Intersect(const Shape& other) const {
    const auto boxes = meetingBoxes(other);
    if (!boxes) return std::optional<Polygon>();
    const auto& [box, otherBox] = *boxes;
    if (auto refused = refuseInvalid(other)) return *refused;
    if (!mayShareArea(geos(), other.geos())) return std::optional<Polygon>();
    auto* ctx = geosContext();
    const std::vector<double>* mine = convexRing();
    const std::vector<double>* theirs = mine ? other.convexRing() : nullptr;
    if (mine && theirs) {
        // Two convex parcels: a clip of one by the other gives their common part
        // at a fraction of a general overlay's cost. A common part with no area
        // (parcels that only touch) is nothing, as with the overlay.
        const double ox = (*mine)[0], oy = (*mine)[1];
        std::vector<double> common = clipConvex(*theirs, *mine, ox, oy);
        std::vector<Point> ring;
        for (size_t i = 0; i + 1 < common.size(); i += 2) {
            const Point p{common[i] + ox, common[i + 1] + oy, 0};
            if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
        }
        while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
        const auto localArea = [ox, oy](const std::vector<double>& xy) {
            std::vector<double> local;
            local.reserve(xy.size());
            for (size_t i = 0; i < xy.size(); i += 2) {
                local.push_back(xy[i] - ox);
                local.push_back(xy[i + 1] - oy);
            }
            return ringArea(local);
        };
        if (ring.size() < 3 ||
            negligibleCommonPart(ringArea(common), localArea(*mine), localArea(*theirs), box, otherBox))
            return std::optional<Polygon>();
        GeosGeometryPtr g(
            GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, sequenceOf(ring, true)), nullptr, 0));
        if (!g)
            return Status::failure(ErrorKind::Geometry, {}, "The intersection of two shapes could not be computed.");
        return std::optional<Polygon>(Polygon::fromShape(adopt(std::move(g), true)));
    }
    if (const auto* p = prepared()) {
        const char meets = GEOSPreparedIntersects_r(ctx, p, other.geos());
        if (meets == 2)
            return Status::failure(ErrorKind::Geometry, {}, "The intersection of two shapes could not be computed.");
        if (meets == 0) return std::optional<Polygon>();
    }
    GeosGeometryPtr g(GEOSIntersection_r(ctx, geos(), other.geos()));
    if (!g) return Status::failure(ErrorKind::Geometry, {}, "The intersection of two shapes could not be computed.");
    GeosGeometryPtr poly = extractPolygons(g.get());
    if (!poly) return Status::failure(ErrorKind::Geometry, {}, "The intersection of two shapes could not be computed.");
    if (GEOSisEmpty_r(ctx, poly.get())) return std::optional<Polygon>();
    double area = 0;
    if (!GEOSArea_r(ctx, poly.get(), &area))
        return Status::failure(ErrorKind::Geometry, {}, "The intersection of two shapes could not be computed.");
    if (negligibleCommonPart(area, Area(), other.Area(), box, otherBox)) return std::optional<Polygon>();
    return std::optional<Polygon>(Polygon::fromShape(adopt(std::move(poly), true)));
}

Result<Polygon> Shape::Difference(const Shape& other) const {
    if (isEmpty()) return Polygon();
    if (auto refused = refuseInvalid(other)) return *refused;
    if (other.isEmpty() || !mayShareArea(geos(), other.geos()))
        return Polygon::fromShape(adopt(extractPolygons(geos()), true));
    GeosGeometryPtr g(GEOSDifference_r(geosContext(), geos(), other.geos()));
    if (!g) return Status::failure(ErrorKind::Geometry, {}, "The difference of two shapes could not be computed.");
    GeosGeometryPtr poly = extractPolygons(g.get());
    if (!poly) return Status::failure(ErrorKind::Geometry, {}, "The difference of two shapes could not be computed.");
    return Polygon::fromShape(adopt(std::move(poly), true));
}

Result<std::optional<ShapeCut>> Shape::CutOut(const Shape& other) const {
    const auto boxes = meetingBoxes(other);
    if (!boxes) return std::optional<ShapeCut>();
    const auto& [box, otherBox] = *boxes;
    if (auto refused = refuseInvalid(other)) return *refused;
    if (!mayShareArea(geos(), other.geos())) return std::optional<ShapeCut>();
    auto* ctx = geosContext();
    if (convexRing() && other.convexRing()) {
        // the quick clip measures, the overlay cuts only where there is something in common
        auto common = Intersect(other);
        if (!common) return common.status();
        if (!common.value()) return std::optional<ShapeCut>();
        auto rest = Difference(other);
        if (!rest) return rest.status();
        return std::optional<ShapeCut>(ShapeCut{std::fabs(common.value()->Area()), std::move(rest).value()});
    }
    if (const auto* p = prepared()) {
        const char meets = GEOSPreparedIntersects_r(ctx, p, other.geos());
        if (meets == 2)
            return Status::failure(ErrorKind::Geometry, {}, "The intersection of two shapes could not be computed.");
        if (meets == 0) return std::optional<ShapeCut>();
    }
    GeosGeometryPtr g(GEOSDifference_r(ctx, geos(), other.geos()));
    GeosGeometryPtr rest = g ? extractPolygons(g.get()) : nullptr;
    double restArea = 0;
    if (!rest || !GEOSArea_r(ctx, rest.get(), &restArea))
        return Status::failure(ErrorKind::Geometry, {}, "The difference of two shapes could not be computed.");
    const double area = Area();
    const double common = area - restArea;
    if (negligibleCommonPart(common, area, other.Area(), box, otherBox)) return std::optional<ShapeCut>();
    return std::optional<ShapeCut>(ShapeCut{common, Polygon::fromShape(adopt(std::move(rest), true))});
}

std::string Shape::toWkt() const {
    if (!m_data) return {};
    auto* ctx = geosContext();
    GEOSWKTWriter* writer = GEOSWKTWriter_create_r(ctx);
    GEOSWKTWriter_setTrim_r(ctx, writer, 1);
    char* text = GEOSWKTWriter_write_r(ctx, writer, m_data->get());
    std::string out = text ? text : "";
    GEOSFree_r(ctx, text);
    GEOSWKTWriter_destroy_r(ctx, writer);
    return out;
}

Polygon::Polygon(const std::vector<Point>& ring) : Polygon(std::vector<std::vector<Point>>{ring}) {}

Polygon::Polygon(const std::vector<std::vector<Point>>& rings) {
    auto* ctx = geosContext();
    struct Part {
        GeosGeometryPtr shell;  // a polygon of the outer ring, for the containment test
        std::vector<const std::vector<Point>*> holes;
        const std::vector<Point>* outer;
    };
    std::vector<Part> parts;
    for (const auto& ring : rings) {
        if (ring.size() < 3) continue;
        GeosGeometryPtr asPolygon(
            GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, sequenceOf(ring, true)), nullptr, 0));
        if (!asPolygon) continue;
        auto inside = std::find_if(parts.begin(), parts.end(), [&](const Part& p) {
            return GEOSContains_r(ctx, p.shell.get(), asPolygon.get()) == 1;
        });
        if (inside != parts.end())
            inside->holes.push_back(&ring);
        else
            parts.push_back({std::move(asPolygon), {}, &ring});
    }
    std::vector<GEOSGeometry*> polygons;
    for (const auto& part : parts) {
        std::vector<GEOSGeometry*> holes;
        for (const auto* hole : part.holes) holes.push_back(GEOSGeom_createLinearRing_r(ctx, sequenceOf(*hole, true)));
        polygons.push_back(GEOSGeom_createPolygon_r(ctx,
                                                    GEOSGeom_createLinearRing_r(ctx, sequenceOf(*part.outer, true)),
                                                    holes.data(), static_cast<unsigned>(holes.size())));
    }
    GeosGeometryPtr g;
    if (polygons.empty())
        g.reset(GEOSGeom_createEmptyPolygon_r(ctx));
    else if (polygons.size() == 1)
        g.reset(polygons.front());
    else
        g.reset(GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, polygons.data(),
                                            static_cast<unsigned>(polygons.size())));
    static_cast<Shape&>(*this) = adopt(std::move(g));
}

Polygon Polygon::fromShape(Shape shape) { return Polygon(std::move(shape)); }

Line::Line(const std::vector<Point>& points) {
    auto* ctx = geosContext();
    GEOSGeometry* g = points.size() < 2 ? GEOSGeom_createEmptyLineString_r(ctx)
                                        : GEOSGeom_createLineString_r(ctx, sequenceOf(points, false));
    static_cast<Shape&>(*this) = adopt(GeosGeometryPtr(g), true);
}

MultiPoint::MultiPoint(const std::vector<Point>& points) {
    auto* ctx = geosContext();
    std::vector<GEOSGeometry*> parts;
    for (const auto& p : points) parts.push_back(GEOSGeom_createPoint_r(ctx, sequenceOf({p}, false)));
    static_cast<Shape&>(*this) = adopt(GeosGeometryPtr(GEOSGeom_createCollection_r(
                                           ctx, GEOS_MULTIPOINT, parts.data(), static_cast<unsigned>(parts.size()))),
                                       true);
}

}  // namespace land::map
