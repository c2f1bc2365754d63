#pragma once

#include "samples/commune.h"
#include "common/result.h"

#include <filesystem>
#include <vector>

namespace land::samples {

// Writes the parcel boundaries as a MicroStation DGN (V7) drawing through
// GDAL's DGN driver: every boundary segment once, as a line element, the way a
// surveyor's drawing holds them. Replaces any file of that name; fails with
// GDAL's error text.
Status writeBoundaryDrawing(const std::vector<Parcel>& parcels, const std::filesystem::path& dgn);

// Writes the map sheets as a land office's drawing holds them: every parcel a
// shape (a complex shape past 101 vertices, a cell of shapes with its holes,
// one shape per part) and its parcel number a text element inside it.
// Replaces any file of that name; fails with GDAL's error text.
Status writeSheetDrawing(const std::vector<Parcel>& parcels, const std::filesystem::path& dgn);

}  // namespace land::samples
