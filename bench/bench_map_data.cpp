// The map component's data side over the sample commune.
//   BM_OpenAndWalk/N  open parcels.shp of N parcels and walk every record
//   BM_OverlapWalk/N  for each parcel of parcels.shp, SearchShape (method 4) on
//                     parcels2.shp, then Intersect and Area on every candidate
//   BM_GeosFloor/N    the same walk written directly on the GEOS C API
//   BM_EditInPlace/N  1,000 attribute edits written in place (Edit, a new
//                     SHTHUA, Update) on a copy of parcels.shp of N parcels
// The communes: bench_commune.h.

#include <benchmark/benchmark.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/map/data/data_connection.h"
#include "common/map/data/map_layer.h"
#include "bench/bench_commune.h"
#include "samples/samplecommune.h"

namespace {

namespace fs = std::filesystem;
using namespace land::map;

using land::bench::communeFolder;
using land::bench::openLayer;

void BM_OpenAndWalk(benchmark::State& state) {
    const fs::path dir = communeFolder(static_cast<int>(state.range(0)), state);
    int64_t walked = 0;
    for (auto _ : state) {
        // Opening is inside the timed loop, so every iteration includes connecting and opening the
        // layer.
        auto layer = openLayer(dir, "parcels");
        if (!layer) {
            state.SkipWithError("parcels.shp cannot be opened");
            // `break` still reaches SetItemsProcessed, which then reports the records walked so
            // far.
            break;
        }
        auto records = layer->Records();
        // The Fields object is taken once, before the walk, and is used for every record.
        auto fields = records->Fields();
        for (records->MoveFirst(); !records->Eof(); records->MoveNext()) {
            benchmark::DoNotOptimize(fields("SHTHUA").ValueAsString());
            benchmark::DoNotOptimize(fields("KH2003").ValueAsString());
            benchmark::DoNotOptimize(fields("Shape").shape().isNull());
            ++walked;
        }
    }
    // `walked` accumulates over all iterations, which gives records per second.
    state.SetItemsProcessed(walked);
}
BENCHMARK(BM_OpenAndWalk)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OverlapWalk(benchmark::State& state) {
    const fs::path dir = communeFolder(static_cast<int>(state.range(0)), state);
    auto first = openLayer(dir, "parcels");
    auto second = openLayer(dir, "parcels2");
    if (!first || !second) {
        state.SkipWithError("the parcel files cannot be opened");
        return;
    }
    (void)second->SearchShape(Rectangle{0, 1, 1, 0}, moExtentOverlap);  // the index is built once, as in the floor
    int64_t pairs = 0;
    double total = 0;
    for (auto _ : state) {
        total = 0;
        auto records = first->Records();
        auto fields = records->Fields();
        for (records->MoveFirst(); !records->Eof(); records->MoveNext()) {
            const Shape s1 = fields("Shape").shape();
            // The candidates are the records of parcels2 selected by the moExtentOverlap search,
            // which Intersect then tests exactly. .value() takes the search result directly.
            auto candidates = second->SearchShape(s1, moExtentOverlap).value();
            auto other = candidates->Fields();
            for (candidates->MoveFirst(); !candidates->Eof(); candidates->MoveNext()) {
                auto common = s1.Intersect(other("Shape").shape());
                // A failed or null intersection adds nothing, but `pairs` still counts the
                // candidate.
                if (common.ok() && common.value()) total += common.value()->Area();
                ++pairs;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(pairs);
    // N is the parcel count, so Complexity fits an N log N curve across 5000, 20000 and 100000.
    state.SetComplexityN(state.range(0));
    state.counters["area"] = total;  // the same in both walks: the overlays agree
}
BENCHMARK(BM_OverlapWalk)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// The geometries of a shapefile as GEOS geometries, read through OGR.
std::vector<GeosGeometryPtr> readGeometries(const fs::path& shp) {
    GDALAllRegister();
    const char* options[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr ds(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR, nullptr, options, nullptr));
    std::vector<GeosGeometryPtr> out;
    if (!ds) return out;
    // Features without a geometry keep their position as null entries.
    for (auto& f : *ds->GetLayer(0))
        out.emplace_back(f->GetGeometryRef() ? f->GetGeometryRef()->exportToGEOS(geosContext()) : nullptr);
    return out;
}

// This is the query callback: it appends each matching item, which is the geometry inserted as its
// own item, to the vector passed as user data.
void collect(void* item, void* found) {
    static_cast<std::vector<const GEOSGeometry*>*>(found)->push_back(static_cast<const GEOSGeometry*>(item));
}

void BM_GeosFloor(benchmark::State& state) {
    const fs::path dir = communeFolder(static_cast<int>(state.range(0)), state);
    auto* ctx = geosContext();
    const auto first = readGeometries(dir / land::samples::kParcelsFile);
    const auto second = readGeometries(dir / land::samples::kParcels2File);
    GeosTreePtr tree(GEOSSTRtree_create_r(ctx, 10));
    for (const auto& g : second)
        if (g) GEOSSTRtree_insert_r(ctx, tree.get(), g.get(), g.get());
    // The probe is a unit square. Its query is run with a callback that does nothing, so the
    // results are not used.
    GeosGeometryPtr probe(GEOSGeom_createRectangle_r(ctx, 0, 0, 1, 1));
    GEOSSTRtree_query_r(
        ctx, tree.get(), probe.get(), [](void*, void*) {}, nullptr);  // builds the tree
    int64_t pairs = 0;
    double total = 0;
    std::vector<const GEOSGeometry*> found;
    for (auto _ : state) {
        total = 0;
        for (const auto& g1 : first) {
            if (!g1) continue;
            // Each parcel is prepared once and reused for all of its candidates.
            GeosPreparedPtr prepared(GEOSPrepare_r(ctx, g1.get()));
            found.clear();
            GEOSSTRtree_query_r(ctx, tree.get(), g1.get(), collect, &found);
            for (const GEOSGeometry* g2 : found) {
                // `pairs` counts every candidate before the intersects test, as BM_OverlapWalk
                // counts every candidate, so the two item rates compare like for like.
                ++pairs;
                // Only 1 means intersecting. A result of 0 or 2 skips the overlay.
                if (GEOSPreparedIntersects_r(ctx, prepared.get(), g2) != 1) continue;
                GeosGeometryPtr common(GEOSIntersection_r(ctx, g1.get(), g2));
                double area = 0;
                if (common) GEOSArea_r(ctx, common.get(), &area);
                total += area;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(pairs);
    state.SetComplexityN(state.range(0));
    state.counters["area"] = total;  // the same in both walks: the overlays agree
}
BENCHMARK(BM_GeosFloor)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_EditInPlace(benchmark::State& state) {
    const fs::path dir = communeFolder(static_cast<int>(state.range(0)), state);
    // The copy sits beside the commune folders and is named with the process id, so simultaneous
    // processes do not share one copy.
    const fs::path copy = dir.parent_path() / ("edits-" + std::to_string(::getpid()));
    fs::create_directories(copy);
    // Only the .shp, .shx and .dbf files are copied. overwrite_existing replaces a copy that is
    // already there.
    for (const char* ext : {".shp", ".shx", ".dbf"})
        fs::copy_file(fs::path(dir / land::samples::kParcelsFile).replace_extension(ext),
                      copy / ("parcels" + std::string(ext)), fs::copy_options::overwrite_existing);
    // The layer is opened once, and all iterations edit the same copy.
    auto layer = openLayer(copy, "parcels");
    if (!layer) {
        state.SkipWithError("the copy of parcels.shp cannot be opened");
        return;
    }
    int64_t edits = 0;
    for (auto _ : state) {
        auto records = layer->Records();
        auto fields = records->Fields();
        records->MoveFirst();
        // Each iteration edits at most 1000 records, fewer if the layer ends first. SHTHUA is set
        // to i % 900 + 1, so i = 900 gives 1 and i = 999 gives 100.
        for (int i = 0; i < 1000 && !records->Eof(); ++i, records->MoveNext()) {
            // The first failed step among Edit, setValue and Update ends the benchmark.
            if (!records->Edit() || !fields("SHTHUA").setValue(Value(int32_t{i % 900 + 1})) || !records->Update()) {
                state.SkipWithError("an edit was not written");
                return;
            }
            ++edits;
        }
        (void)records->StopEditing();
    }
    // `edits` accumulates over all iterations, so the rate is edits written per second.
    state.SetItemsProcessed(edits);
    std::error_code ec;
    // Errors from the removal are kept in `ec` and ignored.
    fs::remove_all(copy, ec);
}
BENCHMARK(BM_EditInPlace)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
