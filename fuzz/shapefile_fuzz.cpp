// Fuzz target: a shapefile triple (.shp, .shx, .dbf; see fuzz_input.h for the
// framing) opened through a data connection of the map component, then read
// and overlaid as exerciseDataset does. GEOS's own leak in its snapping
// overlay is suppressed in map_exercise.cpp.
//
// Beyond the sanitizers: the features read from the bytes must be those GDAL's
// shapefile reader gives for the same files, shape for shape and value for
// value, whenever GDAL reads them all without an error. Where the store's
// reading rule (decodeDbfCell) departs from GDAL's by design, the value is held
// to that rule instead: a numeric cell that is no number as a whole gives its
// text where GDAL gives 0 or the number it begins with, a cell of a whole-
// number field written otherwise than as whole digits ("1.9", "1e5") and a cell
// of a field with decimals written otherwise than in plain decimal notation
// ("1d5") the number it writes where GDAL gives the digits it begins with.
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <system_error>

#include "common/gdal_messages.h"
#include "common/map/data/data_connection.h"
#include "common/map/data/gdal_adapter.h"
#include "common/map/shapefile/dbf_cells.h"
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

// The .dbf's layout when the store reads the cells itself: when the layout
// agrees with the fields GDAL gives (as ShapefileStore::open has it). Else
// GDAL reads every cell, and nothing departs from its reading.
std::optional<map::DbfLayout> storeLayout(std::string_view dbf, const std::vector<map::FieldDef>& fields,
                                          const std::vector<map::DbfDecode>& decodes) {
    auto layout = map::DbfLayout::of(reinterpret_cast<const unsigned char*>(dbf.data()), dbf.size());
    if (!layout || layout->columns.size() != fields.size() || decodes.size() != fields.size()) return std::nullopt;
    for (size_t i = 0; i < fields.size(); ++i)
        if (static_cast<size_t>(fields[i].width) != layout->columns[i].width && decodes[i] != map::DbfDecode::ByGdal)
            return std::nullopt;
    return layout;
}

// Whole digits with an optional sign, or nothing, between blanks: a cell of a
// whole-number field that the store's rule reads as GDAL reads it.
bool wholeDigits(std::string_view cell) {
    cell = cell.substr(0, cell.find('\0'));
    const size_t first = cell.find_first_not_of(' ');
    if (first == std::string_view::npos) return true;
    cell = cell.substr(first, cell.find_last_not_of(' ') - first + 1);
    if (cell.front() == '+' || cell.front() == '-') cell.remove_prefix(1);
    return !cell.empty() && std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number in plain decimal notation (sign, digits, point, 'e' exponent), or
// nothing, between blanks: a cell of a field with decimals that the store's
// rule reads as GDAL's parse does.
bool plainDecimal(std::string_view cell) {
    cell = cell.substr(0, cell.find('\0'));
    const size_t first = cell.find_first_not_of(' ');
    if (first == std::string_view::npos) return true;
    cell = cell.substr(first, cell.find_last_not_of(' ') - first + 1);
    size_t at = 0;
    const auto sign = [&] {
        if (at < cell.size() && (cell[at] == '+' || cell[at] == '-')) ++at;
    };
    const auto digits = [&] {
        const size_t from = at;
        while (at < cell.size() && cell[at] >= '0' && cell[at] <= '9') ++at;
        return at - from;
    };
    sign();
    size_t mantissa = digits();
    if (at < cell.size() && cell[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (at < cell.size() && (cell[at] == 'e' || cell[at] == 'E')) {
        ++at;
        sign();
        if (digits() == 0) return false;
    }
    return at == cell.size();
}

// The store's own reading of cell `field` of .dbf record `record` where its
// rule departs from GDAL's by design (see the top of this file). Nothing where
// the rule and GDAL agree, or where the cell is not in the bytes.
std::optional<map::Value> byDesign(std::string_view dbf, const std::optional<map::DbfLayout>& layout,
                                   const std::vector<map::DbfDecode>& decodes, int64_t record, size_t field) {
    using D = map::DbfDecode;
    if (!layout || field >= layout->columns.size() || field >= decodes.size() || record < 0) return std::nullopt;
    const D decode = decodes[field];
    if (decode != D::Integer && decode != D::Integer64 && decode != D::Real) return std::nullopt;
    const map::DbfLayout::Column& column = layout->columns[field];
    if (layout->recordLength == 0 || static_cast<size_t>(record) > dbf.size() / layout->recordLength)
        return std::nullopt;
    const size_t at = layout->header + static_cast<size_t>(record) * layout->recordLength + column.offset;
    if (at + column.width > dbf.size()) return std::nullopt;
    const std::string_view cell = dbf.substr(at, column.width);
    map::Value value = map::decodeDbfCell(cell, decode);
    const auto& raw = value.raw();
    const bool number = std::holds_alternative<int32_t>(raw) || std::holds_alternative<double>(raw);
    if (!value.isNull() && !number) return value;                                               // no number: its text
    if (number && !(decode == D::Real ? plainDecimal(cell) : wholeDigits(cell))) return value;  // as written
    return std::nullopt;
}

// GDAL's own reading of the same files against the dataset's features.
void compareWithGdal(const std::shared_ptr<map::GeoDataset>& dataset, const std::filesystem::path& shp,
                     std::string_view dbf) {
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
    const std::vector<map::DbfDecode> decodes = map::decodesOf(gdal->GetLayer(0)->GetLayerDefn());
    const auto layout = storeLayout(dbf, table->fields(), decodes);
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
            const map::Value& ours = table->value(k, i);
            const std::string cell = where + " field " + std::to_string(i);
            map::Value theirs;
            if (features[k]->IsFieldSetAndNotNull(i)) {
                switch (table->fields()[static_cast<size_t>(i)].type) {
                case map::moLong: theirs = map::Value(static_cast<int32_t>(features[k]->GetFieldAsInteger(i))); break;
                case map::moBoolean: theirs = map::Value(features[k]->GetFieldAsInteger(i) != 0); break;
                case map::moDouble: theirs = map::Value(features[k]->GetFieldAsDouble(i)); break;
                default: theirs = map::Value(std::string(features[k]->GetFieldAsString(i)));
                }
                // a cell the store's rule reads otherwise than GDAL does, by design
                if (const auto rule = byDesign(dbf, layout, decodes, features[k]->GetFID(), static_cast<size_t>(i))) {
                    if (!(ours == *rule))
                        land::fuzz::fail("a value differs from the store's reading of a cell that is no number", cell,
                                         ours.toString() + " / " + rule->toString());
                    continue;
                }
            }
            if (const auto* d = std::get_if<double>(&theirs.raw()); d && std::isnan(*d)) continue;
            if (!(ours == theirs))
                land::fuzz::fail("a value differs from GDAL's", cell, ours.toString() + " / " + theirs.toString());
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
                compareWithGdal(dataset, shp, parts[2]);
                fuzz::exerciseDataset(dataset);
            }
    }
    scratch.clear();
    return 0;
}
