#include "samples/digitise.h"

#include "samples/random.h"

#include <geos_c.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <numbers>
#include <tuple>
#include <unordered_map>

namespace land::samples {

namespace {

// Vertices a parcel's boundaries are given in all, before the closing points
// of its rings and the repeated points (a few per parcel) are added: well
// inside the bounds of the header.
constexpr double kLeastDrawn = kMinDigitisedVertices + 4;
constexpr double kMostDrawn = kMaxDigitisedVertices - 30;
// A boundary bends into a bay or a bulge this often; the others run straight
// with the noise of the digitiser.
constexpr double kBayChance = 0.55;
// A point is digitised twice on this share of the boundaries.
constexpr double kRepeatChance = 0.15;
// The digitiser's noise across a straight boundary, in metres.
constexpr double kNoise = 0.002;
// Rounds of smoothing for the parcels that a drawing made invalid: each round
// draws their boundaries one step plainer (bays, then noise, then exactly
// straight, which gives back the parcel's own valid outline).
constexpr int kPlainest = 2;

struct Corner {
    std::uint64_t x, y;
    bool operator==(const Corner&) const = default;
};
Corner cornerOf(Point p) { return {std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y)}; }

// A boundary between two corners, the same whichever way a ring runs along it.
struct Boundary {
    Corner a, b;
    bool operator==(const Boundary&) const = default;
};
struct BoundaryHash {
    std::size_t operator()(const Boundary& e) const {
        std::uint64_t h = e.a.x * 0x9E3779B97F4A7C15ULL;
        for (auto v : {e.a.y, e.b.x, e.b.y}) h = (h ^ v) * 0xBF58476D1CE4E5B9ULL;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};
// The boundary from p to q, and whether the ring runs along it backwards.
std::pair<Boundary, bool> boundaryOf(Point p, Point q) {
    const Corner a = cornerOf(p), b = cornerOf(q);
    if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) return {{b, a}, true};
    return {{a, b}, false};
}

// How a boundary is drawn: how many points between its corners (bounded by
// both parcels it divides) and how plainly.
struct Drawing {
    int least = 0;
    int most = 1 << 20;
    int plainness = 0;
};

using Drawings = std::unordered_map<Boundary, Drawing, BoundaryHash>;

// Every ring of a parcel: outline, enclaves, further parts.
template <class ParcelT, class F>
void forEachRing(ParcelT& p, F&& f) {
    f(p.ring);
    for (auto& h : p.holes) f(h);
    for (auto& part : p.parts) f(part);
}

template <class F>
void forEachSegment(const Ring& ring, F&& f) {
    for (std::size_t i = 1; i < ring.size(); ++i)
        if (!(cornerOf(ring[i - 1]) == cornerOf(ring[i]))) f(ring[i - 1], ring[i]);
}

// The points between the corners of boundary e (from its corner a to b).
std::vector<Point> drawBoundary(const Boundary& e, const Drawing& d, std::uint64_t seed) {
    const Point a{std::bit_cast<double>(e.a.x), std::bit_cast<double>(e.a.y)};
    const Point b{std::bit_cast<double>(e.b.x), std::bit_cast<double>(e.b.y)};
    Random r(seed ^ BoundaryHash{}(e));
    r.next();
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    const double nx = -dy / length, ny = dx / length;
    const int span = std::max(0, d.most - d.least);
    const int count = d.least + static_cast<int>(r.below(static_cast<std::uint32_t>(span + 1)));

    const bool bay = r.chance(kBayChance);
    const double depth = (r.chance(0.5) ? 1 : -1) * r.uniform(0.04, 0.14) * length;
    const double ripple = r.uniform(-0.015, 0.015) * length;
    const int waves = 2 + static_cast<int>(r.below(4));
    const double noise = std::min(kNoise, 0.05 * length);
    const int repeated =
        r.chance(kRepeatChance) && count > 0 ? static_cast<int>(r.below(static_cast<std::uint32_t>(count))) : -1;

    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(count) + 1);
    for (int i = 1; i <= count; ++i) {
        // evenly spread, each point shifted a little along the line, never past its neighbours
        const double t = (i + r.uniform(-0.3, 0.3)) / (count + 1);
        double offset = r.uniform(-noise, noise);
        if (bay) offset += depth * std::sin(std::numbers::pi * t) + ripple * std::sin(waves * std::numbers::pi * t);
        if (d.plainness >= 1) offset = d.plainness >= kPlainest ? 0 : r.uniform(-noise, noise);
        const Point p{a.x + t * dx + offset * nx, a.y + t * dy + offset * ny};
        out.push_back(p);
        if (i - 1 == repeated) out.push_back(p);
    }
    return out;
}

Ring drawRing(const Ring& ring, const Drawings& drawings, std::uint64_t seed) {
    Ring out;
    forEachSegment(ring, [&](Point p, Point q) {
        const auto [e, backwards] = boundaryOf(p, q);
        auto between = drawBoundary(e, drawings.at(e), seed);
        if (backwards) std::reverse(between.begin(), between.end());
        out.push_back(p);
        out.insert(out.end(), between.begin(), between.end());
    });
    if (!out.empty()) out.push_back(out.front());
    return out;
}

double areaOf(const Parcel& p) {
    double area = std::abs(signedArea(p.ring));
    for (const auto& h : p.holes) area -= std::abs(signedArea(h));
    for (const auto& part : p.parts) area += std::abs(signedArea(part));
    return std::round(area * 10) / 10;
}

// GEOS for the validity of the drawn parcels and the houses inside them.
class Checker {
public:
    Checker() : m_h(GEOS_init_r()) {}
    ~Checker() { GEOS_finish_r(m_h); }
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    struct Free {
        GEOSContextHandle_t h;
        void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(h, g); }
    };
    using Geom = std::unique_ptr<GEOSGeometry, Free>;

    Geom parcel(const Parcel& p) const {
        std::vector<GEOSGeometry*> polygons;
        std::vector<GEOSGeometry*> holes;
        for (const auto& h : p.holes) holes.push_back(ring(h));
        polygons.push_back(
            GEOSGeom_createPolygon_r(m_h, ring(p.ring), holes.data(), static_cast<unsigned>(holes.size())));
        for (const auto& part : p.parts) polygons.push_back(GEOSGeom_createPolygon_r(m_h, ring(part), nullptr, 0));
        if (polygons.size() == 1) return Geom(polygons.front(), Free{m_h});
        return Geom(GEOSGeom_createCollection_r(m_h, GEOS_MULTIPOLYGON, polygons.data(),
                                                static_cast<unsigned>(polygons.size())),
                    Free{m_h});
    }
    bool valid(const Parcel& p) const { return GEOSisValid_r(m_h, parcel(p).get()) == 1; }
    bool contains(const GEOSGeometry* g, Point at) const {
        Geom point(GEOSGeom_createPointFromXY_r(m_h, at.x, at.y), Free{m_h});
        return GEOSContains_r(m_h, g, point.get()) == 1;
    }
    Point inside(const GEOSGeometry* g) const {
        Geom point(GEOSPointOnSurface_r(m_h, g), Free{m_h});
        Point p;
        GEOSGeomGetX_r(m_h, point.get(), &p.x);
        GEOSGeomGetY_r(m_h, point.get(), &p.y);
        return p;
    }

private:
    GEOSGeometry* ring(const Ring& r) const {
        GEOSCoordSequence* seq =
            GEOSCoordSeq_copyFromBuffer_r(m_h, &r.front().x, static_cast<unsigned>(r.size()), 0, 0);
        return GEOSGeom_createLinearRing_r(m_h, seq);
    }
    GEOSContextHandle_t m_h;
};

}  // namespace

Status digitiseCommune(Commune& commune, std::uint64_t seed) {
    static_assert(sizeof(Point) == 2 * sizeof(double), "rings are handed to GEOS as x, y pairs");
    std::vector<Parcel>* surveys[] = {&commune.parcels, &commune.parcels2};

    // How many points each boundary may take: a parcel shares its budget out
    // over its boundaries, and a boundary takes what both its parcels allow.
    Drawings drawings;
    for (auto* survey : surveys) {
        for (const auto& p : *survey) {
            int segments = 0;
            forEachRing(p, [&](const Ring& r) { forEachSegment(r, [&](Point, Point) { ++segments; }); });
            if (segments == 0) continue;
            const int least = std::max(0, static_cast<int>(std::ceil(kLeastDrawn / segments)) - 1);
            const int most = std::max(0, static_cast<int>(std::floor(kMostDrawn / segments)) - 1);
            forEachRing(p, [&](const Ring& r) {
                forEachSegment(r, [&](Point a, Point b) {
                    Drawing& d = drawings[boundaryOf(a, b).first];
                    d.least = std::max(d.least, least);
                    d.most = std::min(d.most, most);
                });
            });
        }
    }
    for (auto& [e, d] : drawings) d.least = std::min(d.least, d.most);

    // Draw every parcel; where a drawing is invalid, its boundaries are drawn
    // plainer (for its neighbours too) and the whole commune drawn again.
    const Checker geos;
    std::vector<std::vector<Parcel>> drawn(2);
    for (int round = 0;; ++round) {
        std::vector<const Parcel*> invalid;
        for (std::size_t s = 0; s < 2; ++s) {
            drawn[s] = *surveys[s];
            for (std::size_t i = 0; i < drawn[s].size(); ++i) {
                forEachRing(drawn[s][i], [&](Ring& r) { r = drawRing(r, drawings, seed); });
                if (!geos.valid(drawn[s][i])) invalid.push_back(&(*surveys[s])[i]);
            }
        }
        if (invalid.empty()) break;
        if (round > kPlainest) return Status::failure("the digitised parcels cannot all be made valid");
        for (const Parcel* p : invalid)
            forEachRing(*p, [&](const Ring& r) {
                forEachSegment(r, [&](Point a, Point b) {
                    Drawing& d = drawings.at(boundaryOf(a, b).first);
                    d.plainness = std::min(kPlainest, d.plainness + 1);
                });
            });
    }

    for (std::size_t s = 0; s < 2; ++s) {
        for (std::size_t i = 0; i < drawn[s].size(); ++i) {
            Parcel& p = drawn[s][i];
            const double before = (*surveys[s])[i].area;
            p.area = areaOf(p);
            if (p.legalArea == before)
                p.legalArea = p.area;
            else if (p.legalArea != 0 && before > 0)
                p.legalArea = std::round(p.legalArea * p.area / before * 10) / 10;
        }
        *surveys[s] = std::move(drawn[s]);
    }

    // Houses stay inside their parcels: towards the core's centre, or at last
    // at a point GEOS finds inside.
    for (auto& house : commune.houses) {
        if (house.parcel >= commune.parcels.size()) continue;
        const Parcel& p = commune.parcels[house.parcel];
        const auto shape = geos.parcel(p);
        const Point centre = centroid(p.core.empty() ? p.ring : p.core);
        for (int step = 0; step < 8 && !geos.contains(shape.get(), house.at); ++step)
            house.at = {centre.x + (house.at.x - centre.x) / 2, centre.y + (house.at.y - centre.y) / 2};
        if (!geos.contains(shape.get(), house.at)) house.at = geos.inside(shape.get());
    }
    return Status::success();
}

}  // namespace land::samples
