// Tidyline over a street grid: every pair of vectors within each processing
// cell tied, propagated, clustered, rounded and marked, as the outside
// application drives it (BM_Tidyline/N, N segments at a fixed density).
#include "tidyline/host/host.h"
#include "tidyline/tests/driver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using tidyline::test::Driver;
using tidyline::test::DriverSettings;

constexpr double kBlock = 50;       // street spacing, master units
constexpr double kTolerance = 0.5;  // every vector's tolerance

// A jittered street grid of n segments: east-west streets as elements of
// consecutive segments, north-south streets one element per block whose ends
// stop short of or run past the crossing street by up to 0.4 (near-misses).
std::vector<vec_info> streetGrid(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-2, 2), miss(-0.4, 0.4), lateral(-0.1, 0.1);
    const int k = static_cast<int>(std::ceil(std::sqrt(n / 2.0)));
    std::vector<tl_point> nodes(static_cast<size_t>((k + 1) * (k + 1)));
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i <= k; ++i)
            nodes[static_cast<size_t>(j * (k + 1) + i)] = {i * kBlock + jitter(rng), j * kBlock + jitter(rng)};
    auto node = [&](int i, int j) { return nodes[static_cast<size_t>(j * (k + 1) + i)]; };
    auto make = [](tl_point a, tl_point b, int element, int segment) {
        vec_info v{};
        v.kind = TIDYLINE_LINE;
        v.tag = element;
        v.element = element;
        v.segment = segment;
        v.start = a;
        v.end = b;
        v.tolerance = kTolerance;
        return v;
    };
    std::vector<vec_info> drawing;
    drawing.reserve(static_cast<size_t>(n));
    for (int j = 0; j <= k && static_cast<int>(drawing.size()) < n; ++j) {
        for (int i = 0; i < k && static_cast<int>(drawing.size()) < n; ++i) {
            drawing.push_back(make(node(i, j), node(i + 1, j), 1 + j, i));
            if (static_cast<int>(drawing.size()) >= n) break;
            // The north-south block above node (i, j), ends missing by a little.
            tl_point a = node(i, j), b = node(i, j + 1 <= k ? j + 1 : j);
            if (j == k) continue;
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            const double m0 = miss(rng), m1 = miss(rng);
            a = {a.x - dx / len * m0 + lateral(rng), a.y - dy / len * m0};
            b = {b.x + dx / len * m1 + lateral(rng), b.y + dy / len * m1};
            drawing.push_back(make(a, b, 1000000 + j * k + i, 0));
        }
    }
    return drawing;
}

void BM_Tidyline(benchmark::State &state) {
    host_reset();
    const int n = static_cast<int>(state.range(0));
    DriverSettings settings;
    settings.cellSize = 2 * kBlock;
    settings.option = 1;
    settings.margin = 1;
    settings.farValue = 1e6;
    settings.threshold = kTolerance;
    const Driver driver(streetGrid(n, 7), settings);
    size_t records = 0;
    int moved = 0;
    for (auto _ : state) {
        const auto result = driver.run();
        if (!result.ok) {
            state.SkipWithError("the library reported a failure");
            break;
        }
        records = result.records().size();
        moved = result.moved;
        benchmark::DoNotOptimize(result.records().data());
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["moved"] = moved;
    state.counters["gathered"] = static_cast<double>(driver.gathered().size());
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_Tidyline)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
