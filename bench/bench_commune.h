#pragma once
// The sample communes of the benchmarks and their layers. Communes are written once per size and seed 1 into
// $LANDSUITE_BENCH_DIR (kept for later runs) or a temporary folder of the
// program (removed at exit).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/map/data/data_connection.h"
#include "common/map/data/map_layer.h"
#include "samples/samplecommune.h"

namespace land::bench {

// The folder of the sample commune of n parcels (digitised by hand when
// `heavy`), written on first use; the benchmark is skipped with the
// generator's error when it cannot be written.
inline std::filesystem::path communeFolder(int n, benchmark::State& state, bool heavy = false) {
    namespace fs = std::filesystem;
    struct BenchFolder {
        fs::path base;
        bool keep = false;
        BenchFolder() {
            if (const char* dir = std::getenv("LANDSUITE_BENCH_DIR"); dir && *dir) {
                base = dir;
                keep = true;
            } else {
                base = fs::temp_directory_path() / ("landsuite-bench-" + std::to_string(::getpid()));
            }
        }
        ~BenchFolder() {
            std::error_code ec;
            if (!keep) fs::remove_all(base, ec);
        }
    };
    static BenchFolder folder;
    const fs::path dir = folder.base / ("commune-" + std::to_string(n) + (heavy ? "-heavy" : ""));
    // The boundaries are written last: with them the commune is whole.
    if (!fs::exists(dir / samples::kBoundariesFile)) {
        samples::CommuneOptions options;
        options.parcels = n;
        options.seed = 1;
        options.heavy = heavy;
        if (auto status = samples::writeCommune(options, dir.string()); !status)
            state.SkipWithError(status.error().c_str());
    }
    return dir;
}

// The shapefile `name` of `dir` as a layer of its own; null when it cannot be opened.
inline std::shared_ptr<map::MapLayer> openLayer(const std::filesystem::path& dir, const char* name) {
    map::DataConnection connection;
    connection.Database = dir.string();
    if (!connection.Connect()) return nullptr;
    auto dataset = connection.FindGeoDataset(name);
    return dataset ? std::make_shared<map::MapLayer>(dataset) : nullptr;
}

}  // namespace land::bench
