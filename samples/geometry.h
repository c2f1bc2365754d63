#pragma once

#include <vector>

namespace land::samples {

// Plane geometry of the sample commune, in metres of the projected grid.
struct Point {
    double x = 0;
    double y = 0;
};

// A closed ring: the last point repeats the first.
using Ring = std::vector<Point>;

// Signed area, positive when the ring runs counter-clockwise.
double signedArea(const Ring& ring);
// Turns the ring clockwise, the orientation of a shapefile's outer ring.
void makeClockwise(Ring& ring);
// The centroid of a ring's area.
Point centroid(const Ring& ring);
// The part of a convex ring on the left of the directed line through a and b;
// empty when nothing is left.
Ring clipConvex(const Ring& ring, Point a, Point b);
// True when p lies strictly inside the convex ring.
bool insideConvex(const Ring& ring, Point p);

// One edge of a parcel boundary with the number of rings that use it.
struct Edge {
    Point a;
    Point b;
    int uses = 0;
};

// The distinct edges of the rings, in the order first met; an edge shared by
// two rings (same end points, bit for bit, in either direction) is listed once
// with two uses. Rings that tile the plane share their edges exactly.
std::vector<Edge> distinctEdges(const std::vector<const Ring*>& rings);

// True when the edges used by one ring only form a single simple loop: the
// rings tile one piece without holes, and no two parts touch at a point only.
bool hasSimpleOutline(const std::vector<Edge>& edges);

}  // namespace land::samples
