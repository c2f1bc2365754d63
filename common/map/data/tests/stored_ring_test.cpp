// Rings as files store them: whether one is certainly a valid polygon, and
// its centroid, must agree with GEOS on the polygon built from it.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/map/data/geos.h"
#include "common/map/data/stored_ring.h"

namespace land::map {
namespace {

GeosGeometryPtr polygonOf(const std::vector<double>& xy) {
    auto* ctx = geosContext();
    GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(ctx, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
    return GeosGeometryPtr(GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0));
}

bool geosValid(const std::vector<double>& xy) { return GEOSisValid_r(geosContext(), polygonOf(xy).get()) == 1; }

std::vector<double> closed(std::vector<double> xy) {
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
    return xy;
}

TEST(StoredRing, TellsValidRingsFromThoseGeosRepairs) {
    const struct {
        const char* name;
        std::vector<double> ring;  // without its closing point
        bool simple;
    } cases[] = {
        {"square", {0, 0, 10, 0, 10, 10, 0, 10}, true},
        {"square clockwise", {0, 0, 0, 10, 10, 10, 10, 0}, true},
        {"repeated corner", {0, 0, 10, 0, 10, 0, 10, 10, 0, 10}, true},
        {"straight corner", {0, 0, 5, 0, 10, 0, 10, 10, 0, 10}, true},
        {"concave", {0, 0, 10, 0, 10, 10, 5, 2, 0, 10}, true},
        {"bow-tie", {0, 0, 10, 10, 10, 0, 0, 10}, false},
        {"spike", {0, 0, 10, 0, 10, 10, 10, 20, 10, 10, 0, 10}, false},
        {"touching itself", {0, 0, 10, 0, 5, 5, 10, 10, 0, 10, 5, 5}, false},
        {"flat", {0, 0, 5, 0, 10, 0}, false},
        {"two corners", {0, 0, 10, 0, 10, 0}, false},
        // a corner on the first edge, at coordinates so small that the
        // products of the turn test fall below the normal range
        {"tiny, touching itself",
         {0x1.34b105bd5b7a3p-521, 0x1.f161798ff1382p-522, 0x1.01f2c88128dbap-520, 0x1.b627fa37530dep-521,
          0x1.01f2c88128dbap-520, 0x1.32f28ec3dbae6p-520, 0x1.563436c95cd7fp-521, 0x1.1755703de9002p-521,
          0x1.b9a4e82a52a58p-522, 0x1.85480c3b7c0e6p-521},
         false},
        // a bow-tie so narrow that its corner count over its width is beyond
        // the range of doubles
        {"bow-tie 1e-310 wide", {0, 0, 1e-310, 1e10, 1e-310, 0, 0, 1e10}, false},
        // a repeated corner at extreme scales: GEOS finds the ring
        // self-intersecting
        {"repeated corner, 1e-300 wide and 1e10 high", {0, 0, 0, 0, 1e-300, 0, 1e-300, 1e10}, false},
        {"far from the origin",
         {549276.164, 2299257.318, 549290.5, 2299257.9, 549291.2, 2299270.1, 549275.8, 2299269.4},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto xy = closed(c.ring);
        EXPECT_EQ(isCertainlySimpleRing(xy.data(), xy.size() / 2), c.simple);
        EXPECT_EQ(geosValid(xy), c.simple);
    }
}

// Star-shaped rings round a centre, with repeated and nearly collinear
// corners, as parcels digitised by hand have them; some self-crossing.
TEST(StoredRing, AgreesWithGeosOnManyRings) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    int simple = 0;
    for (int k = 0; k < 3000; ++k) {
        const int n = 3 + static_cast<int>(unit(random) * 60);
        const double cx = 500000 + unit(random) * 10000, cy = 2300000 + unit(random) * 10000;
        const bool crossing = k % 5 == 0;
        std::vector<double> xy;
        for (int i = 0; i < n; ++i) {
            double a = 2 * M_PI * i / n;
            if (crossing) a = 2 * M_PI * unit(random);
            const double r = 5 + unit(random) * 20;
            xy.push_back(cx + r * std::cos(a));
            xy.push_back(cy + r * std::sin(a));
            if (unit(random) < 0.1) {  // a point repeated in place
                xy.push_back(xy[xy.size() - 2]);
                xy.push_back(xy[xy.size() - 2]);
            }
        }
        xy = closed(xy);
        SCOPED_TRACE(k);
        const bool certain = isCertainlySimpleRing(xy.data(), xy.size() / 2);
        if (!certain) continue;
        ++simple;
        ASSERT_TRUE(geosValid(xy));
        // The centroid is GEOS's to the last bit.
        const auto polygon = polygonOf(xy);
        GeosGeometryPtr c(GEOSGetCentroid_r(geosContext(), polygon.get()));
        double x = 0, y = 0;
        GEOSGeomGetX_r(geosContext(), c.get(), &x);
        GEOSGeomGetY_r(geosContext(), c.get(), &y);
        const Point mine = ringCentroid(xy.data(), xy.size() / 2);
        ASSERT_EQ(mine.X, x);
        ASSERT_EQ(mine.Y, y);
    }
    EXPECT_GT(simple, 2000);
}

}  // namespace
}  // namespace land::map
