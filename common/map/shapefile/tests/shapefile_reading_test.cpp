// Shapefiles read from their bytes must give, record for record, what GDAL's
// own reader gives for the same files: the same geometries (polygonal ones
// made valid as the component keeps them) and the same field values, for the
// layouts GDAL writes, for rings turned the other way, for records the reader
// leaves to GDAL and for .dbf cells as other programs fill them.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/values.h"
#include "common/gdal_messages.h"
#include "common/map/data/geo_dataset.h"
#include "common/map/data/shape.h"
#include "common/map/shapefile/dbf_cells.h"
#include "common/testing/file_bytes.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"
#include "samples/commune.h"
#include "samples/shapefilewriter.h"

namespace land::map {
namespace {

namespace fs = std::filesystem;
using land::testing::FixtureRow;
using land::testing::folderBytes;

GDALDatasetUniquePtr openWithGdal(const fs::path& shp) {
    GDALAllRegister();
    const char* options[] = {"ENCODING=", nullptr};
    return GDALDatasetUniquePtr(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR, nullptr, options, nullptr));
}

// The geometries as GDAL reads them, polygonal ones made valid, by feature.
std::vector<GeosGeometryPtr> gdalGeometries(const fs::path& shp, bool polygons) {
    std::vector<GeosGeometryPtr> out;
    auto ds = openWithGdal(shp);
    for (auto& f : *ds->GetLayer(0)) {
        const OGRGeometry* g = f->GetGeometryRef();
        GeosGeometryPtr geometry;
        if (g && !g->IsEmpty()) {
            // a ring left open is read closed
            std::unique_ptr<OGRGeometry> closed(g->clone());
            closed->closeRings();
            geometry.reset(closed->exportToGEOS(geosContext()));
        }
        if (geometry && polygons && !isValidPolygonal(geometry.get())) geometry = polygonalPart(geometry.get());
        out.push_back(std::move(geometry));
    }
    return out;
}

void expectSameShapes(const fs::path& shp, bool polygons) {
    auto dataset = GeoDataset::openShapefile(shp);
    ASSERT_TRUE(dataset.ok()) << dataset.error();
    const auto table = dataset.value()->features();
    const auto expected = gdalGeometries(shp, polygons);
    ASSERT_EQ(table->size(), expected.size());
    auto* ctx = geosContext();
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("feature " + std::to_string(i) + " of " + shp.filename().string());
        const GEOSGeometry* mine = table->geometry(i);
        if (!expected[i]) {
            EXPECT_EQ(mine, nullptr);
            continue;
        }
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(GEOSGeomTypeId_r(ctx, mine), GEOSGeomTypeId_r(ctx, expected[i].get()));
        EXPECT_EQ(GEOSHasZ_r(ctx, mine), GEOSHasZ_r(ctx, expected[i].get()));
        EXPECT_EQ(GEOSEqualsExact_r(ctx, mine, expected[i].get(), 0), 1)
            << Shape::adopt(GeosGeometryPtr(GEOSGeom_clone_r(ctx, mine)), true).toWkt()
            << "\nGDAL: " << Shape::adopt(GeosGeometryPtr(GEOSGeom_clone_r(ctx, expected[i].get())), true).toWkt();
        // the box the index holds bounds the shape
        const Envelope box = table->envelope(i), exact = Envelope::of(mine);
        EXPECT_TRUE(box.minX <= exact.minX && box.minY <= exact.minY && box.maxX >= exact.maxX &&
                    box.maxY >= exact.maxY);
    }
}

// The content (after the 8-byte header) of shape record `record` of `shp`.
struct RecordAt {
    size_t offset;
    size_t length;
};
RecordAt recordAt(const fs::path& shp, size_t record) {
    const std::string shx = land::testing::fileBytes(fs::path(shp).replace_extension(".shx"));
    const auto word = [&](size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(shx.data()) + at;
        return (size_t{p[0]} << 24) | (size_t{p[1]} << 16) | (size_t{p[2]} << 8) | p[3];
    };
    return {word(100 + 8 * record) * 2 + 8, word(104 + 8 * record) * 2};
}

template <class T>
T readAt(const std::string& bytes, size_t at) {
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// Rewrites the points of polygon or line record `record` with `change`
// (given the XY pairs and the part starts), as other programs may store them.
template <class Change>
void patchPoints(const fs::path& shp, size_t record, Change change) {
    std::string bytes = land::testing::fileBytes(shp);
    const RecordAt r = recordAt(shp, record);
    const auto parts = static_cast<size_t>(readAt<int32_t>(bytes, r.offset + 36));
    const auto points = static_cast<size_t>(readAt<int32_t>(bytes, r.offset + 40));
    std::vector<int32_t> starts(parts);
    std::memcpy(starts.data(), bytes.data() + r.offset + 44, 4 * parts);
    std::vector<double> xy(2 * points);
    const size_t xyAt = r.offset + 44 + 4 * parts;
    std::memcpy(xy.data(), bytes.data() + xyAt, 16 * points);
    change(xy, starts);
    std::memcpy(bytes.data() + xyAt, xy.data(), 16 * points);
    std::ofstream(shp, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(ShapefileReading, ShapesAreThoseGdalReads) {
    land::testing::TempDir dir;
    const std::vector<FixtureRow> polygons{
        {land::testing::squareWkt(0, 0, 10, 10), {}},
        {"POLYGON((0 0,0 10,10 10,10 0,0 0),(2 2,8 2,8 8,2 8,2 2))", {}},
        {"MULTIPOLYGON(((0 0,0 1,1 1,1 0,0 0)),((5 5,5 6,6 6,6 5,5 5)))", {}},
        // a part with a hole and an island inside that hole
        {"MULTIPOLYGON(((0 0,0 10,10 10,10 0,0 0),(2 2,8 2,8 8,2 8,2 2)),((4 4,4 6,6 6,6 4,4 4)))", {}},
        {"POLYGON((0 0,10 10,10 0,0 10,0 0))", {}},                             // a bow-tie
        {"POLYGON((0 0,0 10,5 5,10 10,10 0,5 5,0 0))", {}},                     // a ring touching itself
        {"", {}},                                                               // no shape
        {"POLYGON((0 0,0 10,10 10,10 0,0 0),(2 2,8 2,8 8,2 8,2 2))", {}},       // turned the other way below
        {"MULTIPOLYGON(((0 0,0 1,1 1,1 0,0 0)),((5 5,5 6,6 6,6 5,5 5)))", {}},  // left open below
        {"POLYGON((100 100,100 110,110 110,110 100,100 100))", {}},             // left open below
    };
    const fs::path shp = dir.path() / "thửa.shp";
    ASSERT_TRUE(land::testing::writeShapefile(shp, wkbPolygon, {{"ID", OFTInteger}}, polygons).ok());
    patchPoints(shp, 7, [](std::vector<double>& xy, const std::vector<int32_t>&) {
        // every ring reversed: the shell counter-clockwise, the hole clockwise
        for (size_t i = 0, j = xy.size() / 2 - 1; i < j; ++i, --j) {
            std::swap(xy[2 * i], xy[2 * j]);
            std::swap(xy[2 * i + 1], xy[2 * j + 1]);
        }
    });
    patchPoints(shp, 8, [](std::vector<double>& xy, const std::vector<int32_t>&) { xy[xy.size() - 2] += 0.5; });
    patchPoints(shp, 9, [](std::vector<double>& xy, const std::vector<int32_t>&) { xy[xy.size() - 1] += 0.5; });
    expectSameShapes(shp, true);

    const fs::path polygonsZ = dir.path() / "cao.shp";
    ASSERT_TRUE(land::testing::writeShapefile(
                    polygonsZ, wkbPolygon25D, {{"ID", OFTInteger}},
                    {{"POLYGON Z((0 0 1,0 10 2,10 10 3,10 0 4,0 0 1))", {}},
                     {"POLYGON Z((0 0 1,0 10 2,10 10 3,10 0 4,0 0 1),(2 2 5,8 2 5,8 8 5,2 8 5,2 2 5))", {}}})
                    .ok());
    expectSameShapes(polygonsZ, true);

    const fs::path lines = dir.path() / "lines.shp";
    ASSERT_TRUE(land::testing::writeShapefile(
                    lines, wkbLineString, {{"ID", OFTInteger}},
                    {{"LINESTRING(0 0,5 5,10 0)", {}}, {"MULTILINESTRING((0 0,1 1),(2 2,3 3,4 2))", {}}, {"", {}}})
                    .ok());
    expectSameShapes(lines, false);

    const fs::path points = dir.path() / "points.shp";
    ASSERT_TRUE(land::testing::writeShapefile(points, wkbPoint25D, {{"ID", OFTInteger}},
                                              {{"POINT Z(1 2 3)", {}}, {"", {}}, {"POINT Z(-5 7.25 0)", {}}})
                    .ok());
    expectSameShapes(points, false);

    const fs::path multipoints = dir.path() / "multipoints.shp";
    ASSERT_TRUE(land::testing::writeShapefile(multipoints, wkbMultiPoint, {{"ID", OFTInteger}},
                                              {{"MULTIPOINT((1 2),(3 4),(5 6))", {}}, {"MULTIPOINT((0 0))", {}}})
                    .ok());
    expectSameShapes(multipoints, false);
}

// A field, the cells its rows hold as stored bytes (cut or padded to its width).
struct CellCase {
    const char* name;
    OGRFieldType type;
    OGRFieldSubType subType;
    int width, precision;
    std::vector<std::string> cells;
};

// Every cell as GDAL reads it, but a numeric cell that holds no number ("12ab",
// "x", "1,5"), which is kept as its text rather than read as 0 or as the number
// it begins with, and a whole-number cell with an exponent, read as its number.
TEST(ShapefileReading, CellsReadAsGdalReadsThem) {
    const std::vector<CellCase> cases{
        {"SO",
         OFTInteger,
         OFSTNone,
         6,
         0,
         {"    12", "******", "      ", "  12ab", "    -7", "    +5", "1 2   ", "999999", "  **  "}},
        {"LON",
         OFTInteger64,
         OFSTNone,
         12,
         0,
         {"12345678901 ", "  -000000001", "************", "            ", "1.5e3       ", "9999999999999", " 42", "-",
          "x"}},
        {"THUC",
         OFTReal,
         OFSTNone,
         12,
         3,
         {"    1234.500", "  1.5e3     ", "   1,5      ", "            ", "*****       ", "  -0.000    ",
          "       inf  ", "1e999       ", "  .5"}},
        {"CHU",
         OFTString,
         OFSTNone,
         8,
         0,
         {"abc     ", "  a b   ", "        ", std::string("x\0yz    ", 8), "\xb8\xc9t", "********", " ", "", "12"}},
        {"CO", OFTInteger, OFSTBoolean, 1, 0, {"T", "t", "Y", "N", "?", " ", "F", "y", "1"}},
        {"NGAY",
         OFTDate,
         OFSTNone,
         8,
         0,
         {"20200131", "00000000", "        ", "2020013 ", "abcdefgh", "0", "19991231", "", " 2000101"}},
    };
    land::testing::TempDir dir;
    const fs::path shp = dir.path() / "cells.shp";
    const size_t rows = cases.front().cells.size();
    {
        GDALAllRegister();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        GDALDatasetUniquePtr out(driver->Create(shp.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        ASSERT_TRUE(out);
        const char* options[] = {"ENCODING=", nullptr};
        OGRLayer* layer = out->CreateLayer("cells", nullptr, wkbPoint, const_cast<char**>(options));
        for (const auto& c : cases) {
            OGRFieldDefn field(c.name, c.type);
            field.SetSubType(c.subType);
            field.SetWidth(c.width);
            field.SetPrecision(c.precision);
            ASSERT_EQ(layer->CreateField(&field), OGRERR_NONE);
        }
        for (size_t r = 0; r < rows; ++r) {
            OGRFeature f(layer->GetLayerDefn());
            OGRPoint p(static_cast<double>(r), 0);
            f.SetGeometry(&p);
            ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
        }
    }
    // the cells as stored bytes, written over the records
    const fs::path dbf = fs::path(shp).replace_extension(".dbf");
    std::string bytes = land::testing::fileBytes(dbf);
    const size_t header = static_cast<unsigned char>(bytes[8]) | (size_t{static_cast<unsigned char>(bytes[9])} << 8);
    const size_t length = static_cast<unsigned char>(bytes[10]) | (size_t{static_cast<unsigned char>(bytes[11])} << 8);
    for (size_t r = 0; r < rows; ++r) {
        size_t offset = 1;
        for (size_t f = 0; f < cases.size(); ++f) {
            std::string cell = cases[f].cells[r];
            cell.resize(static_cast<size_t>(cases[f].width), ' ');
            bytes.replace(header + r * length + offset, cell.size(), cell);
            offset += static_cast<size_t>(cases[f].width);
        }
    }
    std::ofstream(dbf, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    auto dataset = GeoDataset::openShapefile(shp);
    ASSERT_TRUE(dataset.ok()) << dataset.error();
    const auto table = dataset.value()->features();
    auto gdal = openWithGdal(shp);
    OGRLayer* layer = gdal->GetLayer(0);
    ASSERT_EQ(table->fields().size(), cases.size());
    size_t r = 0;
    for (auto& feature : *layer) {
        for (size_t f = 0; f < cases.size(); ++f) {
            SCOPED_TRACE(std::string(cases[f].name) + " row " + std::to_string(r) + " cell \"" + cases[f].cells[r] +
                         "\"");
            const int i = static_cast<int>(f);
            Value expected;
            if (feature->IsFieldSetAndNotNull(i)) {
                switch (table->fields()[f].type) {
                case moLong: expected = Value(static_cast<int32_t>(feature->GetFieldAsInteger(i))); break;
                case moBoolean: expected = Value(feature->GetFieldAsInteger(i) != 0); break;
                case moDouble: expected = Value(feature->GetFieldAsDouble(i)); break;
                default: expected = Value(std::string(feature->GetFieldAsString(i)));
                }
            }
            // A numeric cell that holds no finite number is kept as its text, where GDAL reads 0, what it
            // begins with or infinity; "1d5" with decimals is 100000, where GDAL reads 1.
            const std::string held(land::TrimBlanks(cases[f].cells[r]));
            const bool numeric = table->fields()[f].type == moLong || table->fields()[f].type == moDouble;
            if (numeric && !held.empty() && held.front() != '*' && !land::ReadNumber(held)) expected = Value(held);
            if (table->fields()[f].type == moDouble && land::ReadNumber(held) &&
                held.find_first_of("dD") != std::string::npos)
                expected = Value(land::Val(held));
            // A whole-number cell written with a fraction or an exponent ("1.5e3") is the number it writes,
            // where GDAL reads the digits it begins with.
            if (cases[f].type == OFTInteger64 && land::IsNumeric(held) &&
                held.find_first_of(".eE") != std::string::npos)
                expected = Value(land::Val(held));
            EXPECT_EQ(table->value(r, i), expected)
                << "read " << table->value(r, i).toString() << ", GDAL " << expected.toString();
        }
        ++r;
    }
    EXPECT_EQ(r, rows);
}

// ---- cells written by a batch ----

// A value set into field `field` of record `record` by a batch.
struct CellWrite {
    const char* what;
    int field;
    Value value;
};

const std::vector<land::testing::FixtureField> kCellFields{
    {"SO", OFTInteger, 6, 0}, {"LON", OFTInteger64, 12, 0}, {"THUC", OFTReal, 12, 3},
    {"TO", OFTReal, 20, 0},   {"CHU", OFTString, 8, 0},
};

// Writes the fixture: three records with a value in every cell.
void writeCellFixture(const fs::path& shp) {
    std::vector<FixtureRow> rows;
    for (int r = 0; r < 3; ++r)
        rows.push_back({land::testing::pointWkt(r, r), {r + 1, 1000.0 * r, 1.25 * r, 7.0, std::string("ab")}});
    ASSERT_TRUE(land::testing::writeShapefile(shp, wkbPoint, kCellFields, rows).ok());
}

// The value set as GDAL's own writer takes it; whether GDAL warned.
bool writeWithGdal(const fs::path& shp, size_t record, int field, const Value& value) {
    bool warned = false;
    {
        GdalMessages messages;
        const char* options[] = {"ENCODING=", nullptr};
        GDALDatasetUniquePtr ds(
            GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, options, nullptr));
        OGRLayer* layer = ds->GetLayer(0);
        OGRFeatureUniquePtr f(layer->GetFeature(static_cast<GIntBig>(record)));
        const auto& raw = value.raw();
        if (value.isNull())
            f->SetFieldNull(field);
        else if (auto* n = std::get_if<int32_t>(&raw))
            f->SetField(field, *n);
        else if (auto* d = std::get_if<double>(&raw))
            f->GetFieldDefnRef(field)->GetType() == OFTInteger64
                ? f->SetField(field, static_cast<GIntBig>(std::nearbyint(*d)))
                : f->SetField(field, *d);
        else if (auto* s = std::get_if<std::string>(&raw))
            f->SetField(field, s->c_str());
        else if (auto* b = std::get_if<bool>(&raw))
            f->SetField(field, *b ? 1 : 0);
        warned = layer->SetFeature(f.get()) != OGRERR_NONE || messages.failed() || messages.warned();
    }
    return warned;
}

// A batch writes a cell as GDAL's writer would: the same bytes, or the same
// refusal where GDAL would warn of a value cut short; a value GDAL widens a
// field for widens it the same way.
// A whole-number cell written otherwise than as whole digits reads as the
// number it writes, never as the digits it begins with; one past the range of
// a number, like one that holds no number, stays its text for a reader to name,
// in a field with decimals too.
TEST(ShapefileReading, WholeNumberCellsReadAsTheNumberTheyWrite) {
    const struct {
        const char* cell;
        DbfDecode decode;
        Value read;
    } cases[] = {
        {"     42", DbfDecode::Integer, Value(int32_t{42})},
        {"     +7", DbfDecode::Integer, Value(int32_t{7})},
        {"    1e5", DbfDecode::Integer, Value(int32_t{100000})},
        {"  2.5e1", DbfDecode::Integer, Value(int32_t{25})},
        {"    1.9", DbfDecode::Integer, Value(1.9)},
        {" 1e-400", DbfDecode::Integer, Value(int32_t{0})},
        {"  1e400", DbfDecode::Integer, Value("1e400")},
        {" -1e400", DbfDecode::Integer, Value("-1e400")},
        {"3000000000", DbfDecode::Integer, Value(3e9)},
        {"    1e5", DbfDecode::Integer64, Value(1e5)},
        {"  1e400", DbfDecode::Integer64, Value("1e400")},
        {"    abc", DbfDecode::Integer, Value("abc")},
        // every numeric kind reads by the same rule: "1d5" is 100000, and a
        // number past the range is its text, never infinity
        {"    1d5", DbfDecode::Integer, Value(int32_t{100000})},
        {"    1d5", DbfDecode::Real, Value(1e5)},
        {"  1e400", DbfDecode::Real, Value("1e400")},
        {" -1e400", DbfDecode::Real, Value("-1e400")},
        {"  1D400", DbfDecode::Real, Value("1D400")},
        {"    inf", DbfDecode::Real, Value("inf")},
        {"    nan", DbfDecode::Real, Value("nan")},
        {"    12x", DbfDecode::Real, Value("12x")},
        {" 12.500", DbfDecode::Real, Value(12.5)},
        {"     42", DbfDecode::Real, Value(42.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(decodeDbfCell(c.cell, c.decode), c.read) << decodeDbfCell(c.cell, c.decode).toString();
    }
}

TEST(ShapefileWriting, BatchCellsAreWrittenAsGdalWritesThem) {
    const std::vector<CellWrite> cases{
        {"blank integer", 0, Value()},
        {"integer", 0, Value(int32_t{-12345})},
        {"integer wider than the field", 0, Value(int32_t{-123456})},
        {"fraction into an integer", 0, Value(2.7)},
        {"negative fraction into an integer", 0, Value(-2.7)},
        {"huge number into an integer", 0, Value(1e12)},
        {"yes into an integer", 0, Value(true)},
        {"blank long", 1, Value()},
        {"half into a long", 1, Value(12345678901.5)},
        {"negative half into a long", 1, Value(-0.5)},
        {"integer into a long", 1, Value(int32_t{5})},
        {"blank real", 2, Value()},
        {"real", 2, Value(1234.5)},
        {"real rounded", 2, Value(-0.0005)},
        {"real rounded up", 2, Value(0.0015)},
        {"real wider than the field", 2, Value(1e10)},
        {"integer into a real", 2, Value(int32_t{3})},
        {"real past 2^53 without decimals", 3, Value(1e16)},
        {"real without decimals", 3, Value(123.75)},
        {"blank text", 4, Value()},
        {"text", 4, Value(std::string("abc"))},
        {"text filling the field", 4, Value(std::string("12345678"))},
        {"text longer than the field", 4, Value(std::string("123456789"))},
        {"TCVN3 text", 4, Value(std::string("\xb8\xc9t \xa8\xc3t"))},
        {"empty text", 4, Value(std::string())},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const CellWrite& c = cases[k];
        SCOPED_TRACE(c.what);
        land::testing::TempDir dir;
        const fs::path ours = dir.path() / "ours" / "a.shp", gdal = dir.path() / "gdal" / "a.shp";
        fs::create_directories(ours.parent_path());
        fs::create_directories(gdal.parent_path());
        writeCellFixture(ours);
        writeCellFixture(gdal);
        const size_t record = k % 3;

        auto dataset = GeoDataset::openShapefile(ours);
        ASSERT_TRUE(dataset.ok()) << dataset.error();
        ASSERT_TRUE(dataset.value()->beginBatch().ok());
        std::vector<std::optional<Value>> values(kCellFields.size());
        values[static_cast<size_t>(c.field)] = c.value;
        ASSERT_TRUE(dataset.value()->writeRecord(record, values, std::nullopt).ok());
        const Status committed = dataset.value()->commitBatch();
        const bool warned = writeWithGdal(gdal, record, c.field, c.value);

        EXPECT_EQ(committed.ok(), !warned) << committed.error();
        if (!committed.ok() || warned) continue;
        std::string mine = land::testing::fileBytes(fs::path(ours).replace_extension(".dbf"));
        std::string theirs = land::testing::fileBytes(fs::path(gdal).replace_extension(".dbf"));
        ASSERT_EQ(mine.size(), theirs.size());
        // the header's date of last change aside
        mine.replace(1, 3, "   ");
        theirs.replace(1, 3, "   ");
        EXPECT_EQ(mine, theirs);
    }
}

// ---- a .shx that disagrees with its .shp ----

// The big-endian word at `at` of a .shp or .shx (in 16-bit words for offsets
// and lengths, as the files count them).
uint32_t wordAt(const std::string& bytes, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
void setWord(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
fs::path sidecar(const fs::path& shp, const char* extension) { return fs::path(shp).replace_extension(extension); }

// Parcels as a commune's file holds them: squares, one with a hole (so that
// records differ in length), numbered in ID.
std::vector<FixtureRow> parcelRows(int count, double shift = 0) {
    std::vector<FixtureRow> rows;
    for (int i = 0; i < count; ++i) {
        const double x = 20.0 * i + shift;
        rows.push_back({i == 2 ? "POLYGON((" + std::to_string(x) + " 0," + std::to_string(x) + " 10," +
                                     std::to_string(x + 10) + " 10," + std::to_string(x + 10) + " 0," +
                                     std::to_string(x) + " 0),(" + std::to_string(x + 2) + " 2," +
                                     std::to_string(x + 8) + " 2," + std::to_string(x + 8) + " 8," +
                                     std::to_string(x + 2) + " 8," + std::to_string(x + 2) + " 2))"
                               : land::testing::squareWkt(x, 0, x + 10, 10),
                        {std::string("LUC"), i + 1}});
    }
    return rows;
}

// With `dated`, a date field too: GDAL gives it a width other than the
// .dbf's, so the set is read by GDAL whole, not from the bytes.
void writeParcels(const fs::path& shp, const std::vector<FixtureRow>& rows, bool dated = false) {
    std::vector<land::testing::FixtureField> fields{{"KH2003", OFTString, 8}, {"ID", OFTInteger}};
    if (dated) fields.push_back({"NGAY", OFTDate});
    ASSERT_TRUE(land::testing::writeShapefile(shp, wkbPolygon, fields, rows).ok());
}

// Opening must fail as a damaged .shx, naming it, and leave the folder as it was.
void expectRefusedNamingShx(const fs::path& shp) {
    const auto before = folderBytes(shp.parent_path());
    auto dataset = GeoDataset::openShapefile(shp);
    ASSERT_FALSE(dataset.ok()) << "opened with " << dataset.value()->features()->size() << " features";
    const std::string shx = sidecar(shp, ".shx").filename().string();
    EXPECT_EQ(dataset.status().kind(), ErrorKind::Damaged) << dataset.error();
    EXPECT_EQ(dataset.status().file(), shx) << dataset.error();
    EXPECT_NE(dataset.error().find(shx), std::string::npos) << dataset.error();
    EXPECT_EQ(folderBytes(shp.parent_path()), before);
}

// A batch stopped between renaming its files leaves the .shp of one version of
// a set beside the .shx of another: such a set is refused, not read.
TEST(ShxAgreement, AMixedSetIsRefusedNamingTheShx) {
    const struct {
        const char* what;
        std::vector<FixtureRow> shpRows;  // the set whose .shp is taken
        std::vector<FixtureRow> shxRows;  // the set whose .shx and .dbf are taken
    } cases[] = {
        {"new .shp (parcels clipped), old .shx", parcelRows(6, 0.5),
         [] {
             auto rows = parcelRows(6);
             rows[1].wkt = "POLYGON((20 0,20 10,25 12,30 10,30 0,20 0))";
             return rows;
         }()},
        {"old .shp, new .shx",
         [] {
             auto rows = parcelRows(6);
             rows[3].wkt = "POLYGON((60 0,60 10,65 12,70 10,70 0,60 0))";
             return rows;
         }(),
         parcelRows(6)},
        // parcels appended by a merge: the first records agree, the .shp holds more
        {"new .shp with parcels appended, old .shx", parcelRows(8), parcelRows(6)},
    };
    for (const auto& c : cases)
        for (const bool readByGdal : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (readByGdal ? ", a .dbf read by GDAL" : ""));
            land::testing::TempDir dir;
            const fs::path shp = dir.path() / "thua.shp", other = dir.path() / "other" / "thua.shp";
            fs::create_directories(other.parent_path());
            writeParcels(shp, c.shpRows, readByGdal);
            writeParcels(other, c.shxRows, readByGdal);
            for (const char* extension : {".shx", ".dbf"})
                fs::copy_file(sidecar(other, extension), sidecar(shp, extension), fs::copy_options::overwrite_existing);
            fs::remove_all(other.parent_path());
            expectRefusedNamingShx(shp);
        }
}

// Each way an index can go wrong, in a set of six parcels (the third longer
// than the rest), is refused as a damaged .shx.
TEST(ShxAgreement, AnIndexThatDisagreesIsRefused) {
    // changes the .shx; `shp` is the .shp's bytes
    using Spoil = std::function<void(std::string & shx, const std::string& shp)>;
    const auto entry = [](size_t record) { return 100 + 8 * record; };
    const struct {
        const char* what;
        Spoil spoil;
    } cases[] = {
        {"length longer than the record's",
         [&](std::string& shx, const std::string&) { setWord(shx, entry(1) + 4, wordAt(shx, entry(1) + 4) + 8); }},
        {"length shorter than the record's",
         [&](std::string& shx, const std::string&) { setWord(shx, entry(2) + 4, wordAt(shx, entry(2) + 4) - 16); }},
        {"offset past the end of the .shp",
         [&](std::string& shx, const std::string& shp) {
             setWord(shx, entry(3), static_cast<uint32_t>(shp.size() / 2 + 50));
         }},
        {"offset inside the .shp's header", [&](std::string& shx, const std::string&) { setWord(shx, entry(0), 10); }},
        {"offset inside its record",
         [&](std::string& shx, const std::string&) { setWord(shx, entry(2), wordAt(shx, entry(2)) + 4); }},
        {"offset inside the record before",
         [&](std::string& shx, const std::string&) { setWord(shx, entry(4), wordAt(shx, entry(4)) - 20); }},
        {"two records of one length swapped",
         [&](std::string& shx, const std::string&) {
             const uint32_t one = wordAt(shx, entry(1)), four = wordAt(shx, entry(4));
             setWord(shx, entry(1), four);
             setWord(shx, entry(4), one);
         }},
        {"a record indexed twice",
         [&](std::string& shx, const std::string&) { setWord(shx, entry(5), wordAt(shx, entry(4))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        land::testing::TempDir dir;
        const fs::path shp = dir.path() / "thua.shp";
        writeParcels(shp, parcelRows(6));
        std::string shx = land::testing::fileBytes(sidecar(shp, ".shx"));
        c.spoil(shx, land::testing::fileBytes(shp));
        writeBytes(sidecar(shp, ".shx"), shx);
        expectRefusedNamingShx(shp);
    }
}

// A small sample commune, built once.
const samples::Commune& sampleCommune() {
    static const samples::Commune commune = [] {
        samples::CommuneOptions options;
        options.parcels = 300;
        samples::Commune built;
        EXPECT_TRUE(samples::buildCommune(options, built));
        return built;
    }();
    return commune;
}

// What other writers and programs leave in sets whose files agree: each opens
// and reads as GDAL reads it.
TEST(ShxAgreement, SetsWhoseFilesAgreeStillOpen) {
    const struct {
        const char* what;
        std::function<void(const fs::path& shp)> make;
        bool polygons;
    } cases[] = {
        {"null shapes",
         [](const fs::path& shp) {
             auto rows = parcelRows(5);
             rows[0].wkt = rows[3].wkt = rows[4].wkt = "";
             writeParcels(shp, rows);
         },
         true},
        {"records marked deleted",
         [](const fs::path& shp) {
             writeParcels(shp, parcelRows(6));
             for (size_t record : {0, 2, 5})
                 ASSERT_TRUE(land::testing::markDbfRecordDeleted(sidecar(shp, ".dbf"), record).ok());
         },
         true},
        {"bytes between records and after the last",
         [](const fs::path& shp) {
             writeParcels(shp, parcelRows(5));
             const std::string old = land::testing::fileBytes(shp);
             std::string shx = land::testing::fileBytes(sidecar(shp, ".shx"));
             std::string bytes = old.substr(0, 100);
             for (size_t r = 0; r < 5; ++r) {
                 const size_t at = wordAt(shx, 100 + 8 * r) * 2, length = wordAt(shx, 104 + 8 * r) * 2 + 8;
                 setWord(shx, 100 + 8 * r, static_cast<uint32_t>(bytes.size() / 2));
                 bytes += old.substr(at, length) + std::string(8 * (r + 1), '\0');
             }
             setWord(bytes, 24, static_cast<uint32_t>(bytes.size() / 2));
             writeBytes(shp, bytes + std::string(30, '\0'));  // past the length the header gives
             writeBytes(sidecar(shp, ".shx"), shx);
         },
         true},
        {"a record rewritten by GDAL past the others",
         [](const fs::path& shp) {
             writeParcels(shp, parcelRows(5));
             {
                 // as this suite's own edits write: no repacking, which would put the record back in order
                 const char* options[] = {"AUTO_REPACK=NO", nullptr};
                 GDALDatasetUniquePtr ds(
                     GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, options, nullptr));
                 OGRLayer* layer = ds->GetLayer(0);
                 OGRFeatureUniquePtr f(layer->GetFeature(1));
                 OGRGeometry* bigger = nullptr;
                 OGRGeometryFactory::createFromWkt("POLYGON((20 0,20 10,22 11,25 12,28 11,30 10,30 0,20 0))", nullptr,
                                                   &bigger);
                 f->SetGeometryDirectly(bigger);
                 ASSERT_EQ(layer->SetFeature(f.get()), OGRERR_NONE);
             }
             const std::string shx = land::testing::fileBytes(sidecar(shp, ".shx"));
             ASSERT_GT(wordAt(shx, 100 + 8 * 1), wordAt(shx, 100 + 8 * 4));  // moved past the last record
         },
         true},
        {"records numbered from 0",
         [](const fs::path& shp) {
             writeParcels(shp, parcelRows(5));
             const std::string shx = land::testing::fileBytes(sidecar(shp, ".shx"));
             std::string bytes = land::testing::fileBytes(shp);
             for (size_t r = 0; r < 5; ++r) setWord(bytes, wordAt(shx, 100 + 8 * r) * 2, static_cast<uint32_t>(r));
             writeBytes(shp, bytes);
         },
         true},
        {"no records", [](const fs::path& shp) { writeParcels(shp, {}); }, true},
        {"a .dbf read by GDAL", [](const fs::path& shp) { writeParcels(shp, parcelRows(5), true); }, true},
        {"the sample commune's parcels",
         [](const fs::path& shp) {
             ASSERT_TRUE(
                 samples::writeParcelShapefile(sampleCommune().parcels, samples::CommuneOptions{}.xaId, shp).ok());
         },
         true},
        {"the sample commune's houses",
         [](const fs::path& shp) { ASSERT_TRUE(samples::writeHouseShapefile(sampleCommune().houses, shp).ok()); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        land::testing::TempDir dir;
        const fs::path shp = dir.path() / "thua.shp";
        c.make(shp);
        expectSameShapes(shp, c.polygons);
    }
}

}  // namespace
}  // namespace land::map
