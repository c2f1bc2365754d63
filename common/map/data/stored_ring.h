#pragma once
// Arithmetic on a feature's coordinates as a file stores them (x, y pairs),
// so that drawing and labelling a parcel need not build its GEOS geometry.

#include <atomic>
#include <cstddef>
#include <vector>

#include "common/map/data/shape.h"

namespace land::map {

// Whether a closed ring of `points` x, y pairs (last point equal to the first)
// is certainly a valid polygon shell as GEOS judges it: at least three
// distinct corners, no edge meeting another except its neighbours at their
// shared corner, no edge running back over the one before. False whenever a
// test is too close to call in floating point: the caller then asks GEOS.
bool isCertainlySimpleRing(const double* xy, size_t points);

// How the edges of closed rings (x, y pairs each, last point equal to the
// first) meet one another: the places a repair must cut them at. Not counted:
// neighbours on a ring at their shared corner, a point repeated in place, an
// edge stored again (in either direction, on any ring: a ring stored twice,
// two parts along one line) and edges that meet only along a line they share.
struct EdgeMeetings {
    size_t crossings = 0;  // pairs of edges that certainly cross, each through the other's inside
    size_t touches = 0;    // pairs that meet at a point otherwise, or too close to call
    // False when the count stopped past `limit` meetings in all, or because
    // telling would compare more than `budget` pairs of edges whose x-ranges
    // overlap: the counts are then those found so far.
    bool whole = true;
};
EdgeMeetings countEdgeMeetings(const std::vector<std::vector<double>>& rings, size_t limit, size_t budget);

// How deep closed rings (x, y pairs each) sit in one another by their boxes,
// which is what GEOS's repair and validity test pay for when they look for the
// rings around each ring: each ring weighs its corners and a fixed 24 once for
// every box holding its box beyond the first (a hole in its shell costs
// nothing, shells nested hundreds deep cost about the square of their number).
struct RingNesting {
    size_t work = 0;
    // False when the sum stopped past `limit`, or because telling would
    // compare more than `budget` pairs of boxes: `work` is then what was found.
    bool whole = true;
};
RingNesting measureNesting(const std::vector<std::vector<double>>& rings, size_t limit, size_t budget);

// Takes out of closed rings (x, y pairs each, last point equal to the first)
// what repeats boundary already there, which a repair would have to cut and
// merge again at a cost growing with the cube of the copies: points repeated
// in place, a ring that walks its corners again and again (one round kept),
// a ring stored again on any ring, in either direction, from any corner (the
// first kept), and a stretch that runs back and forth along one line (kept as
// the one line it covers, at most one turn back). The lines the rings cover
// stay the same, and so does what GEOS's repair makes of them. Rings left
// with fewer than two distinct corners are dropped. True when a copy was
// taken out (repeated points alone change nothing).
bool removeRepeatedBoundary(std::vector<std::vector<double>>& rings);

// The rings of the polygons of a geometry (polygon, multipolygon or
// collection) as x, y pairs, as countEdgeMeetings takes them.
std::vector<std::vector<double>> polygonRings(const GEOSGeometry* geometry);

// isCertainlySimpleRing of the x, y pairs `xy`, worked out once per feature:
// `known` keeps the answer (-1 until it is known), from any thread.
bool rememberedSimpleRing(std::atomic<signed char>& known, const std::vector<double>& xy);

// The centroid of the polygon bounded by such a ring, computed as GEOS
// computes it (triangles fanned from the first corner), so that the result is
// the same number GEOS gives for the polygon built from the ring.
Point ringCentroid(const double* xy, size_t points);

}  // namespace land::map
