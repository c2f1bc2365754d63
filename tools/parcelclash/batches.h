#pragma once
// Parcelclash's batches over a commune's agricultural parcels (Layer1) and its
// rural residential parcels (Layer2).

#include <string>

#include "common/map/data/map_layer.h"
#include "common/result.h"
#include "tools/shell/batch.h"

namespace land::parcelclash {

// The overlap batch: reports in `folder`/THuaTrung.txt every overlap of an
// agricultural parcel with a residential parcel larger than `tolerance`, cuts
// it out of the agricultural parcel and stores the cut shape when more than
// 1.0 of it remains.
Status clipOverlaps(const map::MapLayer& agricultural, const map::MapLayer& residential, double tolerance,
                    const std::string& folder, tools::BatchProgress& progress);

// The merge: appends every agricultural parcel, shape and fields, to the
// residential file. Refuses to merge a file into itself.
Status mergeInto(const map::MapLayer& agricultural, const map::MapLayer& residential, tools::BatchProgress& progress);

// The fields the merge copies, in order.
inline constexpr const char* kMergedFields[] = {"ID",       "THUAID",     "XAID",      "SHBANDO",   "SHTHUA",
                                                "DIENTICH", "DIENTICHPL", "MALOAIDAT", "KHLOAIDAT", "DIADANH",
                                                "DTSD",     "TENCHU",     "DIACHI"};

}  // namespace land::parcelclash
