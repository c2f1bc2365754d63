#pragma once
// Plotclash's batch: the report of the parcels of two communes that overlap.

#include <string>

#include "common/map/data/map_layer.h"
#include "common/result.h"
#include "tools/shell/batch.h"

namespace land::plotclash {

// Reports in `folder`/THuaTrung.txt every pair of a commune-1 parcel and a
// commune-2 parcel on different map sheets, with different IDs, that overlap
// by more than `tolerance`. Changes no shapefile.
Status reportOverlaps(const map::MapLayer& commune1, const map::MapLayer& commune2, double tolerance,
                      const std::string& folder, tools::BatchProgress& progress);

// Whether two SHBANDO values differ, compared as values (finite numbers
// numerically, a value without one, "1e400" or "abc", by its text); nothing
// when either is Null (the pair is skipped).
std::optional<bool> sheetsDiffer(const map::Value& a, const map::Value& b);

}  // namespace land::plotclash
