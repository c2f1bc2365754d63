/*
 * Finds pairs of parcels from two polygon layers whose common area exceeds a tolerance, and builds
 * a tab-separated report of them. overlapReport walks the first layer's records and searches the
 * second by extent overlap. worthMeasuring marks each candidate that needs measuring. Every 4096
 * first parcels, measure computes the marked areas on several threads, each with its own GEOS
 * context, and the block is then written in record order.
 */
#include "landdesk/workspace/overlap_check.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "common/map/geos.h"
#include "common/values.h"

namespace land::desk {

namespace {

// One record's numbers: the fields as text and its key, none when a number is empty.
struct ParcelNumbers {
    std::string sheet;
    std::string number;
    std::optional<double> key;
};

// A null value or text of blanks counts as empty; numbers never do.
bool blank(const map::Value& v) { return v.isNull() || (v.isText() && TrimBlanks(v.toString()).empty()); }

ParcelNumbers numbersOf(map::Fields fields) {
    const map::Value sheet = fields("SHBANDO").Value();
    const map::Value number = fields("SHTHUA").Value();
    ParcelNumbers n{sheet.toString(), number.toString(), std::nullopt};
    // Sheet 7, number 12 gives the key 70012; a parcel with a blank sheet or number gets no key
    // and is never the same parcel as another.
    if (!blank(sheet) && !blank(number)) n.key = sheet.toDouble() * 10000 + number.toDouble();
    return n;
}

Status checkFields(const map::MapLayer& layer) {
    auto records = layer.Records();
    if (!records) return Status::failure("Lớp không có dữ liệu.");
    for (const char* name : {"SHBANDO", "SHTHUA"})
        if (!records->Fields()(name).exists())
            return Status::failure("Tệp " + layer.GeoDataset()->path().string() + " không có trường " + name + ".");
    return Status::success();
}

// Computes every envelope GEOS caches lazily, so that the measuring threads
// only ever read the shared geometries.
void settleEnvelopes(GEOSContextHandle_t ctx, const GEOSGeometry* g) {
    if (!g) return;
    double ignored = 0;
    // Only the side effect is wanted: asking for XMin makes GEOS compute and keep this geometry's
    // envelope; the rings and parts below are then visited in turn.
    GEOSGeom_getXMin_r(ctx, g, &ignored);
    const int type = GEOSGeomTypeId_r(ctx, g);
    if (type == GEOS_POLYGON) {
        settleEnvelopes(ctx, GEOSGetExteriorRing_r(ctx, g));
        const int holes = GEOSGetNumInteriorRings_r(ctx, g);
        for (int i = 0; i < holes; ++i) settleEnvelopes(ctx, GEOSGetInteriorRingN_r(ctx, g, i));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        const int parts = GEOSGetNumGeometries_r(ctx, g);
        for (int i = 0; i < parts; ++i) settleEnvelopes(ctx, GEOSGetGeometryN_r(ctx, g, i));
    }
}

struct Candidate {
    map::Shape shape;
    ParcelNumbers numbers;
    bool measure = false;           // the area decides whether the pair is reported
    std::optional<double> area;     // measured common area
};

struct FirstParcel {
    ParcelNumbers numbers;
    map::Shape shape;
    std::vector<Candidate> candidates;
};

// Whether the pair can be reported at all: different parcels whose boxes
// overlap by more than the tolerance can hold (the common area never exceeds
// the boxes' common area).
bool worthMeasuring(const FirstParcel& p, const Candidate& c, double tolerance) {
    // Equal keys mean the same parcel in both files, which is never reported.
    if (p.numbers.key && c.numbers.key && *p.numbers.key == *c.numbers.key) return false;
    // Any area, even 0 for touching parcels, exceeds a negative tolerance.
    if (tolerance < 0) return true;
    const map::Rectangle a = p.shape.Extent(), b = c.shape.Extent();
    const double w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const double h = std::min(a.Top, b.Top) - std::max(a.Bottom, b.Bottom);
    // Rounded as the report rounds, so boxes sharing 0.1 are not measured at a tolerance of 0.1.
    return w > 0 && h > 0 && roundedArea(w * h) > tolerance;
}

// Measures the marked pairs of `block` on `threads` threads.
void measure(std::vector<FirstParcel>& block, int threads) {
    std::vector<Candidate*> work;
    for (auto& p : block)
        for (auto& c : p.candidates)
            if (c.measure) work.push_back(&c);
    // firstOf[i] is the first parcel's geometry for work[i]; both are filled in the same loop
    // order, so they stay index-aligned.
    std::vector<const GEOSGeometry*> firstOf(work.size());
    {
        size_t k = 0;
        for (auto& p : block)
            for (auto& c : p.candidates)
                if (c.measure) firstOf[k++] = p.shape.geos();
    }
    std::atomic<size_t> next{0};
    const auto run = [&] {
        GEOSContextHandle_t ctx = GEOS_init_r();
        constexpr size_t kChunk = 64;
        // Threads claim chunks of 64 pairs through the atomic counter until it passes the end;
        // each thread writes only the areas of its own pairs.
        for (size_t begin = next.fetch_add(kChunk); begin < work.size(); begin = next.fetch_add(kChunk))
            for (size_t i = begin; i < std::min(work.size(), begin + kChunk); ++i)
                work[i]->area = commonArea(ctx, firstOf[i], work[i]->shape.geos());
        GEOS_finish_r(ctx);
    };
    // One thread per 64 pairs plus one, capped at threads: 100 pairs with 8 threads gives 100/64+1
    // = 2, and an empty block gives 1.
    const int n = std::max(1, std::min<int>(threads, static_cast<int>(work.size() / 64) + 1));
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t) pool.emplace_back(run);
    run();
    for (auto& t : pool) t.join();
}

}  // namespace

double roundedArea(double area) { return RoundHalfEven(area * 100) / 100; }

std::optional<double> commonArea(GEOSContextHandle_t ctx, const GEOSGeometry* a, const GEOSGeometry* b) {
    if (!a || !b) return 0.0;
    GEOSGeometry* common = GEOSIntersection_r(ctx, a, b);
    // A failed plain intersection is retried on a 1e-6 precision grid; if both fail, or the area
    // cannot be read, the pair is listed as unmeasured.
    if (!common) common = GEOSIntersectionPrec_r(ctx, a, b, 1e-6);
    double area = 0;
    const bool measured = common && GEOSArea_r(ctx, common, &area) == 1;
    if (common) GEOSGeom_destroy_r(ctx, common);
    if (!measured) return std::nullopt;
    return area;
}

Result<OverlapResult> overlapReport(const map::MapLayer& first, const map::MapLayer& second, double tolerance,
                                    const OverlapProgress& progress, int threads) {
    if (auto s = checkFields(first); !s) return s;
    if (auto s = checkFields(second); !s) return s;
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    auto* ctx = map::geosContext();

    OverlapResult result;
    result.text = "ShBanDo1\tShThua1\tShBando2\tShthua2\tDientich";
    auto records = first.Records();
    if (progress.setRange) progress.setRange(records->Count());
    long finished = 0;
    // Blocks of first-file parcels: gathered in order, measured together, then written in order.
    constexpr size_t kBlock = 4096;
    std::vector<FirstParcel> block;
    const auto flush = [&] {
        measure(block, threads);
        for (const auto& p : block) {
            for (const auto& c : p.candidates) {
                // The value is the count of first parcels already written, set before each
                // candidate; a parcel without candidates sets none.
                if (progress.setValue) progress.setValue(finished);
                if (!c.measure) continue;
                if (!c.area) {
                    result.unmeasured.push_back(p.numbers.sheet + "/" + p.numbers.number + " - " + c.numbers.sheet + "/" +
                                                c.numbers.number);
                    continue;
                }
                const double area = roundedArea(*c.area);
                // An area equal to the tolerance is left out of the report.
                if (area <= tolerance) continue;
                result.text += "\r\n" + p.numbers.sheet + '\t' + p.numbers.number + '\t' + c.numbers.sheet + '\t' +
                               c.numbers.number + '\t' + NumberToText(area);
            }
            ++finished;
        }
        block.clear();
    };
    auto fields = records->Fields();
    for (records->MoveFirst(); !records->Eof(); records->MoveNext()) {
        FirstParcel p{numbersOf(fields), fields("Shape").shape(), {}};
        if (!p.shape.isEmpty()) {
            auto found = second.SearchShape(p.shape, map::moExtentOverlap);
            // A failed search ends the check with its status, and the parcels gathered in the
            // block are not written.
            if (!found) return found.status();
            settleEnvelopes(ctx, p.shape.geos());
            auto other = found.value()->Fields();
            for (found.value()->MoveFirst(); !found.value()->Eof(); found.value()->MoveNext()) {
                Candidate c{other("Shape").shape(), numbersOf(other), false, std::nullopt};
                c.measure = worthMeasuring(p, c, tolerance);
                if (c.measure) settleEnvelopes(ctx, c.shape.geos());
                p.candidates.push_back(std::move(c));
            }
        }
        block.push_back(std::move(p));
        if (block.size() == kBlock) flush();
    }
    // Writes the last, partial block; with no records, nothing is measured and the text stays the
    // header alone.
    flush();
    return result;
}

}  // namespace land::desk
