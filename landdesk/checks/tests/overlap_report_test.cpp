// The overlap report of two parcel files written by GDAL, where a parcel's
// polygon is not valid as stored.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/map/data/data_connection.h"
#include "common/map/data/geos.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"
#include "common/values.h"
#include "landdesk/checks/overlap_check.h"

namespace land::desk {
namespace {

namespace fs = std::filesystem;
using land::testing::FixtureRow;
using land::testing::squareWkt;

map::GeosGeometryPtr fromWkt(const std::string& wkt) {
    auto* ctx = map::geosContext();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(ctx);
    map::GeosGeometryPtr g(GEOSWKTReader_read_r(ctx, reader, wkt.c_str()));
    GEOSWKTReader_destroy_r(ctx, reader);
    if (g && GEOSisValid_r(ctx, g.get()) != 1) g.reset(GEOSMakeValid_r(ctx, g.get()));
    return g;
}

// Areas as an independent repair gives them: GEOS's MakeValid, then its overlay.
double areaOf(const std::string& wkt) {
    double area = 0;
    GEOSArea_r(map::geosContext(), fromWkt(wkt).get(), &area);
    return area;
}
double commonAreaOf(const std::string& a, const std::string& b) {
    auto* ctx = map::geosContext();
    const map::GeosGeometryPtr common(GEOSIntersection_r(ctx, fromWkt(a).get(), fromWkt(b).get()));
    double area = 0;
    GEOSArea_r(ctx, common.get(), &area);
    return area;
}

// Pairs of plain parcels beside the ones looked at.
constexpr int kRow = 300;

struct Parcel {
    int sheet, number;
    std::string wkt;
};

void write(const fs::path& shp, const std::vector<Parcel>& parcels) {
    std::vector<FixtureRow> rows;
    for (const auto& p : parcels) rows.push_back({p.wkt, {p.sheet, p.number}});
    const Status written =
        land::testing::writeShapefile(shp, wkbPolygon, {{"SHBANDO", OFTInteger, 4}, {"SHTHUA", OFTInteger, 5}}, rows);
    ASSERT_TRUE(written.ok()) << written.error();
}

// The two files a.shp and b.shp written in `dir` and opened as layers (without
// a dataset when they cannot be).
std::pair<map::MapLayer, map::MapLayer> layers(const fs::path& dir, const std::vector<Parcel>& a,
                                               const std::vector<Parcel>& b) {
    write(dir / "a.shp", a);
    write(dir / "b.shp", b);
    map::DataConnection cn;
    cn.Database = dir.string();
    if (!cn.Connect()) return {map::MapLayer(), map::MapLayer()};
    return {map::MapLayer(cn.FindGeoDataset("a")), map::MapLayer(cn.FindGeoDataset("b"))};
}

// A parcel not valid as stored, in either file, against three neighbours in
// the other; a later pair overlaps too. One the map component repairs is
// measured as an independent repair measures it, no area beyond the smaller
// parcel's; one too tangled to repair is never measured: its pairs are named
// as not measured, and the later pair is still reported.
TEST(OverlapReport, APolygonIsMeasuredOnlyOnceValidAndOneLeftUnrepairedIsNamed) {
    const struct {
        const char* name;
        std::string wkt;
        bool repaired;
    } shapes[] = {
        {"a star crossing itself 202 times", land::testing::starWkt(101, 3, 20, 20, 20), true},
        {"a ring through 200 corners scattered at random", land::testing::tangledWkt(488, 200, 0, 0, 40), false},
    };
    const std::vector<Parcel> neighbours{
        {7, 1, squareWkt(30, 0, 50, 20)}, {7, 2, squareWkt(30, 20, 50, 40)}, {7, 3, squareWkt(-10, 10, 5, 30)}};
    const Parcel later{1, 2, squareWkt(100, 0, 110, 10)}, laterOther{7, 4, squareWkt(108, 0, 112, 10)};
    for (const auto& shape : shapes) {
        for (const bool inFirst : {true, false}) {
            SCOPED_TRACE(std::string(shape.name) + (inFirst ? ", first file" : ", second file"));
            const Parcel tangled{1, 1, shape.wkt};
            land::testing::TempDir dir;
            std::vector<Parcel> others = neighbours;
            others.push_back(inFirst ? laterOther : later);
            std::vector<Parcel> a = inFirst ? std::vector<Parcel>{tangled, later} : others;
            std::vector<Parcel> b = inFirst ? others : std::vector<Parcel>{tangled, laterOther};
            // enough pairs after them for the measuring to take several threads
            std::string rows;
            for (int i = 0; i < kRow; ++i) {
                a.push_back({2, i, squareWkt(200 + 20 * i, 0, 210 + 20 * i, 10)});
                b.push_back({8, i, squareWkt(208 + 20 * i, 0, 212 + 20 * i, 10)});
                rows += "\r\n2\t" + std::to_string(i) + "\t8\t" + std::to_string(i) + "\t20";
            }
            auto [first, second] = layers(dir.path(), a, b);
            ASSERT_TRUE(first.GeoDataset() && second.GeoDataset());
            for (const int threads : {1, 4}) {
                auto result = overlapReport(first, second, 0.1, {}, threads);
                ASSERT_TRUE(result) << result.error();
                std::string expected = "ShBanDo1\tShThua1\tShBando2\tShthua2\tDientich";
                std::vector<std::string> unmeasured;
                const auto pair = [&](const Parcel& n) {
                    const Parcel& p = inFirst ? tangled : n;
                    const Parcel& q = inFirst ? n : tangled;
                    const std::string names = std::to_string(p.sheet) + "\t" + std::to_string(p.number) + "\t" +
                                              std::to_string(q.sheet) + "\t" + std::to_string(q.number);
                    if (!shape.repaired) {
                        unmeasured.push_back(std::to_string(p.sheet) + "/" + std::to_string(p.number) + " - " +
                                             std::to_string(q.sheet) + "/" + std::to_string(q.number));
                        return;
                    }
                    const double common = commonAreaOf(p.wkt, q.wkt);
                    ASSERT_GT(common, 1.0);
                    ASSERT_LE(common, std::min(areaOf(p.wkt), areaOf(q.wkt)));
                    expected += "\r\n" + names + "\t" + NumberToText(roundedArea(common));
                };
                for (const auto& n : neighbours) pair(n);
                expected += "\r\n1\t2\t7\t4\t20" + rows;
                EXPECT_EQ(result->text, expected);
                EXPECT_EQ(result->unmeasured, unmeasured);
            }
        }
    }
}

// Polygons not valid as stored are repaired as the check gathers their pairs,
// up to a second and more each: the progress bar moves before the last of
// them is built, not only at the end.
TEST(OverlapReport, TheProgressMovesBeforeTheLastPolygonToRepairIsBuilt) {
    land::testing::TempDir dir;
    std::vector<Parcel> a, b;
    constexpr int kParcels = 600;
    for (int i = 0; i < kParcels; ++i) {
        const double x = 20.0 * i;
        a.push_back({1, i, i % 200 == 199 ? land::testing::starWkt(101, 3, x + 5, 5, 5) : squareWkt(x, 0, x + 10, 10)});
        b.push_back({2, i, squareWkt(x + 8, 0, x + 12, 10)});
    }
    auto [first, second] = layers(dir.path(), a, b);
    ASSERT_TRUE(first.GeoDataset() && second.GeoDataset());
    const map::Shape last = first.GeoDataset()->features()->shape(kParcels - 1);
    ASSERT_FALSE(last.isBuilt());
    long before = 0, values = 0;  // values set before the last tangled polygon was built
    OverlapProgress progress;
    progress.setValue = [&](long value) {
        ++values;
        if (!last.isBuilt()) before = std::max(before, value);
    };
    auto result = overlapReport(first, second, 0.1, progress, 2);
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(last.isBuilt());
    EXPECT_GT(before, 0);
    EXPECT_GE(values, kParcels);
}

// The bar moves with the parcels gathered (half its way), whatever their
// repairs cost, not only when a block of parcels has been measured.
TEST(OverlapReport, TheProgressMovesWithEveryParcelGathered) {
    land::testing::TempDir dir;
    std::vector<Parcel> a, b;
    constexpr int kParcels = 200;  // fewer than a block
    for (int i = 0; i < kParcels; ++i) {
        const double x = 20.0 * i;
        a.push_back({1, i, squareWkt(x, 0, x + 10, 10)});
        b.push_back({2, i, squareWkt(x + 8, 0, x + 12, 10)});
    }
    auto [first, second] = layers(dir.path(), a, b);
    ASSERT_TRUE(first.GeoDataset() && second.GeoDataset());
    const map::Shape last = first.GeoDataset()->features()->shape(kParcels - 1);
    long before = 0;  // the highest value set before the last parcel was gathered
    OverlapProgress progress;
    progress.setValue = [&](long value) {
        if (!last.isBuilt()) before = std::max(before, value);
    };
    auto result = overlapReport(first, second, 0.1, progress, 2);
    ASSERT_TRUE(result) << result.error();
    EXPECT_GE(before, (kParcels - 1) / 2);
}

// A commune file of 45 parcels of nested rings, each where a bound of time
// would repair it on one run and keep it on the next: their fate is decided
// by their rings, so the report is the same on one thread and on two, and
// every pair of theirs is named as not measured on both; a small repairable
// parcel beside them is measured on both.
TEST(OverlapReport, NestedRingsGiveTheSameReportOnOneThreadAndTwo) {
    land::testing::TempDir dir;
    std::vector<Parcel> a, b;
    std::vector<std::string> unmeasured;
    for (int i = 0; i < 45; ++i) {
        const double x = 1500.0 * i;
        a.push_back({1, i, land::testing::nestedShellsWkt(160 + i, 20, x, 0, 3 * (160 + i) + 30)});
        b.push_back({2, i, squareWkt(x + 400, -100, x + 700, 100)});
        unmeasured.push_back("1/" + std::to_string(i) + " - 2/" + std::to_string(i));
    }
    a.push_back({3, 1, land::testing::starWkt(101, 3, -2000, 0, 20)});
    b.push_back({4, 1, squareWkt(-2010, -10, -1990, 10)});
    auto [first, second] = layers(dir.path(), a, b);
    ASSERT_TRUE(first.GeoDataset() && second.GeoDataset());
    std::optional<std::string> text;
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        auto result = overlapReport(first, second, 0.1, {}, threads);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->unmeasured, unmeasured);
        EXPECT_NE(result->text.find("\r\n3\t1\t4\t1\t"), std::string::npos);
        if (text) {
            EXPECT_EQ(result->text, *text);
        }
        text = result->text;
    }
}

}  // namespace
}  // namespace land::desk
