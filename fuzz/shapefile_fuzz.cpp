// Fuzz target: a shapefile triple (.shp, .shx, .dbf; see fuzz_input.h for the
// framing) opened through a data connection of the map component, then read
// and overlaid as exerciseDataset does. GEOS's own leak in its snapping
// overlay is suppressed in map_exercise.cpp.
//
// Beyond the sanitizers: the features read from the bytes must be those GDAL's
// shapefile reader gives for the same files, shape for shape and value for
// value, whenever GDAL reads them all without an error.
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "common/gdal_messages.h"
#include "common/map/data/data_connection.h"
#include "common/map/data/gdal_adapter.h"
#include "fuzz/checks.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/map_exercise.h"

namespace {

using namespace land;

bool finiteBox(const GEOSGeometry* g) {
    const map::Envelope e = map::Envelope::of(g);
    return std::isfinite(e.minX) && std::isfinite(e.minY) && std::isfinite(e.maxX) && std::isfinite(e.maxY);
}

// A geometry's type, size and box, for a finding's message (not its WKT:
// GEOS 3.11.1's WKT writer overruns a buffer on huge coordinates).
std::string describe(const GEOSGeometry* g) {
    auto* ctx = map::geosContext();
    char* type = GEOSGeomType_r(ctx, g);
    const map::Envelope e = map::Envelope::of(g);
    std::string out = std::string(type ? type : "?") + " of " + std::to_string(GEOSGetNumCoordinates_r(ctx, g)) +
                      " points in (" + std::to_string(e.minX) + " " + std::to_string(e.minY) + ", " +
                      std::to_string(e.maxX) + " " + std::to_string(e.maxY) + ")";
    GEOSFree_r(ctx, type);
    return out;
}

// The geometry's well-known binary: equal bytes where a NaN coordinate makes
// the geometries unequal.
std::string wkb(const GEOSGeometry* g) {
    auto* ctx = map::geosContext();
    GEOSWKBWriter* writer = GEOSWKBWriter_create_r(ctx);
    GEOSWKBWriter_setOutputDimension_r(ctx, writer, 3);
    size_t size = 0;
    unsigned char* bytes = GEOSWKBWriter_write_r(ctx, writer, g, &size);
    std::string out(reinterpret_cast<const char*>(bytes), bytes ? size : 0);
    GEOSFree_r(ctx, bytes);
    GEOSWKBWriter_destroy_r(ctx, writer);
    return out;
}

// GDAL's own reading of the same files against the dataset's features.
void compareWithGdal(const std::shared_ptr<map::GeoDataset>& dataset, const std::filesystem::path& shp) {
    bool failed = false;
    GDALDatasetUniquePtr gdal;
    std::vector<OGRFeatureUniquePtr> features;
    {
        GdalMessages messages;
        const char* options[] = {"ENCODING=", nullptr};
        gdal.reset(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR, nullptr, options, nullptr));
        if (gdal && gdal->GetLayerCount() > 0)
            for (auto& f : *gdal->GetLayer(0)) features.emplace_back(f.release());
        failed = messages.failed();
    }
    const auto table = dataset->features();
    if (!gdal || failed || features.size() != table->size()) return;  // GDAL itself stumbles: nothing to hold us to
    auto* ctx = map::geosContext();
    const bool polygons = table->shapeType() == map::moShapeTypePolygon;
    for (size_t k = 0; k < features.size(); ++k) {
        const OGRGeometry* g = features[k]->GetGeometryRef();
        map::GeosGeometryPtr expected(g && !g->IsEmpty() ? map::geosOf(*g) : nullptr);
        if (expected && polygons && !map::isValidPolygonal(expected.get()))
            if (auto repaired = map::polygonalPart(expected.get()))
                expected = std::move(repaired);  // else kept as read
        const GEOSGeometry* mine = table->geometry(k);
        const std::string where = "feature " + std::to_string(k);
        if (!expected || !mine) {
            // a shape GDAL gives and we do not, or the other way round (an empty one aside)
            const GEOSGeometry* one = expected ? expected.get() : mine;
            if (one && GEOSisEmpty_r(ctx, one) == 0)
                land::fuzz::fail(
                    "the shapes differ from GDAL's: one is missing", where,
                    std::string(expected ? "GDAL gives " : "we give ") + describe(one) +
                        (g ? std::string(", GDAL read ") + g->getGeometryName() : std::string(", GDAL read none")));
            continue;
        }
        if (!finiteBox(expected.get()) || !finiteBox(mine)) continue;
        if (GEOSEqualsExact_r(ctx, mine, expected.get(), 0) != 1 &&
            wkb(mine) != wkb(expected.get()))  // NaN never equals itself
            land::fuzz::fail("the shapes differ from GDAL's", where,
                             "ours " + describe(mine) + ", GDAL's " + describe(expected.get()));
        for (int i = 0; i < static_cast<int>(table->fields().size()); ++i) {
            map::Value theirs;
            if (features[k]->IsFieldSetAndNotNull(i)) {
                switch (table->fields()[static_cast<size_t>(i)].type) {
                case map::moLong: theirs = map::Value(static_cast<int32_t>(features[k]->GetFieldAsInteger(i))); break;
                case map::moBoolean: theirs = map::Value(features[k]->GetFieldAsInteger(i) != 0); break;
                case map::moDouble: theirs = map::Value(features[k]->GetFieldAsDouble(i)); break;
                default: theirs = map::Value(std::string(features[k]->GetFieldAsString(i)));
                }
            }
            const map::Value& ours = table->value(k, i);
            if (const auto* d = std::get_if<double>(&theirs.raw()); d && std::isnan(*d)) continue;
            if (!(ours == theirs))
                land::fuzz::fail("a value differs from GDAL's", where + " field " + std::to_string(i),
                                 ours.toString() + " / " + theirs.toString());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& scratch = fuzz::ScratchFolder::instance();
    const auto parts = fuzz::splitParts(data, size, 3);
    const std::filesystem::path stem = scratch.fresh("parcels");
    const char* extensions[] = {".shp", ".shx", ".dbf"};
    for (size_t i = 0; i < 3; ++i) {
        std::filesystem::path file = stem;
        file += extensions[i];
        if (!fuzz::ScratchFolder::write(file, parts[i])) return 0;
    }
    {
        map::DataConnection connection;
        connection.Database = stem.parent_path().string();
        if (connection.Connect())
            if (auto dataset = connection.FindGeoDataset(stem.filename().string())) {
                std::filesystem::path shp = stem;
                shp += ".shp";
                compareWithGdal(dataset, shp);
                fuzz::exerciseDataset(dataset);
            }
    }
    scratch.clear();
    return 0;
}
