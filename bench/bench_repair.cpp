// What GEOS's repair of an invalid polygon (MakeValid) costs against the
// places where its rings meet, and where the map component's bound leaves a
// polygon unrepaired. Each benchmark times MakeValid alone; its counters are
// the pairs of edges that cross and that touch (countEdgeMeetings), how deep
// its rings sit in one another (nesting: measureNesting's work) and whether
// polygonalPart repairs the polygon (1) or keeps it as stored (0).
//   BM_RepairStar/P/S        a star of P corners, each joined to the one S on
//   BM_RepairScattered/N     one ring through N corners scattered at random
//   BM_RepairTouching/T      a row of diamonds drawn as one ring touching itself T times
//   BM_RepairRingTwice/N     a ring of N corners stored twice
//   BM_RepairSharedLine/N    two parts along one wavy line of N corners
//   BM_RepairRepeated/N      the star of 101/3 with every corner stored N times
//   BM_MeetingCount/N        the count polygonalPart makes first, on N scattered corners
// Shapes that hold their boundary many times over, timed through GEOS's repair
// alone (BM_Geos...) and through polygonalPart (BM_Part...), which takes the
// copies out first and stops a repair past its time:
//   .../Zigzag/N             a ring of N points back and forth along one line
//   .../RingParts/C/K        a ring of C corners stored as K parts
//   .../RingWalked/C/K       a ring of C corners walked K times round
//   .../Nested/K             K nested shells of 60 corners
//   BM_NestedCorners/K/C     GEOS's repair of K nested shells of C corners
// The measure that decides a shape's fate beside what GEOS takes on it:
//   BM_MeasureNested/K       the measure (copies, meetings, nesting) of K nested shells
//   BM_GeosValidNested/K     GEOS's validity test of the same shape

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/map/data/geos.h"
#include "common/map/data/shape.h"
#include "common/map/data/stored_ring.h"
#include "common/testing/fixture_shapefile.h"

namespace {

using namespace land::map;

GeosGeometryPtr fromWkt(const std::string& wkt) {
    auto* ctx = geosContext();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(ctx);
    GeosGeometryPtr g(GEOSWKTReader_read_r(ctx, reader, wkt.c_str()));
    GEOSWKTReader_destroy_r(ctx, reader);
    return g;
}

// `whole`: time polygonalPart, copies taken out and time bounded, instead
// of GEOS's repair alone.
void timeRepair(benchmark::State& state, const std::string& wkt, bool whole = false) {
    auto* ctx = geosContext();
    const GeosGeometryPtr g = fromWkt(wkt);
    if (!g || GEOSisValid_r(ctx, g.get()) == 1) {
        state.SkipWithError("the polygon is not an invalid polygon");
        return;
    }
    const EdgeMeetings met = countEdgeMeetings(polygonRings(g.get()), SIZE_MAX, SIZE_MAX);
    const RingNesting nesting = measureNesting(polygonRings(g.get()), SIZE_MAX, SIZE_MAX);
    for (auto _ : state) {
        GeosGeometryPtr valid(whole ? polygonalPart(g.get()) : GeosGeometryPtr(GEOSMakeValid_r(ctx, g.get())));
        benchmark::DoNotOptimize(valid.get());
    }
    const GeosGeometryPtr part = polygonalPart(g.get());
    state.counters["crossings"] = static_cast<double>(met.crossings);
    state.counters["touches"] = static_cast<double>(met.touches);
    state.counters["nesting"] = static_cast<double>(nesting.work);
    state.counters["repaired"] = part && GEOSisValid_r(ctx, part.get()) == 1 ? 1 : 0;
}

void BM_RepairStar(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0)), step = static_cast<int>(state.range(1));
    timeRepair(state, land::testing::starWkt(points, step, 0, 0, 20));
}
BENCHMARK(BM_RepairStar)
    ->Args({101, 3})
    ->Args({101, 11})
    ->Args({101, 21})
    ->Args({101, 31})
    ->Args({101, 41})
    ->Args({201, 31})
    ->Args({301, 31})
    ->Args({401, 31})
    ->Args({1001, 3})
    ->Args({5001, 3})
    ->Unit(benchmark::kMillisecond);

void BM_RepairScattered(benchmark::State& state) {
    timeRepair(state, land::testing::tangledWkt(488, static_cast<int>(state.range(0)), 0, 0, 500));
}
BENCHMARK(BM_RepairScattered)->Arg(20)->Arg(40)->Arg(60)->Arg(80)->Arg(100)->Arg(120)->Unit(benchmark::kMillisecond);

void BM_RepairTouching(benchmark::State& state) {
    timeRepair(state, land::testing::touchingDiamondsWkt(static_cast<int>(state.range(0)), 0, 0, 2));
}
BENCHMARK(BM_RepairTouching)->Arg(100)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RepairRingTwice(benchmark::State& state) {
    timeRepair(state, land::testing::ringTwiceWkt(static_cast<int>(state.range(0)), 0, 0, 20));
}
BENCHMARK(BM_RepairRingTwice)->Arg(56)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RepairSharedLine(benchmark::State& state) {
    timeRepair(state, land::testing::sharedLineWkt(static_cast<int>(state.range(0)), 0, 0, 100));
}
BENCHMARK(BM_RepairSharedLine)->Arg(62)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RepairRepeated(benchmark::State& state) {
    // every corner of the star written state.range(0) times in a row
    const std::string star = land::testing::starWkt(101, 3, 0, 0, 20);
    const size_t open = star.find("((") + 2, close = star.find("))");
    std::string ring;
    size_t at = open;
    while (at < close) {
        const size_t end = std::min(star.find(',', at), close);
        for (int i = 0; i < state.range(0); ++i) ring += (ring.empty() ? "" : ",") + star.substr(at, end - at);
        at = end + 1;
    }
    timeRepair(state, "POLYGON((" + ring + "))");
}
BENCHMARK(BM_RepairRepeated)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);

void zigzag(benchmark::State& state, bool whole) {
    timeRepair(state, land::testing::zigzagWkt(static_cast<int>(state.range(0)), 0, 0), whole);
}
void ringParts(benchmark::State& state, bool whole) {
    const int corners = static_cast<int>(state.range(0)), copies = static_cast<int>(state.range(1));
    timeRepair(state, land::testing::ringCopiesWkt(corners, copies, 0, 0, 20), whole);
}
void ringWalked(benchmark::State& state, bool whole) {
    const int corners = static_cast<int>(state.range(0)), rounds = static_cast<int>(state.range(1));
    timeRepair(state, land::testing::ringWalkedWkt(corners, rounds, 0, 0, 20), whole);
}
void nested(benchmark::State& state, bool whole) {
    timeRepair(state, land::testing::nestedShellsWkt(static_cast<int>(state.range(0)), 60, 0, 0, 1000), whole);
}
BENCHMARK_CAPTURE(zigzag, Geos, false)->Name("BM_GeosZigzag")->Arg(103)->Arg(203)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zigzag, Part, true)->Name("BM_PartZigzag")->Arg(403)->Arg(4003)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ringParts, Geos, false)
    ->Name("BM_GeosRingParts")
    ->Args({5, 100})
    ->Args({5, 300})
    ->Args({56, 50})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ringParts, Part, true)
    ->Name("BM_PartRingParts")
    ->Args({5, 1000})
    ->Args({56, 200})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ringWalked, Geos, false)
    ->Name("BM_GeosRingWalked")
    ->Args({5, 100})
    ->Args({5, 300})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ringWalked, Part, true)->Name("BM_PartRingWalked")->Args({5, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(nested, Geos, false)->Name("BM_GeosNested")->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(nested, Part, true)->Name("BM_PartNested")->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_NestedCorners(benchmark::State& state) {
    const int shells = static_cast<int>(state.range(0)), corners = static_cast<int>(state.range(1));
    timeRepair(state, land::testing::nestedShellsWkt(shells, corners, 0, 0, 1000 + 3 * shells));
}
BENCHMARK(BM_NestedCorners)
    ->Args({50, 60})
    ->Args({50, 240})
    ->Args({100, 8})
    ->Args({100, 20})
    ->Args({100, 60})
    ->Args({200, 8})
    ->Unit(benchmark::kMillisecond);

// Shells nested K deep, 60 corners each, as the measure and GEOS's validity test see them.
GeosGeometryPtr nestedShells(int shells) {
    return fromWkt(land::testing::nestedShellsWkt(shells, 60, 0, 0, 1000 + 3 * shells));
}
void BM_MeasureNested(benchmark::State& state) {
    const GeosGeometryPtr g = nestedShells(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(polygonFateOf(g.get()));
    state.counters["kept"] = polygonFateOf(g.get()) == PolygonFate::KeptTooCostly ? 1 : 0;
}
BENCHMARK(BM_MeasureNested)->Arg(100)->Arg(300)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
void BM_GeosValidNested(benchmark::State& state) {
    const GeosGeometryPtr g = nestedShells(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(GEOSisValid_r(geosContext(), g.get()));
}
BENCHMARK(BM_GeosValidNested)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MeetingCount(benchmark::State& state) {
    const GeosGeometryPtr g = fromWkt(land::testing::tangledWkt(700, static_cast<int>(state.range(0)), 0, 0, 500));
    for (auto _ : state) benchmark::DoNotOptimize(polygonalPart(g.get()));
}
BENCHMARK(BM_MeetingCount)->Arg(700)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
