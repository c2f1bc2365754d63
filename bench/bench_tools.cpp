// The parcel batch tools over the sample commune of N parcels.
//   BM_Housetag/N           "Housetag point": parcels.shp and a house in every parcel
//                           (houses-all.shp, N houses), every house updated, files committed
//   BM_HousetagFloor/N      the same containment search and updates on GEOS alone, the
//                           house files written once with OGR
//   BM_Parcelclash/N        the overlap batch: nongnghiep.shp cut by thocu.shp, report written,
//                           the cut shapes committed
//   BM_ParcelclashFloor/N   the same overlays on GEOS alone, the report written and the
//                           agricultural files written once with OGR
//   BM_Plotclash/N          the overlap report of xa1.shp against xa2.shp
//   BM_PlotclashFloor/N     the overlap walk of bench_map_data's BM_GeosFloor on the same two files
//   BM_...Heavy/N, BM_...HeavyFloor/N
//                           the same six on the commune digitised by hand (sample-commune --heavy):
//                           30 to 200 vertices a parcel, bays, holes, repeated points
// Each run works on a fresh copy of the files (copied outside the timing) and
// opens them inside it, as a user's pick does.

#include <benchmark/benchmark.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/map/data/data_connection.h"
#include "common/values.h"
#include "samples/samplecommune.h"
#include "samples/toolfiles.h"
#include "tools/housetag/batches.h"
#include "tools/parcelclash/batches.h"
#include "tools/plotclash/batches.h"

namespace {

namespace fs = std::filesystem;
using namespace land;
using namespace land::map;

const char* const kAllHouses = "houses-all.shp";

fs::path baseFolder() {
    static const fs::path base = [] {
        if (const char* dir = std::getenv("LANDSUITE_BENCH_DIR"); dir && *dir) return fs::path(dir);
        return fs::temp_directory_path() / ("landsuite-bench-tools-" + std::to_string(::getpid()));
    }();
    return base;
}

// Removes the files at exit unless they were asked to stay.
struct Cleanup {
    fs::path base = baseFolder();  // made first, so that it outlives this object
    bool keep = std::getenv("LANDSUITE_BENCH_DIR") != nullptr;
    ~Cleanup() {
        std::error_code ec;
        if (!keep) fs::remove_all(base, ec);
    }
} cleanup;

GDALDatasetUniquePtr openRead(const fs::path& shp) {
    GDALAllRegister();
    const char* options[] = {"ENCODING=", nullptr};
    return GDALDatasetUniquePtr(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR, nullptr, options, nullptr));
}

// A point file with a house inside every parcel of parcels.shp.
bool writeAllHouses(const fs::path& dir) {
    auto parcels = openRead(dir / samples::kParcelsFile);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    GDALDatasetUniquePtr out(driver->Create((dir / kAllHouses).c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!parcels || !out) return false;
    const char* options[] = {"ENCODING=", nullptr};
    OGRLayer* layer = out->CreateLayer("houses-all", nullptr, wkbPoint, const_cast<char**>(options));
    for (auto [name, width] : {std::pair{"SHBANDO", 5}, std::pair{"SHTHUA", 6}, std::pair{"LOAINHA", 2}}) {
        OGRFieldDefn field(name, OFTInteger);
        field.SetWidth(width);
        layer->CreateField(&field);
    }
    OGRFeature house(layer->GetLayerDefn());
    auto* ctx = geosContext();
    for (auto& parcel : *parcels->GetLayer(0)) {
        const OGRGeometry* g = parcel->GetGeometryRef();
        if (!g) continue;
        // GEOS directly: this GDAL's own PointOnSurface fails on every parcel
        GeosGeometryPtr shape(g->exportToGEOS(ctx));
        GeosGeometryPtr point(shape ? GEOSPointOnSurface_r(ctx, shape.get()) : nullptr);
        double x = 0, y = 0;
        if (!point || GEOSisEmpty_r(ctx, point.get()) || !GEOSGeomGetX_r(ctx, point.get(), &x) ||
            !GEOSGeomGetY_r(ctx, point.get(), &y))
            continue;
        OGRPoint inside(x, y);
        house.SetGeometry(&inside);
        house.SetFID(OGRNullFID);
        house.SetField(0, 0);
        house.SetField(1, 0);
        house.SetField(2, 4);
        if (layer->CreateFeature(&house) != OGRERR_NONE) return false;
    }
    return layer->GetFeatureCount() > 0;
}

// The shapefiles `first` and `second` of the sample commune of n parcels
// (written once, digitised by hand when `heavy`) copied into a fresh working
// folder; only those, so that writing back the rest of the commune's files
// does not weigh on the timed run.
fs::path freshCopy(int n, bool heavy, const char* first, const char* second, benchmark::State& state) {
    const fs::path source = baseFolder() / ("commune-" + std::to_string(n) + (heavy ? "-heavy" : "-v2"));
    if (!fs::exists(source / kAllHouses)) {
        samples::CommuneOptions options;
        options.parcels = n;
        options.seed = 1;
        options.heavy = heavy;
        if (auto status = samples::writeCommune(options, source.string()); !status)
            state.SkipWithError(status.error().c_str());
        if (!writeAllHouses(source)) state.SkipWithError("the house file cannot be written");
    }
    const fs::path work = baseFolder() / ("work-" + std::to_string(n));
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    for (const char* shp : {first, second})
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            const fs::path file = fs::path(shp).replace_extension(ext);
            if (!ec) fs::copy_file(source / file, work / file, ec);
        }
    if (ec) state.SkipWithError(ec.message().c_str());
    return work;
}

std::shared_ptr<MapLayer> open(const fs::path& dir, const char* file) {
    DataConnection connection;
    connection.Database = dir.string();
    if (!connection.Connect()) return nullptr;
    auto dataset = connection.FindGeoDataset(file);
    return dataset ? std::make_shared<MapLayer>(dataset) : nullptr;
}

// Runs one batch of a tool over a fresh copy per iteration: `edited` (may be
// null) as one transaction, committed at the end.
template <class Batch>
void runTool(benchmark::State& state, bool heavy, const char* first, const char* second, bool editFirst,
             bool editSecond, Batch batch) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = freshCopy(n, heavy, first, second, state);
        state.ResumeTiming();
        auto a = open(dir, first);
        auto b = open(dir, second);
        if (!a || !b) {
            state.SkipWithError("the files cannot be opened");
            break;
        }
        std::shared_ptr<GeoDataset> edited = editFirst ? a->GeoDataset() : editSecond ? b->GeoDataset() : nullptr;
        if (edited && !edited->beginBatch()) state.SkipWithError("no transaction");
        tools::BatchProgress progress;
        const Status done = batch(*a, *b, dir, progress);
        if (edited && !edited->commitBatch()) state.SkipWithError("the commit failed");
        if (!done) state.SkipWithError(done.error().c_str());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void housetag(benchmark::State& state, bool heavy) {
    runTool(state, heavy, samples::kParcelsFile, kAllHouses, false, true,
            [](MapLayer& parcels, MapLayer& houses, const fs::path&, tools::BatchProgress& p) {
                return housetag::housetagPoint(parcels, houses, p);
            });
}

void parcelclash(benchmark::State& state, bool heavy) {
    runTool(state, heavy, samples::kAgriculturalFile, samples::kResidentialFile, true, false,
            [](MapLayer& nn, MapLayer& tc, const fs::path& dir, tools::BatchProgress& p) {
                return parcelclash::clipOverlaps(nn, tc, 0.1, dir.string(), p);
            });
}

void plotclash(benchmark::State& state, bool heavy) {
    runTool(state, heavy, samples::kCommune1File, samples::kCommune2File, false, false,
            [](MapLayer& xa1, MapLayer& xa2, const fs::path& dir, tools::BatchProgress& p) {
                return plotclash::reportOverlaps(xa1, xa2, 0.1, dir.string(), p);
            });
}

// ---- the floors: GEOS alone, OGR to read and to write once ----

struct Read {
    std::vector<GeosGeometryPtr> shapes;
    std::vector<OGRFeatureUniquePtr> records;
};

Read readAll(const fs::path& shp) {
    Read r;
    auto ds = openRead(shp);
    if (!ds) return r;
    for (auto& f : *ds->GetLayer(0)) {
        r.shapes.emplace_back(f->GetGeometryRef() ? f->GetGeometryRef()->exportToGEOS(geosContext()) : nullptr);
        r.records.emplace_back(f.release());
    }
    return r;
}

GeosTreePtr treeOf(const std::vector<GeosGeometryPtr>& shapes) {
    auto* ctx = geosContext();
    GeosTreePtr tree(GEOSSTRtree_create_r(ctx, 10));
    for (size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i]) GEOSSTRtree_insert_r(ctx, tree.get(), shapes[i].get(), reinterpret_cast<void*>(i + 1));
    return tree;
}

void collectIndex(void* item, void* found) {
    static_cast<std::vector<size_t>*>(found)->push_back(reinterpret_cast<size_t>(item) - 1);
}

// Writes the records (geometries replaced where `shapes` holds one) as new
// files beside `shp` and swaps them in.
bool writeOnce(const fs::path& shp, const fs::path& templ, Read& read, const std::vector<GeosGeometryPtr>* shapes) {
    auto source = openRead(templ);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    const fs::path fresh = shp.parent_path() / (shp.stem().string() + "~new.shp");
    {
        GDALDatasetUniquePtr out(driver->Create(fresh.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!source || !out) return false;
        OGRLayer* in = source->GetLayer(0);
        const char* options[] = {"ENCODING=", nullptr};
        OGRLayer* layer =
            out->CreateLayer(fresh.stem().c_str(), nullptr, in->GetGeomType(), const_cast<char**>(options));
        for (int i = 0; i < in->GetLayerDefn()->GetFieldCount(); ++i)
            layer->CreateField(in->GetLayerDefn()->GetFieldDefn(i));
        for (size_t i = 0; i < read.records.size(); ++i) {
            OGRFeature& f = *read.records[i];
            if (shapes && (*shapes)[i])
                f.SetGeometryDirectly(OGRGeometryFactory::createFromGEOS(geosContext(), (*shapes)[i].get()));
            f.SetFID(OGRNullFID);
            if (layer->CreateFeature(&f) != OGRERR_NONE) return false;
        }
    }
    for (const char* ext : {".shp", ".shx", ".dbf"})
        fs::rename(fs::path(fresh).replace_extension(ext), fs::path(shp).replace_extension(ext));
    return true;
}

// Runs a floor over a fresh copy per iteration: both files read with OGR, an
// STR-tree over the second's shapes, `begin`, then `walk` over the first's
// shapes with each shape prepared and its candidates in the second, and
// `finish`, which writes what the tool writes.
struct NoBegin {
    void operator()(const fs::path&, const Read&) const {}
};
template <class Begin, class Walk, class Finish>
void runFloor(benchmark::State& state, bool heavy, const char* first, const char* second, Begin begin, Walk walk,
              Finish finish) {
    const int n = static_cast<int>(state.range(0));
    auto* ctx = geosContext();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = freshCopy(n, heavy, first, second, state);
        state.ResumeTiming();
        Read a = readAll(dir / first);
        Read b = readAll(dir / second);
        GeosTreePtr tree = treeOf(b.shapes);
        begin(dir, a);
        std::vector<size_t> found;
        for (size_t i = 0; i < a.shapes.size(); ++i) {
            if (!a.shapes[i]) continue;
            GeosPreparedPtr prepared(GEOSPrepare_r(ctx, a.shapes[i].get()));
            found.clear();
            GEOSSTRtree_query_r(ctx, tree.get(), a.shapes[i].get(), collectIndex, &found);
            std::sort(found.begin(), found.end());
            walk(a, b, i, prepared.get(), found);
        }
        if (!finish(dir, a, b)) state.SkipWithError("writing failed");
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void housetagFloor(benchmark::State& state, bool heavy) {
    auto* ctx = geosContext();
    runFloor(
        state, heavy, samples::kParcelsFile, kAllHouses, NoBegin{},
        [ctx](Read& parcels, Read& houses, size_t i, const GEOSPreparedGeometry* parcel,
              const std::vector<size_t>& found) {
            const double sheet = Val(parcels.records[i]->GetFieldAsString("SHBANDO"));
            const double number = Val(parcels.records[i]->GetFieldAsString("SHTHUA"));
            for (size_t h : found)
                if (GEOSPreparedContains_r(ctx, parcel, houses.shapes[h].get()) == 1) {
                    houses.records[h]->SetField("SHBANDO", sheet);
                    houses.records[h]->SetField("SHTHUA", number);
                }
        },
        [](const fs::path& dir, Read&, Read& houses) {
            return writeOnce(dir / kAllHouses, dir / kAllHouses, houses, nullptr);
        });
}

void parcelclashFloor(benchmark::State& state, bool heavy) {
    auto* ctx = geosContext();
    std::vector<GeosGeometryPtr> cut;
    std::FILE* report = nullptr;
    runFloor(
        state, heavy, samples::kAgriculturalFile, samples::kResidentialFile,
        [&](const fs::path& dir, const Read& nn) {
            cut.clear();
            cut.resize(nn.shapes.size());
            report = std::fopen((dir / "THuaTrung.txt").c_str(), "wb");
        },
        [&](Read& nn, Read& tc, size_t i, const GEOSPreparedGeometry* parcel, const std::vector<size_t>& found) {
            GeosGeometryPtr rest(GEOSGeom_clone_r(ctx, nn.shapes[i].get()));
            bool clipped = false;
            for (size_t b : found) {
                if (GEOSPreparedIntersects_r(ctx, parcel, tc.shapes[b].get()) != 1) continue;
                GeosGeometryPtr common(GEOSIntersection_r(ctx, rest.get(), tc.shapes[b].get()));
                double area = 0;
                if (common) GEOSArea_r(ctx, common.get(), &area);
                if (std::abs(area) <= 0.1) continue;
                std::fprintf(report, " %d\t%s\t%s\t %d\t%s\t%s\t%.2f\r\n", nn.records[i]->GetFieldAsInteger("ID"),
                             nn.records[i]->GetFieldAsString("SHBANDO"), nn.records[i]->GetFieldAsString("SHTHUA"),
                             tc.records[b]->GetFieldAsInteger("ID"), tc.records[b]->GetFieldAsString("SHBANDO"),
                             tc.records[b]->GetFieldAsString("SHTHUA"), area);
                rest.reset(GEOSDifference_r(ctx, rest.get(), tc.shapes[b].get()));
                clipped = true;
            }
            double left = 0;
            if (clipped && GEOSArea_r(ctx, rest.get(), &left) && left > 1.0) cut[i] = std::move(rest);
        },
        [&](const fs::path& dir, Read& nn, Read&) {
            if (report) std::fclose(report);
            report = nullptr;
            return writeOnce(dir / samples::kAgriculturalFile, dir / samples::kAgriculturalFile, nn, &cut);
        });
}

void plotclashFloor(benchmark::State& state, bool heavy) {
    auto* ctx = geosContext();
    double total = 0;
    runFloor(
        state, heavy, samples::kCommune1File, samples::kCommune2File, NoBegin{},
        [&](Read& first, Read& second, size_t i, const GEOSPreparedGeometry* parcel, const std::vector<size_t>& found) {
            for (size_t j : found) {
                if (GEOSPreparedIntersects_r(ctx, parcel, second.shapes[j].get()) != 1) continue;
                GeosGeometryPtr common(GEOSIntersection_r(ctx, first.shapes[i].get(), second.shapes[j].get()));
                double area = 0;
                if (common) GEOSArea_r(ctx, common.get(), &area);
                total += area;
            }
        },
        [&](const fs::path&, Read&, Read&) {
            benchmark::DoNotOptimize(total);
            return true;
        });
}

void BM_Housetag(benchmark::State& state) { housetag(state, false); }
void BM_HousetagFloor(benchmark::State& state) { housetagFloor(state, false); }
void BM_Parcelclash(benchmark::State& state) { parcelclash(state, false); }
void BM_ParcelclashFloor(benchmark::State& state) { parcelclashFloor(state, false); }
void BM_Plotclash(benchmark::State& state) { plotclash(state, false); }
void BM_PlotclashFloor(benchmark::State& state) { plotclashFloor(state, false); }
void BM_HousetagHeavy(benchmark::State& state) { housetag(state, true); }
void BM_HousetagHeavyFloor(benchmark::State& state) { housetagFloor(state, true); }
void BM_ParcelclashHeavy(benchmark::State& state) { parcelclash(state, true); }
void BM_ParcelclashHeavyFloor(benchmark::State& state) { parcelclashFloor(state, true); }
void BM_PlotclashHeavy(benchmark::State& state) { plotclash(state, true); }
void BM_PlotclashHeavyFloor(benchmark::State& state) { plotclashFloor(state, true); }

BENCHMARK(BM_Housetag)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HousetagFloor)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Parcelclash)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParcelclashFloor)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plotclash)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotclashFloor)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HousetagHeavy)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HousetagHeavyFloor)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParcelclashHeavy)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParcelclashHeavyFloor)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotclashHeavy)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotclashHeavyFloor)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
