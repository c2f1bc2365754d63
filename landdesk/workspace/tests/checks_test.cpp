// The three checks and exports of the Utilities and Tools menus, driven
// through the main window: the database check, the overlap check of two parcel
// files and the KORAD parcel-shapefile export, each with its report or files
// compared byte for byte and its failures.
#include <QLineEdit>
#include <QProgressBar>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "common/map/data/data_connection.h"
#include "common/map/data/geo_dataset.h"
#include "common/map/data/set_swap.h"
#include "common/ui/error_text.h"
#include "common/testing/file_bytes.h"
#include "common/testing/temp_dir.h"
#include "landdesk/checks/database_check.h"
#include "landdesk/workspace/frm_create_korad_map.h"
#include "landdesk/workspace/frm_overlay.h"
#include "landdesk/checks/korad_export.h"
#include "landdesk/checks/overlap_check.h"
#include "landdesk/workspace/tests/frm_main_fixture.h"
#include "samples/samplecommune.h"

namespace land::desk {
namespace {

namespace fs = std::filesystem;
using land::testing::fileBytes;
using land::testing::FixtureCell;
using land::testing::FixtureField;
using land::testing::FixtureRow;
using land::testing::squareWkt;

// Converts a UTF-8 literal to a QString; the expected messages carry Vietnamese letters, so the
// source bytes are read as UTF-8.
QString u(const char* text) { return QString::fromUtf8(text); }

// The window a menu has just shown.
template <class W>
W& loaded(W* window) {
    // A null pointer means the menu handler did not load its form; throwing ends the test with
    // that message instead of dereferencing null, and the returned reference lets callers reach
    // the form's controls directly.
    if (!window) throw std::runtime_error("the menu showed no window");
    return *window;
}

// Rows of the given cells, each with a unit square of its own along the x axis.
std::vector<FixtureRow> squares(const std::vector<std::vector<FixtureCell>>& rows) {
    std::vector<FixtureRow> records;
    double x = 0;
    for (const auto& cells : rows) {
        records.push_back({squareWkt(x, 0, x + 1, 1), cells});
        // Stepping x by 2 leaves a gap of one unit between squares, so no two rows touch or
        // overlap: three rows get the squares 0–1, 2–3 and 4–5 on y 0–1.
        x += 2;
    }
    return records;
}

// Adds to the main-window fixture helpers that write a parcel shapefile into the fixture's folder
// and read a report back from that folder as raw bytes.
struct ChecksFixture : test::FrmMainFixture {
    // A parcel table: sheet, number, area, land use per row, each a unit square of its own.
    std::string parcelFile(const std::string& name, const std::vector<std::vector<FixtureCell>>& rows) {
        const std::string path = folder + "/" + name;
        // Field order matches the cell order of each row: an integer sheet of width 5, an integer
        // number of width 6, a real area of width 12 with one decimal, and a land-use text of
        // width 10.
        test::writeShapefile(path, wkbPolygon,
                             {{"SHBANDO", OFTInteger, 5},
                              {"SHTHUA", OFTInteger, 6},
                              {"DIENTICH", OFTReal, 12, 1},
                              {"KH2003", OFTString, 10}},
                             squares(rows));
        return path;
    }
    // Reading raw bytes makes every comparison exact, down to the CRLF line ends, the tabs and the
    // absence of a final line end.
    std::string report(const char* name) { return fileBytes(fs::path(folder) / name); }
};

// ---- the database check ----

TEST_F(ChecksFixture, DatabaseCheckOfACleanTableWritesTheHeaderAloneAndSaysWhere) {
    // Three distinct sheet/number pairs with every field filled give no duplicate and no
    // incomplete parcel, so the report is its header alone.
    openFile(parcelFile("sach.shp", {{7, 1, 100.5, "LUC"}, {7, 2, 80.0, "ONT"}, {8, 1, 12.0, "CLN"}}));
    // The scripted OK answer carries the text the closing box must show: the done message with the
    // folder the report went to.
    script.answerMessageBox(ui::vbOK, QString::fromStdString("Thuc hien xong, File loi ghi tai: " + folder));
    form->mnuDup_Click();
    // The header keeps a space after DienTich and ends without a line end; both are compared
    // exactly as written.
    EXPECT_EQ(report(kDatabaseCheckReport), "STT\tShbando\tShThua\tDienTich \tMDSD2003\tSoLanThuaTrung");
    // The busy indicator was raised exactly once, and its depth is back to zero, so the check
    // leaves no busy state behind.
    EXPECT_EQ(script.busyShown(), 1);
    EXPECT_EQ(script.busyDepth(), 0);
}

// Expected layout: first the duplicate groups, numbered 0 to 2, each with its count in the last
// column; then the incomplete rows, numbered on from 3 without a count. Both rows of 4/0 reappear
// there because number 0 counts as incomplete, and 5/3 does because its land use is empty.
TEST_F(ChecksFixture, DatabaseCheckNumbersBothPartsInOneSequence) {
    // Three duplicate groups, then two incomplete parcels; parcel 4/0 is both
    // duplicated and incomplete and so stands in both parts.
    openFile(parcelFile("thua.shp", {{1, 5, 10.0, "LUC"},
                                     {1, 5, 11.0, "LUC"},
                                     {2, 9, 20.5, "ONT"},
                                     {2, 9, 20.5, "ONT"},
                                     {2, 9, 20.5, "ONT"},
                                     {4, 0, 3.0, "CLN"},
                                     {4, 0, 3.0, "CLN"},
                                     {5, 3, 7.0, ""}}));
    script.answerMessageBox(ui::vbOK, u("Thuc hien xong"));
    form->mnuDup_Click();
    const std::string text = report(kDatabaseCheckReport);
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

TEST_F(ChecksFixture, DatabaseCheckWithoutDuplicatesStartsTheIncompleteLinesAtZeroAndReplacesTheReport) {
    // An older, longer file sits at the report's path; if the new report were written over it in
    // place, the old tail would survive, so the exact comparison below shows that the file is
    // replaced whole.
    std::ofstream(fs::path(folder) / kDatabaseCheckReport) << "an earlier, longer report of another day";
    // Blank cells read as 0 and the empty text.
    openFile(parcelFile(
        "thua.shp",
        {{1, 1, 10.0, "LUC"}, {1, std::monostate{}, 4.0, "LUC"}, {1, 2, std::monostate{}, std::monostate{}}}));
    script.answerMessageBox(ui::vbOK, u("Thuc hien xong"));
    form->mnuDup_Click();
    // With no duplicate group, the incomplete part begins at STT 0. The blank number reads as 0
    // (row 0); the blank area reads as 0 and the blank land use as an empty last column (row 1).
    EXPECT_EQ(report(kDatabaseCheckReport),
              "STT\tShbando\tShThua\tDienTich \tMDSD2003\tSoLanThuaTrung"
              "\r\n0\t1\t0\t4\tLUC\r\n1\t1\t2\t0\t");
}

// 33000 identical rows go past 32767, the largest signed 16-bit value, so the count 33000 and STT
// values up to 33000 only come out right with counters wider than 16 bits.
TEST_F(ChecksFixture, DatabaseCheckCountsPastSixteenBits) {
    std::vector<std::vector<FixtureCell>> rows(33000, {1, 0, 1.0, "LUC"});
    parcelFile("lon.shp", rows);
    // Calls the check directly on the table, without the window, and gets either the report text
    // or an error.
    const auto text = databaseCheckReport(folder + "/lon.dbf", "lon");
    ASSERT_TRUE(text) << text.error();
    // Every row is 1/0: one duplicate group of 33000 at STT 0, then every row again as incomplete
    // (number 0) at STT 1 to 33000, which is why the last line starts with 33000.
    EXPECT_TRUE(text->starts_with(
        "STT\tShbando\tShThua\tDienTich \tMDSD2003\tSoLanThuaTrung\r\n0\t1\t0\t1\tLUC\t33000\r\n1\t1\t0\t1\tLUC\r\n"));
    // On failure the last 40 characters are printed, enough to show the final line.
    EXPECT_TRUE(text->ends_with("\r\n33000\t1\t0\t1\tLUC")) << text->substr(text->size() - 40);
}

TEST_F(ChecksFixture, DatabaseCheckThatCannotWriteItsReportSaysSoAndNeverDone) {
    // A folder at the report's path makes opening the report for writing fail.
    fs::create_directory(fs::path(folder) / kDatabaseCheckReport);  // a folder where the report would go
    openFile(parcelFile("thua.shp", {{1, 1, 10.0, "LUC"}}));
    // The error box is expected to name the report file.
    script.answerMessageBox(ui::vbOK, u(kDatabaseCheckReport));
    form->mnuDup_Click();
    // Checked over every box shown, the done message never appears.
    EXPECT_FALSE(script.shown().join('\n').contains(u("Thuc hien xong")));
}

TEST_F(ChecksFixture, DatabaseCheckOfAFileWithoutTheParcelFieldsFailsBeforeWriting) {
    // The point file's table lacks the sheet, number, area and land-use fields the check reads.
    openFile(points());
    script.answerMessageBox(ui::vbOK, u("nha.dbf"));  // the message names the table it could not check
    form->mnuDup_Click();
    // The check fails before creating the report, so no file is left in the folder.
    EXPECT_FALSE(fs::exists(fs::path(folder) / kDatabaseCheckReport));
    EXPECT_FALSE(script.shown().join('\n').contains(u("Thuc hien xong")));
}

// ---- the overlap check ----

struct OverlapFixture : ChecksFixture {
    // Parcels of one file: (x0, y0, x1, y1, sheet, number); a sheet of -1 is left blank.
    std::string file(const std::string& name, const std::vector<std::array<double, 6>>& parcels) {
        std::vector<FixtureRow> rows;
        for (const auto& p : parcels) {
            // The sheet cell starts blank and the number is always set; the casts truncate the
            // doubles to int.
            FixtureRow row{squareWkt(p[0], p[1], p[2], p[3]), {std::monostate{}, static_cast<int>(p[5])}};
            // Only a sheet of 0 or more is stored, so a negative one leaves the row's SHBANDO
            // empty.
            if (p[4] >= 0) row.cells[0] = static_cast<int>(p[4]);
            rows.push_back(std::move(row));
        }
        const std::string path = folder + "/" + name;
        // Only the two key fields are written, with widths 5 and 6 as in the parcel table.
        test::writeShapefile(path, wkbPolygon, {{"SHBANDO", OFTInteger, 5}, {"SHTHUA", OFTInteger, 6}}, rows);
        return path;
    }
    std::shared_ptr<map::MapLayer> layer(const std::string& name) {
        map::DataConnection cn;
        cn.Database = folder;
        EXPECT_TRUE(cn.Connect());
        auto ds = cn.FindGeoDataset(name);
        EXPECT_TRUE(ds) << cn.lastError();
        return std::make_shared<map::MapLayer>(ds);
    }
    // Each call clicks the menu again and returns the overlay form it loads; tests that need to
    // read the window afresh call it anew.
    FrmOverlay& window() {
        form->mnuOverlay_Click();
        return loaded(forms().frmOverlay.get());
    }
    // Runs Done on the window with the two files and the tolerance text.
    void run(const std::string& a, const std::string& b, const char* tolerance) {
        FrmOverlay& w = window();
        // The first path is padded with spaces, so every run through this helper also relies on
        // the form trimming the path before opening it.
        w.txtSource->setText(QString::fromStdString("  " + a + " "));
        w.TxtDens->setText(QString::fromStdString(b));
        w.TxtEr->setText(u(tolerance));
        // Queues the done box, which names the fixture folder as the place the report was written.
        script.answerMessageBox(ui::vbOK, u("Thực hiện xong, File lỗi ghi tại ") + QString::fromStdString(folder));
        w.cmdOverlay_Click();
    }
};

// The report's first line. Every expected report is this header followed by CRLF-led lines of
// first sheet, first number, second sheet, second number and common area.
const std::string kOverlapHeader = "ShBanDo1\tShThua1\tShBando2\tShthua2\tDientich";

TEST_F(OverlapFixture, DecisionTable) {
    // Worked areas, each strip 10 high: 1/1 and 1/2 share 10 − 9.99 = 0.01 of width, so 0.1; 1/3
    // and 1/4 share 0.011, so 0.11; 1/8 spans 400–430 and meets each of 2/1, 2/2 and 2/3 over 10 ×
    // 10 = 100; 1/9 and 1/10 are 1 high and share widths of 0.125 and 0.375.
    const std::string a = file("a.shp", {
                                            {0, 0, 10, 10, 1, 1},     // shares 0.1 with 1/2
                                            {100, 0, 110, 10, 1, 3},  // shares 0.11 with 1/4
                                            {200, 0, 210, 10, 1, 5},  // the same parcel in both files
                                            {300, 0, 310, 10, 1, 6},  // touches 1/7
                                            {400, 0, 430, 10, 1, 8},  // overlaps three
                                            {500, 0, 501, 1, 1, 9},   // shares 0.125 with 3/1
                                            {600, 0, 601, 1, 1, 10},  // shares 0.375 with 3/2
                                        });
    const std::string b = file("b.shp", {
                                            {9.99, 0, 20, 10, 1, 2},
                                            {109.989, 0, 120, 10, 1, 4},
                                            {200, 0, 210, 10, 1, 5},
                                            {310, 0, 320, 10, 1, 7},
                                            {420, 0, 430, 10, 2, 3},
                                            {400, 0, 410, 10, 2, 1},
                                            {410, 0, 420, 10, 2, 2},
                                            {500.875, 0, 510, 1, 3, 1},
                                            {600.625, 0, 610, 1, 3, 2},
                                        });
    // The three lines of 1/8 follow the order of the second file, where 2/3 is written before 2/1
    // and 2/2.
    const std::string three = "\r\n1\t8\t2\t3\t100\r\n1\t8\t2\t1\t100\r\n1\t8\t2\t2\t100";
    // The expectations show a strict greater-than on the rounded area. With " 0.12 m2", 0.125
    // rounds to 0.12 and is left out while 0.38 stays. "abc" behaves as a tolerance of 0 and drops
    // only the touching pair (area 0) and the pair with the same key, 1/5.
    const struct {
        const char* tolerance;
        std::string lines;
    } cases[] = {
        // 0.1 equals the tolerance: not reported; 0.11 is; 0.125 and 0.375 round to 0.12 and 0.38 (halves to even).
        {"0.1", "\r\n1\t3\t1\t4\t0.11" + three + "\r\n1\t9\t3\t1\t0.12\r\n1\t10\t3\t2\t0.38"},
        {" 0.12 m2", three + "\r\n1\t10\t3\t2\t0.38"},
        {"abc", "\r\n1\t1\t1\t2\t0.1\r\n1\t3\t1\t4\t0.11" + three + "\r\n1\t9\t3\t1\t0.12\r\n1\t10\t3\t2\t0.38"},
        // A negative tolerance reports every candidate of another key, touching ones at 0.
        {"-1", "\r\n1\t1\t1\t2\t0.1\r\n1\t3\t1\t4\t0.11\r\n1\t6\t1\t7\t0" + three +
                   "\r\n1\t9\t3\t1\t0.12\r\n1\t10\t3\t2\t0.38"},
    };
    // The same two files are run under each tolerance, and the report is rewritten each time.
    for (const auto& c : cases) {
        run(a, b, c.tolerance);
        EXPECT_EQ(report(kOverlapReport), kOverlapHeader + c.lines) << "tolerance " << c.tolerance;
    }
    // The progress bar's maximum is the seven parcels of the first file.
    EXPECT_EQ(window().ProgressBar1->maximum(), 7);
}

// Both parcels have number 4 and no sheet. They are reported against each other with empty sheet
// columns, and their common area is 5 × 10 = 50.
TEST_F(OverlapFixture, ParcelsWithoutNumbersAreNeverTheSameParcelAndAnEmptyFirstFileGivesTheHeader) {
    const std::string a = file("a.shp", {{0, 0, 10, 10, -1, 4}});
    const std::string b = file("b.shp", {{5, 0, 15, 10, -1, 4}});
    run(a, b, "0.1");
    EXPECT_EQ(report(kOverlapReport), kOverlapHeader + "\r\n\t4\t\t4\t50");
    const std::string empty = file("empty.shp", {});
    run(empty, b, "0.1");
    EXPECT_EQ(report(kOverlapReport), kOverlapHeader);
    // With no parcel in the first file, the bar's maximum is 1 rather than 0, and its value stays
    // 0.
    EXPECT_EQ(window().ProgressBar1->maximum(), 1);
    EXPECT_EQ(window().ProgressBar1->value(), 0);
}

// The first ring crosses itself at (5 5). Its two triangles measure 25 each, so against the square
// 0–10 the common area is 50, where the shoelace sum of the ring as written would give 0. The
// second pair shares 25–30 × 0–10, also 50.
TEST_F(OverlapFixture, ABowTieIsMeasuredByItsTwoLobes) {
    test::writeShapefile(folder + "/a.shp", wkbPolygon, {{"SHBANDO", OFTInteger}, {"SHTHUA", OFTInteger}},
                         {{"POLYGON ((0 0,10 10,10 0,0 10,0 0))", {1, 1}}, {squareWkt(20, 0, 30, 10), {1, 2}}});
    const std::string b = file("b.shp", {{0, 0, 10, 10, 2, 1}, {25, 0, 35, 10, 2, 2}});
    run(folder + "/a.shp", b, "0.1");
    EXPECT_EQ(report(kOverlapReport), kOverlapHeader + "\r\n1\t1\t2\t1\t50\r\n1\t2\t2\t2\t50");
}

TEST_F(OverlapFixture, ARingThatRepeatsAPointIsMeasuredAsItsShape) {
    const char* square = "POLYGON ((0 0,0 10,10 10,10 0,0 0))";
    const char* repeating = "POLYGON ((5 -5,5 5,15 5,15 5,5 -5))";  // a triangle of 50 m², (15 5) twice
    const char* small = "POLYGON ((6 2,6 4,8 4,8 2,6 2))";          // inside the triangle
    // The triangle has the corners (5 -5), (5 5) and (15 5) and is bounded by y = x − 10. Within
    // the square 0–10 it covers x 5–10 and y 0–5, hence 25. The small square lies wholly inside
    // it, hence 4, and the triangle against itself gives its own 50. Each pair is tried in both
    // orders.
    const struct {
        const char *first, *second;
        std::string line;
    } cases[] = {
        {square, repeating, "\r\n1\t1\t1\t2\t25"},    {repeating, square, "\r\n1\t1\t1\t2\t25"},
        {small, repeating, "\r\n1\t1\t1\t2\t4"},      {repeating, small, "\r\n1\t1\t1\t2\t4"},
        {repeating, repeating, "\r\n1\t1\t1\t2\t50"},
    };
    // Both files are rewritten under the same names for each case, so each run reads only that
    // case's pair.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " against " + c.second);
        const std::vector<FixtureField> fields{{"SHBANDO", OFTInteger, 5}, {"SHTHUA", OFTInteger, 6}};
        test::writeShapefile(folder + "/a.shp", wkbPolygon, fields, {{c.first, {1, 1}}});
        test::writeShapefile(folder + "/b.shp", wkbPolygon, fields, {{c.second, {1, 2}}});
        run(folder + "/a.shp", folder + "/b.shp", "0.1");
        EXPECT_EQ(report(kOverlapReport), kOverlapHeader + c.line);
    }
}

// 1.125 is exact in binary, so it is a true half and rounds to the even 1.12; a square 1 wide has
// its height as its area.
TEST_F(OverlapFixture, TheAreaIsRoundedOnTheValueOfTheDoubleItself) {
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
        run(a, b, "0.1");
        EXPECT_EQ(report(kOverlapReport), kOverlapHeader + "\r\n1\t1\t1\t2\t" + c.area);
    }
}

// Three failures in a row on one window: the report path is a folder; then the second file is left
// at the picker's default text File2; then the tolerance is empty, which asks the user to pick the
// files and give the tolerance again.
TEST_F(OverlapFixture, AReportThatCannotBeWrittenOrAFileThatCannotBeOpenedEndsInAnError) {
    const std::string a = file("a.shp", {{0, 0, 10, 10, 1, 1}});
    fs::create_directory(fs::path(folder) / kOverlapReport);
    FrmOverlay& w = window();
    w.txtSource->setText(QString::fromStdString(a));
    w.TxtDens->setText(QString::fromStdString(a));
    script.answerMessageBox(ui::vbOK, u(kOverlapReport));
    w.cmdOverlay_Click();
    w.TxtDens->setText(u("File2"));
    // Only the OK answer is queued here, with no expected text.
    script.answerMessageBox(ui::vbOK);
    w.cmdOverlay_Click();
    w.TxtEr->clear();
    script.answerMessageBox(ui::vbOK, u("Chọn lại các File và khai báo sai số"));
    w.cmdOverlay_Click();
    // None of the three runs may close with the done message.
    EXPECT_FALSE(script.shown().join('\n').contains(u("Thực hiện xong")));
}

// A file that does not open is told in Vietnamese, naming the file, with the
// component's reason after it; no report is written.
TEST_F(OverlapFixture, AFileThatDoesNotOpenIsToldNamingTheFile) {
    const std::string a = file("a.shp", {{0, 0, 10, 10, 1, 1}});
    // The damaged file's name holds a Vietnamese letter and a space, and the message must carry
    // the name intact.
    const std::string damaged = file("th\u1EEDa 2.shp", {{0, 0, 10, 10, 1, 1}, {20, 0, 30, 10, 1, 2}});
    const std::string table = folder + "/th\u1EEDa 2.dbf";
    // The header still counts two records, which the expected message quotes.
    fs::resize_file(table, fs::file_size(table) - 4);  // cut short in its last record
    const struct {
        std::string second;
        QString message;
    } cases[] = {
        {damaged, u("Tệp thửa 2.dbf bị hỏng (thửa 2.dbf is truncated: it holds fewer than its 2 records.)")},
        {folder + "/none.shp", u("Không tìm thấy tệp none.shp (There is no none.shp in ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        FrmOverlay& w = window();
        w.txtSource->setText(QString::fromStdString(a));
        w.TxtDens->setText(QString::fromStdString(c.second));
        script.answerMessageBox(ui::vbOK, c.message);
        w.cmdOverlay_Click();
        // Every failure to open is shown with the critical icon.
        EXPECT_EQ(script.lastButtons(), ui::vbCritical);
    }
    // Neither failure leaves a report file behind.
    EXPECT_FALSE(fs::exists(fs::path(folder) / kOverlapReport));
    // The busy depth returns to zero after failures too.
    EXPECT_EQ(script.busyDepth(), 0);
}

TEST_F(OverlapFixture, ThePickersUseTheMainWindowsDialogAndExitUnloadsTheWindow) {
    FrmOverlay& w = window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Check Overlay Map"));
    // A freshly loaded window shows the default text File1 and a tolerance of 0.1.
    EXPECT_EQ(w.txtSource->text(), QStringLiteral("File1"));
    EXPECT_EQ(w.TxtEr->text(), QStringLiteral("0.1"));
    script.answerOpenFile(u("/data/thua.shp"));
    w.cmdSource_Click();
    EXPECT_EQ(w.txtSource->text(), u("/data/thua.shp"));
    // The picker asks with this shapefile filter and records the choice on the main window's
    // common dialog.
    EXPECT_EQ(script.lastFileRequest().filter, u("ESRI Shapefiles (*.shp) |*.shp"));
    EXPECT_EQ(form->CommonDialog1.FileName, u("/data/thua.shp"));
    // A cancelled pick leaves the second file at its default text.
    script.answerOpenFile(std::nullopt);
    w.CmdDes_Click();
    EXPECT_EQ(w.TxtDens->text(), u("File2"));
    form->mnuExit_Click();
    // Exit on the main window unloads the overlay form too.
    EXPECT_FALSE(forms().frmOverlay.loaded());
}

// Builds a sample commune of 1500 parcels with two parcel layers. It checks that the report does
// not depend on the thread count, then compares each common area with GEOS's own overlay.
TEST(OverlapCheck, SampleCommuneReportIsTheSameOnOneThreadAndManyAndItsAreasAreGeos) {
    QApplication& application = test::app();
    (void)application;
    land::testing::TempDir dir;
    samples::CommuneOptions options;
    options.parcels = 1500;
    ASSERT_TRUE(samples::writeCommune(options, dir.path().string()));
    map::DataConnection cn;
    cn.Database = dir.path().string();
    ASSERT_TRUE(cn.Connect());
    map::MapLayer first(cn.FindGeoDataset("parcels")), second(cn.FindGeoDataset("parcels2"));
    // The last argument is the thread count: one against eight, under the same tolerance of 0.1.
    auto one = overlapReport(first, second, 0.1, {}, 1);
    auto many = overlapReport(first, second, 0.1, {}, 8);
    ASSERT_TRUE(one && many);
    EXPECT_EQ(one->text, many->text);
    // Each reported pair is led by CRLF, so six or more line ends mean at least six pairs; the
    // equality above is then not that of two near-empty reports.
    EXPECT_GT(std::count(one->text.begin(), one->text.end(), '\n'), 5);
    // Every common area agrees with GEOS's overlay to 1e-9 relative (slivers
    // of 1e-8 m² that GEOS leaves between neighbours aside).
    auto records = first.Records();
    int compared = 0, overlapping = 0;
    for (records->MoveFirst(); !records->Eof(); records->MoveNext()) {
        const map::Shape s1 = records->shape();
        // The candidates are the second layer's parcels whose extents overlap the first parcel's.
        auto found = second.SearchShape(s1, map::moExtentOverlap).value();
        for (found->MoveFirst(); !found->Eof(); found->MoveNext()) {
            const map::Shape s2 = found->shape();
            const auto expected = geosCommonArea(map::geosContext(), s1.geos(), s2.geos());
            const auto area = commonArea(map::geosContext(), s1.geos(), s2.geos());
            ASSERT_TRUE(area && expected);
            // The allowed error is 1e-9 of GEOS's area, but never below 1e-8 m²; for an area of 50
            // the bound is 5e-8.
            EXPECT_NEAR(*area, *expected, std::max(1e-9 * *expected, 1e-8)) << s1.toWkt() << "\n" << s2.toWkt();
            ++compared;
            // Pairs sharing more than 1 m² count as truly overlapping; more than 1500 of them
            // shows the sample is not mostly touching neighbours.
            overlapping += *expected > 1 ? 1 : 0;
        }
    }
    EXPECT_GT(overlapping, 1500);
    EXPECT_GT(compared, 1500);
}

// ---- the KORAD export ----

struct KoradFixture : ChecksFixture {
    // The program folder sits inside the fixture's folder, with the template table in DATA.
    // Pointing the main window's ProgramFolder at it is where the runs below expect the template
    // to be read and TD<code> to be written.
    std::string program = folder + "/program";
    KoradFixture() {
        fs::create_directories(program + "/DATA");
        EXPECT_TRUE(writeKoradTemplate(program + "/DATA/TD.dbf"));
        Main().ProgramFolder = program;
    }
    // A MOREN parcel file: BdID, SoTo, SoThua, DienTich, LoaiDat per row.
    std::string moren(const std::string& path, const std::vector<std::vector<FixtureCell>>& rows) {
        // Five fields in the cell order. SoTo and SoThua are text, so keys such as "4.5", "-5" or
        // "abc" can be stored, and the export has to read numbers out of text.
        test::writeShapefile(path, wkbPolygon,
                             {{"BdID", OFTInteger},
                              {"SoTo", OFTString, 10},
                              {"SoThua", OFTString, 10},
                              {"DienTich", OFTReal, 12, 1},
                              {"LoaiDat", OFTString, 40}},
                             squares(rows));
        return path;
    }
    FrmCreateKoradmap& window() {
        form->mnuCreateKORADMap_Click();
        return loaded(forms().frmCreateKoradmap.get());
    }
    // Queues no box; callers queue, in order, the answers the run will need.
    void run(const std::string& source, const char* code) {
        FrmCreateKoradmap& w = window();
        w.txtFrom->setText(QString::fromStdString(source));
        w.txtMaDVHC->setText(u(code));
        w.cmdDone_Click();
    }
    // Queues the done box naming the program folder, for runs expected to succeed without a
    // warning.
    void runDone(const std::string& source, const char* code) {
        script.answerMessageBox(ui::vbOK,
                                u("Thực hiện xong, File kết quả ghi tại: ") + QString::fromStdString(program));
        run(source, code);
    }
    // The records of TD<code>.dbf as "ID ThuaID XaID ShBando SHThua DienTich KH2003" lines.
    std::vector<std::string> records(const std::string& code) {
        GDALAllRegister();
        const char* options[] = {"ENCODING=", nullptr};
        const std::string table = folder + "/lone-" + code;
        fs::create_directories(table);
        fs::copy_file(program + "/TD" + code + ".dbf", table + "/t.dbf", fs::copy_options::overwrite_existing);
        GDALDatasetUniquePtr ds(
            GDALDataset::Open((table + "/t.dbf").c_str(), GDAL_OF_VECTOR, nullptr, options, nullptr));
        std::vector<std::string> out;
        // A table that does not open gives no lines, which the callers' comparisons then show as a
        // mismatch.
        if (!ds) return out;
        for (auto& f : *ds->GetLayer(0)) {
            std::string line;
            for (int i = 0; i < f->GetFieldCount(); ++i)
                line += (i ? " " : "") + std::string(f->IsFieldSetAndNotNull(i) ? f->GetFieldAsString(i) : "-");
            out.push_back(line);
        }
        return out;
    }
};

// For code 12345 the expected keys fit 450000000 + sheet × 10000 + number: sheet 3, parcel 18
// gives 450030018. Each run of equal BdID keeps its last row, so the first row, with " LUC ", is
// not written.
TEST_F(KoradFixture, OneRecordForEachRunOfEqualBdId) {
    const std::string src = moren(folder + "/moren.shp", {{5, "3", "17", 10.5, " LUC "},
                                                          {5, "3", "18", 11.5, "ONT"},
                                                          {7, "1", "10000", 12.0, "CLN"},
                                                          {-1, "2", "0", 1.0, "X"},
                                                          {9, "", "abc", std::monostate{}, std::monostate{}}});
    script.answerMessageBox(ui::vbOK, u("Thực hiện xong"));
    // The key of parcel 10,000 is written as it stands, and said.
    script.answerMessageBox(ui::vbOK, u("1 bản ghi có số tờ ngoài 0 đến 999 hoặc số thửa ngoài 0 đến 9999"));
    // The code is padded with spaces, yet the table is named TD12345, so the code is trimmed.
    run(src, " 12345 ");
    EXPECT_EQ(records("12345"), (std::vector<std::string>{
                                    "5.000 450030018 12345.000 3.000 18.000 11.500 ONT",
                                    // sheet 1 with parcel 10,000 gives the key of sheet 2 with parcel 0
                                    "7.000 450020000 12345.000 1.000 10000.000 12.000 CLN",
                                    // the run of BdID -1 gives no record; blanks read as 0 and the empty text
                                    "9.000 450000000 12345.000 0.000 0.000 0.000 -",
                                }));
    // The shapes and the index are copied byte for byte from the source; only the table is built
    // anew.
    EXPECT_EQ(fileBytes(program + "/TD12345.shp"), fileBytes(src));
    EXPECT_EQ(fileBytes(program + "/TD12345.shx"), fileBytes(folder + "/moren.shx"));
    // The maximum is the five source rows, not the three records.
    EXPECT_EQ(window().ProgressBar1->maximum(), 5);
}

// Runs are of consecutive equal BdID. 5 5 7 gives 2 records; 5 7 5 gives 3, because the second 5
// starts a run of its own; a lone -1 and an empty file give none.
TEST_F(KoradFixture, RunsOfBdIdAndTheKeyOfThePart) {
    const struct {
        std::vector<int> ids;
        size_t records;
    } cases[] = {{{5, 5, 7}, 2}, {{5, 7, 5}, 3}, {{-1}, 0}, {{}, 0}};
    for (const auto& c : cases) {
        std::vector<std::vector<FixtureCell>> rows;
        for (int id : c.ids) rows.push_back({id, "3", "17", 1.0, "LUC"});
        // The same m.shp is rewritten for each case.
        runDone(moren(folder + "/m.shp", rows), "12345");
        EXPECT_EQ(records("12345").size(), c.records) << c.ids.size();
    }
    runDone(moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC"}}), "12345");
    EXPECT_EQ(records("12345").front(), "1.000 450030017 12345.000 3.000 17.000 1.000 LUC");
}

// Keys that land in another parcel's place are counted in the closing
// warning with the other losses, and written as they stand.
TEST_F(KoradFixture, KeysOutsideTheirPlaceAreCountedInTheClosingWarning) {
    // Two boxes are queued in order: the done message, then the closing warning.
    script.answerMessageBox(ui::vbOK, u("Thực hiện xong"));
    script.answerMessageBox(ui::vbOK, u("1 bản ghi có ThuaID vượt quá giới hạn 32 bit"));
    // Rows 2, 3, 4, 7, 8 and 9 make the six counted as out of range or not integer. Row 5, sheet
    // 999 parcel 9999, is the top of the range and is not counted. Row 6 overflows 32 bits
    // instead.
    run(moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC"},
                                  {2, "1", "10001", 1.0, "LUC"},
                                  {3, "3", "-5", 1.0, "LUC"},
                                  {4, "1000", "1", 1.0, "LUC"},
                                  {5, "999", "9999", 1.0, "LUC"},
                                  {6, "999999", "1", 1.0, "LUC"},
                                  {7, "4.5", "5036", 1.0, "LUC"},
                                  {8, "1", "-0.4", 1.0, "LUC"},
                                  {9, "3", "12.5", 1.0, "LUC"}}),
        "12345");
    EXPECT_EQ(script.shown().last().toStdString(),
              u("MsgBox(Landdesk): 1 bản ghi có ThuaID vượt quá giới hạn 32 bit: trường ThuaID để trống.\n"
                "6 bản ghi có số tờ ngoài 0 đến 999 hoặc số thửa ngoài 0 đến 9999 hoặc không phải số nguyên: ThuaID "
                "ghi như tính được, trùng chỗ của thửa khác.")
                  .toStdString());
    // Non-integer results are rounded: 10000 − 0.4 = 9999.6 gives 450010000, and 30012.5 gives
    // 450030012, the half going to the even neighbour.
    EXPECT_EQ(
        records("12345"),
        (std::vector<std::string>{
            "1.000 450030017 12345.000 3.000 17.000 1.000 LUC", "2.000 450020001 12345.000 1.000 10001.000 1.000 LUC",
            "3.000 450029995 12345.000 3.000 -5.000 1.000 LUC", "4.000 460000001 12345.000 1000.000 1.000 1.000 LUC",
            "5.000 459999999 12345.000 999.000 9999.000 1.000 LUC", "6.000 - 12345.000 999999.000 1.000 1.000 LUC",
            // the keys of sheet 5 parcel 36, of parcel 0 and of parcel 12
            "7.000 450050036 12345.000 4.500 5036.000 1.000 LUC", "8.000 450010000 12345.000 1.000 -0.400 1.000 LUC",
            "9.000 450030012 12345.000 3.000 12.500 1.000 LUC"}));
}

// Sheet 999999 gives 450000000 + 9999990000, beyond 32 bits, so its ThuaID stays blank ("-") while
// the next record is written normally.
TEST_F(KoradFixture, AKeyOutsideThirtyTwoBitsIsLeftBlankAndSaidSo) {
    script.answerMessageBox(ui::vbOK, u("Thực hiện xong"));
    script.answerMessageBox(ui::vbOK, u("1 bản ghi có ThuaID"));
    run(moren(folder + "/m.shp", {{1, "999999", "1", 1.0, "LUC"}, {2, "3", "17", 1.0, "LUC"}}), "12345");
    EXPECT_EQ(records("12345"), (std::vector<std::string>{"1.000 - 12345.000 999999.000 1.000 1.000 LUC",
                                                          "2.000 450030017 12345.000 3.000 17.000 1.000 LUC"}));
}

TEST_F(KoradFixture, ACodeThatIsNotSignAndDigitsIsRefusedAndWritesNothing) {
    const std::string src = moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC"}});
    // The codes carry a path separator, nothing at all, a letter, a space, or ten digits; each is
    // refused with a box naming Mã ĐVHC.
    for (const char* code : {"../x", "1/2", "", "12a", "1 2", "1234567890"}) {
        script.answerMessageBox(ui::vbOK, u("Mã ĐVHC"));
        run(src, code);
    }
    // Only DATA remains in the program folder, so no refused code wrote any file there.
    EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 1);  // DATA alone
    // "../x" did not create a set one folder up.
    EXPECT_FALSE(fs::exists(folder + "/x.shp"));
    // A leading minus and a leading zero are accepted as written, and the set is named TD-07.
    runDone(src, "-07");
    EXPECT_TRUE(fs::exists(program + "/TD-07.dbf"));
}

TEST_F(KoradFixture, ARerunReplacesAllThreeAndAFailedRunLeavesTheEarlierSet) {
    runDone(moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}}), "12345");
    runDone(moren(folder + "/m.shp", {{4, "5", "1", 2.0, "CLN"}}), "12345");
    EXPECT_EQ(records("12345"), std::vector<std::string>{"4.000 450050001 12345.000 5.000 1.000 2.000 CLN"});
    EXPECT_EQ(fileBytes(program + "/TD12345.shp"), fileBytes(folder + "/m.shp"));
    // The set left by the second run is kept as bytes, to check that the three failed runs change
    // nothing.
    const std::string before[] = {fileBytes(program + "/TD12345.shp"), fileBytes(program + "/TD12345.shx"),
                                  fileBytes(program + "/TD12345.dbf")};
    // A source without the land-use field, one without its .shx, a missing one.
    const std::string big = folder + "/big.shp";
    test::writeShapefile(big, wkbPolygon,
                         {{"BdID", OFTInteger}, {"SoTo", OFTString}, {"SoThua", OFTString}, {"DienTich", OFTReal}},
                         {{squareWkt(0, 0, 1, 1), {1, "3", "17", 1.0}}});
    // The first failure names the missing field, LoaiDat.
    script.answerMessageBox(ui::vbOK, u("LoaiDat"));
    run(big, "12345");
    // Without its .shx the source is refused, and the box only has to contain "big.sh".
    fs::remove(folder + "/big.shx");
    script.answerMessageBox(ui::vbOK, u("big.sh"));
    run(big, "12345");
    script.answerMessageBox(ui::vbOK, u("nowhere.shp"));
    run(folder + "/nowhere.shp", "12345");
    EXPECT_EQ(fileBytes(program + "/TD12345.shp"), before[0]);
    EXPECT_EQ(fileBytes(program + "/TD12345.shx"), before[1]);
    EXPECT_EQ(fileBytes(program + "/TD12345.dbf"), before[2]);
    // The folder holds DATA plus the three files of the set, so the failed runs left no temporary
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 4);  // nothing beside the set
    // Only the two successful runs may have shown the done message.
    EXPECT_FALSE(script.shown().filter(u("Thực hiện xong")).size() > 2);
}

// GDAL reads a .shp cut short without a word; Landdesk refuses it. The export
// refuses it before anything is copied, and says which file and why.
TEST_F(KoradFixture, ATruncatedSourceIsRefusedAndTheEarlierSetStaysByteForByte) {
    const std::vector<std::vector<FixtureCell>> rows{
        {1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}, {3, "3", "19", 1.0, "CLN"}};
    runDone(moren(folder + "/m.shp", rows), "12345");
    const std::string before[] = {fileBytes(program + "/TD12345.shp"), fileBytes(program + "/TD12345.shx"),
                                  fileBytes(program + "/TD12345.dbf")};
    const std::string cut = moren(folder + "/cut.shp", rows);
    // Cutting the .shp to a third leaves shapes missing while the unchanged .shx still points past
    // its end.
    fs::resize_file(cut, fs::file_size(cut) / 3);

    script.answerMessageBox(ui::vbOK, u("cut.shp"));
    run(cut, "12345");
    // The last box must say the file is truncated.
    EXPECT_TRUE(script.shown().last().contains(u("truncated"))) << script.shown().last().toStdString();
    // The only done message is the one from the earlier run.
    EXPECT_EQ(script.shown().filter(u("Thực hiện xong")).size(), 1);
    EXPECT_EQ(fileBytes(program + "/TD12345.shp"), before[0]);
    EXPECT_EQ(fileBytes(program + "/TD12345.shx"), before[1]);
    EXPECT_EQ(fileBytes(program + "/TD12345.dbf"), before[2]);
    EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 4);  // nothing beside the set
}

// A source whose table is damaged keeps the words "Error opening shapefile"
// and the path on a first line, then says in Vietnamese which file and why.
TEST_F(KoradFixture, ASourceWithADamagedTableIsToldNamingTheTable) {
    // The name bản đồ carries Vietnamese letters and a space.
    const std::string source =
        moren(folder + "/b\u1EA3n \u0111\u1ED3.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}});
    const std::string table = folder + "/b\u1EA3n \u0111\u1ED3.dbf";
    // Cutting 4 bytes leaves the table short of its second record.
    fs::resize_file(table, fs::file_size(table) - 4);
    script.answerMessageBox(
        ui::vbOK, u("Error opening shapefile ") + QString::fromStdString(source) +
                      u("\nTệp bản đồ.dbf bị hỏng (bản đồ.dbf is truncated: it holds fewer than its 2 records.)"));
    run(source, "12345");
    EXPECT_EQ(script.lastButtons(), ui::vbCritical);
    // There was no earlier set, and the failed run wrote no new one.
    EXPECT_FALSE(fs::exists(program + "/TD12345.shp"));
}

// The table is a copy of the template: a land-use symbol longer than KH2003
// is cut to its width, not allowed to widen the field, and counted in the one
// closing warning with the keys left blank.
TEST_F(KoradFixture, ALandUseLongerThanTheTemplateFieldIsCutAndCounted) {
    // 21 bytes, one more than the 20 of KH2003. The expected cut is at byte 20, so the width is
    // counted in bytes.
    const std::string tcvn(21, '\xb8');
    script.answerMessageBox(ui::vbOK, u("Thực hiện xong"));
    script.answerMessageBox(ui::vbOK, u("2 bản ghi có LoaiDat dài quá 20 ký tự của trường KH2003"));
    // The first symbol is 23 characters and is cut to 20; the third is exactly 20 and is kept
    // whole. The second row also overflows its key.
    run(moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC+ONT+CLN+BHK+LNK+NTS"},
                                  {2, "999999", "1", 1.0, tcvn},
                                  {3, "3", "18", 1.0, "12345678901234567890"}}),
        "12345");
    // The last box holds both counts, the blank keys and the cut land uses.
    EXPECT_TRUE(script.shown().last().contains(u("1 bản ghi có ThuaID"))) << script.shown().last().toStdString();
    // Both queued boxes were shown, and no answer is left over.
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(records("12345"),
              (std::vector<std::string>{"1.000 450030017 12345.000 3.000 17.000 1.000 LUC+ONT+CLN+BHK+LNK+",
                                        "2.000 - 12345.000 999999.000 1.000 1.000 " + tcvn.substr(0, 20),
                                        "3.000 450030018 12345.000 3.000 18.000 1.000 12345678901234567890"}));
    // the field descriptors stay the template's
    const std::string table = fileBytes(program + "/TD12345.dbf"), templ = fileBytes(program + "/DATA/TD.dbf");
    // In a dBase header, bytes 8–9 hold the header length, little-endian. The bytes from 8 up to
    // that length (header and record sizes, field descriptors) must equal the template's; bytes
    // 0–7, with the date and record count, may differ.
    const size_t header = static_cast<unsigned char>(templ[8]) | (static_cast<unsigned char>(templ[9]) << 8);
    ASSERT_GE(table.size(), header);
    EXPECT_EQ(table.substr(8, header - 8), templ.substr(8, header - 8));
}

// The source is the target's own .shp, so copying the shapes must not spoil its own input: both
// files stay as they were, and the table gets its two records.
TEST_F(KoradFixture, ASourceAlreadyInThePlaceOfTheTargetKeepsItsShapes) {
    const std::string src = moren(program + "/TD12345.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}});
    const std::string shapes = fileBytes(src), index = fileBytes(program + "/TD12345.shx");
    runDone(src, "12345");
    EXPECT_EQ(fileBytes(program + "/TD12345.shp"), shapes);
    EXPECT_EQ(fileBytes(program + "/TD12345.shx"), index);
    EXPECT_EQ(records("12345").size(), 2u);
}

// Runs `work` in a child process, which ends with _exit as after a crash, and
// gives what it wrote to its pipe ("" when it wrote nothing).
std::string inChild(const std::function<std::string()>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    // The child closes its read end and arms a 60-second alarm, whose default action ends the
    // process, so a hung export cannot hang the test.
    if (pid == 0) {
        ::close(pipeEnds[0]);
        ::alarm(60);
        // What work returns goes to the pipe, and the child leaves with _exit, skipping
        // destructors and exit handlers as a crash would. If work itself calls _exit, nothing is
        // written and the parent reads "".
        const std::string said = work();
        [[maybe_unused]] const auto written = ::write(pipeEnds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char buffer[512];
    // The parent closed its write end first, so read returns 0 once the child's end closes; output
    // of any length is gathered 512 bytes at a time.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    // Waiting reaps the child so that no zombie is left; the status is not looked at.
    if (pid > 0) ::waitpid(pid, &status, 0);
    return said;
}

// Lists the folder's direct entries only, without descending; comparing these sets reveals any
// left-over file or folder.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// The export stopped after each step of its swap, as a crash stops it: the
// set then opens wholly earlier or wholly new, and the next export leaves
// nothing beside the set.
TEST_F(KoradFixture, AnExportStoppedAfterAnyStepOfItsSwapLeavesTheEarlierSetOrTheNewOne) {
    const std::string earlier =
        moren(folder + "/earlier.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}});
    const std::string later = moren(folder + "/later.shp", {{4, "5", "1", 2.0, "CLN"}});
    const std::string set = program + "/TD12345";
    // Reads the three files of the set as bytes afresh on each call.
    const auto bytes = [&] {
        return std::vector<std::string>{fileBytes(set + ".shp"), fileBytes(set + ".shx"), fileBytes(set + ".dbf")};
    };
    // The later export is made once up front, to record what a finished new set looks like and
    // which names a clean program folder holds.
    ASSERT_TRUE(exportKoradMap(later, "12345", program).ok());
    const auto laterBytes = bytes();
    const auto names = namesIn(program);
    // Stopping at "flushed" must leave the earlier set; stopping at "recorded" or at any later
    // step must leave the new one.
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
        // Each case starts from a freshly exported earlier set.
        ASSERT_TRUE(exportKoradMap(earlier, "12345", program).ok());
        const auto earlierBytes = bytes();
        EXPECT_EQ(inChild([&] {
                      // The seam is called with the name of each step the swap completes; at the
                      // chosen step the child leaves at once, as a crash would.
                      map::setSwapSeam([&](std::string_view done) {
                          if (done == c.step) ::_exit(0);
                      });
                      return std::string(exportKoradMap(later, "12345", program).ok() ? "done" : "failed");
                  }),
                  "");
        // Opening the set is its first use after the stop; the checks after it expect a whole set
        // and no journal left.
        auto opened = map::GeoDataset::openShapefile(set + ".shp");
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(bytes(), c.isNew ? laterBytes : earlierBytes);
        EXPECT_FALSE(fs::exists(map::setSwapJournal(set + ".shp")));
        // Exporting again must succeed and leave exactly the names of a clean run.
        ASSERT_TRUE(exportKoradMap(later, "12345", program).ok());
        EXPECT_EQ(bytes(), laterBytes);
        EXPECT_EQ(namesIn(program), names);
    }
}

// The export writes its own set and nothing else: another commune's set, and
// hidden folders named like a set's, whatever they hold, stay as they are.
TEST_F(KoradFixture, AnExportLeavesEverythingButItsOwnSetAsItIs) {
    const std::string src = moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}});
    // Another commune's set, 99999, is exported first and must survive the export of 12345.
    ASSERT_TRUE(exportKoradMap(moren(folder + "/other.shp", {{7, "1", "1", 3.0, "CLN"}}), "99999", program).ok());
    for (const char* code : {"99999", "12345"}) {
        // For both codes, a hidden folder named like a set's holds new and old copies of the set's
        // three files.
        const fs::path work = program + "/.TD" + code + "-aB3xY9";
        fs::create_directories(work / "old");
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            std::ofstream(work / ("TD" + std::string(code) + ext)) << "new " << ext;
            std::ofstream(work / "old" / ("TD" + std::string(code) + ext)) << "old " << ext;
        }
    }
    // Files whose names begin with "TD12345." are left out wherever they sit. The comparison thus
    // covers the other set, the template and the 99999 hidden folder, but not files named like the
    // target set.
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
    // The other commune's single record is still readable and unchanged.
    EXPECT_EQ(records("99999"), std::vector<std::string>{"7.000 990010001 99999.000 1.000 1.000 3.000 CLN"});
    EXPECT_EQ(records("12345").size(), 2u);
}

// The spatial indexes beside the replaced set describe the old shapes: the
// export removes them beside the set and beside the files its links point
// to, and keeps the projection and code page. GDAL's box query then finds
// every feature of the new set.
TEST_F(KoradFixture, AnExportRemovesTheSpatialIndexesOfTheSetItReplaces) {
    const std::string earlier =
        moren(folder + "/earlier.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}});
    std::vector<std::vector<FixtureCell>> rows;
    for (int i = 1; i <= 30; ++i) rows.push_back({i, "3", std::to_string(i), 1.0, "LUC"});
    const std::string later = moren(folder + "/later.shp", rows);
    const fs::path set = program + "/TD12345", store = folder + "/store";
    // The same checks run on a plain set and on one whose three files are links to real.* in
    // another folder.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "plain");
        ASSERT_TRUE(exportKoradMap(earlier, "12345", program).ok());
        std::vector<fs::path> stems{set};
        if (linked) {
            fs::create_directories(store);
            for (const char* ext : {".shp", ".shx", ".dbf"}) {
                // The set's files move to the store and links take their names, so the export
                // meets links in the program folder.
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
            // After the export, each folder holds only its set with its .prj and .cpg, plus DATA
            // beside the program set, so every index file is gone from both folders.
            EXPECT_EQ(namesIn(stem.parent_path().string()), expected);
            // The box from x -1 to 100 and y 0.5 to 2 covers all 30 squares (the last spans
            // 58–59), so finding 30 shows that no stale index hides a feature.
            EXPECT_EQ(land::testing::featuresInBox(fs::path(stem).replace_extension(".shp"), -1, 0.5, 100, 2), 30);
        }
        // Clears the store and the set, the links included, so the next pass starts from a fresh
        // export.
        fs::remove_all(store);
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            fs::remove(fs::path(set).replace_extension(ext));
    }
}

// A write that fails says why, in one line naming the file, and leaves the
// earlier set: a program folder the user may not write, a full disk (a small
// file system of its own, where the system lets the test mount one).
TEST_F(KoradFixture, AWriteThatFailsSaysTheTrueReasonNamingTheFile) {
    std::vector<std::vector<FixtureCell>> rows;
    // 300 rows make a set larger than the 8k file system below can hold.
    for (int i = 1; i <= 300; ++i) rows.push_back({i, "3", std::to_string(i), 1.0, "LUC"});
    const std::string src = moren(folder + "/m.shp", rows);
    ASSERT_TRUE(exportKoradMap(src, "12345", program).ok());
    const std::string set = program + "/TD12345";
    const std::vector<std::string> earlier{fileBytes(set + ".shp"), fileBytes(set + ".shx"), fileBytes(set + ".dbf")};
    const auto names = namesIn(program);
    // Others gain read and search rights on the fixture folder, so a child that has switched away
    // from root in the first case can still reach the program folder.
    fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);

    const struct {
        const char* name;
        std::function<bool()> prepare;  // in the child; false when the system does not allow it
        const char* says;
    } cases[] = {
        {"a program folder the user may not write",
         [&] {
             ::chmod(program.c_str(), 0555);
             // The program folder is now read and search only, so a non-root user is refused
             // writes. Root passes permission checks, so a root child first switches to a non-root
             // group and user, and skips the case if it cannot.
             return ::getuid() != 0 || (::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0);
         },
         "Không ghi được tệp TD12345.shp (Permission denied)"},
        {"a full disk",
         [&] {
             // A mount namespace of its own, with / made recursively private, keeps the tmpfs
             // mount inside the child, and it goes away when the child exits.
             if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                 return false;
             // The template is read before mounting, because the tmpfs hides what the program
             // folder held.
             const std::string templ = fileBytes(program + "/DATA/TD.dbf");
             // An 8 KiB tmpfs over the program folder, with only the template copied in, leaves no
             // room for the new set.
             if (::mount("tmpfs", program.c_str(), "tmpfs", 0, "size=8k") != 0) return false;
             fs::create_directories(program + "/DATA");
             std::ofstream(program + "/DATA/TD.dbf", std::ios::binary) << templ;
             return true;
         },
         "Không ghi được tệp TD12345.shp (No space left on device)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string said = inChild([&] {
            // A case the system does not allow reports "not allowed" and is skipped.
            if (!c.prepare()) return std::string("not allowed");
            auto exported = exportKoradMap(src, "12345", program);
            // The child sends back the error text the user would see.
            return exported ? std::string("done") : ui::errorText(exported.status()).toStdString();
        });
        ::chmod(program.c_str(), 0755);
        if (said == "not allowed") continue;
        EXPECT_EQ(said, c.says);
        // The parent sees the real folder: the earlier set is intact and no stray file is left.
        EXPECT_EQ(std::vector<std::string>({fileBytes(set + ".shp"), fileBytes(set + ".shx"), fileBytes(set + ".dbf")}),
                  earlier);
        EXPECT_EQ(namesIn(program), names);
    }
}

TEST_F(KoradFixture, SelectPutsTheChosenFileAndCancelKeepsTheEarlierOne) {
    FrmCreateKoradmap& w = window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create KORAD Map"));
    script.answerOpenFile(u("/data/moren.shp"));
    w.cmdSelect_Click();
    EXPECT_EQ(w.txtFrom->text(), u("/data/moren.shp"));
    EXPECT_EQ(script.lastFileRequest().title, u("Select Shape File"));
    EXPECT_EQ(script.lastFileRequest().filter, u("*.shp|*.shp"));
    // After the field is cleared, a cancelled pick puts back the last chosen file, not the cleared
    // text.
    w.txtFrom->clear();
    script.answerOpenFile(std::nullopt);
    w.cmdSelect_Click();
    EXPECT_EQ(w.txtFrom->text(), u("/data/moren.shp"));
    // This window was not opened from the menu and has no earlier choice. Cancelling asks the user
    // to choose again; that box is answered Cancel, and the field stays empty.
    FrmCreateKoradmap fresh;
    script.answerOpenFile(std::nullopt);
    script.answerMessageBox(ui::vbCancel, u("Bạn chưa chọn file nào, hãy chọn lại"));
    fresh.cmdSelect_Click();
    EXPECT_TRUE(fresh.txtFrom->text().isEmpty());
}

}  // namespace
}  // namespace land::desk
