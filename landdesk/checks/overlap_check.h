#pragma once
// The overlap check of two parcel files: every pair of parcels, one from each
// file, that share more than a tolerance of area and are not the same parcel
// (equal map-sheet number x 10,000 + parcel number), listed in the report
// "LoiTrungThua.txt" beside the first file.
//
// The walk is the map component's: each first-file parcel in record order,
// its candidates in the second file by SearchShape (method 4) in search order.
// Pairs of the same parcel, and pairs whose boxes cannot share more than the
// tolerance, are passed without measuring. The other common areas are
// measured from the boundaries on several threads, each with its own GEOS
// context for reading; the report is then written in the walk's order, so it
// is the same bytes whatever the number of threads.

#include <functional>
#include <string>
#include <vector>

#include "common/map/data/map_layer.h"
#include "common/result.h"

namespace land::desk {

inline constexpr const char* kOverlapReport = "LoiTrungThua.txt";

struct OverlapResult {
    std::string text;  // the report: header, then CR LF before each line
    // Pairs whose common part GEOS could not build even on a fine grid, or
    // with a polygon too tangled to repair (kept as stored, see
    // map::Shape::invalidPolygon), as "sheet/parcel - sheet/parcel": left out
    // of the report, never counted as 0.
    std::vector<std::string> unmeasured;
};

// Progress of the walk: the range (0 to the first file's record count) once,
// then the finished-parcel count before each candidate is looked at.
struct OverlapProgress {
    std::function<void(long max)> setRange;
    std::function<void(long value)> setValue;
};

// The common area as the report writes it: rounded to 2 decimals, halves to even.
double roundedArea(double area);

// The report of `first` against `second`. `threads` 0 takes one per core.
// Fails when a file lacks the SHBANDO or SHTHUA field or a search fails.
//
// A record whose map-sheet or parcel number is empty has no parcel key: it is
// the same parcel as no other, so its overlaps are reported (its numbers
// written as empty texts). A record without a shape has no candidates. A
// first file without records gives the header alone.
Result<OverlapResult> overlapReport(const map::MapLayer& first, const map::MapLayer& second, double tolerance,
                                    const OverlapProgress& progress = {}, int threads = 0);

// The area of the common part of two valid polygonal geometries, without
// building it: the boundary pieces of each that lie inside the other (and the
// stretches both share, running the same way) are integrated. A point repeated
// in a ring counts once. A pair where a corner or a piece of boundary lies
// nearer the other boundary than 1e-6 m but not on it (1e-8 m) is left to
// GEOS's overlay, as the integration cannot tell its sides. Agrees with GEOS's
// overlay to 1e-9 relative. Reads the geometries only, through the caller's
// context; nothing when a geometry is not polygonal and GEOS fails on it.
std::optional<double> commonArea(GEOSContextHandle_t ctx, const GEOSGeometry* a, const GEOSGeometry* b);

// The same through GEOS's overlay; a failed overlay is retried on a 1e-6 m
// grid. Nothing when both fail.
std::optional<double> geosCommonArea(GEOSContextHandle_t ctx, const GEOSGeometry* a, const GEOSGeometry* b);

}  // namespace land::desk
