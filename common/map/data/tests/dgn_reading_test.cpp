// DGN drawings of every element kind a land office's drawing holds, read from
// their bytes: each feature must be what GDAL's reader gives for the same
// file, and a drawing with an element kind the store does not read is read
// through GDAL whole.

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/map/data/geo_dataset.h"
#include "common/map/data/shape.h"
#include "common/map/data/gdal_adapter.h"
#include "common/testing/file_bytes.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"
#include "samples/dgnwriter.h"

namespace land::map {
namespace {

namespace fs = std::filesystem;
using land::testing::TempDir;

// --- element bytes, as a design file stores them ---

std::string designInt(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u >> 16), static_cast<char>(u >> 24), static_cast<char>(u), static_cast<char>(u >> 8)};
}

std::string word(int v) { return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)}; }

// A double as a VAX D-float (within its range); `low` fills the three bits
// of the D-float's fraction that a double has no room for.
std::string vaxDouble(double d, unsigned low = 0) {
    if (d == 0) return std::string(8, '\0');
    const auto ieee = std::bit_cast<uint64_t>(d);
    const uint64_t exponent = ((ieee >> 52) & 0x7ff) - 1023 + 129;
    const uint64_t vax =
        (ieee & (uint64_t{1} << 63)) | (exponent << 55) | ((ieee & ((uint64_t{1} << 52) - 1)) << 3) | (low & 7u);
    const auto hi = static_cast<uint32_t>(vax >> 32), lo = static_cast<uint32_t>(vax);
    std::string s;
    for (const uint32_t w : {hi, lo})
        s += {static_cast<char>(w >> 16), static_cast<char>(w >> 24), static_cast<char>(w), static_cast<char>(w >> 8)};
    return s;
}

struct Symbology {
    int level = 5, colour = 3, weight = 2, style = 1, group = 0;
    bool complex = false, deleted = false;
};

// A graphic element of `type`: the header, then `body`, no linkages.
std::string element(int type, const std::string& body, const Symbology& s = {}) {
    std::string e(36, '\0');
    e += body;
    if (e.size() % 2) e += '\0';
    e[0] = static_cast<char>(s.level | (s.complex ? 0x80 : 0));
    e[1] = static_cast<char>(type | (s.deleted ? 0x80 : 0));
    e.replace(2, 2, word(static_cast<int>(e.size() / 2 - 2)));
    e.replace(28, 2, word(s.group));
    e.replace(30, 2, word(static_cast<int>((e.size() - 32) / 2)));  // no linkages
    e[34] = static_cast<char>(s.style | (s.weight << 3));
    e[35] = static_cast<char>(s.colour);
    return e;
}

std::string lineString(int type, const std::vector<std::pair<int32_t, int32_t>>& points, const Symbology& s = {}) {
    std::string body = word(static_cast<int>(points.size()));
    for (const auto& [x, y] : points) body += designInt(x) + designInt(y);
    return element(type, body, s);
}

// A flat arc (16) from `start` degrees through `sweep`, or an ellipse (15).
std::string arc(double start, double sweep, double primary, double secondary, double rotation, double x, double y,
                const Symbology& s = {}, unsigned low = 0) {
    std::string body;
    const bool isArc = sweep != 360;
    if (isArc) {
        std::string magnitude = designInt(static_cast<int32_t>(std::abs(sweep) * 360000));
        if (sweep < 0) magnitude[1] = static_cast<char>(magnitude[1] | 0x80);
        body = designInt(static_cast<int32_t>(start * 360000)) + magnitude;
    }
    body += vaxDouble(primary, low) + vaxDouble(secondary) + designInt(static_cast<int32_t>(rotation * 360000)) +
            vaxDouble(x, low) + vaxDouble(y, low);
    return element(isArc ? 16 : 15, body, s);
}

std::string text(const std::string& characters, int32_t x, int32_t y, const Symbology& s = {}) {
    std::string body = {1, 2};  // font, justification
    body += designInt(1000) + designInt(1000) + designInt(0) + designInt(x) + designInt(y);
    body += static_cast<char>(characters.size());
    body += '\0';
    return element(17, body + characters, s);
}

std::string complexHeader(int type, int components, const Symbology& s = {}) {
    return element(type, word(0) + word(components), s);
}

// Inserts `elements` before the end of the design.
void append(const fs::path& path, const std::string& elements) {
    auto bytes = land::testing::fileBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ(static_cast<unsigned char>(bytes[bytes.size() - 2]), 0xff);
    bytes.insert(bytes.size() - 2, elements);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Marks the first element of `type` that is not a component as deleted.
void markDeleted(const fs::path& path, int type) {
    auto bytes = land::testing::fileBytes(path);
    for (size_t at = 0; at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) != 0xff;) {
        const auto e = reinterpret_cast<unsigned char*>(bytes.data() + at);
        if ((e[1] & 0x7f) == type && !(e[0] & 0x80)) {
            e[1] |= 0x80;
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            return;
        }
        at += (size_t{e[2]} | (size_t{e[3]} << 8)) * 2 + 4;
    }
    FAIL() << "no element of type " << type;
}

// A drawing through GDAL's writer in metres with millimetres: lines, line
// strings, a chain (a line string past GDAL's vertices per element), shapes,
// a complex shape (a ring past them), a polygon with a hole (a cell of two
// shapes), a self-crossing shape, a text in TCVN3 bytes.
void writeByGdal(const fs::path& path, bool threeD) {
    GDALAllRegister();
    CPLStringList options;
    for (const char* o : {"MASTER_UNIT_NAME=m", "SUB_UNIT_NAME=mm", "SUB_UNITS_PER_MASTER_UNIT=1000",
                          "UOR_PER_SUB_UNIT=1", "ORIGIN=-546000,-2289000,0"})
        options.AddString(o);
    if (threeD) options.AddString("3D=YES");
    GDALDatasetUniquePtr ds(
        GetGDALDriverManager()->GetDriverByName("DGN")->Create(path.c_str(), 0, 0, 0, GDT_Unknown, options.List()));
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->CreateLayer("elements", nullptr, wkbUnknown, nullptr);
    const double x0 = 549276.164, y0 = 2299257.318;
    const auto point = [&](double dx, double dy) {
        return std::to_string(x0 + dx) + " " + std::to_string(y0 + dy) + (threeD ? " 2.5" : "");
    };
    std::string longLine = "LINESTRING(", bigRing = "POLYGON((";
    for (int i = 0; i < 150; ++i) longLine += (i ? "," : "") + point(i * 0.25, (i % 7) * 0.125);
    for (int i = 0; i < 150; ++i)
        bigRing += point(40 + 10 * std::cos(-i * 2 * M_PI / 150), 10 * std::sin(-i * 2 * M_PI / 150)) + ",";
    bigRing += point(50, 0) + "))";
    const std::vector<std::pair<std::string, std::string>> features = {
        {"LINESTRING(" + point(0, 0) + "," + point(3.5, 1.25) + "," + point(7, -2) + ")", ""},
        {longLine + ")", ""},
        {"POLYGON((" + point(0, 0) + "," + point(0, 10) + "," + point(10, 10) + "," + point(10, 0) + "," + point(0, 0) +
             "))",
         ""},
        {bigRing, ""},
        {"POLYGON((" + point(20, 0) + "," + point(20, 10) + "," + point(30, 10) + "," + point(30, 0) + "," +
             point(20, 0) + "),(" + point(22, 2) + "," + point(24, 2) + "," + point(24, 4) + "," + point(22, 4) + "," +
             point(22, 2) + "))",
         ""},
        {"POLYGON((" + point(60, 0) + "," + point(70, 10) + "," + point(70, 0) + "," + point(60, 10) + "," +
             point(60, 0) + "))",
         ""},
        {"POINT(" + point(5, 5) + ")", "Th\xb8i 123"},
        {"POINT(" + point(1, 1) + ")", ""},  // a point without text: a line of one point
        {"LINESTRING(" + point(1, 2) + "," + point(3, 4) + ")", ""},
    };
    int n = 0;
    for (const auto& [wkt, label] : features) {
        OGRFeatureUniquePtr f(OGRFeature::CreateFeature(layer->GetLayerDefn()));
        OGRGeometry* g = nullptr;
        ASSERT_EQ(OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &g), OGRERR_NONE) << wkt;
        f->SetGeometryDirectly(g);
        if (!label.empty()) f->SetField("Text", label.c_str());
        f->SetField("Level", 10 + n);
        f->SetField("ColorIndex", 30 + 7 * n);
        f->SetField("Weight", n % 32);
        f->SetField("Style", n % 8);
        f->SetField("GraphicGroup", 3 * n++);
        ASSERT_EQ(layer->CreateFeature(f.get()), OGRERR_NONE);
    }
}

// The elements GDAL's writer cannot write, in design units of the drawing
// above (its origin is 546 km, 2289 km): arcs and an ellipse, a chain of a line
// string and an arc, a text node with its text, a colour table, a text with a
// NUL in it, and deleted elements.
std::string flatElements() {
    const int32_t x = 3276164, y = 10257318;  // the drawing's first point
    Symbology component;
    component.complex = true;
    Symbology deleted;
    deleted.deleted = true;
    std::string colours(770, '\x11');
    Symbology table;
    table.level = 1;
    return arc(30, 120, 5000, 5000, 0, x + 100000.0, y, {7, 12, 3, 2, 4}) +
           arc(350, -47.5, 8000, 3000, 33.25, x + 120000.0, y + 4000.0) +
           arc(0, 360, 9000, 4500, 12.5, x + 140000.0, y - 2000.0, {9, 40, 1, 0, 8}, 5) +  // extra D-float bits set
           arc(0, 90, 2000, 2000, 0, x, y, deleted) + complexHeader(12, 3, {11, 1, 0, 0, 6}) +
           lineString(4, {{x, y}, {x + 5000, y + 5000}, {x + 9000, y}}, component) +
           text("inside", x + 1000, y + 1000, component) +  // not a line: passed over
           arc(180, -180, 4500, 4500, 0, x + 13500.0, y, component) +
           element(7, std::string(38, '\0') + word(1), {13, 2, 0, 0, 0}) + text("A1", x - 500, y - 500, component) +
           element(5, colours, table) + text(std::string("12\0ab", 5), x + 2000, y + 3000) +
           text("xoa", x, y, deleted) + lineString(4, {{x, y}, {x + 100, y + 100}});
}

// The geometry GDAL's reader gives a feature, polygons made valid as the map
// keeps them.
GeosGeometryPtr expectedGeometry(const OGRFeature& feature) {
    GeosGeometryPtr g = geosOf(*feature.GetGeometryRef());
    if (g && GEOSGeom_getDimensions_r(geosContext(), g.get()) == 2 && !isValidPolygonal(g.get()))
        g = polygonalPart(g.get());
    return g;
}

// Every feature of `opened` against GDAL's reading of `path`.
void expectAsGdalReads(const GeoDataset& opened, const fs::path& path) {
    const FeatureTable& table = *opened.features();
    const char* drivers[] = {"DGN", nullptr};
    GDALDatasetUniquePtr gdal(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr));
    ASSERT_TRUE(gdal);
    OGRLayer* layer = gdal->GetLayer(0);
    size_t f = 0;
    while (OGRFeatureUniquePtr feature{layer->GetNextFeature()}) {
        SCOPED_TRACE("feature " + std::to_string(f) + ", element " + std::to_string(feature->GetFID()));
        ASSERT_LT(f, table.size());
        for (size_t i = 0; i < table.fields().size(); ++i)
            EXPECT_EQ(table.value(f, static_cast<int>(i)),
                      ogrValue(*feature, static_cast<int>(i), table.fields()[i].type))
                << table.fields()[i].name;
        GeosGeometryPtr expected = expectedGeometry(*feature);
        ASSERT_TRUE(expected);
        const GEOSGeometry* ours = table.geometry(f);
        ASSERT_TRUE(ours);
        EXPECT_EQ(GEOSGeomTypeId_r(geosContext(), ours), GEOSGeomTypeId_r(geosContext(), expected.get()));
        EXPECT_EQ(GEOSEqualsExact_r(geosContext(), ours, expected.get(), 0), 1)
            << Shape::adopt(GeosGeometryPtr(GEOSGeom_clone_r(geosContext(), ours))).toWkt() << "\n"
            << feature->GetGeometryRef()->exportToWkt();
        EXPECT_EQ(GEOSHasZ_r(geosContext(), ours), GEOSHasZ_r(geosContext(), expected.get()));
        ++f;
    }
    EXPECT_EQ(f, table.size());
}

TEST(DgnReading, EveryElementKindReadsAsGdalReadsIt) {
    const struct {
        const char* what;
        bool threeD;
        std::string extra;  // raw elements added to GDAL's
        bool fromBytes;     // read by the store, not by GDAL
        int shapeType;
    } cases[] = {
        {"flat drawing of every kind", false, flatElements(), true, moShapeTypeLine},
        {"3D drawing of what GDAL writes", true, "", true, moShapeTypePolygon},
        {"a curve: read through GDAL", false,
         flatElements() +
             lineString(11,
                        {{0, 0}, {1000, 500}, {2000, 0}, {3000, 800}, {4000, 0}, {5000, 300}, {6000, 0}, {7000, 100}}),
         false, moShapeTypeLine},
        {"a two-byte text: read through GDAL", false,
         flatElements() + text(std::string("\xff\xfd\x01\x00\x41\x00", 6), 0, 0), false, moShapeTypeLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path path = dir.path() / "ban.dgn";
        writeByGdal(path, c.threeD);
        markDeleted(path, 6);  // the first shape
        if (!c.extra.empty()) append(path, c.extra);
        auto opened = GeoDataset::openDgn(path);
        ASSERT_TRUE(opened) << opened.error();
        std::vector<double> xy;
        EXPECT_EQ(opened.value()->features()->storedCoordinates(0, xy) != GeometrySource::Stored::None, c.fromBytes);
        EXPECT_EQ(opened.value()->shapeType(), c.shapeType);
        expectAsGdalReads(*opened.value(), path);
    }
}

// Arcs and ellipses at VN-2000 positions, each start, sweep and rotation at
// each centre: every stroked point must be GDAL's to the last bit.
TEST(DgnReading, ArcsAndEllipsesStrokeAsGdalStrokesThem) {
    struct Centre {
        double x, y;  // map units
    };
    const double starts[] = {0, 17.5, 123.456, 271.25, -45};
    const double sweeps[] = {90, -135.5, 47.3, 360};  // 360: an ellipse
    const double rotations[] = {0, 33.25, 290.125};
    const Centre centres[] = {
        {549623.58107558032, 2300000.125}, {549276.164, 2299257.318}, {551234.9876, 2301987.6543}};
    const std::pair<double, double> axes[] = {{12.5, 12.5}, {80, 35.75}};
    // design units of writeByGdal's drawing: millimetres from 546 km, 2289 km
    const auto design = [](double v, double origin) { return (v - origin) * 1000; };
    std::string arcs;
    size_t count = 0;
    for (const Centre& c : centres)
        for (const auto& [primary, secondary] : axes)
            for (const double rotation : rotations)
                for (const double start : starts)
                    for (const double sweep : sweeps) {
                        arcs += arc(sweep == 360 ? 0 : start, sweep, primary * 1000, secondary * 1000, rotation,
                                    design(c.x, 546000), design(c.y, 2289000));
                        ++count;
                    }
    TempDir dir;
    const fs::path path = dir.path() / "arcs.dgn";
    writeByGdal(path, false);
    append(path, arcs);
    auto opened = GeoDataset::openDgn(path);
    ASSERT_TRUE(opened) << opened.error();
    const FeatureTable& table = *opened.value()->features();
    ASSERT_GE(table.size(), count);
    std::vector<double> xy;
    EXPECT_EQ(table.storedCoordinates(table.size() - 1, xy), GeometrySource::Stored::Line) << "read from the bytes";
    expectAsGdalReads(*opened.value(), path);
}

// A drawing of `polygons` (well-known text) through GDAL's writer, in metres.
void writePolygons(const fs::path& path, const std::vector<std::string>& polygons) {
    GDALAllRegister();
    CPLStringList options;
    for (const char* o : {"MASTER_UNIT_NAME=m", "SUB_UNIT_NAME=mm", "SUB_UNITS_PER_MASTER_UNIT=1000",
                          "UOR_PER_SUB_UNIT=1", "ORIGIN=-546000,-2289000,0"})
        options.AddString(o);
    GDALDatasetUniquePtr ds(
        GetGDALDriverManager()->GetDriverByName("DGN")->Create(path.c_str(), 0, 0, 0, GDT_Unknown, options.List()));
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->CreateLayer("elements", nullptr, wkbUnknown, nullptr);
    for (const auto& wkt : polygons) {
        OGRFeatureUniquePtr f(OGRFeature::CreateFeature(layer->GetLayerDefn()));
        OGRGeometry* g = nullptr;
        ASSERT_EQ(OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &g), OGRERR_NONE) << wkt;
        f->SetGeometryDirectly(g);
        ASSERT_EQ(layer->CreateFeature(f.get()), OGRERR_NONE);
    }
}

// A shape crossing itself at thousands of places (corners scattered over a
// square) would take GEOS's repair minutes: it is kept as stored, measured
// as it stands, and overlays with it fail as invalid; a bow-tie beside it is
// still repaired into its two lobes. Read from the bytes and through GDAL.
TEST(DgnReading, ShapeTooTangledToRepairIsKeptAsStored) {
    const std::string tangled = land::testing::tangledWkt(488, 200, 549000, 2300000, 500);
    const std::string bowTie = "POLYGON((549000 2299000,549010 2299010,549010 2299000,549000 2299010,549000 2299000))";
    const std::string square = "POLYGON((549000 2299000,549000 2299010,549010 2299010,549010 2299000,549000 2299000))";
    for (const bool fromBytes : {true, false}) {
        SCOPED_TRACE(fromBytes ? "read from the bytes" : "read through GDAL");
        TempDir dir;
        const fs::path path = dir.path() / "hong.dgn";
        writePolygons(path, {tangled, bowTie, square});
        if (!fromBytes)
            append(path, lineString(11, {{0, 0}, {1000, 500}, {2000, 0}, {3000, 800}, {4000, 0}, {5000, 300}}));
        auto opened = GeoDataset::openDgn(path);
        ASSERT_TRUE(opened) << opened.error();
        const FeatureTable& table = *opened.value()->features();
        ASSERT_GE(table.size(), 3u);
        std::vector<double> xy;
        EXPECT_EQ(table.storedCoordinates(2, xy) != GeometrySource::Stored::None, fromBytes);
        // read from the bytes, the bow-tie is there as stored, for drawing,
        // until its shape is asked for
        const GeosGeometryPtr asStored = table.unbuiltAsStored(1);
        ASSERT_EQ(asStored != nullptr, fromBytes);
        if (asStored) {
            EXPECT_EQ(GEOSisValid_r(geosContext(), asStored.get()), 0);
            EXPECT_EQ(GEOSGetNumCoordinates_r(geosContext(), asStored.get()), 5);
            ASSERT_TRUE(table.shape(1).geos());
            EXPECT_FALSE(table.unbuiltAsStored(1));
        }

        auto* ctx = geosContext();
        const Shape& kept = table.shape(0);
        ASSERT_EQ(GEOSGeomTypeId_r(ctx, kept.geos()), GEOS_POLYGON);
        EXPECT_EQ(GEOSisValid_r(ctx, kept.geos()), 0);
        EXPECT_EQ(GEOSGetNumCoordinates_r(ctx, kept.geos()), 201);
        EXPECT_GT(kept.Area(), 0.0);
        const Shape box(Rectangle{549100, 549300, 2300300, 2300100});
        for (const Status& overlay : {kept.Intersect(box).status(), kept.Difference(box).status(),
                                      kept.CutOut(box).status(), box.Intersect(kept).status()}) {
            ASSERT_FALSE(overlay);
            EXPECT_EQ(overlay.kind(), ErrorKind::Geometry);
        }

        const Shape& repaired = table.shape(1);
        EXPECT_EQ(GEOSGeomTypeId_r(ctx, repaired.geos()), GEOS_MULTIPOLYGON);
        EXPECT_EQ(repaired.Area(), 50.0);
        EXPECT_TRUE(repaired.Intersect(box).ok());
    }
}

// The sample commune's map sheets, plain and digitised by hand (rings past
// GDAL's vertices per element become complex shapes), as a land office's
// drawing holds parcels: read from the bytes, and as GDAL reads them.
TEST(DgnReading, SampleSheetsReadAsGdalReadsThem) {
    for (const bool heavy : {false, true}) {
        SCOPED_TRACE(heavy ? "heavy" : "plain");
        samples::CommuneOptions options;
        options.parcels = 300;
        options.heavy = heavy;
        samples::Commune commune;
        ASSERT_TRUE(samples::buildCommune(options, commune));
        TempDir dir;
        const fs::path path = dir.path() / "sheets.dgn";
        ASSERT_TRUE(samples::writeSheetDrawing(commune.parcels, path));
        auto opened = GeoDataset::openDgn(path);
        ASSERT_TRUE(opened) << opened.error();
        std::vector<double> xy;
        EXPECT_EQ(opened.value()->features()->storedCoordinates(0, xy), GeometrySource::Stored::Ring);
        EXPECT_EQ(opened.value()->shapeType(), moShapeTypePolygon);
        expectAsGdalReads(*opened.value(), path);
    }
}

}  // namespace
}  // namespace land::map
