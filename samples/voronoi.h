#pragma once

#include "samples/geometry.h"
#include "common/result.h"

#include <vector>

namespace land::samples {

// The Voronoi cells of the sites, built by GEOS in one call. On success cells[i]
// is the cell of sites[i]: a convex, clockwise, closed ring; cells that reach
// the bounding box of the sites widened by pad are cut there. The sites must be
// distinct. GEOS's own error text comes back in the status.
Status voronoiCells(const std::vector<Point>& sites, double pad, std::vector<Ring>& cells);

}  // namespace land::samples
