#pragma once
// Quick plane tests on polygon rings for what the component asks of every
// parcel (is its ring simple, does it hold a point), answered without GEOS
// when the floating-point arithmetic is certain of the answer. A test that
// cannot be sure (points on or within rounding of a line) says so, and the
// caller asks GEOS: the quick answer is never a guess.

#include <optional>
#include <vector>

#include "common/map/data/geos.h"

namespace land::map {

// Whether a polygon of one ring is valid as GEOS judges it: true when its
// ring is certainly simple (no two edges meet but neighbours at their shared
// corner, no edge doubling back), with at least three corners and finite
// coordinates; nothing when the ring is not simple, or may not be, or the
// geometry is not a polygon of one ring: GEOS must decide.
std::optional<bool> quickSimplePolygon(const GEOSGeometry* geometry);

// The rings of a polygonal geometry, copied once, to locate many points in.
class RingLocator {
public:
    // Nothing to locate in when `geometry` is not a Polygon or MultiPolygon.
    explicit RingLocator(const GEOSGeometry* geometry);

    bool usable() const { return m_usable; }
    // Whether the point lies in the interior (not on the boundary) of a valid
    // polygon; nothing when the point lies on a ring or within rounding of one.
    std::optional<bool> interiorContains(double x, double y) const;

private:
    struct Ring {
        std::vector<double> xy;  // x, y pairs, closed
        Envelope box;
    };
    std::vector<Ring> m_rings;
    bool m_usable = false;
};

}  // namespace land::map
