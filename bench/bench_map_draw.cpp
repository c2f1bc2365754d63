// Drawing the sample commune in the map window: a full redraw with a
// unique-value renderer, and the same with non-overlapping parcel numbers.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <unistd.h>

#include "common/map/widgets/map.h"
#include "common/map/widgets/tests/sample_layers.h"

namespace {

using namespace land::map;

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_map_draw";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

// The commune of n parcels, written once per size.
std::shared_ptr<MapLayer> commune(int n, benchmark::State& state) {
    static std::map<int, std::shared_ptr<MapLayer>> made;
    if (!made.count(n)) {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("landsuite-bench-draw-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        std::string error;
        made[n] = testing::sampleParcels(n, dir, &error);
        std::filesystem::remove_all(dir);  // the layer holds its features in memory
        if (!made[n]) state.SkipWithError(error.c_str());
    }
    return made[n];
}

// One full redraw of the layers per iteration, at 1600 x 1000 pixels.
void redraw(benchmark::State& state, bool labels) {
    app();
    const auto parcels = commune(static_cast<int>(state.range(0)), state);
    if (!parcels) return;
    parcels->setRenderer(testing::uniqueValues(*parcels->features(), "KH2003"));
    Map map;
    map.resize(1600, 1000);
    map.Layers().Add(parcels);
    if (labels) {
        // The same parcels once more, on top, with their numbers.
        auto numbers = std::make_shared<MapLayer>(parcels->GeoDataset());
        numbers->setRenderer(testing::parcelNumbers(map.FullExtent().Height() / 100));
        map.Layers().Add(numbers);
    }
    for (auto _ : state) {
        map.Refresh();
        benchmark::DoNotOptimize(map.layerImage().constBits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DrawUniqueValues(benchmark::State& state) { redraw(state, false); }
void BM_DrawLabelPlacer(benchmark::State& state) { redraw(state, true); }

BENCHMARK(BM_DrawUniqueValues)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawLabelPlacer)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
