// The overlays of Plotclash (Intersect) and Parcelclash (CutOut) given a shape
// that is not a parcel.
//   BM_TangledLineBox/N  a line of N corners scattered over a square (it
//                        crosses itself about N * N / 9 times), its common
//                        part with a box half its size and the box cut out of
//                        it, as a drawing's lines meet the tools' parcels

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "common/map/data/shape.h"

namespace {

using namespace land::map;

void BM_TangledLineBox(benchmark::State& state) {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> coordinate(0, 1000);
    std::vector<Point> corners;
    for (int64_t i = 0; i < state.range(0); ++i) corners.push_back({coordinate(random), coordinate(random), 0});
    const Line line(corners);
    const Shape box(Rectangle{250, 750, 750, 250});
    int64_t found = 0;
    for (auto _ : state) {
        auto common = line.Intersect(box);
        auto cut = line.CutOut(box);
        if (!common.ok() || !cut.ok()) {
            state.SkipWithError("an overlay failed");
            break;
        }
        found += (common.value() ? 1 : 0) + (cut.value() ? 1 : 0);
    }
    state.counters["found"] = static_cast<double>(found);  // nothing in common with a line
}
BENCHMARK(BM_TangledLineBox)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
