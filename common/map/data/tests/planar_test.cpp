// The quick ring tests against GEOS: where they answer, the answer is GEOS's.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "common/map/data/planar.h"
#include "common/map/data/shape.h"
#include "common/map/data/stored_ring.h"
#include "common/testing/fixture_shapefile.h"

namespace land::map {
namespace {

GeosGeometryPtr fromWkt(const std::string& wkt) {
    return GeosGeometryPtr(GEOSGeomFromWKT_r(geosContext(), wkt.c_str()));
}

// A wavy ring far from the origin, as a digitised parcel: n corners around a
// centre, the radius wandering, optionally with points repeated.
std::string wavyParcel(int n, double depth, bool repeat) {
    std::string wkt = "POLYGON((";
    std::string first;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.141592653589793 * i / n;
        const double r = 20 + depth * std::sin(7 * a);
        const std::string p =
            std::to_string(560000.0 + r * std::cos(a)) + " " + std::to_string(2300000.0 + r * std::sin(a));
        if (i == 0) first = p;
        wkt += p + ", ";
        if (repeat && i % 9 == 4) wkt += p + ", ";
    }
    return wkt + first + "))";
}

TEST(QuickSimplePolygon, AnswersOnlyWhatGeosWouldAndOnlyForSimpleRings) {
    struct Case {
        std::string wkt;
        bool quick;  // answered without GEOS (then valid)
    };
    const Case cases[] = {
        {"POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))", true},
        {"POLYGON((0 0, 10 0, 5 8, 0 0))", true},
        {"POLYGON((0 0, 10 0, 10 0, 10 10, 0 10, 0 0))", true},     // a point repeated
        {"POLYGON((0 0, 5 0.001, 10 0, 10 10, 0 10, 0 0))", true},  // nearly collinear
        {wavyParcel(150, 6, false), true},
        {wavyParcel(150, 6, true), true},
        {"POLYGON((0 0, 10 10, 10 0, 0 10, 0 0))", false},                        // a bow-tie
        {"POLYGON((0 0, 10 0, 10 10, 5 0, 0 10, 0 0))", false},                   // a corner on an edge
        {"POLYGON((0 0, 10 0, 10 10, 5 10, 5 5, 5 10, 0 10, 0 0))", false},       // a spike doubling back
        {"POLYGON((0 0, 5 0, 10 0, 10 10, 0 10, 0 0))", true},                    // a corner on a straight run
        {"POLYGON((0 0, 10 0, 20 0, 0 0))", false},                               // no area
        {"POLYGON((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 2 2))", false},  // holes: GEOS
        {"MULTIPOLYGON(((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))", false},
        {"POLYGON((0 0, 10 0, 10 10, 0 10, 5 5, 0 0))", true},
        {"POLYGON((0 0, 10 0, 10 10, 0 10, 10 0, 0 0))", false},  // a ring crossing itself at a corner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wkt.substr(0, 80));
        auto g = fromWkt(c.wkt);
        ASSERT_TRUE(g);
        const auto quick = quickSimplePolygon(g.get());
        EXPECT_EQ(quick.has_value(), c.quick);
        if (quick) {
            EXPECT_EQ(GEOSisValid_r(geosContext(), g.get()), 1);
        }
        // and the component's validity is GEOS's either way
        EXPECT_EQ(isValidPolygonal(g.get()), GEOSisValid_r(geosContext(), g.get()) == 1);
    }
}

TEST(RingLocator, InteriorPointsAsGeosWithBoundaryLeftToIt) {
    auto shape =
        fromWkt("MULTIPOLYGON(((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 6, 6 6, 6 2, 2 2)), ((20 0, 30 0, 25 8, 20 0)))");
    const RingLocator rings(shape.get());
    ASSERT_TRUE(rings.usable());
    struct Case {
        double x, y;
        std::optional<bool> inside;
    };
    const Case cases[] = {
        {1, 1, true},          {8, 8, true},
        {4, 4, false},  // in the hole
        {25, 3, true},         {15, 5, false},
        {-1, 5, false},        {35, 1, false},
        {10, 5, std::nullopt},                           // on the outline
        {2, 4, std::nullopt},                            // on the hole's ring
        {0, 0, std::nullopt},                            // a corner
        {1, 2, true},                                    // level with the hole's corners
        {8, 6, true},          {22.5, 4, std::nullopt},  // on a slanted edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        EXPECT_EQ(rings.interiorContains(c.x, c.y), c.inside);
        GeosGeometryPtr point(GEOSGeom_createPointFromXY_r(geosContext(), c.x, c.y));
        if (c.inside) {
            EXPECT_EQ(GEOSContains_r(geosContext(), shape.get(), point.get()) == 1, *c.inside);
        }
    }
    EXPECT_FALSE(RingLocator(fromWkt("LINESTRING(0 0, 1 1)").get()).usable());
}

// Points scattered over a digitised parcel: every quick answer is GEOS's.
TEST(RingLocator, AgreesWithGeosOnADigitisedParcel) {
    auto shape = fromWkt(wavyParcel(180, 8, true));
    ASSERT_EQ(GEOSisValid_r(geosContext(), shape.get()), 1);
    const RingLocator rings(shape.get());
    int answered = 0;
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j) {
            const double x = 559970 + i, y = 2299970 + j;
            const auto quick = rings.interiorContains(x, y);
            if (!quick) continue;
            ++answered;
            GeosGeometryPtr point(GEOSGeom_createPointFromXY_r(geosContext(), x, y));
            ASSERT_EQ(*quick, GEOSContains_r(geosContext(), shape.get(), point.get()) == 1) << x << " " << y;
        }
    EXPECT_GT(answered, 3500);
}

// Cutting a shape out of a parcel: the common area Intersect measures, the
// rest Difference gives, nothing where Intersect finds nothing.
TEST(ShapeCutOut, MeasuresAsIntersectAndLeavesWhatDifferenceLeaves) {
    const std::string lShape = "POLYGON((0 0, 20 0, 20 10, 10 10, 10 20, 0 20, 0 0))";
    struct Case {
        const char* name;
        std::string a, b;
        bool common;
    };
    const Case cases[] = {
        {"overlapping the bay's corner", lShape, "POLYGON((5 5, 15 5, 15 15, 5 15, 5 5))", true},
        {"inside the bay, touching", lShape, "POLYGON((10 10, 20 10, 20 20, 10 20, 10 10))", false},
        {"in the box, apart", lShape, "POLYGON((12 12, 18 12, 18 18, 12 18, 12 12))", false},
        {"covering it", lShape, "POLYGON((-1 -1, 21 -1, 21 21, -1 21, -1 -1))", true},
        {"a digitised parcel and its neighbour", wavyParcel(150, 6, true),
         "POLYGON((560000 2299990, 560040 2299990, 560040 2300030, 560000 2300030, 560000 2299990))", true},
        {"two convex parcels", "POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON((5 5, 15 5, 15 15, 5 15, 5 5))",
         true},
        {"two convex parcels touching", "POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))",
         "POLYGON((10 0, 20 0, 20 10, 10 10, 10 0))", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Shape a = Shape::adopt(fromWkt(c.a)), b = Shape::adopt(fromWkt(c.b));
        auto cut = a.CutOut(b);
        auto common = a.Intersect(b);
        ASSERT_TRUE(cut);
        ASSERT_TRUE(common);
        ASSERT_EQ(cut.value().has_value(), c.common);
        ASSERT_EQ(common.value().has_value(), c.common);
        if (!c.common) continue;
        const double area = std::fabs(common.value()->Area());
        EXPECT_NEAR(cut.value()->area, area, 1e-9 * area);
        auto rest = a.Difference(b);
        ASSERT_TRUE(rest);
        EXPECT_EQ(cut.value()->rest.toWkt(), rest.value().toWkt());
    }
}

// The repair's bound counts crossings, not the corners where parts touch,
// stretches they share or points stored twice: such polygons are repaired as
// GEOS repairs them; a ring crossing itself thousands of times is kept as
// stored.
TEST(PolygonRepair, RepairsWhereRingsCrossAFewHundredTimesOrOnlyTouchAndKeepsATangle) {
    const struct {
        const char* name;
        std::string wkt;
        size_t crossings;
        bool repaired;
    } cases[] = {
        {"a star crossing itself 202 times", land::testing::starWkt(101, 3, 0, 0, 20), 202, true},
        {"two parts along a line of 62 corners", land::testing::sharedLineWkt(62, 0, 0, 40), 0, true},
        {"a ring of 56 corners stored twice", land::testing::ringTwiceWkt(56, 0, 0, 20), 0, true},
        {"a bow-tie with every corner stored twice", "POLYGON((0 0,0 0,9 9,9 9,9 0,9 0,0 9,0 9,0 0,0 0))", 1, true},
        {"a ring touching itself at 300 corners", land::testing::touchingDiamondsWkt(300, 0, 0, 2), 0, true},
        {"a ring through 200 corners scattered at random", land::testing::tangledWkt(488, 200, 0, 0, 40), 0, false},
    };
    auto* ctx = geosContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GeosGeometryPtr stored = fromWkt(c.wkt);
        ASSERT_TRUE(stored);
        ASSERT_EQ(GEOSisValid_r(ctx, stored.get()), 0);
        const EdgeMeetings met = countEdgeMeetings(polygonRings(stored.get()), SIZE_MAX, SIZE_MAX);
        if (c.repaired) {
            EXPECT_EQ(met.crossings, c.crossings);
        }
        const GeosGeometryPtr part = polygonalPart(stored.get());
        ASSERT_TRUE(part);
        EXPECT_EQ(GEOSisValid_r(ctx, part.get()) == 1, c.repaired);
        const Shape shape = Shape::adopt(GeosGeometryPtr(GEOSGeom_clone_r(ctx, stored.get())));
        EXPECT_EQ(shape.invalidPolygon(), !c.repaired);
        if (c.repaired) {
            const GeosGeometryPtr expected(GEOSMakeValid_r(ctx, stored.get()));
            double area = 0;
            GEOSArea_r(ctx, expected.get(), &area);
            EXPECT_EQ(shape.Area(), area);
            EXPECT_GT(area, 0);
        } else {
            EXPECT_GT(met.crossings, 1200u);
            EXPECT_EQ(GEOSGetNumCoordinates_r(ctx, shape.geos()), GEOSGetNumCoordinates_r(ctx, stored.get()));
        }
    }
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Boundary stored again and again (parts, rounds, back-and-forth along one
// line) is repaired as GEOS repairs one copy of it; shells nested hundreds
// deep are kept as stored by their measure, before GEOS is asked anything,
// so that the same shape has the same fate on any machine. Small cases are
// held against GEOS's own repair of the stored shape.
TEST(PolygonRepair, RepairsBoundaryStoredManyTimesAsOnceAndKeepsNestedShellsByTheirMeasure) {
    auto* ctx = geosContext();
    const auto madeValidArea = [&](const std::string& wkt) {
        const GeosGeometryPtr g = fromWkt(wkt);
        const GeosGeometryPtr valid(GEOSMakeValid_r(ctx, g.get()));
        double area = 0;
        GEOSArea_r(ctx, valid.get(), &area);
        return area;
    };
    // the ring along y = 0 down to x_last and the rest of the box under y = 10
    const auto zigzagArea = [](int points) {
        const int last = points - 4;
        const double x = last % 2 ? 1000 - last * 0.01 : last * 0.01;
        return 10000 - (1000 - x) * 10 / 2;
    };
    using namespace land::testing;
    const double kept = -1;  // kept as stored, too costly to check
    const struct {
        const char* name;
        std::string wkt;
        double area;  // of the repaired polygon, or `kept`
    } cases[] = {
        {"a ring back and forth along a line, 53 points", zigzagWkt(53, 0, 0), madeValidArea(zigzagWkt(53, 0, 0))},
        {"a ring back and forth along a line, 403 points", zigzagWkt(403, 0, 0), zigzagArea(403)},
        {"a ring back and forth along a line, 4,003 points", zigzagWkt(4003, 0, 0), zigzagArea(4003)},
        {"a 5-corner ring stored as 3 parts", ringCopiesWkt(5, 3, 0, 0, 20),
         madeValidArea(ringCopiesWkt(5, 3, 0, 0, 20))},
        {"a 5-corner ring stored as 1,000 parts", ringCopiesWkt(5, 1000, 0, 0, 20),
         madeValidArea(ringCopiesWkt(5, 1, 0, 0, 20))},
        {"a 5-corner ring walked 3 times", ringWalkedWkt(5, 3, 0, 0, 20), madeValidArea(ringWalkedWkt(5, 3, 0, 0, 20))},
        {"a 5-corner ring walked 1,000 times", ringWalkedWkt(5, 1000, 0, 0, 20),
         madeValidArea(ringCopiesWkt(5, 1, 0, 0, 20))},
        {"a 56-corner ring stored 200 times", ringCopiesWkt(56, 200, 0, 0, 20),
         madeValidArea(ringCopiesWkt(56, 1, 0, 0, 20))},
        {"3 nested shells of 60 corners", nestedShellsWkt(3, 60, 0, 0, 1000),
         madeValidArea(nestedShellsWkt(3, 60, 0, 0, 1000))},
        {"40 nested shells of 60 corners", nestedShellsWkt(40, 60, 0, 0, 1000),
         madeValidArea(nestedShellsWkt(40, 60, 0, 0, 1000))},
        {"300 nested shells of 60 corners", nestedShellsWkt(300, 60, 0, 0, 1000), kept},
        {"4,000 nested shells of 60 corners", nestedShellsWkt(4000, 60, 0, 0, 13000), kept},
        {"8,000 nested shells of 60 corners", nestedShellsWkt(8000, 60, 0, 0, 25000), kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GeosGeometryPtr stored = fromWkt(c.wkt);
        ASSERT_TRUE(stored);
        const Shape shape = Shape::adopt(GeosGeometryPtr(GEOSGeom_clone_r(ctx, stored.get())));
        if (c.area == kept) {
            EXPECT_EQ(shape.polygonFate(), PolygonFate::KeptTooCostly);
            EXPECT_EQ(GEOSGetNumCoordinates_r(ctx, shape.geos()), GEOSGetNumCoordinates_r(ctx, stored.get()));
            continue;
        }
        ASSERT_EQ(GEOSisValid_r(ctx, stored.get()), 0);
        EXPECT_EQ(shape.polygonFate(), PolygonFate::Valid);
        EXPECT_EQ(GEOSisValid_r(ctx, shape.geos()), 1);
        EXPECT_NEAR(shape.Area(), c.area, 1e-9 * c.area);
    }
}

// Past the measure, nothing is left to time but a net: a repair the measure
// lets through stops once the thread has spent the net's processor time, and
// the polygon is kept as stored, named as stopped by time; the validity test
// of a shape too costly to check is never made, and neither is anything
// asked of such a shape once its fate is known.
TEST(PolygonRepair, StopsAtTheTimeNetAndNeverChecksAShapePastItsMeasure) {
    auto* ctx = geosContext();
    using namespace land::testing;
    {
        // 40 nested shells take GEOS's repair a tenth of a second and more
        const GeosGeometryPtr stored = fromWkt(nestedShellsWkt(40, 60, 0, 0, 1000));
        const RepairTimeNet net(0.01);
        const double start = threadSeconds();
        const GeosGeometryPtr part = polygonalPart(stored.get());
        const double spent = threadSeconds() - start;
        ASSERT_TRUE(part);
        EXPECT_EQ(polygonFateOf(part.get()), PolygonFate::KeptOutOfTime);
        EXPECT_EQ(Shape::adopt(GeosGeometryPtr(GEOSGeom_clone_r(ctx, stored.get()))).polygonFate(),
                  PolygonFate::KeptOutOfTime);
        EXPECT_EQ(GEOSGetNumCoordinates_r(ctx, part.get()), GEOSGetNumCoordinates_r(ctx, stored.get()));
        const RepairTimeNet none(1e9);
        const double whole = threadSeconds();
        const GeosGeometryPtr repaired(GEOSMakeValid_r(ctx, stored.get()));
        EXPECT_LT(spent, (threadSeconds() - whole) / 2);
    }
    // 8,000 nested shells: GEOS's validity test alone takes over a minute
    const GeosGeometryPtr costly = fromWkt(nestedShellsWkt(8000, 60, 0, 0, 25000));
    const double start = threadSeconds();
    EXPECT_FALSE(isValidPolygonal(costly.get()));
    EXPECT_EQ(polygonFateOf(costly.get()), PolygonFate::KeptTooCostly);
    const Shape shape = Shape::adopt(GeosGeometryPtr(GEOSGeom_clone_r(ctx, costly.get())));
    for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(shape.invalidPolygon());
    // the measure is a few sweeps over 488,000 edges: far below one validity test
    EXPECT_LT(threadSeconds() - start, 20.0);
}

// A ring stored again is taken out whichever corner it starts from and
// whichever way it runs; a ring that only shares corners stays.
TEST(PolygonRepair, TakesOutARingStoredAgainFromAnyCornerInEitherDirection) {
    const std::vector<double> ring{0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
    const struct {
        const char* name;
        std::vector<double> again;
        size_t left;
    } cases[] = {
        {"the same ring", ring, 1},
        {"from another corner", {10, 10, 0, 10, 0, 0, 10, 0, 10, 10}, 1},
        {"the other way round", {0, 0, 0, 10, 10, 10, 10, 0, 0, 0}, 1},
        {"the other way round from another corner", {10, 0, 0, 0, 0, 10, 10, 10, 10, 0}, 1},
        {"a ring on three of its corners", {0, 0, 10, 0, 10, 10, 0, 0}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<double>> rings{ring, c.again};
        removeRepeatedBoundary(rings);
        EXPECT_EQ(rings.size(), c.left);
    }
}

// An edge stored again is one piece of boundary to the count of meetings:
// a ring of 700 corners stored twice meets itself nowhere (its copies would
// touch at 1,400 corners), and two parts along one line of 700 corners meet
// along it and at its two ends, so both are repaired.
TEST(PolygonRepair, CountsAnEdgeStoredTwiceOnce) {
    auto* ctx = geosContext();
    const struct {
        const char* name;
        std::string wkt;
        size_t touches;
    } cases[] = {
        {"a ring of 700 corners stored twice", land::testing::ringTwiceWkt(700, 0, 0, 20), 0},
        {"two parts along a line of 700 corners", land::testing::sharedLineWkt(700, 0, 0, 40), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GeosGeometryPtr stored = fromWkt(c.wkt);
        const EdgeMeetings met = countEdgeMeetings(polygonRings(stored.get()), 1200, SIZE_MAX);
        EXPECT_TRUE(met.whole);
        EXPECT_EQ(met.crossings, 0u);
        EXPECT_EQ(met.touches, c.touches);
        const Shape shape = Shape::adopt(GeosGeometryPtr(GEOSGeom_clone_r(ctx, stored.get())));
        EXPECT_FALSE(shape.invalidPolygon());
    }
}

}  // namespace
}  // namespace land::map
