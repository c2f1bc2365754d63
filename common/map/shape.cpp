/*
 * Builds Shape, Polygon, Line and MultiPoint values on GEOS geometries through the context from
 * geosContext, and answers questions about extent, area, length, centroid, overlay and WKT. A
 * shape holds shared Data with its geometry, so copies of a Shape share one geometry. Geometries
 * enter through adopt, which repairs an invalid polygonal geometry unless the caller marks it
 * known valid. Overlay results are narrowed to their polygons by extractPolygons, so intersections
 * and differences come back as Polygon values. A prepared geometry is built lazily on a shape's
 * second overlay.
 */
#include "common/map/shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/map/feature_table.h"

namespace land::map {

namespace {

// Builds a sequence that is 3D when any point has a nonzero Z and 2D otherwise. With close set,
// the first point is appended again unless the list already ends where it starts: corners A B C D
// become A B C D A (n = 5), while A B C A stays at four. The caller passes the sequence on to a
// GEOS constructor, which takes it.
GEOSCoordSequence* sequenceOf(const std::vector<Point>& points, bool close) {
    auto* ctx = geosContext();
    const bool addClosing = close && !points.empty() && !(points.front().X == points.back().X && points.front().Y == points.back().Y);
    const size_t n = points.size() + (addClosing ? 1 : 0);
    const bool hasZ = std::any_of(points.begin(), points.end(), [](const Point& p) { return p.Z != 0; });
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(n), hasZ ? 3 : 2);
    for (size_t i = 0; i < n; ++i) {
        // The index reaches points.size() only in the added closing slot, which takes the first
        // point.
        const Point& p = points[i < points.size() ? i : 0];
        if (hasZ)
            GEOSCoordSeq_setXYZ_r(ctx, seq, static_cast<unsigned>(i), p.X, p.Y, p.Z);
        else
            GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(i), p.X, p.Y);
    }
    return seq;
}

// The polygons of a geometry (polygon, multipolygon or collection) gathered
// into one Polygon or MultiPolygon; an empty polygon when there are none.
GeosGeometryPtr extractPolygons(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    const int type = GEOSGeomTypeId_r(ctx, geometry);
    // Already polygonal input is cloned whole, empty or not; only other kinds are walked.
    if (type == GEOS_POLYGON || type == GEOS_MULTIPOLYGON) return GeosGeometryPtr(GEOSGeom_clone_r(ctx, geometry));
    std::vector<GEOSGeometry*> parts;
    // An explicit stack walks nested collections. Points and lines are skipped, and empty polygons
    // are dropped.
    std::vector<const GEOSGeometry*> stack{geometry};
    while (!stack.empty()) {
        const GEOSGeometry* g = stack.back();
        stack.pop_back();
        const int t = GEOSGeomTypeId_r(ctx, g);
        if (t == GEOS_POLYGON) {
            if (!GEOSisEmpty_r(ctx, g)) parts.push_back(GEOSGeom_clone_r(ctx, g));
        } else if (t == GEOS_MULTIPOLYGON || t == GEOS_GEOMETRYCOLLECTION) {
            // pushed in reverse so that parts keep their order
            for (int i = GEOSGetNumGeometries_r(ctx, g) - 1; i >= 0; --i) stack.push_back(GEOSGetGeometryN_r(ctx, g, i));
        }
    }
    // The parts are clones owned here. A single one is returned as it is; several are handed to
    // the new MultiPolygon.
    if (parts.empty()) return GeosGeometryPtr(GEOSGeom_createEmptyPolygon_r(ctx));
    if (parts.size() == 1) return GeosGeometryPtr(parts.front());
    return GeosGeometryPtr(GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, parts.data(), static_cast<unsigned>(parts.size())));
}

bool isPolygonal(const GEOSGeometry* g) {
    const int t = GEOSGeomTypeId_r(geosContext(), g);
    return t == GEOS_POLYGON || t == GEOS_MULTIPOLYGON;
}

// Widens lo and hi by each Z in the geometry, recursing through the rings of polygons and the
// parts of everything else. NaN Z values are skipped.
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
        // Multi-types and collections recurse over their parts.
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx, g); ++i) zRangeOf(GEOSGetGeometryN_r(ctx, g, i), lo, hi);
    }
}

}  // namespace

bool isValidPolygonal(const GEOSGeometry* geometry) {
    return GEOSisValid_r(geosContext(), geometry) == 1;
}

// Valid polygonal input is cloned untouched. Anything else goes through GEOSMakeValid and keeps
// only its polygons, so a line gives an empty polygon. A null input, or a failed repair, gives
// null.
GeosGeometryPtr polygonalPart(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    if (!geometry) return nullptr;
    if (isPolygonal(geometry) && isValidPolygonal(geometry)) return GeosGeometryPtr(GEOSGeom_clone_r(ctx, geometry));
    GeosGeometryPtr valid(GEOSMakeValid_r(ctx, geometry));
    if (!valid) return nullptr;
    return extractPolygons(valid.get());
}

std::pair<double, double> zRange(const GEOSGeometry* geometry) {
    if (!geometry || GEOSHasZ_r(geosContext(), geometry) != 1) return {0.0, 0.0};
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    zRangeOf(geometry, lo, hi);
    // lo still above hi means no Z was found, for example every Z was NaN; then the answer is (0,
    // 0), as for a 2D geometry.
    if (lo > hi) return {0.0, 0.0};
    return {lo, hi};
}

Shape::Shape(const Point& point) {
    auto* ctx = geosContext();
    // A Z of 0 is taken as no height, so such a point is built 2D.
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

// Null gives an empty Shape. Unless knownValid is set, an invalid polygonal geometry is replaced
// by its polygonal part, and kept as it is if the repair fails. Non-polygonal geometries are not
// checked.
Shape Shape::adopt(GeosGeometryPtr geometry, bool knownValid) {
    if (!geometry) return Shape();
    if (!knownValid && isPolygonal(geometry.get()) && !isValidPolygonal(geometry.get())) {
        GeosGeometryPtr repaired = polygonalPart(geometry.get());
        if (repaired) geometry = std::move(repaired);
    }
    auto data = std::make_shared<Data>();
    data->geometry = std::move(geometry);
    return Shape(std::shared_ptr<const Data>(std::move(data)));
}

bool Shape::isEmpty() const {
    // A shape without data counts as empty, so each overlay below returns early for it.
    return !m_data || GEOSisEmpty_r(geosContext(), m_data->geometry.get()) != 0;
}

int Shape::shapeType() const {
    if (!m_data) return 0;
    auto* ctx = geosContext();
    const GEOSGeometry* g = m_data->geometry.get();
    switch (GEOSGeomTypeId_r(ctx, g)) {
    case GEOS_POINT: return moShapeTypePoint;
    case GEOS_MULTIPOINT: return moShapeTypeMultipoint;
    case GEOS_LINESTRING:
    case GEOS_LINEARRING:
    case GEOS_MULTILINESTRING: return moShapeTypeLine;
    case GEOS_POLYGON:
    case GEOS_MULTIPOLYGON: return moShapeTypePolygon;
    // A mixed collection maps by its dimension: 2 gives polygon, 1 gives line, and any other value
    // gives multipoint.
    default: {
        const int dims = GEOSGeom_getDimensions_r(ctx, g);
        return dims == 2 ? moShapeTypePolygon : dims == 1 ? moShapeTypeLine : moShapeTypeMultipoint;
    }
    }
}

GeosGeometryPtr Shape::cloneGeos() const {
    return m_data ? GeosGeometryPtr(GEOSGeom_clone_r(geosContext(), m_data->geometry.get())) : nullptr;
}

Rectangle Shape::Extent() const {
    const Envelope e = Envelope::of(geos());
    if (e.isEmpty()) return {};
    // The Z bounds come from zRange, which gives 0 and 0 for a 2D shape.
    const auto [lo, hi] = zRange(geos());
    return {e.minX, e.maxX, e.maxY, e.minY, lo, hi};
}

double Shape::Area() const {
    double area = 0;
    // Non-polygonal shapes report 0 without asking GEOS.
    if (m_data && isPolygonal(m_data->geometry.get())) GEOSArea_r(geosContext(), m_data->geometry.get(), &area);
    return area;
}

double Shape::Length() const {
    double length = 0;
    // For a polygon GEOS gives the perimeter, holes included.
    if (m_data) GEOSLength_r(geosContext(), m_data->geometry.get(), &length);
    return length;
}

Point Shape::Centroid() const {
    if (isEmpty()) return {};
    auto* ctx = geosContext();
    GeosGeometryPtr c(GEOSGetCentroid_r(ctx, m_data->geometry.get()));
    Point p;
    // An empty or failed centroid leaves the default Point.
    if (c && !GEOSisEmpty_r(ctx, c.get())) {
        GEOSGeomGetX_r(ctx, c.get(), &p.X);
        GEOSGeomGetY_r(ctx, c.get(), &p.Y);
    }
    return p;
}

const GEOSPreparedGeometry* Shape::prepared() const {
    // A shape overlaid with many others (a parcel against its candidates) gets
    // a prepared geometry, so that candidates it does not meet cost little.
    if (!m_data) return nullptr;
    // uses counts the calls, so the first call returns null and a shape overlaid once never pays
    // for preparation. From the second call on, the prepared geometry is built once and kept in
    // the shared Data for every copy.
    if (!m_data->prepared && ++m_data->uses >= 2)
        m_data->prepared.reset(GEOSPrepare_r(geosContext(), m_data->geometry.get()));
    return m_data->prepared.get();
}

bool Shape::Intersects(const Shape& other) const {
    if (isEmpty() || other.isEmpty()) return false;
    // A cheap envelope test rejects far-apart pairs before GEOS is asked.
    if (!Envelope::of(geos()).intersects(Envelope::of(other.geos()))) return false;
    auto* ctx = geosContext();
    if (const auto* p = prepared()) return GEOSPreparedIntersects_r(ctx, p, other.geos()) == 1;
    return GEOSIntersects_r(ctx, geos(), other.geos()) == 1;
}

Result<std::optional<Polygon>> Shape::Intersect(const Shape& other) const {
    if (isEmpty() || other.isEmpty()) return std::optional<Polygon>();
    if (!Envelope::of(geos()).intersects(Envelope::of(other.geos()))) return std::optional<Polygon>();
    auto* ctx = geosContext();
    if (const auto* p = prepared()) {
        // GEOS predicates answer 1 or 0, and 2 on error. The prepared test drops a non-meeting
        // pair before the costly intersection.
        const char meets = GEOSPreparedIntersects_r(ctx, p, other.geos());
        if (meets == 2) return Status::failure("The intersection of two shapes could not be computed.");
        if (meets == 0) return std::optional<Polygon>();
    }
    GeosGeometryPtr g(GEOSIntersection_r(ctx, geos(), other.geos()));
    if (!g) return Status::failure("The intersection of two shapes could not be computed.");
    // The result is cut to its polygons. Two parcels that only share an edge intersect in a line,
    // which becomes an empty polygon and so no Polygon.
    GeosGeometryPtr poly = extractPolygons(g.get());
    if (!poly) return Status::failure("The intersection of two shapes could not be computed.");
    if (GEOSisEmpty_r(ctx, poly.get())) return std::optional<Polygon>();
    return std::optional<Polygon>(Polygon::fromShape(adopt(std::move(poly), true)));
}

Result<Polygon> Shape::Difference(const Shape& other) const {
    if (isEmpty()) return Polygon();
    // With nothing to subtract, the result is the shape's own polygons, so a line shape gives an
    // empty Polygon.
    if (other.isEmpty()) return Polygon::fromShape(adopt(extractPolygons(geos()), true));
    GeosGeometryPtr g(GEOSDifference_r(geosContext(), geos(), other.geos()));
    if (!g) return Status::failure("The difference of two shapes could not be computed.");
    GeosGeometryPtr poly = extractPolygons(g.get());
    if (!poly) return Status::failure("The difference of two shapes could not be computed.");
    return Polygon::fromShape(adopt(std::move(poly), true));
}

std::string Shape::toWkt() const {
    if (!m_data) return {};
    auto* ctx = geosContext();
    GEOSWKTWriter* writer = GEOSWKTWriter_create_r(ctx);
    // Trimming drops trailing zeros from the numbers; GEOSFree_r releases the text GEOS allocated.
    GEOSWKTWriter_setTrim_r(ctx, writer, 1);
    char* text = GEOSWKTWriter_write_r(ctx, writer, m_data->geometry.get());
    std::string out = text ? text : "";
    GEOSFree_r(ctx, text);
    GEOSWKTWriter_destroy_r(ctx, writer);
    return out;
}

Polygon::Polygon(const std::vector<Point>& ring) : Polygon(std::vector<std::vector<Point>>{ring}) {}

// Rings are sorted by containment: a ring inside the shell of an earlier part becomes a hole of
// that part, and any other ring starts a new part. An outer ring must therefore come before its
// holes; a hole given first becomes a part of its own.
Polygon::Polygon(const std::vector<std::vector<Point>>& rings) {
    auto* ctx = geosContext();
    struct Part {
        GeosGeometryPtr shell;  // a polygon of the outer ring, for the containment test
        std::vector<const std::vector<Point>*> holes;
        const std::vector<Point>* outer;
    };
    std::vector<Part> parts;
    for (const auto& ring : rings) {
        // Rings of fewer than three points are dropped.
        if (ring.size() < 3) continue;
        GeosGeometryPtr asPolygon(GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, sequenceOf(ring, true)), nullptr, 0));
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
        // The outer ring is built afresh, because the shell polygon built for the containment test
        // stays owned by its Part.
        polygons.push_back(GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, sequenceOf(*part.outer, true)),
                                                    holes.data(), static_cast<unsigned>(holes.size())));
    }
    GeosGeometryPtr g;
    if (polygons.empty())
        g.reset(GEOSGeom_createEmptyPolygon_r(ctx));
    else if (polygons.size() == 1)
        g.reset(polygons.front());
    else
        g.reset(GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, polygons.data(), static_cast<unsigned>(polygons.size())));
    // Assigning through the Shape base replaces the whole state with the adopted geometry.
    static_cast<Shape&>(*this) = adopt(std::move(g));
}

Polygon Polygon::fromShape(Shape shape) {
    // Wraps the shape without checking its kind.
    return Polygon(std::move(shape));
}

Line::Line(const std::vector<Point>& points) {
    auto* ctx = geosContext();
    // Fewer than two points gives an empty line.
    GEOSGeometry* g = points.size() < 2 ? GEOSGeom_createEmptyLineString_r(ctx)
                                        : GEOSGeom_createLineString_r(ctx, sequenceOf(points, false));
    static_cast<Shape&>(*this) = adopt(GeosGeometryPtr(g), true);
}

MultiPoint::MultiPoint(const std::vector<Point>& points) {
    auto* ctx = geosContext();
    std::vector<GEOSGeometry*> parts;
    // Each point becomes its own 2D or 3D point; an empty list gives an empty multipoint.
    for (const auto& p : points) parts.push_back(GEOSGeom_createPoint_r(ctx, sequenceOf({p}, false)));
    static_cast<Shape&>(*this) = adopt(
        GeosGeometryPtr(GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOINT, parts.data(), static_cast<unsigned>(parts.size()))), true);
}

}  // namespace land::map
