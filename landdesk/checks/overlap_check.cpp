#include "landdesk/checks/overlap_check.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

#include "common/map/data/geos.h"
#include "common/values.h"

namespace land::desk {

namespace {

// A parcel's key: sheet x 10,000 + parcel, of finite numbers; or, when either
// holds no number ("abc", "1e400"), the two as written.
using ParcelKey = std::variant<double, std::pair<std::string, std::string>>;

// One record's numbers: the fields as text and its key, none when a number is empty.
struct ParcelNumbers {
    std::string sheet;
    std::string number;
    std::optional<ParcelKey> key;
};

bool blank(const map::Value& v) { return v.isNull() || (v.isText() && TrimBlanks(v.toString()).empty()); }

NumberReading numberOf(const map::Value& v) {
    return v.isNumber() ? ReadNumber(v.toDouble()) : ReadNumber(v.toString());
}

ParcelNumbers numbersOf(map::Fields fields) {
    const map::Value sheet = fields("SHBANDO").Value();
    const map::Value number = fields("SHTHUA").Value();
    ParcelNumbers n{sheet.toString(), number.toString(), std::nullopt};
    if (blank(sheet) || blank(number)) return n;
    const NumberReading s = numberOf(sheet), p = numberOf(number);
    const double key = s.number * 10000 + p.number;
    if (s && p && std::isfinite(key))
        n.key = key;
    else
        n.key = std::pair(std::string(TrimBlanks(n.sheet)), std::string(TrimBlanks(n.number)));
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
    bool measure = false;        // the area decides whether the pair is reported
    bool measurable = true;      // of a pair to measure: both polygons valid (one kept as stored has no area to share)
    std::optional<double> area;  // measured common area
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
    if (p.numbers.key && c.numbers.key && *p.numbers.key == *c.numbers.key) return false;
    if (tolerance < 0) return true;
    const map::Rectangle a = p.shape.Extent(), b = c.shape.Extent();
    const double w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const double h = std::min(a.Top, b.Top) - std::max(a.Bottom, b.Bottom);
    return w > 0 && h > 0 && roundedArea(w * h) > tolerance;
}

// Measures the marked pairs of `block` on `threads` threads.
void measure(std::vector<FirstParcel>& block, int threads) {
    std::vector<Candidate*> work;
    for (auto& p : block)
        for (auto& c : p.candidates)
            if (c.measure && c.measurable) work.push_back(&c);
    // The geometries are taken here, on this thread: a shape read from a file
    // is built when first asked for, and the workers must only read them.
    std::vector<const GEOSGeometry*> firstOf(work.size()), secondOf(work.size());
    {
        size_t k = 0;
        for (auto& p : block)
            for (auto& c : p.candidates)
                if (c.measure && c.measurable) {
                    firstOf[k] = p.shape.geos();
                    secondOf[k++] = c.shape.geos();
                }
    }
    std::atomic<size_t> next{0};
    const auto run = [&] {
        GEOSContextHandle_t ctx = GEOS_init_r();
        constexpr size_t kChunk = 64;
        for (size_t begin = next.fetch_add(kChunk); begin < work.size(); begin = next.fetch_add(kChunk))
            for (size_t i = begin; i < std::min(work.size(), begin + kChunk); ++i)
                work[i]->area = commonArea(ctx, firstOf[i], secondOf[i]);
        GEOS_finish_r(ctx);
    };
    const int n = std::max(1, std::min<int>(threads, static_cast<int>(work.size() / 64) + 1));
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t) pool.emplace_back(run);
    run();
    for (auto& t : pool) t.join();
}

// ---- the common area from the boundaries ----

struct Pt {
    double x, y;
};
// Closed rings (last point repeats the first), each with the interior on its left.
using Rings = std::vector<std::vector<Pt>>;

// Reads the rings of polygonal geometries relative to the first point read,
// so that the products keep their digits, and without repeated points: files
// often hold the same point twice in a row, and GEOS accepts it, but an edge
// of no length has no direction to cut or classify by. Points are compared
// after the shift, which may merge two that differed in the last bit. A ring
// left with no area is dropped.
class RingReader {
public:
    explicit RingReader(GEOSContextHandle_t ctx) : m_ctx(ctx) {}

    // The rings of a Polygon or MultiPolygon: outer rings counter-clockwise,
    // holes clockwise. False for any other geometry or when GEOS fails.
    bool read(const GEOSGeometry* g, Rings& out) {
        const int type = GEOSGeomTypeId_r(m_ctx, g);
        if (type == GEOS_MULTIPOLYGON) {
            const int parts = GEOSGetNumGeometries_r(m_ctx, g);
            for (int i = 0; i < parts; ++i)
                if (!read(GEOSGetGeometryN_r(m_ctx, g, i), out)) return false;
            return true;
        }
        if (type != GEOS_POLYGON) return false;
        if (GEOSisEmpty_r(m_ctx, g) == 1) return true;
        if (!readRing(GEOSGetExteriorRing_r(m_ctx, g), true, out)) return false;
        const int holes = GEOSGetNumInteriorRings_r(m_ctx, g);
        for (int i = 0; i < holes; ++i)
            if (!readRing(GEOSGetInteriorRingN_r(m_ctx, g, i), false, out)) return false;
        return true;
    }

private:
    bool readRing(const GEOSGeometry* ring, bool interiorLeftIsCcw, Rings& out) {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(m_ctx, ring);
        unsigned n = 0;
        if (!seq || !GEOSCoordSeq_getSize_r(m_ctx, seq, &n)) return false;
        std::vector<Pt> pts;
        pts.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            Pt p{};
            if (!GEOSCoordSeq_getXY_r(m_ctx, seq, i, &p.x, &p.y)) return false;
            if (!m_origin) m_origin = p;
            p = {p.x - m_origin->x, p.y - m_origin->y};
            if (pts.empty() || p.x != pts.back().x || p.y != pts.back().y) pts.push_back(p);
        }
        if (pts.size() < 4) return true;
        double twice = 0;  // the shoelace sum, relative to the first point
        for (size_t i = 1; i + 1 < pts.size(); ++i)
            twice +=
                (pts[i].x - pts[0].x) * (pts[i + 1].y - pts[0].y) - (pts[i + 1].x - pts[0].x) * (pts[i].y - pts[0].y);
        if (twice == 0) return true;
        if ((twice > 0) != interiorLeftIsCcw) std::reverse(pts.begin(), pts.end());
        out.push_back(std::move(pts));
        return true;
    }

    GEOSContextHandle_t m_ctx;
    std::optional<Pt> m_origin;
};

double cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
Pt sub(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }

// Distances below this (metres) count as lying on a boundary: the shared
// edges of neighbouring parcels, split at points computed in floating point.
constexpr double kOnBoundary = 1e-8;
// A corner or a piece's middle nearer than this to the other boundary, yet not
// on it, leaves the cuts and the sides to rounding: such a pair is measured by
// GEOS's overlay instead.
constexpr double kNearBoundary = 1e-6;

enum class Where { Outside, Inside, SameWay, OtherWay, Undecided };

// Where the piece a-b of an edge running the way of `direction` lies against
// the rings, judged at its middle. On a boundary edge, whether that edge runs
// the same way; undecided when the piece does not lie along that edge, when it
// lies along edges running both ways, or when its middle is near a boundary
// without being on it.
Where classify(Pt a, Pt b, Pt direction, const Rings& rings) {
    const Pt m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    // A piece no longer than the rounding lies on both edges of a corner it
    // sits at; either answer moves the area by less than 1e-8 m times its
    // distance from the origin, far below the report's 0.01 m².
    const Pt ab = sub(b, a);
    const bool tiny = ab.x * ab.x + ab.y * ab.y <= kOnBoundary * kOnBoundary;
    bool inside = false;
    Where on = Where::Outside;
    for (const auto& ring : rings) {
        for (size_t i = 1; i < ring.size(); ++i) {
            const Pt p = ring[i - 1], q = ring[i];
            const Pt e = sub(q, p);
            if ((p.y > m.y) != (q.y > m.y) && m.x < p.x + (m.y - p.y) * e.x / e.y) inside = !inside;
            if (m.x < std::min(p.x, q.x) - kNearBoundary || m.x > std::max(p.x, q.x) + kNearBoundary ||
                m.y < std::min(p.y, q.y) - kNearBoundary || m.y > std::max(p.y, q.y) + kNearBoundary)
                continue;
            const double len2 = e.x * e.x + e.y * e.y;
            if (len2 == 0) continue;
            const Pt v = sub(m, p);
            const double t = std::clamp((v.x * e.x + v.y * e.y) / len2, 0.0, 1.0);
            const Pt d = {v.x - t * e.x, v.y - t * e.y};
            const double dist2 = d.x * d.x + d.y * d.y;
            if (dist2 >= kNearBoundary * kNearBoundary) continue;
            if (dist2 > kOnBoundary * kOnBoundary) return Where::Undecided;
            const double ca = cross(e, sub(a, p)), cb = cross(e, sub(b, p));
            const double limit = kOnBoundary * kOnBoundary * len2;
            if (ca * ca > limit || cb * cb > limit) return Where::Undecided;
            const Where way = e.x * direction.x + e.y * direction.y > 0 ? Where::SameWay : Where::OtherWay;
            if (on != Where::Outside && on != way && !tiny) return Where::Undecided;
            on = way;
        }
    }
    if (on != Where::Outside) return on;
    return inside ? Where::Inside : Where::Outside;
}

// Twice the signed area swept by the pieces of `mine`'s edges that lie inside
// `theirs`, and, when `keepShared`, by those on a boundary both run the same
// way. Nothing when a corner or a piece lies too near the other boundary to decide.
std::optional<double> insideSum(const Rings& mine, const Rings& theirs, bool keepShared) {
    double sum = 0;
    std::vector<double> cuts;
    for (const auto& ring : mine) {
        for (size_t i = 1; i < ring.size(); ++i) {
            const Pt p = ring[i - 1], q = ring[i];
            const Pt e = sub(q, p);
            const double len2 = e.x * e.x + e.y * e.y;
            cuts.assign({0.0, 1.0});
            const double minX = std::min(p.x, q.x), maxX = std::max(p.x, q.x);
            const double minY = std::min(p.y, q.y), maxY = std::max(p.y, q.y);
            for (const auto& other : theirs) {
                for (size_t k = 1; k < other.size(); ++k) {
                    const Pt r = other[k - 1], s = other[k];
                    if (std::max(r.x, s.x) < minX - kNearBoundary || std::min(r.x, s.x) > maxX + kNearBoundary ||
                        std::max(r.y, s.y) < minY - kNearBoundary || std::min(r.y, s.y) > maxY + kNearBoundary)
                        continue;
                    // A corner of theirs on this edge cuts it, also when it lies a rounding off it.
                    const Pt v = sub(r, p);
                    const double side = cross(e, v);
                    if (side * side < kNearBoundary * kNearBoundary * len2) {
                        const bool on = side * side <= kOnBoundary * kOnBoundary * len2;
                        const double along = v.x * e.x + v.y * e.y;
                        if (along > 0 && along < len2) {
                            if (!on) return std::nullopt;
                            cuts.push_back(along / len2);
                            continue;
                        }
                        // Beside one of this edge's ends: the same point, or too near to tell.
                        const Pt w = along <= 0 ? v : sub(r, q);
                        const double dist2 = w.x * w.x + w.y * w.y;
                        if (dist2 > kOnBoundary * kOnBoundary && dist2 < kNearBoundary * kNearBoundary)
                            return std::nullopt;
                        if (on) continue;
                    }
                    // A proper crossing (the edges' ends are the corners above).
                    const Pt f = sub(s, r);
                    const double d = cross(e, f);
                    if (d == 0) continue;
                    const double tc = cross(v, f) / d, uc = cross(v, e) / d;
                    if (tc > 0 && tc < 1 && uc > 0 && uc < 1) cuts.push_back(tc);
                }
            }
            std::sort(cuts.begin(), cuts.end());
            Pt a = p;
            for (size_t c = 1; c < cuts.size(); ++c) {
                if (cuts[c] == cuts[c - 1]) continue;
                const Pt b = c + 1 == cuts.size() ? q : Pt{p.x + cuts[c] * e.x, p.y + cuts[c] * e.y};
                const Where where = classify(a, b, e, theirs);
                if (where == Where::Undecided) return std::nullopt;
                if (where == Where::Inside || (keepShared && where == Where::SameWay)) sum += cross(a, b);
                a = b;
            }
        }
    }
    return sum;
}

}  // namespace

double roundedArea(double area) { return RoundToDecimals(area, 2); }

std::optional<double> commonArea(GEOSContextHandle_t ctx, const GEOSGeometry* a, const GEOSGeometry* b) {
    if (!a || !b) return 0.0;
    Rings ra, rb;
    RingReader reader(ctx);
    if (!reader.read(a, ra) || !reader.read(b, rb)) return geosCommonArea(ctx, a, b);
    if (ra.empty() || rb.empty()) return 0.0;
    const auto mine = insideSum(ra, rb, true);
    const auto theirs = mine ? insideSum(rb, ra, false) : std::nullopt;
    if (!theirs || !std::isfinite(*mine + *theirs)) return geosCommonArea(ctx, a, b);
    return std::max(0.0, (*mine + *theirs) / 2);
}

std::optional<double> geosCommonArea(GEOSContextHandle_t ctx, const GEOSGeometry* a, const GEOSGeometry* b) {
    if (!a || !b) return 0.0;
    GEOSGeometry* common = GEOSIntersection_r(ctx, a, b);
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
    // The bar counts each parcel as half gathered, half written. Gathering
    // repairs the polygons not valid as stored, up to a second each, so the bar
    // moves with the parcels gathered as well as at the end of every block.
    if (progress.setRange) progress.setRange(records->Count());
    long finished = 0, gathered = 0;
    // Blocks of first-file parcels: gathered in order, measured together, then
    // written in order (256 parcels give the threads some thousand pairs).
    constexpr size_t kBlock = 256;
    std::vector<FirstParcel> block;
    const auto flush = [&] {
        measure(block, threads);
        for (const auto& p : block) {
            for (const auto& c : p.candidates) {
                if (progress.setValue) progress.setValue((gathered + finished) / 2);
                if (!c.measure) continue;
                if (!c.area) {
                    result.unmeasured.push_back(p.numbers.sheet + "/" + p.numbers.number + " - " + c.numbers.sheet +
                                                "/" + c.numbers.number);
                    continue;
                }
                const double area = roundedArea(*c.area);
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
            if (!found) return found.status();
            settleEnvelopes(ctx, p.shape.geos());
            auto other = found.value()->Fields();
            for (found.value()->MoveFirst(); !found.value()->Eof(); found.value()->MoveNext()) {
                Candidate c{other("Shape").shape(), numbersOf(other), false, true, std::nullopt};
                c.measure = worthMeasuring(p, c, tolerance);
                // The area routine is for valid polygons: a pair with a polygon
                // too tangled to repair is named as not measured, never measured
                // wrong. Only pairs to be measured are looked at.
                c.measurable = !c.measure || (!p.shape.invalidPolygon() && !c.shape.invalidPolygon());
                if (c.measure && c.measurable) settleEnvelopes(ctx, c.shape.geos());
                p.candidates.push_back(std::move(c));
            }
        }
        block.push_back(std::move(p));
        if (progress.setValue) progress.setValue((++gathered + finished) / 2);
        if (block.size() == kBlock) flush();
    }
    flush();
    return result;
}

}  // namespace land::desk
