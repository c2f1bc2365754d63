// The data side of the map component over real files written by GDAL in the
// test: opening, records, search, geometry, editing, DGN drawings, bad input.

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <variant>

#include "common/map/data/data_connection.h"
#include "common/map/data/gdal_adapter.h"
#include "common/map/data/layers.h"
#include "common/map/data/map_layer.h"
#include "common/map/shapefile/shapefile_files.h"
#include "common/map/data/strings.h"
#include "common/testing/file_bytes.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"

namespace land::map {
namespace {

namespace fs = std::filesystem;

using land::testing::fileBytes;
using land::testing::FixtureField;
using land::testing::FixtureRow;
using land::testing::folderBytes;
using land::testing::squareWkt;
using land::testing::TempDir;

// Writes name.shp/.shx/.dbf into `dir`; a failure fails the test.
void writeShapefile(const fs::path& dir, const std::string& name, OGRwkbGeometryType type,
                    const std::vector<FixtureField>& fields, const std::vector<FixtureRow>& rows) {
    // A fatal assertion in a void helper ends only this helper. The calling test goes on and fails
    // on the missing files, so callers that need the files must not assume the write worked.
    const Status written = land::testing::writeShapefile(dir / (name + ".shp"), type, fields, rows);
    ASSERT_TRUE(written.ok()) << written.error();
}

// The parcel file of most tests: four unit squares in a row and one apart.
// Parcel 2 has a blank land use and a blank number, parcel 3 a 0 and "".
const std::vector<FixtureField> kParcelFields{{"SHBANDO", OFTInteger, 4},
                                              {"SHTHUA", OFTInteger, 5},
                                              {"DIENTICH", OFTReal, 12, 2},
                                              {"KH2003", OFTString, 10},
                                              {"TenChu", OFTString, 30}};

// Feature ids follow row order, 0 to 4. The first four squares sit side by side from x 0 to 4, so
// neighbours share an edge. Parcel 4 spans (10,10) to (12,12), is the only one with area 4, and
// has the only left edge far from the others. That lets later tests tell shapes apart by their
// left edge alone.
void writeParcels(const fs::path& dir, const std::string& name = "thua") {
    writeShapefile(dir, name, wkbPolygon, kParcelFields,
                   {{squareWkt(0, 0, 1, 1), {1, 10, 1.5, "LUC", "Nguy\xd4n V\xa8n A"}},
                    {squareWkt(1, 0, 2, 1), {1, 11, 1.0, "ONT", std::string("\xb8\xb9\xba")}},
                    {squareWkt(2, 0, 3, 1), {2, std::monostate{}, 1.0, std::monostate{}, std::monostate{}}},
                    {squareWkt(3, 0, 4, 1), {2, 0, 0.0, "", ""}},
                    {squareWkt(10, 10, 12, 12), {3, 7, 4.0, "CLN", "B"}}});
}

// Each call builds a new connection to the folder. It returns null when the folder cannot be
// connected. When `error` is given, it receives the connection's last error even after a
// successful find, so it may hold a message while a dataset comes back. A later test shows that
// two connections to the same unchanged file return the same dataset object.
std::shared_ptr<GeoDataset> open(const fs::path& dir, const std::string& name, std::string* error = nullptr) {
    DataConnection connection;
    connection.Database = dir.string();
    if (!connection.Connect()) {
        if (error) *error = connection.lastError();
        return nullptr;
    }
    auto dataset = connection.FindGeoDataset(name);
    if (error) *error = connection.lastError();
    return dataset;
}

// The values of one field over a record set, as text.
std::vector<std::string> column(Recordset& records, const std::string& field) {
    // Starts with MoveFirst, so the helper can be called again on the same record set. It always
    // leaves the cursor at Eof, and callers that go on must move it themselves.
    std::vector<std::string> out;
    for (records.MoveFirst(); !records.Eof(); records.MoveNext())
        out.push_back(records.Fields()(field).ValueAsString());
    return out;
}

// Walks the same way as column(). Search results are compared against these lists with EXPECT_EQ
// on a vector, so both the order of the ids and their number matter.
std::vector<FeatureId> ids(Recordset& records) {
    std::vector<FeatureId> out;
    for (records.MoveFirst(); !records.Eof(); records.MoveNext()) out.push_back(records.featureId());
    return out;
}

// --- opening ---

TEST(DataConnection, FindsDatasetsByNameWithOrWithoutExtensionAnyCase) {
    // The file is written as "Thua". Every spelling below, in any case and with or without ".shp",
    // must find it and report its stored name "Thua".
    TempDir dir;
    writeParcels(dir.path(), "Thua");
    DataConnection connection;
    connection.Database = dir.path().string();
    ASSERT_TRUE(connection.Connect());
    for (const char* name : {"Thua", "thua", "THUA.SHP", "thua.shp"}) {
        SCOPED_TRACE(name);
        auto dataset = connection.FindGeoDataset(name);
        ASSERT_TRUE(dataset) << connection.lastError();
        EXPECT_EQ(dataset->Name(), "Thua");
        EXPECT_EQ(dataset->shapeType(), moShapeTypePolygon);
        EXPECT_FALSE(dataset->HasZ());
    }
    // A dataset that is not there gives null. The error text names the file that was looked for,
    // with ".shp" added.
    EXPECT_FALSE(connection.FindGeoDataset("nha"));
    EXPECT_NE(connection.lastError().find("nha.shp"), std::string::npos);

    // A folder that does not exist fails at Connect. A later FindGeoDataset on that connection
    // still gives null rather than searching.
    DataConnection missing;
    missing.Database = (dir.path() / "none").string();
    EXPECT_FALSE(missing.Connect());
    EXPECT_FALSE(missing.FindGeoDataset("Thua"));
}

TEST(DataConnection, FindsSidecarsWithoutRegardToCase) {
    TempDir dir;
    writeParcels(dir.path());
    // The sidecars now differ from the .shp in case and from each other. The open must still pair
    // all three files by name without regard to case.
    fs::rename(dir.path() / "thua.shx", dir.path() / "THUA.Shx");
    fs::rename(dir.path() / "thua.dbf", dir.path() / "Thua.DBF");
    auto dataset = open(dir.path(), "thua");
    ASSERT_TRUE(dataset);
    // value(0, 3) indexes the stored table fields only, without FeatureId or Shape. Field 3 of
    // kParcelFields is KH2003, so it gives parcel 0's "LUC".
    EXPECT_EQ(dataset->features()->size(), 5u);
    EXPECT_EQ(dataset->features()->value(0, 3).toString(), "LUC");
}

// Only the 25D types count as having Z. A polygon with M values has a third number per vertex just
// like the Z case, yet HasZ must stay false for it.
TEST(DataConnection, HasZForZShapeTypesOnly) {
    TempDir dir;
    const struct {
        const char* name;
        OGRwkbGeometryType type;
        const char* wkt;
        bool hasZ;
        int shapeType;
    } cases[] = {
        {"pz", wkbPolygon25D, "POLYGON Z((0 0 5,0 1 7,1 1 6,0 0 5))", true, moShapeTypePolygon},
        {"pm", wkbPolygonM, "POLYGON M((0 0 5,0 1 7,1 1 6,0 0 5))", false, moShapeTypePolygon},
        {"lz", wkbLineString25D, "LINESTRING Z(0 0 3,1 1 4)", true, moShapeTypeLine},
        {"pt", wkbPoint, "POINT(1 2)", false, moShapeTypePoint},
        {"mp", wkbMultiPoint, "MULTIPOINT((1 2),(3 4))", false, moShapeTypeMultipoint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All five files go into one folder under different names. Each is opened right after it
        // is written.
        writeShapefile(dir.path(), c.name, c.type, {{"ID", OFTInteger, 5}}, {{c.wkt, {1}}});
        auto dataset = open(dir.path(), c.name);
        ASSERT_TRUE(dataset);
        EXPECT_EQ(dataset->HasZ(), c.hasZ);
        EXPECT_EQ(dataset->shapeType(), c.shapeType);
    }
    // The Z values of the "pz" ring are 5, 7 and 6. The layer's Floor and Ceiling take their
    // lowest and highest, 5 and 7.
    MapLayer layer(open(dir.path(), "pz"));
    EXPECT_EQ(layer.Extent().Floor, 5);
    EXPECT_EQ(layer.Extent().Ceiling, 7);
}

// --- records ---

TEST(Recordset, FieldsInStoredOrderWithTypesAndNull) {
    // Fields() puts two pseudo-fields, FeatureId and Shape, before the five stored ones, giving
    // seven in all. TableDesc() describes only the five stored fields, so its indexes are shifted
    // by two from those of Fields().
    TempDir dir;
    writeParcels(dir.path());
    MapLayer layer(open(dir.path(), "thua"));
    auto records = layer.Records();
    ASSERT_TRUE(records);
    EXPECT_EQ(records->Count(), 5);

    auto fields = records->Fields();
    ASSERT_EQ(fields.Count(), 7);
    const std::vector<std::pair<std::string, int>> expected{
        {"FeatureId", moLong},  {"Shape", moShapeTypePolygon}, {"SHBANDO", moLong}, {"SHTHUA", moLong},
        {"DIENTICH", moDouble}, {"KH2003", moString},          {"TenChu", moString}};
    for (int i = 0; i < fields.Count(); ++i) {
        EXPECT_EQ(fields.Item(i).Name(), expected[static_cast<size_t>(i)].first);
        EXPECT_EQ(fields.Item(i).Type(), expected[static_cast<size_t>(i)].second);
    }
    auto desc = records->TableDesc();
    // In the table description, index 2 is DIENTICH, a double. Index 3 is KH2003, whose width of
    // 10 comes from kParcelFields.
    ASSERT_EQ(desc.FieldCount(), 5);
    EXPECT_EQ(desc.FieldName(4), "TenChu");
    EXPECT_EQ(desc.FieldType(2), moDouble);
    EXPECT_EQ(desc.FieldLength(3), 10);

    // Field lookup ignores case: "featureid" and "dientich" find FeatureId and DIENTICH.
    EXPECT_EQ(column(*records, "featureid"), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    // ValueAsString drops trailing zeros although DIENTICH is stored with two decimals. So 1.5
    // gives "1.5", 1.0 gives "1" and 0.0 gives "0".
    EXPECT_EQ(column(*records, "dientich"), (std::vector<std::string>{"1.5", "1", "1", "0", "4"}));
    EXPECT_EQ(column(*records, "tenchu")[1], "\xb8\xb9\xba");  // TCVN3 bytes as stored

    // Two MoveNext calls from the first record land on index 2, the parcel written with blanks.
    records->MoveFirst();
    records->MoveNext();
    records->MoveNext();  // parcel 2: blank fields
    // A blank stored field reads as a null Value. Its text form is the empty string, not "0".
    EXPECT_TRUE(records->Fields()("SHTHUA").Value().isNull());
    EXPECT_TRUE(records->Fields()("kh2003").Value().isNull());
    EXPECT_EQ(records->Fields()("kh2003").ValueAsString(), "");
    records->MoveNext();  // parcel 3: 0 and the empty text
    // An integer 0 written to the file is a value, not a null. It compares equal to an int32_t
    // Value, so integer fields come back as 32-bit integers.
    EXPECT_EQ(records->Fields()("SHTHUA").Value(), Value(int32_t{0}));
    EXPECT_FALSE(records->Fields()("ShThua").Value().isNull());
    // The Shape pseudo-field hands back the record's geometry. The unit square of parcel 3 has
    // area 1.
    EXPECT_EQ(records->Fields()("Shape").shape().Area(), 1.0);

    // An unknown name gives a field that reports exists() false and reads as null, rather than
    // failing the lookup.
    EXPECT_FALSE(records->Fields()("NOSUCH").exists());
    EXPECT_TRUE(records->Fields()("NOSUCH").Value().isNull());
    // From index 3, two moves pass parcel 4 and reach Eof. Reading a field there gives null.
    records->MoveNext();
    records->MoveNext();
    EXPECT_TRUE(records->Eof());
    EXPECT_TRUE(records->Fields()("SHTHUA").Value().isNull());
}

// SHTHUA holds 10, 11, null, 0 and 7. The statistics skip the null, so Count is 4, Min 0 and Max
// 11.
TEST(Recordset, StatisticsAndDistinctStrings) {
    TempDir dir;
    writeParcels(dir.path());
    auto records = MapLayer(open(dir.path(), "thua")).Records();
    auto stats = records->CalculateStatistics("SHTHUA");
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->Count, 4);  // the Null left out
    EXPECT_EQ(stats->Min, 0);
    EXPECT_EQ(stats->Max, 11);
    // "FeatureID" is matched without regard to case, and the ids 0 to 4 give Min 0 and Max 4.
    // Statistics over a text field or an unknown field give a falsy result.
    auto byId = records->CalculateStatistics("FeatureID");
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->Min, 0);
    EXPECT_EQ(byId->Max, 4);
    EXPECT_FALSE(records->CalculateStatistics("KH2003"));
    EXPECT_FALSE(records->CalculateStatistics("NOSUCH"));

    // SHBANDO reads "1", "1", "2", "2", "3". Add keeps each text once, leaving three items, with
    // "1" at index 0 and "3" at index 2.
    Strings distinct;
    for (const auto& text : column(*records, "SHBANDO")) distinct.Add(text);
    EXPECT_EQ(distinct.Count(), 3);
    EXPECT_EQ(distinct.Item(0), "1");
    EXPECT_EQ(distinct.Item(2), "3");
}

// --- search ---

TEST(MapLayer, SearchMethodsOnATableOfShapes) {
    TempDir dir;
    writeParcels(dir.path());
    MapLayer layer(open(dir.path(), "thua"));
    const struct {
        const char* what;
        Shape shape;
        int method;
        std::vector<FeatureId> found;
    } cases[] = {
        {"box overlap: boxes of 0 and 1 meet the small square",
         Polygon({{0.5, 0.2}, {1.0, 0.2}, {1.0, 0.4}, {0.5, 0.4}}),
         moExtentOverlap,
         {0, 1}},
        {"box overlap: a triangle whose box reaches parcel 4",
         Polygon({{3.5, 0.5}, {11, 11}, {11, 0.5}}),
         moExtentOverlap,
         {3, 4}},
        {"intersect: inside one parcel",
         Polygon({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}}),
         moEdgeTouchOrAreaIntersect,
         {0}},
        {"intersect: touching the edge counts",
         Polygon({{4, 0.2}, {5, 0.2}, {5, 0.8}, {4, 0.8}}),
         moEdgeTouchOrAreaIntersect,
         {3}},
        {"intersect: across three", Rectangle{0.5, 2.5, 0.6, 0.4}, moEdgeTouchOrAreaIntersect, {0, 1, 2}},
        {"intersect: outside", Rectangle{5, 6, 6, 5}, moEdgeTouchOrAreaIntersect, {}},
        {"intersect: the triangle misses parcel 4's body",
         Polygon({{3.5, 0.5}, {9, 9.9}, {9, 0.5}}),
         moEdgeTouchOrAreaIntersect,
         {3}},
        {"within: parcels inside a big box", Rectangle{-1, 2.5, 2, -1}, moContainedBy, {0, 1}},
        {"within: a parcel equal to the shape", Rectangle{10, 12, 12, 10}, moContainedBy, {4}},
        {"within: only touching", Rectangle{4, 5, 1, 0}, moContainedBy, {}},
        {"point: inside", Point{0.5, 0.5}, moPointInPolygon, {0}},
        {"point: on the shared edge", Point{1, 0.5}, moPointInPolygon, {0, 1}},
        {"point: outside", Point{5, 5}, moPointInPolygon, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A search gives a result holding either an error or a pointer to a new record set of the
        // features found. ids() then walks that record set.
        auto found = layer.SearchShape(c.shape, c.method);
        ASSERT_TRUE(found) << found.error();
        EXPECT_EQ(ids(*found.value()), c.found);
    }
    // Method 7 is refused, and so is 12 with a filter expression. Any search on a layer built
    // without a dataset is refused as well.
    EXPECT_FALSE(layer.SearchShape(Point{0.5, 0.5}, 7));
    EXPECT_FALSE(layer.SearchShape(Point{0.5, 0.5}, 12, "SHTHUA = 10"));
    EXPECT_FALSE(MapLayer().SearchShape(Point{0.5, 0.5}, 12));
}

// Distances are measured to the parcel's body and the limit is inclusive. (0.5, 1.2) is 0.2 above
// parcel 0's top at y 1, so 0.1 finds nothing and 0.2 finds it. (1.0, 1.1) is 0.1 from the corner
// shared by parcels 0 and 1, so both are found. (9.5, 9.5) is about 0.707 from parcel 4's corner
// (10, 10), which is within 0.75.
TEST(MapLayer, SearchByDistance) {
    TempDir dir;
    writeParcels(dir.path());
    MapLayer layer(open(dir.path(), "thua"));
    const struct {
        Point at;
        double distance;
        std::vector<FeatureId> found;
    } cases[] = {
        {{0.5, 0.5}, 0, {0}},       {{0.5, 1.2}, 0.1, {}},   {{0.5, 1.2}, 0.2, {0}},
        {{1.0, 1.1}, 0.15, {0, 1}}, {{9.5, 9.5}, 0.75, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.X << "," << c.at.Y << " d=" << c.distance);
        auto found = layer.SearchByDistance(c.at, c.distance);
        ASSERT_TRUE(found);
        EXPECT_EQ(ids(*found.value()), c.found);
    }
}

// --- geometry ---

TEST(Shape, IntersectGivesPolygonsOnly) {
    const Polygon a({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const struct {
        const char* what;
        Polygon b;
        std::optional<double> area;
    } cases[] = {
        {"overlapping", Polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}}), 1.0},
        {"touching along an edge", Polygon({{2, 0}, {3, 0}, {3, 2}, {2, 2}}), std::nullopt},
        {"touching at a corner", Polygon({{2, 2}, {3, 2}, {3, 3}, {2, 3}}), std::nullopt},
        {"apart", Polygon({{5, 5}, {6, 5}, {6, 6}}), std::nullopt},
        {"inside", Polygon({{0.5, 0.5}, {1, 0.5}, {1, 1}, {0.5, 1}}), 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto both = a.Intersect(c.b);
        ASSERT_TRUE(both) << both.error();
        ASSERT_EQ(both->has_value(), c.area.has_value());
        if (c.area) {
            EXPECT_DOUBLE_EQ(both.value()->Area(), *c.area);
        }
        // the same again: the second overlay goes through the prepared geometry
        auto again = a.Intersect(c.b);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->has_value(), c.area.has_value());
    }
}

// Convex parcels overlay through a quick clip, others through GEOS: both
// must give the same parts, far from the origin too (projected metres).
TEST(Shape, QuickAndGeneralOverlaysAgree) {
    // Every ring is moved by (580000, 2300000), so the overlays must keep their answers when the
    // coordinates are large.
    const double x0 = 580000, y0 = 2300000;
    auto at = [&](std::vector<Point> ring) {
        for (auto& p : ring) {
            p.X += x0;
            p.Y += y0;
        }
        return Polygon(ring);
    };
    const Polygon square = at({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The L's area is 10·4 + 4·6 = 64. The shifted square then shares x 0.5–10 by y 0.5–4 (33.25)
    // plus x 0.5–4 by y 4–10 (21), giving 54.25 with the L. With the plain square it shares 9.5² =
    // 90.25.
    const Polygon lShape = at({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}});  // not convex: GEOS
    const struct {
        const char* what;
        Polygon b;
        double onSquare;  // common area with the square (0: nothing)
        double onL;       // with the L shape
    } cases[] = {
        {"neighbour along an edge", at({{10, 0}, {20, 0}, {20, 10}, {10, 10}}), 0, 0},
        {"neighbour at a corner", at({{10, 10}, {20, 10}, {20, 20}}), 0, 0},
        {"the same parcel", at({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 100, 64},
        {"shifted a little", at({{0.5, 0.5}, {10.5, 0.5}, {10.5, 10.5}, {0.5, 10.5}}), 90.25, 54.25},
        {"in the L's notch", at({{5, 5}, {9, 5}, {9, 9}, {5, 9}}), 16, 0},
        {"a triangle across", at({{-5, 5}, {15, 5}, {5, 15}}), 50, 20},
    };
    // For the triangle, the part above y 5 is at least 10 wide up to y 10. It therefore covers the
    // square's upper half (50) and the L's arm x 0–4 (20). The notch square 5–9 lies where the L
    // has no area.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is checked on both base shapes and with the operands in both orders. The
        // result must not depend on which polygon is the receiver.
        for (const auto& [shape, expected] : {std::pair{square, c.onSquare}, std::pair{lShape, c.onL}}) {
            for (const auto& [a, b] : {std::pair{shape, c.b}, std::pair{c.b, shape}}) {
                auto common = a.Intersect(b);
                ASSERT_TRUE(common);
                if (expected == 0) {
                    EXPECT_FALSE(common->has_value());
                } else {
                    ASSERT_TRUE(common->has_value());
                    EXPECT_NEAR(common.value()->Area(), expected, 1e-6);
                    // The common part must lie where the overlap is. Its left edge is the larger
                    // of the two inputs' left edges, for example x0 + 0.5 for the shifted square.
                    EXPECT_NEAR(common.value()->Extent().Left, std::max(a.Extent().Left, b.Extent().Left), 1e-6);
                }
            }
        }
    }
}

// A rectangle with `perSide` points on every side: more vertices than the
// quick overlay takes, so that it goes through GEOS.
Polygon densified(double left, double bottom, double right, double top, int perSide) {
    // Each side contributes perSide points, starting at its first corner. t stops short of 1, so
    // each corner appears once, as the start of the next side. The ring is closed by repeating the
    // first point, so 100 per side gives 401 points.
    std::vector<Point> ring;
    const double corners[][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}, {left, bottom}};
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < perSide; ++i) {
            const double t = static_cast<double>(i) / perSide;
            ring.push_back({corners[side][0] + t * (corners[side + 1][0] - corners[side][0]),
                            corners[side][1] + t * (corners[side + 1][1] - corners[side][1]), 0});
        }
    ring.push_back(ring.front());
    return Polygon(ring);
}

// Rectangles that overlap by an ulp or two, as neighbours digitised apart do:
// the quick overlay and GEOS must agree on whether they have a common part,
// in either order, near the origin and in projected metres.
TEST(Shape, SliversAreNoCommonPartOnEitherOverlay) {
    // The second rectangle starts `ulps` representable doubles left of the first one's right edge,
    // so the two overlap by a few ulps only. A negative `ulps` picks a 1 mm overlap instead. That
    // overlap must give an area of 0.001 times the height, 0.02 for a side of 20.
    const struct {
        const char* what;
        double x0, y0, size;
        int ulps;
        bool common;
    } cases[] = {
        {"1 ulp near the origin", 0, 0, 1, 1, false},
        {"4 ulps near the origin", 0, 0, 1, 4, false},
        {"1 ulp in projected metres", 580000, 2300000, 20, 1, false},
        {"4 ulps along a 2 km parcel in projected metres", 580000, 2300000, 2000, 4, false},
        {"a millimetre in projected metres", 580000, 2300000, 20, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double edge = c.x0 + c.size;
        double start = edge;
        if (c.ulps < 0) {
            start = edge - 0.001;
        } else {
            // Stepping toward -1e300 moves to the next lower double each time. At x 580020 one
            // step is far below a millimetre.
            for (int i = 0; i < c.ulps; ++i) start = std::nextafter(start, -1e300);
        }
        const Rectangle a{c.x0, edge, c.y0 + c.size, c.y0, 0, 0};
        const Rectangle b{start, edge + c.size, c.y0 + c.size, c.y0, 0, 0};
        const Polygon quickA({{a.Left, a.Bottom}, {a.Right, a.Bottom}, {a.Right, a.Top}, {a.Left, a.Top}});
        const Polygon quickB({{b.Left, b.Bottom}, {b.Right, b.Bottom}, {b.Right, b.Top}, {b.Left, b.Top}});
        const Polygon denseA = densified(a.Left, a.Bottom, a.Right, a.Top, 100);
        const Polygon denseB = densified(b.Left, b.Bottom, b.Right, b.Top, 100);
        // The pairs hold references to the polygons built just above, which live until the end of
        // this loop pass. They cover quick against quick, dense against dense, and one of each, in
        // both orders.
        const struct {
            const char* how;
            const Polygon& p;
            const Polygon& q;
        } pairs[] = {{"quick", quickA, quickB}, {"quick, swapped", quickB, quickA},
                     {"GEOS", denseA, denseB},  {"GEOS, swapped", denseB, denseA},
                     {"mixed", quickA, denseB}, {"mixed, swapped", denseB, quickA}};
        for (const auto& pair : pairs) {
            SCOPED_TRACE(pair.how);
            auto common = pair.p.Intersect(pair.q);
            ASSERT_TRUE(common) << common.error();
            EXPECT_EQ(common->has_value(), c.common);
            if (c.common && common->has_value()) {
                EXPECT_NEAR(common.value()->Area(), 0.001 * c.size, 1e-6);
            }
        }
    }
}

// The ring crosses itself at (1, 1) and has two triangular lobes, (0,0)-(1,1)-(0,2) and
// (1,1)-(2,2)-(2,0), of area 1 each. Area counts both, giving 2. Cutting with the left half x 0–1
// keeps exactly the left lobe.
TEST(Shape, BowTieCountsAsItsTwoLobes) {
    // a ring crossing itself at (1, 1): its shoelace area is 0
    const Polygon bowTie({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    EXPECT_DOUBLE_EQ(bowTie.Area(), 2.0);
    EXPECT_EQ(bowTie.shapeType(), moShapeTypePolygon);
    auto part = bowTie.Intersect(Polygon({{0, 0}, {1, 0}, {1, 2}, {0, 2}}));
    ASSERT_TRUE(part);
    ASSERT_TRUE(part->has_value());
    EXPECT_DOUBLE_EQ(part.value()->Area(), 1.0);

    // read from a file: repaired in memory, the file untouched
    TempDir dir;
    writeShapefile(dir.path(), "no", wkbPolygon, {{"ID", OFTInteger, 5}}, {{"POLYGON((0 0,2 2,2 0,0 2,0 0))", {1}}});
    // The folder's bytes are taken before the open. The repair happens in memory only, and the
    // last check shows the file is still what was written.
    const auto before = folderBytes(dir.path());
    MapLayer layer(open(dir.path(), "no"));
    auto records = layer.Records();
    EXPECT_DOUBLE_EQ(records->shape().Area(), 2.0);
    // (1.5, 1.2) lies in the right lobe. The one feature must be found there, so the search uses
    // the repaired shape.
    auto found = layer.SearchShape(Point{1.5, 1.2}, moPointInPolygon);
    ASSERT_TRUE(found);
    EXPECT_EQ(found.value()->Count(), 1);
    EXPECT_EQ(folderBytes(dir.path()), before);
}

// A polygon too tangled to repair is kept as it stands: a search over it, or
// with it as the shape, ends at once and tests its rings as stored.
TEST(MapLayer, SearchesMeetAPolygonTooTangledToRepair) {
    TempDir dir;
    // The first vertex is read back from the WKT text. The point case below can then search
    // exactly on that corner, and the ASSERT ensures both numbers were parsed.
    const std::string tangled = land::testing::tangledWkt(700, 700, 0, 0, 500);
    Point corner;
    ASSERT_EQ(std::sscanf(tangled.c_str(), "POLYGON((%lf %lf", &corner.X, &corner.Y), 2);
    writeShapefile(dir.path(), "rong", wkbPolygon, {{"ID", OFTInteger, 5}},
                   {{tangled, {1}}, {squareWkt(600, 0, 610, 10), {2}}});
    MapLayer layer(open(dir.path(), "rong"));
    const Shape kept = layer.Records()->shape();
    // The stored polygon is kept unrepaired and flagged, and every case below searches against
    // that form.
    ASSERT_TRUE(kept.invalidPolygon());
    const struct {
        const char* what;
        Shape shape;
        int method;
        // The box holding both finds the tangled parcel and the square at 600–610. With the kept
        // polygon itself as the search shape, intersect finds only parcel 0 and within finds
        // nothing at all.
        std::vector<FeatureId> found;
    } cases[] = {
        {"box overlap", Rectangle{100, 300, 300, 100}, moExtentOverlap, {0}},
        {"intersect", Rectangle{100, 300, 300, 100}, moEdgeTouchOrAreaIntersect, {0}},
        {"within a box holding both", Rectangle{-1, 700, 600, -1}, moContainedBy, {0, 1}},
        {"point on its first corner", corner, moPointInPolygon, {0}},
        {"point on the square beside it", Point{605, 5}, moPointInPolygon, {1}},
        {"point far outside", Point{-50, -50}, moPointInPolygon, {}},
        {"with it: intersect", kept, moEdgeTouchOrAreaIntersect, {0}},
        {"with it: within", kept, moContainedBy, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto found = layer.SearchShape(c.shape, c.method);
        ASSERT_TRUE(found) << found.error();
        EXPECT_EQ(ids(*found.value()), c.found);
    }
    // A distance search of 1 around (250, 250) must also finish over the tangled parcel and find
    // it alone.
    auto near = layer.SearchByDistance(Point{250, 250}, 1);
    ASSERT_TRUE(near) << near.error();
    EXPECT_EQ(ids(*near.value()), (std::vector<FeatureId>{0}));
}

// Removing the part right of x 2 from the 4×2 rectangle leaves a 2×2 square of area 4 with
// centroid (1, 1, 0). The rectangle x -1–5, y -1–3 covers all of it, which leaves an empty shape
// of area 0.
TEST(Shape, DifferenceCentroidAndRectangle) {
    const Polygon a({{0, 0}, {4, 0}, {4, 2}, {0, 2}});
    auto rest = a.Difference(Polygon({{2, -1}, {5, -1}, {5, 3}, {2, 3}}));
    ASSERT_TRUE(rest);
    EXPECT_DOUBLE_EQ(rest->Area(), 4.0);
    EXPECT_EQ(rest->Centroid(), (Point{1, 1, 0}));
    auto none = a.Difference(Rectangle{-1, 5, 3, -1});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(none->Area(), 0.0);

    // Extent gives the bounding box. Width and Height come from Right − Left and Top − Bottom, 4
    // and 2 here.
    const Rectangle r = a.Extent();
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Right, 4);
    EXPECT_EQ(r.Top, 2);
    EXPECT_EQ(r.Bottom, 0);
    EXPECT_EQ(r.Width(), 4);
    EXPECT_EQ(r.Height(), 2);
    EXPECT_DOUBLE_EQ(Line({{0, 0}, {3, 4}}).Length(), 5.0);
    EXPECT_EQ(MultiPoint({{0, 0}, {3, 4}}).shapeType(), moShapeTypeMultipoint);
    EXPECT_EQ(Shape(Point{1, 2}).shapeType(), moShapeTypePoint);
    // a ring inside another is its hole
    EXPECT_DOUBLE_EQ(
        Polygon(std::vector<std::vector<Point>>{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}})
            .Area(),
        15.0);
}

// A line or points have no area in common with anything: the overlays give
// nothing, and cutting one out of a polygon leaves the polygon whole, however
// often a line crosses itself (one of 400 corners scattered over the box),
// without GEOS's overlay (which would node every crossing of the line: none
// of its interruption points is passed). A polygon overlaid with the box
// passes them.
TEST(Shape, OverlaysWithLinesAndPointsShareNoArea) {
    // The modular steps scatter 400 corners over x 0–100 and y 0–96. The line then crosses itself
    // many times inside the box.
    std::vector<Point> scattered;
    for (int i = 0; i < 400; ++i)
        scattered.push_back({static_cast<double>(i * 37 % 101), static_cast<double>(i * 61 % 97), 0});
    const Line tangled(scattered);
    const Line across({{-10, 50}, {110, 50}});
    const MultiPoint points({{10, 10}, {50, 50}});
    const Polygon box({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const Shape square(Rectangle{20, 80, 80, 20});
    const struct {
        const char* what;
        Shape a, b;
        double restArea;  // of a less b
    } cases[] = {
        {"tangled line, box", tangled, box, 0},
        {"box, tangled line", box, tangled, 10000},
        {"line across, box", across, box, 0},
        {"box, line across", box, across, 10000},
        {"points, box", points, box, 0},
        {"box, points", box, points, 10000},
        {"tangled line, square", tangled, square, 0},
        {"tangled line, itself", tangled, tangled, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // checks() counts how often the budget was consulted. A count of 0 after each case shows
        // that no interruption point was passed.
        const GeosTimeBudget watch(3600);
        auto common = c.a.Intersect(c.b);
        ASSERT_TRUE(common) << common.error();
        EXPECT_FALSE(common->has_value());
        // CutOut has no value for every case here. Difference gives a polygon-typed shape whose
        // area is the whole box, 100 × 100 = 10000, when the box comes first, and 0 when a line or
        // the points come first.
        auto cut = c.a.CutOut(c.b);
        ASSERT_TRUE(cut) << cut.error();
        EXPECT_FALSE(cut->has_value());
        auto rest = c.a.Difference(c.b);
        ASSERT_TRUE(rest) << rest.error();
        EXPECT_EQ(rest->Area(), c.restArea);
        EXPECT_EQ(rest->shapeType(), moShapeTypePolygon);
        EXPECT_EQ(watch.checks(), 0u);
    }
    std::vector<Point> star;
    // Stepping the index by 3 modulo 101 visits every point of a circle of radius 60 around (50,
    // 50) while going round three times. The result is a self-crossing star reaching past every
    // side of the box.
    for (int i = 0; i < 101; ++i)
        star.push_back({50 + 60 * std::cos(2 * std::numbers::pi * (i * 3 % 101) / 101),
                        50 + 60 * std::sin(2 * std::numbers::pi * (i * 3 % 101) / 101), 0});
    const Polygon overlapping(star);
    const GeosTimeBudget watch(3600);
    auto common = overlapping.Intersect(box);
    ASSERT_TRUE(common) << common.error();
    EXPECT_TRUE(common->has_value());
    // Unlike the lines above, this polygon overlay passes interruption points, so the count is
    // above 0.
    EXPECT_GT(watch.checks(), 0u);
}

// --- layers ---

TEST(Layers, AddPutsTheNewLayerOnTop) {
    // Add puts each new layer at index 0. After adding "thua", "nha" and "giao", "giao" is at 0
    // and "thua" at 2.
    Layers layers;
    for (const char* name : {"thua", "nha", "giao"}) {
        auto layer = std::make_shared<MapLayer>();
        layer->Name = name;
        layers.Add(layer);
    }
    ASSERT_EQ(layers.Count(), 3);
    EXPECT_EQ(layers.Item(0)->Name, "giao");
    EXPECT_EQ(layers.Item(2)->Name, "thua");
    // Item by name ignores case. An unknown name or an index past the end gives null.
    EXPECT_EQ(layers.Item("NHA"), layers.Item(1));
    EXPECT_FALSE(layers.Item("song"));
    EXPECT_FALSE(layers.Item(3));
    // Remove reports false for an index that does not exist and leaves the list unchanged.
    EXPECT_TRUE(layers.Remove(0));
    EXPECT_FALSE(layers.Remove(5));
    EXPECT_EQ(layers.Item(0)->Name, "nha");
    // Clear must raise revision(), so anything comparing revisions sees that the list changed even
    // though it is now empty.
    const unsigned before = layers.revision();
    layers.Clear();
    EXPECT_EQ(layers.Count(), 0);
    EXPECT_GT(layers.revision(), before);
}

// Polygon layers added with the fill they were made with get distinct fills
// from a fixed list, the first free one; a fill set by the user stays.
TEST(Layers, NewPolygonLayersGetTheirOwnFills) {
    TempDir dir;
    writeParcels(dir.path());
    writeShapefile(dir.path(), "nha", wkbPoint, {{"ID", OFTInteger, 5}}, {{"POINT(0.5 0.5)", {1}}});
    // The test needs at least six fills, all different, for the steps below.
    const auto fills = defaultFills();
    ASSERT_GE(fills.size(), 6u);
    EXPECT_EQ(std::set<int32_t>(fills.begin(), fills.end()).size(), fills.size());
    const auto polygons = [&] { return std::make_shared<MapLayer>(open(dir.path(), "thua")); };

    Layers layers;
    for (int i = 0; i < 3; ++i) layers.Add(polygons());
    // Fills go in the order of adding. The first layer added is now at index 2 and has fills[0].
    EXPECT_EQ(layers.Item(2)->Symbol()->Color, fills[0]);  // the first added
    EXPECT_EQ(layers.Item(1)->Symbol()->Color, fills[1]);
    EXPECT_EQ(layers.Item(0)->Symbol()->Color, fills[2]);

    // A point layer keeps the colour its symbol had before Add.
    auto points = std::make_shared<MapLayer>(open(dir.path(), "nha"));
    const int32_t pointColour = points->Symbol()->Color;
    layers.Add(points);
    EXPECT_EQ(points->Symbol()->Color, pointColour);
    auto chosen = polygons();
    // A layer whose fill was changed before Add keeps that colour.
    chosen->Symbol()->Color = moGreen;
    layers.Add(chosen);
    EXPECT_EQ(chosen->Symbol()->Color, moGreen);

    // the fill of a removed layer is the first free one again
    ASSERT_TRUE(layers.Remove(3));  // the second polygon layer
    layers.Add(polygons());
    EXPECT_EQ(layers.Item(0)->Symbol()->Color, fills[1]);
    // the free fills in order; with every fill shown, the next in turn by the
    // number of layers already there
    for (size_t i = 3; i < fills.size(); ++i) {
        layers.Add(polygons());
        EXPECT_EQ(layers.Item(0)->Symbol()->Color, fills[i]);
    }
    // Every fill is now in use. Count after this add is the number of fills plus 3, so (Count − 1)
    // modulo the number of fills is 2 for any list length, and the layer gets fills[2].
    layers.Add(polygons());
    EXPECT_EQ(layers.Item(0)->Symbol()->Color, fills[static_cast<size_t>(layers.Count() - 1) % fills.size()]);
}

TEST(MapLayer, DefaultSymbolFollowsTheShapeType) {
    TempDir dir;
    writeParcels(dir.path());
    writeShapefile(dir.path(), "nha", wkbPoint, {{"ID", OFTInteger, 5}}, {{"POINT(0.5 0.5)", {1}}});
    writeShapefile(dir.path(), "duong", wkbLineString, {{"ID", OFTInteger, 5}}, {{"LINESTRING(0 0,1 1)", {1}}});
    // The symbol type follows the dataset's shape type: fill for polygons, point for points, line
    // for lines.
    EXPECT_EQ(MapLayer(open(dir.path(), "thua")).Symbol()->SymbolType, moFillSymbol);
    EXPECT_EQ(MapLayer(open(dir.path(), "nha")).Symbol()->SymbolType, moPointSymbol);
    EXPECT_EQ(MapLayer(open(dir.path(), "duong")).Symbol()->SymbolType, moLineSymbol);
    // A layer without a dataset still has a symbol but gives no records and no renderer.
    MapLayer blank;
    EXPECT_TRUE(blank.Symbol());
    EXPECT_FALSE(blank.Records());
    EXPECT_FALSE(blank.Renderer());
    EXPECT_EQ(blank.LayerType(), moMapLayer);
}

// --- editing ---

// Reads a shapefile back through OGR alone: the values of one field as text and
// the number of shapes, so that a test sees what is on disk.
struct OnDisk {
    // values holds one text per feature, with "<null>" for an unset or null field. wkt holds one
    // text per feature, empty when there is no geometry.
    std::vector<std::string> values;
    std::vector<std::string> wkt;
};
// If the file cannot be opened, an empty OnDisk comes back, and tests comparing sizes or elements
// then fail.
OnDisk readBack(const fs::path& shp, const char* field) {
    const char* options[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr ds(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR, nullptr, options, nullptr));
    OnDisk out;
    if (!ds) return out;
    OGRLayer* layer = ds->GetLayer(0);
    // The field index is looked up once, so every feature is read at the same column.
    const int index = layer->GetLayerDefn()->GetFieldIndex(field);
    for (auto& f : *layer) {
        out.values.push_back(f->IsFieldSetAndNotNull(index) ? f->GetFieldAsString(index) : "<null>");
        const OGRGeometry* g = f->GetGeometryRef();
        out.wkt.push_back(g ? g->exportToWkt() : "");
    }
    return out;
}

void expectInStep(const fs::path& shp, size_t records) {
    // check() counts the .shp shapes and the .dbf records. Both must equal `records`, so that the
    // three files stay paired.
    auto files = ShapefileFiles::check(shp);
    ASSERT_TRUE(files) << files.error();
    EXPECT_EQ(files->shapes, records);
    EXPECT_EQ(files->dbfRecords, records);
}

TEST(Editing, EditAndUpdateWriteTheFileWithTcvnBytesUnchanged) {
    TempDir dir;
    writeParcels(dir.path());
    const std::string owner = "Tr\xdfn Th\xdf B\xb8";  // TCVN3 bytes, not UTF-8
    {
        MapLayer layer(open(dir.path(), "thua"));
        auto records = layer.Records();
        records->MoveFirst();
        records->MoveNext();
        ASSERT_TRUE(records->Edit());
        ASSERT_TRUE(records->Fields()("tenchu").setValue(owner));
        // A real value into the integer field is rounded.
        ASSERT_TRUE(records->Fields()("SHTHUA").setValue(12.5));  // halves to even: 12
        // Text into a real field is parsed as a number.
        ASSERT_TRUE(records->Fields()("DIENTICH").setValue("7.25"));
        ASSERT_TRUE(records->Update());
        ASSERT_TRUE(records->StopEditing());
        // After StopEditing, the record set shows the written owner bytes exactly and the rounded
        // "12".
        EXPECT_EQ(records->Fields()("TENCHU").ValueAsString(), owner);
        EXPECT_EQ(records->Fields()("SHTHUA").ValueAsString(), "12");
    }
    const OnDisk disk = readBack(dir.path() / "thua.shp", "TenChu");
    ASSERT_EQ(disk.values.size(), 5u);
    EXPECT_EQ(disk.values[1], owner);
    // Record 0 was not edited, so its owner bytes must be unchanged on disk.
    EXPECT_EQ(disk.values[0], "Nguy\xd4n V\xa8n A");
    EXPECT_EQ(readBack(dir.path() / "thua.shp", "SHTHUA").values[1], "12");
    EXPECT_EQ(readBack(dir.path() / "thua.shp", "DIENTICH").values[1], "7.25");
    expectInStep(dir.path() / "thua.shp", 5);
}

TEST(Editing, BadValuesAreRefusedAndChangeNothing) {
    TempDir dir;
    writeParcels(dir.path());
    MapLayer layer(open(dir.path(), "thua"));
    auto records = layer.Records();
    // setValue is refused before Edit.
    EXPECT_FALSE(records->Fields()("SHTHUA").setValue(int32_t{3}));  // not editing
    ASSERT_TRUE(records->Edit());
    // 123456 has six digits for a width of 5. 1e12 is above the 32-bit limit of 2147483647. 1e12
    // with two decimals takes 16 characters where DIENTICH allows 12. FeatureId cannot be set.
    const struct {
        const char* field;
        Value value;
    } cases[] = {
        {"SHTHUA", Value("7A")},           // not a number
        {"SHTHUA", Value(123456.0)},       // wider than 5 digits
        {"SHTHUA", Value(1e12)},           // past 32 bits
        {"KH2003", Value("ABCDEFGHIJK")},  // 11 characters into 10
        {"DIENTICH", Value(1e12)},         // 12 characters wide at most
        {"FeatureId", Value(int32_t{9})}, {"NOSUCH", Value(int32_t{1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const Status refused = records->Fields()(c.field).setValue(c.value);
        EXPECT_FALSE(refused);
        // Only an unknown field is reported as Missing. Every other refusal is ValueRejected and
        // names the layer's .shp, even for a value bound for the .dbf.
        if (refused.kind() != ErrorKind::Missing) {  // a field that is not there belongs to no file
            EXPECT_EQ(refused.kind(), ErrorKind::ValueRejected) << refused.error();
            EXPECT_EQ(refused.file(), "thua.shp");
        }
    }
    // The Shape pseudo-field refuses a point for a polygon layer with the same kind of error.
    const Status refused = records->Fields()("Shape").setShape(Point{1, 1});  // a point into a polygon layer
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.kind(), ErrorKind::ValueRejected);
    ASSERT_TRUE(records->Update());  // nothing pending: the record written as it was
    // The record set is released before OGR reads the file back.
    records.reset();
    // None of the refused values reached the file. The empty text of parcel 3 reads back as null,
    // the same as parcel 2's blank.
    EXPECT_EQ(readBack(dir.path() / "thua.shp", "KH2003").values,
              (std::vector<std::string>{"LUC", "ONT", "<null>", "<null>", "CLN"}));
    EXPECT_EQ(readBack(dir.path() / "thua.shp", "SHTHUA").values[0], "10");
}

TEST(Editing, FailedWriteIsReportedAndMemoryKeepsTheStoredValue) {
    TempDir dir;
    writeParcels(dir.path());
    MapLayer layer(open(dir.path(), "thua"));
    // The .dbf is removed after the open. Edit and setValue still work in memory, and only Update
    // meets the missing file.
    fs::remove(dir.path() / "thua.dbf");  // the table is gone by the time of the edit
    auto records = layer.Records();
    ASSERT_TRUE(records->Edit());
    ASSERT_TRUE(records->Fields()("KH2003").setValue("BHK"));
    const Status written = records->Update();
    EXPECT_FALSE(written);
    // The failure is Unwritable and is reported against the .shp.
    EXPECT_NE(written.error().find("thua"), std::string::npos) << written.error();
    EXPECT_EQ(written.kind(), ErrorKind::Unwritable);
    EXPECT_EQ(written.file(), "thua.shp");
    // The edit stays pending after the failed write.
    EXPECT_EQ(records->EditMode(), moEditInProgress);  // still pending: the caller may retry or cancel
    // CancelUpdate drops the pending value, and the field reads the stored "LUC" again.
    records->CancelUpdate();
    EXPECT_EQ(records->Fields()("KH2003").ValueAsString(), "LUC");
}

TEST(Editing, AddNewAppendsToAllThreeFiles) {
    TempDir dir;
    writeParcels(dir.path());
    MapLayer layer(open(dir.path(), "thua"));
    {
        auto records = layer.Records();
        // The new record gets the next feature id after 0 to 4, which is 5.
        ASSERT_TRUE(records->AddNew());
        ASSERT_TRUE(records->Fields()("Shape").setShape(Polygon({{20, 20}, {21, 20}, {21, 21}, {20, 21}})));
        ASSERT_TRUE(records->Fields()("SHTHUA").setValue(int32_t{99}));
        ASSERT_TRUE(records->Update());
        EXPECT_EQ(records->featureId(), 5u);
        EXPECT_EQ(records->Fields()("SHTHUA").ValueAsString(), "99");
        ASSERT_TRUE(records->AddNew());  // no shape: a null shape keeps the files paired
        ASSERT_TRUE(records->Fields()("KH2003").setValue("ONT"));
        ASSERT_TRUE(records->Update());
        // Two added records make 7.
        EXPECT_EQ(records->Count(), 7);
        // released without StopEditing
    }
    // The record set was dropped without StopEditing, yet the files hold 7 shapes and 7 records.
    // Each Update had already written to disk.
    expectInStep(dir.path() / "thua.shp", 7);
    const OnDisk disk = readBack(dir.path() / "thua.shp", "SHTHUA");
    EXPECT_EQ(disk.values[5], "99");
    EXPECT_EQ(disk.wkt[6], "");
    // The new square is searchable at once: its centre (20.5, 20.5) finds feature 5.
    auto found = layer.SearchShape(Point{20.5, 20.5}, moPointInPolygon);
    ASSERT_TRUE(found);
    EXPECT_EQ(ids(*found.value()), (std::vector<FeatureId>{5}));
}

TEST(Editing, NewShapeIsWrittenAndSearchedAtItsNewPlace) {
    TempDir dir;
    writeParcels(dir.path());
    auto dataset = open(dir.path(), "thua");
    MapLayer layer(dataset);
    auto records = layer.Records();
    ASSERT_TRUE(records->Edit());
    // Removing x 0.5–2 from parcel 0's unit square leaves x 0–0.5, of area 0.5.
    auto cut = records->shape().Difference(Rectangle{0.5, 2, 2, -1});
    ASSERT_TRUE(cut);
    ASSERT_TRUE(records->Fields()("shape").setShape(cut.value()));
    ASSERT_TRUE(records->Update());
    ASSERT_TRUE(records->StopEditing());
    EXPECT_DOUBLE_EQ(records->shape().Area(), 0.5);
    // (0.75, 0.5) lay in the part removed, so it finds nothing. (0.25, 0.5) is still inside and
    // finds parcel 0.
    EXPECT_EQ(ids(*layer.SearchShape(Point{0.75, 0.5}, moPointInPolygon).value()), (std::vector<FeatureId>{}));
    EXPECT_EQ(ids(*layer.SearchShape(Point{0.25, 0.5}, moPointInPolygon).value()), (std::vector<FeatureId>{0}));

    // a second connection to the unchanged file shares the edited dataset
    EXPECT_EQ(open(dir.path(), "THUA"), dataset);
    // a fresh read of the files gives the new shape
    TempDir copy;
    // The copy is opened in another folder, so it is read from disk rather than shared with the
    // edited dataset.
    for (const char* f : {"thua.shp", "thua.shx", "thua.dbf"}) fs::copy_file(dir.path() / f, copy.path() / f);
    auto fresh = open(copy.path(), "thua");
    ASSERT_TRUE(fresh);
    EXPECT_DOUBLE_EQ(MapLayer(fresh).Records()->shape().Area(), 0.5);
}

TEST(Editing, ShortTableIsFilledRecordByRecord) {
    // The export's set: copied shapes and a template table with no records.
    TempDir dir;
    writeParcels(dir.path(), "src");
    // The template is written with the parcel fields and no rows, giving a .dbf of 0 records. It
    // is then paired with the five shapes of src.
    writeShapefile(dir.path(), "tpl", wkbPolygon, kParcelFields, {});
    fs::copy_file(dir.path() / "src.shp", dir.path() / "TD1.shp");
    fs::copy_file(dir.path() / "src.shx", dir.path() / "TD1.shx");
    fs::copy_file(dir.path() / "tpl.dbf", dir.path() / "TD1.dbf");
    auto dataset = open(dir.path(), "TD1");
    ASSERT_TRUE(dataset);
    EXPECT_NE(dataset->warning().find("0 records for the 5 shapes"), std::string::npos);
    MapLayer layer(dataset);
    auto records = layer.Records();
    // All five shapes are features, and their fields read null until records exist.
    EXPECT_EQ(records->Count(), 5);
    EXPECT_TRUE(records->Fields()("SHTHUA").Value().isNull());

    // a shape cannot go in while shapes wait for their records
    ASSERT_TRUE(records->AddNew());
    ASSERT_TRUE(records->Fields()("Shape").setShape(Rectangle{50, 51, 51, 50}));
    // With shapes still waiting for records, an added record that carries a shape is refused.
    // CancelUpdate then drops it.
    EXPECT_FALSE(records->Update());
    records->CancelUpdate();

    // An added record without a shape fills the first shape lacking a record. The ids come out 0
    // to 4 in turn.
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(records->AddNew());
        ASSERT_TRUE(records->Fields()("SHTHUA").setValue(int32_t{n}));
        ASSERT_TRUE(records->Update());
        EXPECT_EQ(records->featureId(), static_cast<FeatureId>(n - 1));
    }
    records.reset();
    expectInStep(dir.path() / "TD1.shp", 5);
    // Once the table has a record for each shape, the warning is gone.
    EXPECT_TRUE(dataset->warning().empty());
    EXPECT_EQ(readBack(dir.path() / "TD1.shp", "SHTHUA").values, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // The shapes were left untouched: they match src's feature by feature.
    EXPECT_EQ(readBack(dir.path() / "TD1.shp", "SHTHUA").wkt, readBack(dir.path() / "src.shp", "SHTHUA").wkt);
}

// --- records marked deleted ---

void markDeleted(const fs::path& dbf, size_t record) {
    // The mark is made on the .dbf alone, and the .shp and .shx are left as written.
    const Status marked = land::testing::markDbfRecordDeleted(dbf, record);
    ASSERT_TRUE(marked.ok()) << marked.error();
}

// The SHTHUA of each feature with the left edge of its shape: a record and a
// shape of different record numbers would show as a wrong pair.
std::vector<std::pair<std::string, double>> pairs(MapLayer& layer) {
    // A feature with an empty shape is recorded with left edge -1.
    std::vector<std::pair<std::string, double>> out;
    auto records = layer.Records();
    for (records->MoveFirst(); !records->Eof(); records->MoveNext())
        out.emplace_back(records->Fields()("SHTHUA").ValueAsString(),
                         records->shape().isEmpty() ? -1.0 : records->shape().Extent().Left);
    return out;
}

using Pairs = std::vector<std::pair<std::string, double>>;

// A record marked deleted is not a feature: the others open, each with the
// shape of its own record number, wherever the deleted ones lie.
TEST(DeletedRecords, AreNoFeaturesAndTheRestPairByRecordNumber) {
    // Deleting record 1 drops the pair ("11", 1). The others keep their own shapes, ("", 2) and so
    // on, rather than moving up by one.
    const struct {
        const char* what;
        std::vector<size_t> deleted;
        Pairs expected;  // SHTHUA and left edge of parcels 0..4 (10, 11, Null, 0, 7 at x 0, 1, 2, 3, 10)
    } cases[] = {
        {"the first", {0}, {{"11", 1}, {"", 2}, {"0", 3}, {"7", 10}}},
        {"one in the middle", {1}, {{"10", 0}, {"", 2}, {"0", 3}, {"7", 10}}},
        {"the last", {4}, {{"10", 0}, {"11", 1}, {"", 2}, {"0", 3}}},
        {"two apart", {1, 3}, {{"10", 0}, {"", 2}, {"7", 10}}},
        {"all", {0, 1, 2, 3, 4}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeParcels(dir.path());
        // Records are marked after writing and before the byte snapshot. The check then covers
        // only the open and the reads.
        for (size_t r : c.deleted) markDeleted(dir.path() / "thua.dbf", r);
        const auto before = folderBytes(dir.path());
        std::string error;
        auto dataset = open(dir.path(), "thua", &error);
        ASSERT_TRUE(dataset) << error;
        MapLayer layer(dataset);
        EXPECT_EQ(pairs(layer), c.expected);
        EXPECT_EQ(layer.Records()->Count(), static_cast<int>(c.expected.size()));
        // a deleted parcel is not found where it lies
        auto found = layer.SearchShape(Point{1.5, 0.5}, moPointInPolygon);
        ASSERT_TRUE(found);
        const bool secondDeleted = std::find(c.deleted.begin(), c.deleted.end(), size_t{1}) != c.deleted.end();
        EXPECT_EQ(found.value()->Count(), secondDeleted ? 0 : 1);
        EXPECT_EQ(folderBytes(dir.path()), before);  // opening changes nothing
    }
}

// Edits go to the record of the feature edited, new records after the last
// one; the deleted record stays in the file, marked, where it was.
TEST(DeletedRecords, EditsWriteTheRightRecordAndKeepTheMark) {
    TempDir dir;
    writeParcels(dir.path());
    markDeleted(dir.path() / "thua.dbf", 1);
    MapLayer layer(open(dir.path(), "thua"));
    {
        auto records = layer.Records();
        records->MoveFirst();
        records->MoveNext();  // parcel 2: feature 1, record 2
        ASSERT_TRUE(records->Edit());
        ASSERT_TRUE(records->Fields()("SHTHUA").setValue(int32_t{42}));
        ASSERT_TRUE(records->Update());
        ASSERT_TRUE(records->AddNew());
        ASSERT_TRUE(records->Fields()("Shape").setShape(Polygon({{20, 20}, {21, 20}, {21, 21}, {20, 21}})));
        ASSERT_TRUE(records->Fields()("SHTHUA").setValue(int32_t{99}));
        ASSERT_TRUE(records->Update());
        EXPECT_EQ(records->featureId(), 4u);
    }
    EXPECT_EQ(pairs(layer), (Pairs{{"10", 0}, {"42", 2}, {"0", 3}, {"7", 10}, {"99", 20}}));
    // The deleted record is still counted in the file and still marked at index 1. That makes 6
    // shapes and 6 records with the added one.
    auto files = ShapefileFiles::check(dir.path() / "thua.shp", true);
    ASSERT_TRUE(files) << files.error();
    EXPECT_EQ(files->shapes, 6u);
    EXPECT_EQ(files->dbfRecords, 6u);
    EXPECT_EQ(files->deletedRecords, (std::vector<size_t>{1}));
    // read afresh from the files: the same features
    TempDir copy;
    // Reading the copied files afresh must give the same pairs, so the mapping of features to
    // records comes from the files and not from memory.
    for (const char* f : {"thua.shp", "thua.shx", "thua.dbf"}) fs::copy_file(dir.path() / f, copy.path() / f);
    MapLayer fresh(open(copy.path(), "thua"));
    EXPECT_EQ(pairs(fresh), pairs(layer));
}

// A table short of records with one marked deleted: that shape is no feature,
// the shapes past the table's end still are, and a new record goes to the
// first of them.
TEST(DeletedRecords, ShortTableSkipsTheDeletedShapeOnly) {
    TempDir dir;
    writeParcels(dir.path(), "src");
    // The template's two rows both use the unit square at the origin. Only their .dbf records are
    // used, paired with src's five shapes.
    writeShapefile(
        dir.path(), "tpl", wkbPolygon, kParcelFields,
        {{squareWkt(0, 0, 1, 1), {1, 10, 1.5, "LUC", ""}}, {squareWkt(0, 0, 1, 1), {1, 11, 1.0, "ONT", ""}}});
    fs::copy_file(dir.path() / "src.shp", dir.path() / "TD1.shp");
    fs::copy_file(dir.path() / "src.shx", dir.path() / "TD1.shx");
    fs::copy_file(dir.path() / "tpl.dbf", dir.path() / "TD1.dbf");
    markDeleted(dir.path() / "TD1.dbf", 0);
    auto dataset = open(dir.path(), "TD1");
    ASSERT_TRUE(dataset);
    MapLayer layer(dataset);
    // Record 0 is deleted, so shape 0 is no feature. Shape 1 pairs with record 1 ("11"). Shapes 2
    // to 4 lie past the table's end and read blank.
    EXPECT_EQ(pairs(layer), (Pairs{{"11", 1}, {"", 2}, {"", 3}, {"", 10}}));
    auto records = layer.Records();
    ASSERT_TRUE(records->AddNew());
    ASSERT_TRUE(records->Fields()("SHTHUA").setValue(int32_t{12}));
    ASSERT_TRUE(records->Update());
    // The new record goes to shape 2, the first past the table, which is feature 1.
    EXPECT_EQ(records->featureId(), 1u);
    EXPECT_EQ(pairs(layer), (Pairs{{"11", 1}, {"12", 2}, {"", 3}, {"", 10}}));
}

// --- DGN ---

TEST(Dgn, DrawingOpensReadOnly) {
    TempDir dir;
    {
        // GDALAllRegister must run before the DGN driver can be found by name.
        GDALAllRegister();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("DGN");
        ASSERT_TRUE(driver);
        // The three zeros and GDT_Unknown are how GDAL creates a vector-only dataset.
        GDALDatasetUniquePtr ds(driver->Create((dir.path() / "Ban.dgn").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->CreateLayer("elements", nullptr, wkbUnknown, nullptr);
        ASSERT_TRUE(layer);
        for (const char* wkt :
             {"POLYGON((0 0,0 10,10 10,10 0,0 0))", "POLYGON((20 0,20 10,30 10,30 0,20 0))", "LINESTRING(0 0,30 10)"}) {
            OGRFeatureUniquePtr f(OGRFeature::CreateFeature(layer->GetLayerDefn()));
            OGRGeometry* g = nullptr;
            OGRGeometryFactory::createFromWkt(wkt, nullptr, &g);
            // The feature takes ownership of g.
            f->SetGeometryDirectly(g);
            ASSERT_EQ(layer->CreateFeature(f.get()), OGRERR_NONE);
        }
    }
    const auto before = folderBytes(dir.path());
    DataConnection connection;
    // With the "[CAD]" prefix on the folder, the connection finds the .dgn drawing. The name may
    // be given in any case and with or without its extension.
    connection.Database = "[CAD]" + dir.path().string();
    ASSERT_TRUE(connection.Connect());
    auto dataset = connection.FindGeoDataset("BAN.DGN");
    ASSERT_TRUE(dataset) << connection.lastError();
    EXPECT_TRUE(connection.FindGeoDataset("ban"));
    EXPECT_TRUE(dataset->readOnly());
    // The drawing holds two polygons and a line, and its shape type is reported as polygon.
    EXPECT_EQ(dataset->shapeType(), moShapeTypePolygon);
    MapLayer layer(dataset);
    auto records = layer.Records();
    EXPECT_EQ(records->Count(), 3);
    EXPECT_TRUE(records->Fields()("Level").exists());
    // (25, 5) lies only in the second polygon, x 20–30, which is feature 1.
    EXPECT_EQ(ids(*layer.SearchShape(Point{25, 5}, moPointInPolygon).value()), (std::vector<FeatureId>{1}));
    // Edit and AddNew are both refused as ReadOnly, naming the drawing.
    for (const Status& refused : {records->Edit(), records->AddNew()}) {
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.kind(), ErrorKind::ReadOnly);
        EXPECT_EQ(refused.file(), "Ban.dgn");
    }
    EXPECT_EQ(folderBytes(dir.path()), before);
    // The line from (0, 0) to (30, 10) and the second polygon reach x 30, which is the layer's
    // right edge.
    EXPECT_NEAR(layer.Extent().Right, 30, 1e-6);
}

// A drawing of lines and line strings is read from its bytes: every feature,
// shape and field must be what GDAL reads from the same drawing.
TEST(Dgn, LinesReadFromTheBytesAreThoseGdalReads) {
    const struct {
        const char* what;
        std::vector<const char*> options;
        const char* wkt;  // a line of each feature, in turn
    } cases[] = {
        {"plain", {}, "LINESTRING(0 0,30 10)"},
        {"metres in millimetres from an origin",
         {"MASTER_UNIT_NAME=m", "SUB_UNIT_NAME=mm", "SUB_UNITS_PER_MASTER_UNIT=1000", "UOR_PER_SUB_UNIT=1",
          "ORIGIN=-546000,-2289000,0"},
         "LINESTRING(549276.164 2299257.318,549277.511 2299258.665,549290.5 2299260.25)"},
        {"3D", {"3D=YES", "UOR_PER_SUB_UNIT=10"}, "LINESTRING Z(5 5 1.5,7.25 9.5 2,8 1 0.5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path path = dir.path() / "lines.dgn";
        {
            GDALAllRegister();
            CPLStringList options;
            for (const char* o : c.options) options.AddString(o);
            GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("DGN")->Create(
                path.c_str(), 0, 0, 0, GDT_Unknown, options.List()));
            ASSERT_TRUE(ds);
            OGRLayer* layer = ds->CreateLayer("elements", nullptr, wkbUnknown, nullptr);
            // Each feature moves the first point right by i·0.125 and down by i, so no two are
            // alike. Every third one, starting at i 0, is cut to two points, making 14 two-point
            // lines among the 40.
            for (int i = 0; i < 40; ++i) {
                OGRFeatureUniquePtr f(OGRFeature::CreateFeature(layer->GetLayerDefn()));
                OGRGeometry* g = nullptr;
                OGRGeometryFactory::createFromWkt(c.wkt, nullptr, &g);
                g->toLineString()->setPoint(0, g->toLineString()->getX(0) + i * 0.125, g->toLineString()->getY(0) - i);
                if (i % 3 == 0) g->toLineString()->setNumPoints(2);  // a line as well as line strings
                f->SetGeometryDirectly(g);
                f->SetField("Level", i % 63);
                f->SetField("ColorIndex", (i * 7) % 256);
                f->SetField("Weight", i % 32);
                f->SetField("Style", i % 8);
                f->SetField("GraphicGroup", i * 3);
                ASSERT_EQ(layer->CreateFeature(f.get()), OGRERR_NONE);
            }
        }
        auto opened = GeoDataset::openDgn(path);
        ASSERT_TRUE(opened) << opened.error();
        const FeatureTable& table = *opened.value()->features();
        std::vector<double> xy;
        // storedCoordinates on feature 0 reports a line.
        EXPECT_EQ(table.storedCoordinates(0, xy), GeometrySource::Stored::Line);  // read from the bytes
        EXPECT_EQ(opened.value()->shapeType(), moShapeTypeLine);

        const char* drivers[] = {"DGN", nullptr};
        GDALDatasetUniquePtr gdal(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr));
        OGRLayer* layer = gdal->GetLayer(0);
        size_t f = 0;
        // The loop ends when GetNextFeature returns null. The unique pointer frees each feature.
        while (OGRFeatureUniquePtr feature{layer->GetNextFeature()}) {
            SCOPED_TRACE(f);
            ASSERT_LT(f, table.size());
            // Every field is compared through ogrValue with the table's own type for that column,
            // so a value read another way shows as a mismatch.
            for (size_t i = 0; i < table.fields().size(); ++i)
                EXPECT_EQ(table.value(f, static_cast<int>(i)),
                          ogrValue(*feature, static_cast<int>(i), table.fields()[i].type))
                    << table.fields()[i].name;
            GeosGeometryPtr expected = geosOf(*feature->GetGeometryRef());
            // Exact equality with tolerance 0 requires the same vertices in the same order. The Z
            // check also catches a 2D line in the 3D case.
            EXPECT_EQ(GEOSEqualsExact_r(geosContext(), table.geometry(f), expected.get(), 0), 1);
            EXPECT_EQ(GEOSHasZ_r(geosContext(), table.geometry(f)), GEOSHasZ_r(geosContext(), expected.get()));
            ++f;
        }
        // GDAL's count must match the table's.
        EXPECT_EQ(f, table.size());
    }
}

// --- bad input ---

// Each failure also carries its kind and the file it concerns, for the
// window's sentence.
TEST(BadInput, EachGetsAClearErrorAndLosesNothing) {
    const struct {
        const char* what;
        void (*spoil)(const fs::path& dir);
        const char* error;
        ErrorKind kind;
        const char* file;
    } cases[] = {
        {"missing .shx", [](const fs::path& d) { fs::remove(d / "thua.shx"); }, "thua.shx", ErrorKind::Missing,
         "thua.shx"},
        {"missing .dbf", [](const fs::path& d) { fs::remove(d / "thua.dbf"); }, "thua.dbf", ErrorKind::Missing,
         "thua.dbf"},
        {"truncated .shp",
         [](const fs::path& d) { fs::resize_file(d / "thua.shp", fs::file_size(d / "thua.shp") - 20); }, "truncated",
         ErrorKind::Damaged, "thua.shp"},
        {"truncated .dbf",
         [](const fs::path& d) { fs::resize_file(d / "thua.dbf", fs::file_size(d / "thua.dbf") - 30); }, "truncated",
         ErrorKind::Damaged, "thua.dbf"},
        {"empty .shp", [](const fs::path& d) { fs::resize_file(d / "thua.shp", 0); }, "empty", ErrorKind::Damaged,
         "thua.shp"},
        {"not a shapefile", [](const fs::path& d) { std::ofstream(d / "thua.shp") << std::string(400, 'x'); },
         "not a shapefile", ErrorKind::Damaged, "thua.shp"},
        {"truncated .shx", [](const fs::path& d) { fs::resize_file(d / "thua.shx", 104); }, "thua.shx",
         ErrorKind::Damaged, "thua.shx"},
        {"not a dBASE table", [](const fs::path& d) { fs::resize_file(d / "thua.dbf", 20); },
         "thua.dbf is not a dBASE table", ErrorKind::Damaged, "thua.dbf"},
        {"no such file", [](const fs::path& d) { fs::remove(d / "thua.shp"); }, "There is no thua.shp",
         ErrorKind::Missing, "thua.shp"},
        {".dbf with more records than shapes",
         [](const fs::path& d) {
             // The index is cut to three 8-byte entries. Its file length at byte 24 is rewritten
             // in 16-bit words, big-endian, so 124 bytes become 62 words. The header then agrees
             // with the shorter file while the .dbf still holds 5 records.
             fs::resize_file(d / "thua.shx", 100 + 8 * 3);  // an index of three shapes
             std::fstream shx(d / "thua.shx", std::ios::in | std::ios::out | std::ios::binary);
             const unsigned char words[4] = {0, 0, 0, (100 + 8 * 3) / 2};
             shx.seekp(24);
             shx.write(reinterpret_cast<const char*>(words), 4);
         },
         "5 records for the 3 shapes", ErrorKind::Damaged, "thua.dbf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeParcels(dir.path());
        c.spoil(dir.path());
        const auto before = folderBytes(dir.path());
        DataConnection connection;
        connection.Database = dir.path().string();
        ASSERT_TRUE(connection.Connect());
        // The open must fail. lastFailure() carries the text, kind and file checked below.
        EXPECT_FALSE(connection.FindGeoDataset("thua"));
        const Status& failure = connection.lastFailure();
        EXPECT_NE(failure.error().find(c.error), std::string::npos) << failure.error();
        EXPECT_EQ(failure.kind(), c.kind);
        EXPECT_EQ(failure.file(), c.file);
        // A failed open must leave the damaged files exactly as they were.
        EXPECT_EQ(folderBytes(dir.path()), before);
    }
}

TEST(BadInput, ShortTableOpensWithAWarningAndIsLeftAsItIs) {
    TempDir dir;
    writeParcels(dir.path());
    writeShapefile(dir.path(), "three", wkbPolygon, kParcelFields,
                   {{squareWkt(0, 0, 1, 1), {1, 1, 1.0, "A", "a"}},
                    {squareWkt(0, 0, 1, 1), {1, 2, 1.0, "B", "b"}},
                    {squareWkt(0, 0, 1, 1), {1, 3, 1.0, "C", "c"}}});
    // The .dbf of three rows replaces the parcels' one, leaving 5 shapes with 3 records.
    fs::copy_file(dir.path() / "three.dbf", dir.path() / "thua.dbf", fs::copy_options::overwrite_existing);
    const auto before = folderBytes(dir.path());
    auto dataset = open(dir.path(), "thua");
    ASSERT_TRUE(dataset);
    EXPECT_NE(dataset->warning().find("3 records for the 5 shapes"), std::string::npos);
    auto records = MapLayer(dataset).Records();
    // Shapes 3 and 4 have no record, so their fields read as empty text.
    EXPECT_EQ(column(*records, "KH2003"), (std::vector<std::string>{"A", "B", "C", "", ""}));
    records->MoveFirst();
    // Four moves from the first record land on shape 4.
    for (int i = 0; i < 4; ++i) records->MoveNext();
    ASSERT_TRUE(records->Edit());
    ASSERT_TRUE(records->Fields()("KH2003").setValue("X"));
    // Edit and setValue succeed, but Update is refused. The byte check shows that nothing was
    // written, the missing records included.
    EXPECT_FALSE(records->Update());  // shape 4 has no record to write into
    records.reset();
    EXPECT_EQ(folderBytes(dir.path()), before);
}

TEST(BadInput, PathWithNonAsciiBytesWorks) {
    TempDir dir;
    const fs::path folder = dir.path() / "X\xb7 \xae\xb5ng";  // TCVN3 bytes: not valid UTF-8
    fs::create_directory(folder);
    writeParcels(folder, "th\xad\xa9");
    // Only the ASCII letters change case. The other bytes must match as they are.
    auto dataset = open(folder, "TH\xad\xa9");  // ASCII letters in another case
    ASSERT_TRUE(dataset);
    auto records = MapLayer(dataset).Records();
    EXPECT_EQ(records->Count(), 5);
    ASSERT_TRUE(records->Edit());
    ASSERT_TRUE(records->Fields()("KH2003").setValue("BHK"));
    // StopEditing writes the pending value without an Update. The file holds "BHK" while the
    // record set is still alive.
    ASSERT_TRUE(records->StopEditing());
    EXPECT_EQ(readBack(folder / "th\xad\xa9.shp", "KH2003").values[0], "BHK");
}

}  // namespace
}  // namespace land::map
