// The database check, the overlap check of two parcel files and the KORAD
// parcel-shapefile export, called as their windows call them: each report or
// set compared byte for byte, and their failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "common/map/data/data_connection.h"
#include "common/map/data/geo_dataset.h"
#include "common/map/data/set_swap.h"
#include "common/map/shapefile/shapefile_files.h"
#include "common/testing/child_process.h"
#include "common/testing/fault_files.h"
#include "common/testing/file_bytes.h"
#include "common/testing/number_cells.h"
#include "common/testing/required.h"
#include "common/parcel_key.h"
#include "common/testing/temp_dir.h"
#include "common/values.h"
#include "landdesk/checks/database_check.h"
#include "landdesk/checks/korad_export.h"
#include "landdesk/checks/overlap_check.h"
#include "landdesk/checks/tests/check_files.h"
#include "samples/samplecommune.h"

namespace land::desk {
namespace {

namespace fs = std::filesystem;
using land::testing::fileBytes;
using land::testing::FixtureCell;
using land::testing::FixtureField;
using land::testing::folderNames;
using land::testing::inChild;

struct ChecksFixture : ::testing::Test {
    land::testing::TempDir dir;
    std::string folder = dir.path().string();

    std::string report(const char* name) { return fileBytes(fs::path(folder) / name); }
};

// ---- numbers past the range of a number, and cells without one ----

using land::testing::kNumberCells;
using land::testing::kNumberFields;
using land::testing::NumberCell;
using land::testing::NumberField;

void writeNumberTable(const std::string& path, const std::vector<FixtureField>& fields, const NumberField& kind,
                      const std::vector<land::testing::FixtureRow>& rows,
                      const std::vector<std::tuple<size_t, std::string, std::string>>& cells) {
    const Status written = land::testing::writeNumberTable(path, wkbPolygon, fields, kind, rows, cells);
    ASSERT_TRUE(written.ok()) << written.error();
}

// ---- the database check ----

struct DatabaseCheck : ChecksFixture {
    // The check of the parcel table `name` (sheet, number, area, land use per
    // row), as the main window runs it on the file opened last: the report.
    std::string check(const std::string& name, const std::vector<std::vector<FixtureCell>>& rows) {
        test::writeParcelTable(folder + "/" + name, rows);
        auto done = runDatabaseCheck(folder + "/" + name, folder, name);
        EXPECT_TRUE(done.ok()) << done.error();
        if (done) {
            EXPECT_EQ(done.value(), folder);
        }
        return report(kDatabaseCheckReport);
    }
};

TEST_F(DatabaseCheck, NumbersBothPartsInOneSequence) {
    // Three duplicate groups, then two incomplete parcels; parcel 4/0 is both
    // duplicated and incomplete and so stands in both parts.
    const std::string text = check("thua.shp", {{1, 5, 10.0, "LUC"},
                                                {1, 5, 11.0, "LUC"},
                                                {2, 9, 20.5, "ONT"},
                                                {2, 9, 20.5, "ONT"},
                                                {2, 9, 20.5, "ONT"},
                                                {4, 0, 3.0, "CLN"},
                                                {4, 0, 3.0, "CLN"},
                                                {5, 3, 7.0, ""}});
    // The area and land use of a group are one of its rows'.
    EXPECT_TRUE(text ==
                    "STT\tShbando\tShThua\tDienTich \tMDSD2003\tSoLanThuaTrung"
                    "\r\n0\t1\t5\t11\tLUC\t2\r\n1\t2\t9\t20.5\tONT\t3\r\n2\t4\t0\t3\tCLN\t2"
                    "\r\n3\t4\t0\t3\tCLN\r\n4\t4\t0\t3\tCLN\r\n5\t5\t3\t7\t" ||
                text ==
                    "STT\tShbando\tShThua\tDienTich \tMDSD2003\tSoLanThuaTrung"
                    "\r\n0\t1\t5\t10\tLUC\t2\r\n1\t2\t9\t20.5\tONT\t3\r\n2\t4\t0\t3\tCLN\t2"
                    "\r\n3\t4\t0\t3\tCLN\r\n4\t4\t0\t3\tCLN\r\n5\t5\t3\t7\t")
        << text;
}

TEST_F(DatabaseCheck, WithoutDuplicatesStartsTheIncompleteLinesAtZeroAndReplacesTheReport) {
    std::ofstream(fs::path(folder) / kDatabaseCheckReport) << "an earlier, longer report of another day";
    // Blank cells read as 0 and the empty text.
    EXPECT_EQ(
        check("thua.shp",
              {{1, 1, 10.0, "LUC"}, {1, std::monostate{}, 4.0, "LUC"}, {1, 2, std::monostate{}, std::monostate{}}}),
        "STT\tShbando\tShThua\tDienTich \tMDSD2003\tSoLanThuaTrung"
        "\r\n0\t1\t0\t4\tLUC\r\n1\t1\t2\t0\t");
}

TEST_F(DatabaseCheck, CountsPastSixteenBits) {
    std::vector<std::vector<FixtureCell>> rows(33000, {1, 0, 1.0, "LUC"});
    test::writeParcelTable(folder + "/lon.shp", rows);
    const auto text = databaseCheckReport(folder + "/lon.dbf", "lon");
    ASSERT_TRUE(text) << text.error();
    EXPECT_TRUE(text->starts_with(
        "STT\tShbando\tShThua\tDienTich \tMDSD2003\tSoLanThuaTrung\r\n0\t1\t0\t1\tLUC\t33000\r\n1\t1\t0\t1\tLUC\r\n"));
    EXPECT_TRUE(text->ends_with("\r\n33000\t1\t0\t1\tLUC")) << text->substr(text->size() - 40);
}

// A table without the fields the check reads (a houses file) is said in one
// Vietnamese sentence naming the fields it lacks.
TEST_F(DatabaseCheck, ATableWithoutTheCheckedFieldsIsNamedInVietnamese) {
    test::writeFixture(folder + "/nha.shp", wkbPolygon, {{"SHBANDO", OFTInteger, 5}, {"SOTANG", OFTInteger, 3}},
                       test::squares({{1, 2}}));
    auto done = runDatabaseCheck(folder + "/nha.shp", folder, "nha.shp");
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error(),
              "Không kiểm tra được nha.dbf: bảng không có trường SHTHUA, DIENTICH, KH2003 mà việc "
              "kiểm tra cần");
}

// A parcel number past the range of a number, or without one, is neither
// parcel 1 nor 12 nor 0 (GDAL's parse gives 1 for "1e5" and "1e400" in a
// whole-number field, 1 for "1d5" and 12 for "12x" in any): no duplicate
// and no parcel without a number is made of it. "1e5" is 100000.
TEST_F(DatabaseCheck, ANumberIsReadByTheValueRulesInEveryKindOfField) {
    const std::string header = "STT\tShbando\tShThua\tDienTich \tMDSD2003\tSoLanThuaTrung";
    for (const NumberField& kind : kNumberFields) {
        for (const NumberCell& c : kNumberCells) {
            SCOPED_TRACE(std::string(kind.name) + " " + c.cell);
            const std::string path = folder + "/t.shp";
            writeNumberTable(
                path,
                {{"SHBANDO", OFTInteger, 5},
                 {"SHTHUA", OFTInteger, -1},
                 {"DIENTICH", OFTReal, 12, 1},
                 {"KH2003", OFTString, 10}},
                kind,
                test::squares({{1, 1, 1.0, "LUC"}, {1, 12, 1.0, "LUC"}, {1, 7, 1.0, "LUC"}, {1, 100000, 1.0, "LUC"}}),
                {{2, "SHTHUA", c.cell}});
            auto done = runDatabaseCheck(path, folder, "t.shp");
            ASSERT_TRUE(done.ok()) << done.error();
            // "1e5" and "1d5" are the parcel 100000 written beside them
            const std::string expected = c.fault == NumberFault::None && kind.type != OFTString
                                             ? header + "\r\n0\t1\t100000\t1\tLUC\t2"
                                             : header;
            EXPECT_EQ(report(kDatabaseCheckReport), expected);
        }
    }
}

// ---- the overlap check ----

struct OverlapCheck : ChecksFixture {
    std::shared_ptr<map::MapLayer> layer(const std::string& path) {
        map::DataConnection cn;
        cn.Database = fs::path(path).parent_path().string();
        EXPECT_TRUE(cn.Connect());
        auto ds = cn.FindGeoDataset(fs::path(path).filename().string());
        EXPECT_TRUE(ds) << cn.lastError();
        return std::make_shared<map::MapLayer>(ds);
    }
    // The report of the parcel files `a` against `b` with the tolerance, as the window gets it.
    std::string run(const std::string& a, const std::string& b, double tolerance) {
        auto result = overlapReport(*layer(a), *layer(b), tolerance);
        EXPECT_TRUE(result.ok()) << result.error();
        return result ? result->text : std::string();
    }
    std::string file(const std::string& name, const std::vector<std::array<double, 6>>& parcels) {
        test::writeSurvey(folder + "/" + name, parcels);
        return folder + "/" + name;
    }
};

const std::string kOverlapHeader = "ShBanDo1\tShThua1\tShBando2\tShthua2\tDientich";

TEST_F(OverlapCheck, ABowTieIsMeasuredByItsTwoLobes) {
    test::writeFixture(
        folder + "/a.shp", wkbPolygon, {{"SHBANDO", OFTInteger}, {"SHTHUA", OFTInteger}},
        {{"POLYGON ((0 0,10 10,10 0,0 10,0 0))", {1, 1}}, {land::testing::squareWkt(20, 0, 30, 10), {1, 2}}});
    const std::string b = file("b.shp", {{0, 0, 10, 10, 2, 1}, {25, 0, 35, 10, 2, 2}});
    EXPECT_EQ(run(folder + "/a.shp", b, 0.1), kOverlapHeader + "\r\n1\t1\t2\t1\t50\r\n1\t2\t2\t2\t50");
}

TEST_F(OverlapCheck, ARingThatRepeatsAPointIsMeasuredAsItsShape) {
    const char* square = "POLYGON ((0 0,0 10,10 10,10 0,0 0))";
    const char* repeating = "POLYGON ((5 -5,5 5,15 5,15 5,5 -5))";  // a triangle of 50 m², (15 5) twice
    const char* small = "POLYGON ((6 2,6 4,8 4,8 2,6 2))";          // inside the triangle
    const struct {
        const char *first, *second;
        std::string line;
    } cases[] = {
        {square, repeating, "\r\n1\t1\t1\t2\t25"},    {repeating, square, "\r\n1\t1\t1\t2\t25"},
        {small, repeating, "\r\n1\t1\t1\t2\t4"},      {repeating, small, "\r\n1\t1\t1\t2\t4"},
        {repeating, repeating, "\r\n1\t1\t1\t2\t50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " against " + c.second);
        const std::vector<FixtureField> fields{{"SHBANDO", OFTInteger, 5}, {"SHTHUA", OFTInteger, 6}};
        test::writeFixture(folder + "/a.shp", wkbPolygon, fields, {{c.first, {1, 1}}});
        test::writeFixture(folder + "/b.shp", wkbPolygon, fields, {{c.second, {1, 2}}});
        EXPECT_EQ(run(folder + "/a.shp", folder + "/b.shp", 0.1), kOverlapHeader + c.line);
    }
}

TEST_F(OverlapCheck, TheAreaIsRoundedOnTheValueOfTheDoubleItself) {
    // 1 x 1.115 measures the double nearest 1.115, which lies below the half:
    // 1.11, not the 1.12 that rounding 111.5 would give; likewise 2.675.
    const struct {
        double height;
        const char* area;
    } cases[] = {{1.115, "1.11"}, {2.675, "2.67"}, {1.125, "1.12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const std::string a = file("a.shp", {{0, 0, 1, c.height, 1, 1}});
        const std::string b = file("b.shp", {{0, 0, 1, c.height, 1, 2}});
        EXPECT_EQ(run(a, b, 0.1), kOverlapHeader + "\r\n1\t1\t1\t2\t" + c.area);
    }
}

// Keys are made of finite numbers only: two parcels whose numbers are past
// the range are not taken for one (both keys infinite), and the same parcel
// in both files is not reported against itself (its key NaN); a number that
// holds none is compared as written and named so.
TEST_F(OverlapCheck, AParcelWithoutANumberIsKeyedAndNamedAsWritten) {
    for (const NumberField& kind : kNumberFields) {
        for (const NumberCell& c : kNumberCells) {
            SCOPED_TRACE(std::string(kind.name) + " " + c.cell);
            const std::vector<FixtureField> fields{{"SHBANDO", OFTInteger, -1}, {"SHTHUA", OFTInteger, -1}};
            // 1/cell against 2/cell (70 m²), and cell/-1e400 against itself
            writeNumberTable(
                folder + "/a.shp", fields, kind,
                {{land::testing::squareWkt(0, 0, 10, 10), {1, 1}}, {land::testing::squareWkt(100, 0, 110, 10), {1, 2}}},
                {{0, "SHTHUA", c.cell}, {1, "SHBANDO", c.cell}, {1, "SHTHUA", "-1e400"}});
            writeNumberTable(
                folder + "/b.shp", fields, kind,
                {{land::testing::squareWkt(3, 0, 13, 10), {2, 1}}, {land::testing::squareWkt(100, 0, 110, 10), {2, 2}}},
                {{0, "SHTHUA", c.cell}, {1, "SHBANDO", c.cell}, {1, "SHTHUA", "-1e400"}});
            const std::string shown = c.fault == NumberFault::None && kind.type != OFTString ? "100000" : c.cell;
            EXPECT_EQ(run(folder + "/a.shp", folder + "/b.shp", 0.1),
                      kOverlapHeader + "\r\n1\t" + shown + "\t2\t" + shown + "\t70");
        }
    }
}

TEST(OverlapCheckOfTheSampleCommune, TheReportIsTheSameOnOneThreadAndManyAndItsAreasAreGeos) {
    land::testing::TempDir dir;
    samples::CommuneOptions options;
    options.parcels = 1500;
    ASSERT_TRUE(samples::writeCommune(options, dir.path().string()));
    map::DataConnection cn;
    cn.Database = dir.path().string();
    ASSERT_TRUE(cn.Connect());
    map::MapLayer first(cn.FindGeoDataset("parcels")), second(cn.FindGeoDataset("parcels2"));
    auto one = overlapReport(first, second, 0.1, {}, 1);
    auto many = overlapReport(first, second, 0.1, {}, 8);
    ASSERT_TRUE(one && many);
    EXPECT_EQ(one->text, many->text);
    EXPECT_GT(std::count(one->text.begin(), one->text.end(), '\n'), 5);
    // Every common area agrees with GEOS's overlay to 1e-9 relative (slivers
    // of 1e-8 m² that GEOS leaves between neighbours aside).
    auto records = first.Records();
    int compared = 0, overlapping = 0;
    for (records->MoveFirst(); !records->Eof(); records->MoveNext()) {
        const map::Shape s1 = records->shape();
        auto found = second.SearchShape(s1, map::moExtentOverlap).value();
        for (found->MoveFirst(); !found->Eof(); found->MoveNext()) {
            const map::Shape s2 = found->shape();
            const auto expected = geosCommonArea(map::geosContext(), s1.geos(), s2.geos());
            const auto area = commonArea(map::geosContext(), s1.geos(), s2.geos());
            ASSERT_TRUE(area && expected);
            EXPECT_NEAR(*area, *expected, std::max(1e-9 * *expected, 1e-8)) << s1.toWkt() << "\n" << s2.toWkt();
            ++compared;
            overlapping += *expected > 1 ? 1 : 0;
        }
    }
    EXPECT_GT(overlapping, 1500);
    EXPECT_GT(compared, 1500);
}

// ---- the KORAD export ----

struct KoradExport : ChecksFixture {
    std::string program = folder + "/program";
    KoradExport() {
        fs::create_directories(program + "/DATA");
        EXPECT_TRUE(writeKoradTemplate(program + "/DATA/TD.dbf"));
    }
    std::string moren(const std::string& path, const std::vector<std::vector<FixtureCell>>& rows) {
        test::writeMoren(path, rows);
        return path;
    }
    // Exports `source` as TD<code> into the program folder, as the window
    // does, expecting it done.
    KoradExportResult runDone(const std::string& source, const char* code) {
        auto done = exportKoradMap(source, code, program);
        EXPECT_TRUE(done.ok()) << done.error();
        return done ? done.value() : KoradExportResult{};
    }
    // The records of TD<code>.dbf as "ID ThuaID XaID ShBando SHThua DienTich KH2003" lines.
    std::vector<std::string> records(const std::string& code) {
        return test::tableRecords(program + "/TD" + code + ".dbf", folder + "/lone-" + code);
    }
};

TEST_F(KoradExport, RunsOfBdIdAndTheKeyOfThePart) {
    const struct {
        std::vector<int> ids;
        size_t records;
    } cases[] = {{{5, 5, 7}, 2}, {{5, 7, 5}, 3}, {{-1}, 0}, {{}, 0}};
    for (const auto& c : cases) {
        std::vector<std::vector<FixtureCell>> rows;
        for (int id : c.ids) rows.push_back({id, "3", "17", 1.0, "LUC"});
        runDone(moren(folder + "/m.shp", rows), "12345");
        EXPECT_EQ(records("12345").size(), c.records) << c.ids.size();
    }
    runDone(moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC"}}), "12345");
    EXPECT_EQ(records("12345").front(), "1.000 450030017 12345.000 3.000 17.000 1.000 LUC");
}

TEST_F(KoradExport, AKeyOutsideThirtyTwoBitsIsLeftBlankAndCounted) {
    const auto done =
        runDone(moren(folder + "/m.shp", {{1, "999999", "1", 1.0, "LUC"}, {2, "3", "17", 1.0, "LUC"}}), "12345");
    EXPECT_EQ(done.records, 2);
    EXPECT_EQ(done.withoutKey, 1);
    EXPECT_EQ(records("12345"), (std::vector<std::string>{"1.000 - 12345.000 999999.000 1.000 1.000 LUC",
                                                          "2.000 450030017 12345.000 3.000 17.000 1.000 LUC"}));
}

// A MOREN table without a field the export reads is named with the field in
// Vietnamese; the database's words ("Item cannot be found ...") are the log's.
TEST_F(KoradExport, ATableWithoutAFieldTheExportReadsNamesItInVietnamese) {
    const std::vector<FixtureField> all{{"BdID", OFTInteger},
                                        {"SoTo", OFTString, 10},
                                        {"SoThua", OFTString, 10},
                                        {"DienTich", OFTReal, 12},
                                        {"LoaiDat", OFTString, 40}};
    for (size_t left = 0; left < all.size(); ++left) {
        const std::string name = all[left].name;
        SCOPED_TRACE(name);
        std::vector<FixtureField> fields = all;
        fields.erase(fields.begin() + static_cast<long>(left));
        std::vector<FixtureCell> cells{1, "3", "17", 1.0, "LUC"};
        cells.erase(cells.begin() + static_cast<long>(left));
        const std::string source = folder + "/m" + std::to_string(left) + ".shp";
        test::writeFixture(source, wkbPolygon, fields, test::squares({cells}));
        const auto done = exportKoradMap(source, "12345", program);
        ASSERT_FALSE(done.ok());
        EXPECT_EQ(done.error(), "Bảng " + folder + "/m" + std::to_string(left) + ".dbf: không có trường " + name);
        EXPECT_NE(done.status().reason().find("Item cannot be found"), std::string::npos) << done.status().reason();
    }
}

// The export reads every number by the value rules: "1e5" and "1d5" are
// 100000 in any kind of field; a number past the range, or a numeric cell
// without a number, stops the export naming the row, the field and the value as the
// cell holds it, never a key or a cell of 0, of its first digits or of "inf".
TEST_F(KoradExport, ANumberWithoutAFiniteValueStopsTheExportNamingIt) {
    for (const NumberField& kind : kNumberFields) {
        for (const char* column : {"SoTo", "SoThua", "DienTich"}) {
            for (const NumberCell& c : kNumberCells) {
                SCOPED_TRACE(std::string(kind.name) + " " + column + " " + c.cell);
                const std::string source = folder + "/m.shp";
                std::vector<FixtureField> fields{{"BdID", OFTInteger},
                                                 {"SoTo", OFTString, -1},
                                                 {"SoThua", OFTString, -1},
                                                 {"DienTich", OFTReal, -1},
                                                 {"LoaiDat", OFTString, 40}};
                writeNumberTable(source, fields, kind, test::squares({{1, 3, 17, 1.0, "LUC"}, {2, 3, 18, 2.0, "ONT"}}),
                                 {{1, column, c.cell}});
                for (const char* ext : {".shp", ".shx", ".dbf"}) fs::remove(program + "/TD12345" + ext);
                auto done = exportKoradMap(source, "12345", program);
                // a text field's text is the number it begins with: "12x" is 12, "inf" 0
                if (kind.type == OFTString && c.fault == NumberFault::NotANumber) {
                    ASSERT_TRUE(done.ok()) << done.error();
                    EXPECT_EQ(records("12345").size(), 2u);
                    continue;
                }
                if (c.fault != NumberFault::None) {
                    ASSERT_FALSE(done.ok());
                    EXPECT_EQ(done.error(), "Bảng " + folder + "/m.dbf: dòng 2, trường " + column + " " +
                                                NumberFaultText(c.cell, c.fault) + ".");
                    EXPECT_FALSE(fs::exists(program + "/TD12345.dbf"));
                    continue;
                }
                ASSERT_TRUE(done.ok()) << done.error();
                const std::string second = records("12345").at(1);
                const auto key = [](double sheet, double parcel) {
                    return std::to_string(ThuaID(12345, sheet, parcel).value());
                };
                const std::map<std::string, std::string> expected{
                    {"SoTo", "2.000 " + key(100000, 18) + " 12345.000 100000.000 18.000 2.000 ONT"},
                    {"SoThua", "2.000 " + key(3, 100000) + " 12345.000 3.000 100000.000 2.000 ONT"},
                    {"DienTich", "2.000 450030018 12345.000 3.000 18.000 100000.000 ONT"}};
                EXPECT_EQ(second, expected.at(column));
            }
        }
    }
}

// A number the template's field cannot hold as it is (a real field too narrow
// for its digits, a whole-number field past 32 bits) is never cut or clamped:
// the export stops naming the record, the number and the field, and writes no
// table. The widest number that fits is written as it is.
TEST_F(KoradExport, ANumberTheTemplatesFieldCannotHoldStopsTheExportNeverCut) {
    const struct {
        const char* column;
        const char* cell;
        bool wholeNumbers;  // the template's SHThua is N 9,0 rather than N 19,3
        const char* stopped;
    } cases[] = {
        {"DienTich", "1e16", false, "số 1E+16 không vừa trường DienTich"},  // 21 characters for 19
        {"SoTo", "1e16", false, "số 1E+16 không vừa trường ShBando"},
        {"SoThua", "-1e15", false, "số -1E+15 không vừa trường SHThua"},
        {"DienTich", "999999999999999", false, nullptr},  // 19 characters
        {"SoThua", "3e9", true, "số 3000000000 không vừa trường SHThua"},
        {"SoThua", "2147483647", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.cell + (c.wholeNumbers ? ", N 9,0" : ""));
        if (c.wholeNumbers) {
            const Status written = land::testing::writeShapefile(program + "/DATA/TD.dbf", wkbNone,
                                                                 {{"ID", OFTReal, 19, 3},
                                                                  {"ThuaID", OFTInteger, 11},
                                                                  {"XaID", OFTReal, 19, 3},
                                                                  {"ShBando", OFTReal, 19, 3},
                                                                  {"SHThua", OFTInteger, 9},
                                                                  {"DienTich", OFTReal, 19, 3},
                                                                  {"KH2003", OFTString, 20}},
                                                                 {});
            ASSERT_TRUE(written.ok()) << written.error();
        }
        const std::string source = folder + "/m.shp";
        writeNumberTable(source,
                         {{"BdID", OFTInteger},
                          {"SoTo", OFTString, 20},
                          {"SoThua", OFTString, 20},
                          {"DienTich", OFTString, 20},
                          {"LoaiDat", OFTString, 40}},
                         kNumberFields[3], test::squares({{1, 3, 17, 1.0, "LUC"}, {2, 3, 18, 2.0, "ONT"}}),
                         {{1, c.column, c.cell}});
        for (const char* ext : {".shp", ".shx", ".dbf"}) fs::remove(program + "/TD12345" + ext);
        auto done = exportKoradMap(source, "12345", program);
        if (!c.stopped) {
            ASSERT_TRUE(done.ok()) << done.error();
            const std::string second = records("12345").at(1);
            EXPECT_NE(second.find(std::string(" ") + c.cell + (c.wholeNumbers ? " " : ".000 ")), std::string::npos)
                << second;
            continue;
        }
        ASSERT_FALSE(done.ok());
        EXPECT_EQ(done.error(), std::string("Không ghi được bản ghi 2 (BdID 2): ") + c.stopped + " của bảng mẫu.");
        EXPECT_FALSE(fs::exists(program + "/TD12345.dbf"));
    }
}

TEST_F(KoradExport, ASourceAlreadyInThePlaceOfTheTargetKeepsItsShapes) {
    const std::string src = moren(program + "/TD12345.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}});
    const std::string shapes = fileBytes(src), index = fileBytes(program + "/TD12345.shx");
    runDone(src, "12345");
    EXPECT_EQ(fileBytes(program + "/TD12345.shp"), shapes);
    EXPECT_EQ(fileBytes(program + "/TD12345.shx"), index);
    EXPECT_EQ(records("12345").size(), 2u);
}

// The export stopped after each step of its swap, as a crash stops it: the
// set then opens wholly earlier or wholly new, and the next export leaves
// nothing beside the set.
TEST_F(KoradExport, AnExportStoppedAfterAnyStepOfItsSwapLeavesTheEarlierSetOrTheNewOne) {
    const std::string earlier =
        moren(folder + "/earlier.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}});
    const std::string later = moren(folder + "/later.shp", {{4, "5", "1", 2.0, "CLN"}});
    const std::string set = program + "/TD12345";
    const auto bytes = [&] {
        return std::vector<std::string>{fileBytes(set + ".shp"), fileBytes(set + ".shx"), fileBytes(set + ".dbf")};
    };
    ASSERT_TRUE(exportKoradMap(later, "12345", program).ok());
    const auto laterBytes = bytes();
    const auto names = folderNames(program);
    const struct {
        const char* step;
        bool isNew;
    } cases[] = {
        {"flushed", false},
        {"recorded", true},
        {"renamed TD12345.shp", true},
        {"renamed TD12345.shx", true},
        {"renamed TD12345.dbf", true},
        {"folders flushed", true},
        {"journal removed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(exportKoradMap(earlier, "12345", program).ok());
        const auto earlierBytes = bytes();
        EXPECT_EQ(inChild([&] {
                      map::setSwapSeam([&](std::string_view done) {
                          if (done == c.step) ::_exit(42);
                      });
                      return std::string(exportKoradMap(later, "12345", program).ok() ? "done" : "failed");
                  }).outcome(),
                  "exit 42");
        auto opened = map::GeoDataset::openShapefile(set + ".shp");
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(bytes(), c.isNew ? laterBytes : earlierBytes);
        EXPECT_FALSE(fs::exists(map::setSwapJournal(set + ".shp")));
        ASSERT_TRUE(exportKoradMap(later, "12345", program).ok());
        EXPECT_EQ(bytes(), laterBytes);
        EXPECT_EQ(folderNames(program), names);
    }
}

// Another program appends a parcel in place to the source while the export
// copies it (between its .shx and its table): the export reads the source
// whole, as an opening does, so that the shapes and the records it writes
// are of one version of the source.
TEST_F(KoradExport, AnExportDuringAnAppendInPlaceReadsItsSourceWhole) {
    const std::string src = moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}});
    bool appended = false;
    map::setSwapSeam([&](std::string_view step) {
        if (step != "copied TD12345.shx" || appended) return;
        appended = true;
        auto source = map::GeoDataset::openShapefile(src);
        ASSERT_TRUE(source.ok()) << source.error();
        const auto added = source.value()->writeRecord(
            source.value()->features()->size(),
            {map::Value(int32_t{3}), map::Value("3"), map::Value("19"), map::Value(1.0), map::Value("CLN")},
            map::Polygon({{50, 0}, {50, 1}, {51, 1}, {51, 0}}));
        EXPECT_TRUE(added.ok()) << added.status().error();
    });
    runDone(src, "12345");
    map::setSwapSeam({});
    ASSERT_TRUE(appended);
    auto files = map::ShapefileFiles::check(program + "/TD12345.shp");
    ASSERT_TRUE(files.ok()) << files.error();
    EXPECT_EQ(files->shapes, 3u);
    EXPECT_EQ(records("12345").size(), 3u);
}

// The export writes its own set and nothing else: another commune's set, and
// hidden folders named like a set's, whatever they hold, stay as they are.
TEST_F(KoradExport, AnExportLeavesEverythingButItsOwnSetAsItIs) {
    const std::string src = moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}});
    ASSERT_TRUE(exportKoradMap(moren(folder + "/other.shp", {{7, "1", "1", 3.0, "CLN"}}), "99999", program).ok());
    for (const char* code : {"99999", "12345"}) {
        const fs::path work = program + "/.TD" + code + "-aB3xY9";
        fs::create_directories(work / "old");
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            std::ofstream(work / ("TD" + std::string(code) + ext)) << "new " << ext;
            std::ofstream(work / "old" / ("TD" + std::string(code) + ext)) << "old " << ext;
        }
    }
    const auto before = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(program))
            if (e.is_regular_file() && e.path().filename().string().rfind("TD12345.", 0) != 0)
                files[fs::relative(e.path(), program).string()] = fileBytes(e.path());
        return files;
    };
    const auto others = before();
    ASSERT_TRUE(exportKoradMap(src, "12345", program).ok());
    EXPECT_EQ(before(), others);
    EXPECT_EQ(fileBytes(program + "/TD12345.shp"), fileBytes(src));
    EXPECT_EQ(records("99999"), std::vector<std::string>{"7.000 990010001 99999.000 1.000 1.000 3.000 CLN"});
    EXPECT_EQ(records("12345").size(), 2u);
}

// The spatial indexes beside the replaced set describe the old shapes: the
// export removes them beside the set and beside the files its links point
// to, and keeps the projection and code page. GDAL's box query then finds
// every feature of the new set.
TEST_F(KoradExport, AnExportRemovesTheSpatialIndexesOfTheSetItReplaces) {
    const std::string earlier =
        moren(folder + "/earlier.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}});
    std::vector<std::vector<FixtureCell>> rows;
    for (int i = 1; i <= 30; ++i) rows.push_back({i, "3", std::to_string(i), 1.0, "LUC"});
    const std::string later = moren(folder + "/later.shp", rows);
    const fs::path set = program + "/TD12345", store = folder + "/store";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "plain");
        ASSERT_TRUE(exportKoradMap(earlier, "12345", program).ok());
        std::vector<fs::path> stems{set};
        if (linked) {
            fs::create_directories(store);
            for (const char* ext : {".shp", ".shx", ".dbf"}) {
                fs::rename(fs::path(set).replace_extension(ext), store / ("real" + std::string(ext)));
                fs::create_symlink(store / ("real" + std::string(ext)), fs::path(set).replace_extension(ext));
            }
            stems.push_back(store / "real");
        }
        for (const fs::path& stem : stems) {
            ASSERT_TRUE(land::testing::writeSpatialIndex(fs::path(stem).replace_extension(".shp")).ok());
            std::ofstream(fs::path(stem).replace_extension(".sbn")) << "old shapes";
            std::ofstream(fs::path(stem).replace_extension(".SBX")) << "old shapes";
            std::ofstream(fs::path(stem).replace_extension(".prj")) << "VN-2000";
            std::ofstream(fs::path(stem).replace_extension(".cpg")) << "1258";
        }
        ASSERT_TRUE(exportKoradMap(later, "12345", program).ok());
        for (const fs::path& stem : stems) {
            const std::string name = stem.filename().string();
            std::set<std::string> expected{name + ".cpg", name + ".dbf", name + ".prj", name + ".shp", name + ".shx"};
            if (stem == set) expected.insert("DATA");
            EXPECT_EQ(folderNames(stem.parent_path().string()), expected);
            EXPECT_EQ(land::testing::featuresInBox(fs::path(stem).replace_extension(".shp"), -1, 0.5, 100, 2), 30);
        }
        fs::remove_all(store);
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            fs::remove(fs::path(set).replace_extension(ext));
    }
}

// A write that fails says why, in one line naming the file, and leaves the
// earlier set and nothing beside it.
struct FailingWrite : KoradExport {
    std::string source() {
        std::vector<std::vector<FixtureCell>> rows;
        for (int i = 1; i <= 300; ++i) rows.push_back({i, "3", std::to_string(i), 1.0, "LUC"});
        return moren(folder + "/m.shp", rows);
    }
    // What a window says of the failure: the file it names, the kind and the system's reason.
    static std::string said(const Status& failure) {
        return failure.file() + (failure.kind() == ErrorKind::Unwritable ? " cannot be written: " : " fails: ") +
               failure.reason();
    }
    std::vector<std::string> setBytes(const std::string& programFolder) {
        const std::string set = programFolder + "/TD12345";
        return {fileBytes(set + ".shp"), fileBytes(set + ".shx"), fileBytes(set + ".dbf")};
    }
};

// A program folder the user may not write: the export runs in a child that
// gives up root, whose writes the modes refuse.
TEST_F(FailingWrite, AProgramFolderTheUserMayNotWrite) {
    const std::string src = source();
    ASSERT_TRUE(exportKoradMap(src, "12345", program).ok());
    const auto earlier = setBytes(program);
    const auto names = folderNames(program);
    fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    ::chmod(program.c_str(), 0555);
    const auto end = inChild([&] {
        if (::getuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            return std::string("cannot give up root: ") + std::strerror(errno);
        auto exported = exportKoradMap(src, "12345", program);
        return exported ? std::string("done") : said(exported.status());
    });
    ::chmod(program.c_str(), 0755);
    if (end.said.starts_with("cannot give up root")) LAND_CANNOT_SET_UP(end.said);
    EXPECT_EQ(end.outcome(), "TD12345.shp cannot be written: " + std::string(std::strerror(EACCES)));
    EXPECT_EQ(setBytes(program), earlier);
    EXPECT_EQ(folderNames(program), names);
}

// A full disk: the program folder on a small file system of its own, seen by
// this test's thread, which runs the export and then reads what it left.
TEST_F(FailingWrite, AFullDisk) {
    land::testing::SmallDisk disk(1 << 20);
    if (!disk.whyUnavailable().empty()) LAND_CANNOT_SET_UP("no small disk: " + disk.whyUnavailable());
    const std::string src = source();
    const std::string small = (disk.path() / "program").string();
    fs::create_directories(small + "/DATA");
    fs::copy_file(program + "/DATA/TD.dbf", small + "/DATA/TD.dbf");
    ASSERT_TRUE(exportKoradMap(src, "12345", small).ok());
    const auto earlier = setBytes(small);
    const auto names = folderNames(small);
    disk.fillLeaving(0);
    auto exported = exportKoradMap(src, "12345", small);
    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(said(exported.status()), "TD12345.shp cannot be written: " + std::string(std::strerror(ENOSPC)));
    EXPECT_EQ(setBytes(small), earlier);
    EXPECT_EQ(folderNames(small), names);
}

}  // namespace
}  // namespace land::desk
