#pragma once

#include "samples/geometry.h"
#include "samples/random.h"
#include "common/result.h"

#include <vector>

namespace land::samples {

// The shape of one parcel: an outer ring, the rings of the enclaves inside it,
// further outer rings when it lies in two parts, and a convex piece of it clear
// of its holes (empty: the ring itself is that piece), where its houses stand.
struct ParcelShape {
    Ring ring;                // clockwise
    std::vector<Ring> holes;  // counter-clockwise
    std::vector<Ring> parts;  // clockwise, apart from the ring and from each other
    Ring core;
};

// The number of convex cells reshapeCells needs to give `parcels` parcels.
int cellsForParcels(int parcels);

// Turns convex cells that tile the commune into `parcels` parcel shapes that
// tile it the same way, as real parcels are: about a third of them
// non-convex, made of two or three neighbouring cells (L- and U-shapes), a few
// parcels surrounding an enclave (a pond, a plot of another owner) that is a
// parcel of its own, and a few in two parts; the rest stay single cells. The
// cells share their edges exactly, so the merged rings keep every corner of
// their neighbours. Fails when the cells cannot give that many parcels.
Status reshapeCells(std::vector<Ring>&& cells, int parcels, Random& random, std::vector<ParcelShape>& out);

}  // namespace land::samples
