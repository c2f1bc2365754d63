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

// Whether the edges of closed rings (x, y pairs each, last point equal to the
// first) meet one another at no more than `limit` pairs of edges, neighbours
// on a ring at their shared corner aside; a pair too close to call counts as
// meeting. False too when telling would compare more than `budget` pairs of
// edges whose x-ranges overlap: the answer is then not worth its cost.
bool edgesMeetAtMost(const std::vector<std::vector<double>>& rings, size_t limit, size_t budget);

// isCertainlySimpleRing of the x, y pairs `xy`, worked out once per feature:
// `known` keeps the answer (-1 until it is known), from any thread.
bool rememberedSimpleRing(std::atomic<signed char>& known, const std::vector<double>& xy);

// The centroid of the polygon bounded by such a ring, computed as GEOS
// computes it (triangles fanned from the first corner), so that the result is
// the same number GEOS gives for the polygon built from the ring.
Point ringCentroid(const double* xy, size_t points);

}  // namespace land::map
