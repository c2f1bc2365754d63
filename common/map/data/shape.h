#pragma once
// The geometry objects of the map component: points, rectangles and shapes
// (polygons, lines, multipoints) with the measures and overlays the programs
// use. Coordinates are in map units.
//
// Every shape holds an immutable GEOS geometry shared between its copies, and
// a polygonal shape is valid: a self-crossing polygon (a bow-tie) read from a
// file or built from points is repaired when it is made (GEOS MakeValid,
// polygonal parts kept), so a bow-tie counts as its two lobes and its area is
// the sum of both, never the cancelled-out 0 of its crossing ring. A polygon
// whose rings cross too often to repair in bounded time (see polygonalPart)
// is kept and drawn as it stands; overlays with it fail as invalid.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/map/data/geos.h"
#include "common/result.h"

namespace land::map {

class Shape;
class Polygon;
struct ShapeCut;

// What becomes of a polygon (see polygonalPart).
enum class PolygonFate {
    Valid,          // valid as it stands, or repaired
    Repairable,     // not valid, and within what a repair may cost, but not repaired (GEOS failed)
    KeptTooCostly,  // kept as stored: its rings measure past what a check or repair may cost
    KeptOutOfTime,  // kept as stored: its check or repair ran past the last net of processor time
};

// Builds the geometries of stored features when they are first used, so that
// opening a file reads only what locates each feature.
class GeometrySource {
public:
    virtual ~GeometrySource() = default;
    // The geometry of feature `index`, polygonal ones made valid; an empty
    // geometry when it cannot be built.
    virtual GeosGeometryPtr build(size_t index) const = 0;

    // What the coordinates of storedCoordinates make.
    enum class Stored { None, Point, Line, Ring };
    // The x, y pairs of feature `index` when build() makes its geometry of
    // exactly these, in this order: one point, one line, or one ring that is
    // a valid polygon as stored (its closing point included). None when the
    // geometry is anything else or is changed in the building: the caller
    // then builds it. Lets drawing and labels skip GEOS for most features.
    virtual Stored storedCoordinates(size_t index, std::vector<double>& xy) const {
        (void)index;
        (void)xy;
        return Stored::None;
    }
    // The geometry of feature `index` as stored, a polygon not made valid; null
    // when only build() can make it.
    virtual GeosGeometryPtr buildAsStored(size_t index) const {
        (void)index;
        return nullptr;
    }
};

// A point. Z is 0 unless the data has elevations.
struct Point {
    double X = 0;
    double Y = 0;
    double Z = 0;
    bool operator==(const Point&) const = default;
};

// An axis-aligned rectangle. Top is the larger y. Floor and Ceiling are the
// lowest and highest Z of what the rectangle bounds (0 for flat data).
struct Rectangle {
    double Left = 0;
    double Right = 0;
    double Top = 0;
    double Bottom = 0;
    double Floor = 0;
    double Ceiling = 0;

    double Width() const { return Right - Left; }
    double Height() const { return Top - Bottom; }
    Point Center() const { return {(Left + Right) / 2, (Top + Bottom) / 2, 0}; }
    bool operator==(const Rectangle&) const = default;
};

// Any shape: a polygon, a line, a point or a multipoint, or no shape at all (a
// record without geometry). Copies share the geometry.
class Shape {
public:
    Shape() = default;
    Shape(const Point& point);          // NOLINT: a point is a shape wherever one is asked
    Shape(const Rectangle& rectangle);  // NOLINT: so is a rectangle (its polygon)

    // Takes a geometry of any kind. A polygonal one is checked and repaired
    // unless `knownValid` (geometries that the component itself validated).
    static Shape adopt(GeosGeometryPtr geometry, bool knownValid = false);
    // A shape whose geometry `source` builds on first use; `box` bounds its
    // stored coordinates. The geometry is built on the thread that asks for
    // it first: threads may share such a shape once geos() has been called.
    static Shape deferred(std::shared_ptr<const GeometrySource> source, size_t index, const Envelope& box);
    // This shape's geometry, shared (not copied), with caches of its own: what
    // overlays prepare for the copy goes with it, so that a shape kept for long
    // (a table's) does not gather what every batch prepared on it.
    Shape withOwnCaches() const;

    bool isNull() const { return !m_data; }
    // Whether the geometry is there: false for a deferred shape nothing has
    // asked for yet.
    bool isBuilt() const;
    bool isEmpty() const;  // no shape, or a shape with no coordinates
    // The shape type code (21 point, 22 line, 23 polygon, 24 multipoint), 0 for no shape.
    int shapeType() const;
    // Owned by the shape; null for no shape.
    const GEOSGeometry* geos() const { return m_data ? m_data->get() : nullptr; }
    // A box holding the shape, known without building a deferred shape's
    // geometry (for a shape repaired when built it may be larger than Extent).
    Envelope bounds() const;
    // A copy of the geometry for the caller to own; null for no shape.
    GeosGeometryPtr cloneGeos() const;

    Rectangle Extent() const;
    // Area of the polygonal parts; 0 for other shapes.
    double Area() const;
    double Length() const;
    // The centroid; for no shape or an empty one a point at (0, 0).
    Point Centroid() const;

    // The geometry as the map draws it: for a stored shape nothing has built
    // yet, its geometry as stored (a polygon neither tested nor repaired, held
    // in `scratch`); geos() otherwise. What the window's thread asks of a
    // shape to draw, label or mark it, so that it never waits for a repair.
    const GEOSGeometry* geosAsDrawn(GeosGeometryPtr& scratch) const;
    // The centroid of geosAsDrawn(): Centroid() once the shape is built.
    Point centroidAsDrawn() const;

    // The polygonal part of what this shape and `other` have in common:
    // nothing when they share no area (disjoint, only touching, or either a
    // line or points, which have none), nor when what they share is the
    // rounding noise of shapes that touch (at most 1e-12 of the larger one's
    // area, or a strip a few ulps wide). A failed GEOS operation is an error.
    Result<std::optional<Polygon>> Intersect(const Shape& other) const;
    // This shape less `other`, polygonal parts only; may be empty (area 0).
    Result<Polygon> Difference(const Shape& other) const;
    // Cutting `other` out of this shape: the area of the common part Intersect
    // gives, and Difference's rest; nothing when Intersect gives nothing. Two
    // shapes that are not both convex polygons take one overlay, the
    // difference, the common area being what it took away.
    Result<std::optional<ShapeCut>> CutOut(const Shape& other) const;

    // Whether this is a polygon kept as it stands, invalid (see polygonalPart):
    // drawn and searched by its stored rings, refused by the overlays.
    bool invalidPolygon() const;
    // What was decided about this shape as a polygon (Valid for other shapes),
    // once per shape: remembered with it.
    PolygonFate polygonFate() const;
    // The same for the shape as drawn: polygonFate() once the shape is built;
    // until then what its stored rings' measure foresees (kept as stored past
    // it, else valid as its repair will make it), without GEOS's validity test
    // or repair.
    PolygonFate polygonFateAsDrawn() const;

    // The shape as well-known text, for messages and tests.
    std::string toWkt() const;

protected:
    struct Data {
        const GEOSGeometry* get() const;
        mutable GeosGeometryPtr geometry;
        // a shape with caches of its own: the geometry is base's
        std::shared_ptr<const Data> base;
        // a deferred shape: built from the source on first use
        std::shared_ptr<const GeometrySource> source;
        size_t index = 0;
        Envelope box;
        mutable GeosPreparedPtr prepared;  // built on the second overlay with this shape
        mutable int uses = 0;
        // For a flat convex polygon without holes: its ring counter-clockwise as
        // x, y pairs (no closing point), for the quick convex overlay.
        mutable int convexState = -1;  // -1 not looked at yet, 0 not convex, 1 convex
        mutable std::vector<double> convexRing;
        mutable int fate = -1;  // a PolygonFate; -1 not looked at yet
    };
    const std::vector<double>* convexRing() const;
    // The data of a stored shape whose geometry nothing has built yet; null otherwise.
    const Data* unbuiltRoot() const;
    // The centroid of such a shape from its stored coordinates, when they tell it.
    std::optional<Point> storedCentroid() const;
    // The failure of an overlay with a polygon kept invalid, if either shape is one.
    std::optional<Status> refuseInvalid(const Shape& other) const;
    // Both shapes' boxes when the shapes are not empty and the boxes meet.
    std::optional<std::pair<Envelope, Envelope>> meetingBoxes(const Shape& other) const;
    explicit Shape(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}
    const GEOSPreparedGeometry* prepared() const;

    std::shared_ptr<const Data> m_data;
};

// A polygon of one or more rings. Built from rings: a ring inside an earlier
// outer ring is its hole, any other ring a further outer ring.
class Polygon : public Shape {
public:
    Polygon() = default;
    explicit Polygon(const std::vector<Point>& ring);
    explicit Polygon(const std::vector<std::vector<Point>>& rings);
    // A shape known to be polygonal (or empty).
    static Polygon fromShape(Shape shape);

private:
    explicit Polygon(Shape shape) : Shape(std::move(shape)) {}
};

// What Shape::CutOut gives.
struct ShapeCut {
    double area = 0;  // of the common part, > 0
    Polygon rest;
};

class Line : public Shape {
public:
    Line() = default;
    explicit Line(const std::vector<Point>& points);
};

class MultiPoint : public Shape {
public:
    MultiPoint() = default;
    explicit MultiPoint(const std::vector<Point>& points);
};

// The polygonal parts of a geometry, made valid: a Polygon or MultiPolygon, or
// an empty polygon when it has none. Null only when GEOS fails. The shape's
// fate is decided by its rings first, copies taken out (see PolygonFate): a
// polygon whose edges cross or touch in more than 1,200 places, or whose rings
// sit in one another hundreds deep (measureNesting), is kept as it stands
// without asking GEOS even whether it is valid; the same on every machine.
// The validity test and the repair of the rest stop after 10 s of the
// thread's processor time, a last net far above what the measure lets through,
// and the polygon is then kept as it stands too. The geometry given carries
// its fate (polygonFateOf answers it at once).
GeosGeometryPtr polygonalPart(const GEOSGeometry* geometry);

// What becomes of a polygonal geometry: at once for one polygonalPart made,
// otherwise by the same measure and, within it, GEOS's validity test under the
// net. Valid for anything not polygonal.
PolygonFate polygonFateOf(const GEOSGeometry* geometry);

// What the measure alone foresees for a polygonal geometry, without asking
// GEOS: Valid when its check and repair may be made, KeptTooCostly past the
// measure (its fate already decided when polygonalPart made it).
PolygonFate foreseenFate(const GEOSGeometry* geometry);

// Whether a polygonal geometry is valid: a quick check for the common small
// single-ring polygon, then polygonFateOf (a polygon measured past what its
// check may cost is not valid).
bool isValidPolygonal(const GEOSGeometry* geometry);

// While one lives on a thread, the net of processor time of the validity test
// and repair on that thread is `seconds` (tests show the net stops them).
class RepairTimeNet {
public:
    explicit RepairTimeNet(double seconds);
    ~RepairTimeNet();
    RepairTimeNet(const RepairTimeNet&) = delete;
    RepairTimeNet& operator=(const RepairTimeNet&) = delete;

private:
    double m_earlier;
};

// The lowest and highest Z of a geometry's coordinates; {0, 0} without Z.
std::pair<double, double> zRange(const GEOSGeometry* geometry);

}  // namespace land::map
