// The overlap check's common area against GEOS's overlay on random pairs of
// polygons as users' files hold them: repeated points, collinear points,
// spikes, rings that touch themselves, holes, several parts, neighbours
// sharing edges. Shapes GEOS calls invalid go through the map component's
// repair, as shapes read from a file do.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "common/map/data/geos.h"
#include "common/map/data/shape.h"
#include "landdesk/checks/overlap_check.h"

namespace land::desk {
namespace {

using map::geosContext;
using map::GeosGeometryPtr;

using Ring = std::vector<std::array<double, 2>>;  // open: the closing point is added when built
struct Part {
    Ring shell;
    std::vector<Ring> holes;
};

GEOSGeometry* ringOf(const Ring& ring) {
    auto* ctx = geosContext();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(ring.size() + 1), 2);
    for (unsigned i = 0; i <= ring.size(); ++i) {
        const auto& p = ring[i % ring.size()];
        GEOSCoordSeq_setXY_r(ctx, seq, i, p[0], p[1]);
    }
    return GEOSGeom_createLinearRing_r(ctx, seq);
}

GeosGeometryPtr geometryOf(const std::vector<Part>& parts) {
    auto* ctx = geosContext();
    std::vector<GEOSGeometry*> polygons;
    for (const Part& part : parts) {
        std::vector<GEOSGeometry*> holes;
        for (const Ring& h : part.holes) holes.push_back(ringOf(h));
        polygons.push_back(
            GEOSGeom_createPolygon_r(ctx, ringOf(part.shell), holes.data(), static_cast<unsigned>(holes.size())));
    }
    if (polygons.size() == 1) return GeosGeometryPtr(polygons.front());
    return GeosGeometryPtr(
        GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, polygons.data(), static_cast<unsigned>(polygons.size())));
}

std::string wkt(const GEOSGeometry* g) {
    auto* ctx = geosContext();
    GEOSWKTWriter* writer = GEOSWKTWriter_create_r(ctx);
    GEOSWKTWriter_setRoundingPrecision_r(ctx, writer, 17);
    char* text = GEOSWKTWriter_write_r(ctx, writer, g);
    std::string out = text ? text : "";
    GEOSFree_r(ctx, text);
    GEOSWKTWriter_destroy_r(ctx, writer);
    return out;
}

// Random parcels on a coarse grid, so that corners fall on other edges and
// edges run along each other as neighbouring parcels' do.
class Shapes {
public:
    explicit Shapes(unsigned seed) : m_random(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    double grid(int n) { return pick(n) * 0.5; }

    Ring rectangle() {
        const double x0 = grid(16), y0 = grid(16);
        const double x1 = x0 + 0.5 + grid(12), y1 = y0 + 0.5 + grid(12);
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    }
    // A star around a grid point, its corners on the grid.
    Ring star() {
        const double cx = 2 + grid(12), cy = 2 + grid(12);
        const int n = 3 + pick(7);
        Ring ring;
        for (int i = 0; i < n; ++i) {
            const double angle = 2 * M_PI * (i + 0.2 + 0.6 * std::uniform_real_distribution<double>()(m_random)) / n;
            const double r = 1 + grid(10);
            ring.push_back(
                {std::round(2 * (cx + r * std::cos(angle))) / 2, std::round(2 * (cy + r * std::sin(angle))) / 2});
        }
        return ring;
    }
    // A shell with a notch whose tip touches the shell's own edge (an inverted hole).
    Ring notched() {
        Ring r = rectangle();
        const double x0 = r[0][0], y0 = r[0][1], x1 = r[2][0], y1 = r[2][1];
        const double mx = (x0 + x1) / 2, h = (y1 - y0) / 2;
        return {{x0, y0}, {x1, y0}, {x1, y1}, {mx, y1}, {mx + h / 2, y0 + h}, {mx - h / 2, y0 + h}, {mx, y1}, {x0, y1}};
    }
    // A hole inside the rectangle `r`, now and then with a corner on its edge.
    Ring holeIn(const Ring& r) {
        const double x0 = r[0][0], y0 = r[0][1], x1 = r[2][0], y1 = r[2][1];
        const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2, w = (x1 - x0) / 4, h = (y1 - y0) / 4;
        Ring hole{{mx - w, my - h}, {mx + w, my - h}, {mx, chance(0.3) ? y1 : my + h}};
        return hole;
    }

    std::vector<Part> parcel() {
        switch (pick(6)) {
        case 0: return {{rectangle(), {}}};
        case 1: return {{star(), {}}};
        case 2: return {{notched(), {}}};
        case 3: {
            Ring r = rectangle();
            return {{r, {holeIn(r)}}};
        }
        case 4: {  // two parts, now and then touching at a corner
            Ring a = rectangle();
            const double dx = a[1][0] - a[0][0] + (chance(0.5) ? 0 : 0.5), dy = chance(0.5) ? a[2][1] - a[1][1] : 0;
            Ring b = a;
            for (auto& p : b) p = {p[0] + dx, p[1] + dy};
            return {{a, {}}, {b, {}}};
        }
        default: return {{star(), {}}, {rectangle(), {}}};
        }
    }

    // The same ring written the ways files write it: repeated points, points
    // on an edge, a spike out and back, another start, the other way round.
    Ring degrade(Ring ring) {
        const int changes = pick(4);
        for (int c = 0; c < changes; ++c) {
            const size_t i = static_cast<size_t>(pick(static_cast<int>(ring.size())));
            const auto p = ring[i], q = ring[(i + 1) % ring.size()];
            switch (pick(4)) {
            case 0: ring.insert(ring.begin() + static_cast<long>(i), 1 + pick(2), p); break;
            case 1: {
                const double t = chance(0.5) ? 0.5 : std::uniform_real_distribution<double>(0.01, 0.99)(m_random);
                ring.insert(ring.begin() + static_cast<long>(i) + 1,
                            {p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])});
                break;
            }
            case 2:  // out past q along the edge and back
                ring.insert(ring.begin() + static_cast<long>(i) + 1,
                            {q, {q[0] + 0.5 * (q[0] - p[0]), q[1] + 0.5 * (q[1] - p[1])}});
                break;
            default: std::rotate(ring.begin(), ring.begin() + static_cast<long>(i), ring.end());
            }
        }
        if (chance(0.3)) std::reverse(ring.begin(), ring.end());
        return ring;
    }
    std::vector<Part> degrade(std::vector<Part> parts) {
        for (Part& part : parts) {
            part.shell = degrade(part.shell);
            for (Ring& h : part.holes) h = degrade(h);
        }
        return parts;
    }

    // The second parcel of a pair: another parcel, or the first one written
    // another way, moved along the grid, or as it is.
    std::vector<Part> partner(const std::vector<Part>& first) {
        switch (pick(4)) {
        case 0: return parcel();
        case 1: {
            std::vector<Part> moved = first;
            const double dx = grid(5) - 1, dy = grid(5) - 1;
            for (Part& part : moved) {
                for (auto& p : part.shell) p = {p[0] + dx, p[1] + dy};
                for (Ring& h : part.holes)
                    for (auto& p : h) p = {p[0] + dx, p[1] + dy};
            }
            return moved;
        }
        default: return first;
        }
    }

    std::mt19937& random() { return m_random; }

private:
    std::mt19937 m_random;
};

// Shifted and scaled as a projected grid (VN-2000) would hold the parcels.
void place(std::vector<Part>& parts, double x, double y, double scale) {
    const auto move = [&](Ring& ring) {
        for (auto& p : ring) p = {x + scale * p[0], y + scale * p[1]};
    };
    for (Part& part : parts) {
        move(part.shell);
        for (Ring& h : part.holes) move(h);
    }
}

// The geometry as the check gets it from a file: as written when GEOS accepts
// it, repaired when not.
GeosGeometryPtr asRead(const std::vector<Part>& parts) {
    GeosGeometryPtr g = geometryOf(parts);
    if (GEOSisValid_r(geosContext(), g.get()) == 1) return g;
    return map::polygonalPart(g.get());
}

// Whether a ring of the polygonal `g` holds the same point twice in a row.
bool repeatsAPoint(const GEOSGeometry* g) {
    auto* ctx = geosContext();
    const auto ringRepeats = [&](const GEOSGeometry* ring) {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, ring);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(ctx, seq, &n);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (unsigned i = 1; i < n; ++i) {
            GEOSCoordSeq_getXY_r(ctx, seq, i - 1, &x0, &y0);
            GEOSCoordSeq_getXY_r(ctx, seq, i, &x1, &y1);
            if (x0 == x1 && y0 == y1) return true;
        }
        return false;
    };
    for (int i = 0; i < GEOSGetNumGeometries_r(ctx, g); ++i) {
        const GEOSGeometry* polygon = GEOSGetGeometryN_r(ctx, g, i);
        if (ringRepeats(GEOSGetExteriorRing_r(ctx, polygon))) return true;
        for (int h = 0; h < GEOSGetNumInteriorRings_r(ctx, polygon); ++h)
            if (ringRepeats(GEOSGetInteriorRingN_r(ctx, polygon, h))) return true;
    }
    return false;
}

double areaOf(const GEOSGeometry* g) {
    double area = 0;
    GEOSArea_r(geosContext(), g, &area);
    return area;
}

TEST(OverlapArea, AgreesWithGeosOnRandomParcelsAsFilesWriteThem) {
    Shapes shapes(20221);
    constexpr int kPairs = 4000;
    const struct {
        double x, y, scale;
    } places[] = {{0, 0, 1}, {512345.5, 1234567.25, 1}, {587000.125, 2301000.5, 3.7}};
    int overlapping = 0, repeating = 0, failures = 0;
    for (int i = 0; i < kPairs && failures < 10; ++i) {
        std::vector<Part> a = shapes.parcel();
        std::vector<Part> b = shapes.partner(a);
        a = shapes.degrade(a);
        b = shapes.degrade(b);
        const auto& at = places[i % 3];
        place(a, at.x, at.y, at.scale);
        place(b, at.x, at.y, at.scale);
        GeosGeometryPtr ga = asRead(a), gb = asRead(b);
        ASSERT_TRUE(ga && gb);
        const auto expected = geosCommonArea(geosContext(), ga.get(), gb.get());
        ASSERT_TRUE(expected);
        const auto fast = commonArea(geosContext(), ga.get(), gb.get());
        const double tolerance = 1e-9 * std::max({1.0, areaOf(ga.get()), areaOf(gb.get())});
        if (!fast || std::abs(*fast - *expected) > tolerance) {
            ++failures;
            ADD_FAILURE() << "pair " << i << ": " << (fast ? std::to_string(*fast) : "none") << " against GEOS's "
                          << *expected << "\n"
                          << wkt(ga.get()) << "\n"
                          << wkt(gb.get());
        }
        overlapping += *expected > 0.1 ? 1 : 0;
        repeating += repeatsAPoint(ga.get()) || repeatsAPoint(gb.get()) ? 1 : 0;
    }
    // Most pairs overlap, and many that GEOS accepts repeat a point.
    EXPECT_GT(overlapping, kPairs / 2);
    EXPECT_GT(repeating, kPairs / 10);
}

// Pairs that once came out wrong: two points of a ring that differ in the last
// bit and become one once moved near the origin; repaired parcels whose holes
// touch along a sliver; parts that touch at a point a rounding off a corner.
TEST(OverlapArea, AgreesWithGeosOnPairsOfRoundingsAndSlivers) {
    const struct {
        const char *a, *b;
    } cases[] = {
        {"POLYGON ((6 9.5,8.5 9.5,8.5 6.5,6 6.5,6 9.5))",
         "POLYGON ((0.81896738593503082 3.65948369296751519,3.5 5,5 6,10 7,9 0.5,5 3,0.50000000000000044 3.5,0.5 3.5,"
         "0.81896738593503082 3.65948369296751519))"},
        {"POLYGON ((587013.07499999995 2301041.2000000002,587020.47499999998 2301041.2000000002,587020.47499999998 "
         "2301028.25,587013.07499999995 2301028.25,587013.07499999995 2301041.2000000002),(587018.625 "
         "2301031.4874999998,587016.77500000002 2301037.9624999999,587015.02466742333 2301031.8363359817,"
         "587014.92500000005 2301031.4874999998,587018.625 2301031.4874999998),(587014.35400626238 "
         "2301029.4890219187,587014.14950113499 2301028.7732539722,587015.02466742333 2301031.8363359817,"
         "587014.35400626238 2301029.4890219187))",
         "POLYGON ((587013.07499999995 2301028.25,587013.07499999995 2301041.2000000002,587016.77500000002 "
         "2301041.2000000002,587020.47499999998 2301041.2000000002,587020.47499999998 2301028.25,587014 2301028.25,"
         "587013.07499999995 2301028.25),(587018.625 2301031.4874999998,587017.69999999995 2301034.7250000001,"
         "587016.77500000002 2301037.9624999999,587014.92500000005 2301031.4874999998,587018.625 2301031.4874999998))"},
        {"POLYGON ((-0.5 8.5,2.5 7.5,4.5 7.5,6 4.5,2 0.5,0.5 3,0 6,-0.5 8.5))",
         "MULTIPOLYGON (((2.5 4.5,0.5 6.5,1 8.5,3 8.5,6 11,7 9,9 5.5,5.5714285714285712 2.5,4.5 2.5,"
         "4.5 2.4999999999999996,2.5 4.5)),((7 2.5,7 2,5 2,5.5714285714285712 2.5,7 2.5)),((4.5 2,"
         "4.5 2.1773831293532213,4.5 2.4999999999999996,4.6324536634288123 2.3675463365711873,5 2,4.5 2)))"},
    };
    auto* ctx = geosContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "\n" + c.b);
        GeosGeometryPtr a(GEOSGeomFromWKT_r(ctx, c.a)), b(GEOSGeomFromWKT_r(ctx, c.b));
        ASSERT_TRUE(a && b);
        ASSERT_EQ(GEOSisValid_r(ctx, a.get()), 1);
        ASSERT_EQ(GEOSisValid_r(ctx, b.get()), 1);
        const double expected = geosCommonArea(ctx, a.get(), b.get()).value();
        EXPECT_NEAR(commonArea(ctx, a.get(), b.get()).value(), expected, 1e-9 * std::max(1.0, expected));
        EXPECT_NEAR(commonArea(ctx, b.get(), a.get()).value(), expected, 1e-9 * std::max(1.0, expected));
    }
}

}  // namespace
}  // namespace land::desk
