// Landdesk's checks over the sample commune, each run whole with its report or
// files written:
//   BM_OverlapCheck/N   parcels.shp against parcels2.shp, tolerance 0.1 m²,
//                       on every core (compare BM_GeosFloor of bench_map_data)
//   BM_OverlapCheckOneThread/N  the same on one thread
//   BM_OverlapCheckRepeated/N   the same files with a vertex repeated in every
//                       third ring, as many users' files have them
//   BM_OverlapCheckHeavy/N      BM_OverlapCheck on the commune digitised by hand
//                               (sample-commune --heavy), every core
//   BM_OverlapCheckHeavyFloor/N its floor: the same walk on GEOS alone, one
//                               thread (prepared test, then the overlay's area)
//   BM_DatabaseCheck/N  duplicate and incomplete parcels of parcels.shp
//   BM_KoradExport/N    TD<code> from moren-parcels.shp

#include <benchmark/benchmark.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_commune.h"
#include "common/map/data/data_connection.h"
#include "common/map/data/geos.h"
#include "landdesk/checks/database_check.h"
#include "landdesk/checks/file_helpers.h"
#include "landdesk/checks/korad_export.h"
#include "landdesk/checks/overlap_check.h"

namespace {

namespace fs = std::filesystem;
using namespace land;

using land::bench::communeFolder;
using land::bench::openLayer;

// Repeats the second point of every third ring of `g`, counting rings along `ring`.
void repeatVertices(OGRGeometry* g, long& ring) {
    // Rings are numbered by one counter shared across calls, so "every third" runs over all the
    // rings met so far and not within each polygon: starting from 0, the rings with counter values
    // 2, 5, 8 and so on are changed.
    if (auto* polygon = dynamic_cast<OGRPolygon*>(g)) {
        for (auto* r : *polygon)
            if (ring++ % 3 == 2 && r->getNumPoints() > 2) {
                // The ring is copied before it is emptied because its points are then rebuilt from
                // that copy into the same ring.
                OGRLineString points(*r);
                r->empty();
                for (int i = 0; i < points.getNumPoints(); ++i) {
                    r->addPoint(points.getX(i), points.getY(i));
                    // Point 1 is written twice in a row. A closed square of 5 points comes out as
                    // p0, p1, p1, p2, p3, p4 (6 points), and the closing point still equals the
                    // first.
                    if (i == 1) r->addPoint(points.getX(i), points.getY(i));
                }
            }
    } else if (auto* parts = dynamic_cast<OGRGeometryCollection*>(g)) {
        // Parts of a collection recurse with the same counter, so the count goes on across parts
        // and across features.
        for (auto* part : *parts) repeatVertices(part, ring);
    }
}

// `name`.shp of `dir` copied into `to` with a vertex repeated in every third
// ring; false when it cannot be written.
bool writeRepeated(const fs::path& dir, const char* name, const fs::path& to) {
    // The drivers must be registered before Open and GetDriverByName can find them.
    GDALAllRegister();
    const char* open[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr source(
        GDALDataset::Open((dir / (std::string(name) + ".shp")).c_str(), GDAL_OF_VECTOR, nullptr, open, nullptr));
    auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    // Either failure returns before anything is created in `to`.
    if (!source || !driver) return false;
    GDALDatasetUniquePtr target(
        driver->Create((to / (std::string(name) + ".shp")).c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!target) return false;
    OGRLayer* in = source->GetLayer(0);
    const char* create[] = {"ENCODING=", nullptr};
    // The new layer has no spatial reference and takes the source layer's geometry type.
    OGRLayer* out = target->CreateLayer(name, nullptr, in->GetGeomType(), const_cast<char**>(create));
    if (!out) return false;
    // Fields are created in source order with the source definitions, so SetFrom below can map
    // each attribute by field name.
    for (int i = 0; i < in->GetLayerDefn()->GetFieldCount(); ++i)
        if (out->CreateField(in->GetLayerDefn()->GetFieldDefn(i)) != OGRERR_NONE) return false;
    // One counter serves the whole layer, so ring positions follow the features' reading order.
    long ring = 0;
    for (auto& feature : *in) {
        OGRFeatureUniquePtr copy(OGRFeature::CreateFeature(out->GetLayerDefn()));
        // SetFrom gives the new feature its own geometry, so repeatVertices changes only what is
        // written to `to`, never the source file.
        copy->SetFrom(feature.get());
        if (OGRGeometry* g = copy->GetGeometryRef()) repeatVertices(g, ring);
        // A feature that cannot be written makes the whole copy fail. The overlap check then skips
        // with its own message.
        if (out->CreateFeature(copy.get()) != OGRERR_NONE) return false;
    }
    return true;
}

// Which parcel files the overlap check runs on.
enum class Parcels { Plain, Repeated, Heavy };

void overlapCheck(benchmark::State& state, int threads, Parcels parcels = Parcels::Plain) {
    const bool repeated = parcels == Parcels::Repeated;
    // Heavy selects the hand-digitised commune folder. Repeated starts from the plain folder and
    // writes its derived copies under it.
    fs::path dir = communeFolder(static_cast<int>(state.range(0)), state, parcels == Parcels::Heavy);
    if (repeated) {
        const fs::path to = dir / "repeated";
        // parcels2 is written after parcels, so its presence is taken to mean that both copies
        // exist. Later iterations and later runs then reuse them.
        if (!fs::exists(to / "parcels2.shp")) {
            fs::create_directories(to);
            if (!writeRepeated(dir, "parcels", to) || !writeRepeated(dir, "parcels2", to)) {
                state.SkipWithError("the parcel files with repeated vertices cannot be written");
                return;
            }
        }
        // From here on `dir` is the repeated folder, so both layers are read from it and the
        // report is written into it.
        dir = to;
    }
    auto first = openLayer(dir, "parcels");
    auto second = openLayer(dir, "parcels2");
    if (!first || !second) {
        state.SkipWithError("the parcel files cannot be opened");
        return;
    }
    (void)second->SearchShape(map::Rectangle{0, 1, 1, 0}, map::moExtentOverlap);  // the index is built once
    size_t lines = 0;
    for (auto _ : state) {
        // Every iteration builds the whole report at tolerance 0.1 and then writes it, so the file
        // output is part of the timed work.
        auto report = desk::overlapReport(*first, *second, 0.1, {}, threads);
        // A missing report and a failed write both end the benchmark with the same error.
        if (!report || !desk::WriteTextFile(report->text, dir.string(), desk::kOverlapReport)) {
            state.SkipWithError("the overlap check failed");
            return;
        }
        // Lines are counted as '\n' characters, so a final line without a newline is not counted.
        // Only the last iteration's count reaches the counter.
        lines = static_cast<size_t>(std::count(report->text.begin(), report->text.end(), '\n'));
    }
    state.counters["lines"] = static_cast<double>(lines);
}

// The thread count goes straight to overlapReport: 0 here and for the heavy variant, 1 for the
// one-thread variant.
void BM_OverlapCheck(benchmark::State& state) { overlapCheck(state, 0); }
BENCHMARK(BM_OverlapCheck)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OverlapCheckRepeated(benchmark::State& state) { overlapCheck(state, 0, Parcels::Repeated); }
BENCHMARK(BM_OverlapCheckRepeated)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OverlapCheckOneThread(benchmark::State& state) { overlapCheck(state, 1); }
BENCHMARK(BM_OverlapCheckOneThread)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OverlapCheckHeavy(benchmark::State& state) { overlapCheck(state, 0, Parcels::Heavy); }
BENCHMARK(BM_OverlapCheckHeavy)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shapes of a parcel file as GEOS reads them through OGR.
std::vector<map::GeosGeometryPtr> readShapes(const fs::path& shp) {
    GDALAllRegister();
    const char* options[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr ds(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR, nullptr, options, nullptr));
    std::vector<map::GeosGeometryPtr> shapes;
    if (!ds) return shapes;
    // Each feature gives one entry, null when it has no geometry, so the entries follow feature
    // order. The walk skips the nulls.
    for (auto& f : *ds->GetLayer(0))
        shapes.emplace_back(f->GetGeometryRef() ? f->GetGeometryRef()->exportToGEOS(map::geosContext()) : nullptr);
    return shapes;
}

void BM_OverlapCheckHeavyFloor(benchmark::State& state) {
    const fs::path dir = communeFolder(static_cast<int>(state.range(0)), state, true);
    auto* ctx = map::geosContext();
    const auto first = readShapes(dir / samples::kParcelsFile);
    const auto second = readShapes(dir / samples::kParcels2File);
    // An empty vector means the file did not open or had no features. A vector holding only nulls
    // still passes this test.
    if (first.empty() || second.empty()) {
        state.SkipWithError("the parcel files cannot be read");
        return;
    }
    // This is an STR tree with node capacity 10 over the second file. Each geometry is inserted as
    // its own item, so a query hands back geometry pointers, which `second` keeps alive.
    map::GeosTreePtr tree(GEOSSTRtree_create_r(ctx, 10));
    for (const auto& g : second)
        if (g) GEOSSTRtree_insert_r(ctx, tree.get(), g.get(), g.get());
    std::vector<const GEOSGeometry*> found;
    // The lambda captures nothing, so it converts to the plain function pointer that the C
    // callback needs.
    auto collect = [](void* item, void* out) {
        static_cast<std::vector<const GEOSGeometry*>*>(out)->push_back(static_cast<const GEOSGeometry*>(item));
    };
    for (auto _ : state) {
        double total = 0;
        for (const auto& g1 : first) {
            if (!g1) continue;
            // g1 is prepared once per parcel, so every candidate's intersects test reuses that
            // prepared form. It is released at the end of the parcel's loop body.
            map::GeosPreparedPtr prepared(GEOSPrepare_r(ctx, g1.get()));
            found.clear();
            // The query returns every entry whose envelope overlaps g1's envelope, so some
            // candidates may not touch g1 at all.
            GEOSSTRtree_query_r(ctx, tree.get(), g1.get(), collect, &found);
            for (const GEOSGeometry* g2 : found) {
                // Only a result of 1 counts as intersecting. A result of 0, or 2 on error, skips
                // the pair.
                if (GEOSPreparedIntersects_r(ctx, prepared.get(), g2) != 1) continue;
                // The overlay uses g1 itself, not the prepared form. A null result adds an area of
                // 0.
                map::GeosGeometryPtr common(GEOSIntersection_r(ctx, g1.get(), g2));
                double area = 0;
                if (common) GEOSArea_r(ctx, common.get(), &area);
                total += area;
            }
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_OverlapCheckHeavyFloor)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DatabaseCheck(benchmark::State& state) {
    const fs::path dir = communeFolder(static_cast<int>(state.range(0)), state);
    const std::string shp = (dir / samples::kParcelsFile).string();
    for (auto _ : state) {
        // Each iteration runs the complete check into the commune folder. Only a failure is
        // examined, and its error text becomes the skip message.
        auto folder = desk::runDatabaseCheck(shp, dir.string(), samples::kParcelsFile);
        if (!folder) {
            state.SkipWithError(folder.error().c_str());
            return;
        }
    }
}
BENCHMARK(BM_DatabaseCheck)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KoradExport(benchmark::State& state) {
    const fs::path dir = communeFolder(static_cast<int>(state.range(0)), state);
    const fs::path program = dir / "program";
    // create_directories does nothing when the folders already exist, so the template is written
    // only once and kept for later runs.
    fs::create_directories(program / "DATA");
    if (!fs::exists(program / "DATA" / "TD.dbf"))
        if (auto s = desk::writeKoradTemplate((program / "DATA" / "TD.dbf").string()); !s)
            state.SkipWithError(s.error().c_str());
    long records = 0;
    for (auto _ : state) {
        // Each iteration exports the whole MOREN parcel file into `program`. `records` keeps only
        // the last iteration's count.
        auto result = desk::exportKoradMap((dir / samples::kMorenParcelsFile).string(), "10375", program.string());
        if (!result) {
            state.SkipWithError(result.error().c_str());
            return;
        }
        records = result->records;
    }
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_KoradExport)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
