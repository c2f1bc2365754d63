// Time to build a sample commune and write its files, by number of parcels.

#include "samples/samplecommune.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Every iteration writes the whole commune into the same folder, named after the process id so
// that concurrent runs do not share it.
void BM_WriteCommune(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("landsuite-bench-commune-" + std::to_string(::getpid()));
    land::samples::CommuneOptions options;
    options.parcels = static_cast<int>(state.range(0));
    options.seed = 1;
    for (auto _ : state) {
        const auto status = land::samples::writeCommune(options, dir.string());
        // A failed write stops the loop at once, so no further iteration is timed.
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            break;
        }
    }
    // The folder is removed after the loop, outside the timing.
    std::filesystem::remove_all(dir);
    // Counting parcels as items makes the reported rate parcels per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteCommune)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Building the commune in memory alone: the tessellation, numbering and naming.
void BM_BuildCommune(benchmark::State& state) {
    land::samples::CommuneOptions options;
    options.parcels = static_cast<int>(state.range(0));
    options.seed = 1;
    for (auto _ : state) {
        // Declaring the commune inside the loop gives each build a new, empty object.
        land::samples::Commune commune;
        const auto status = land::samples::buildCommune(options, commune);
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            break;
        }
        // This keeps the compiler from discarding the build as unused.
        benchmark::DoNotOptimize(commune.parcels.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildCommune)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
