// The windows of the three checks and exports of the Utilities and Tools
// menus, driven through the main window: what each says, its progress bar and
// pickers, and the report or files it leaves (the checks themselves are tested
// in landdesk/checks/tests).
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "common/map/data/set_swap.h"
#include "common/other_program_wait.h"
#include "common/testing/child_process.h"
#include "common/testing/file_bytes.h"
#include "common/ui/tests/log_lines.h"
#include "landdesk/checks/database_check.h"
#include "landdesk/checks/korad_export.h"
#include "landdesk/checks/overlap_check.h"
#include "landdesk/checks/tests/check_files.h"
#include "landdesk/workspace/frm_create_korad_map.h"
#include "landdesk/workspace/frm_overlay.h"
#include "landdesk/workspace/tests/frm_main_fixture.h"

namespace land::desk {
namespace {

namespace fs = std::filesystem;
using land::testing::fileBytes;
using land::testing::FixtureCell;
using land::testing::squareWkt;

QString u(const char* text) { return QString::fromUtf8(text); }

// The window a menu has just shown.
template <class W>
W& loaded(W* window) {
    if (!window) throw std::runtime_error("the menu showed no window");
    return *window;
}

// Runs `act` of window `w` while another program holds the set `held`, and
// closes the window as soon as its bar says it waits; the wait's bound is 3 s,
// the hold 30 s. Whether the window was closed during the wait.
bool closedDuringWait(QWidget& w, QProgressBar& bar, const std::string& held, const std::function<void()>& act) {
    auto holder = land::testing::holdLockFile(map::setSwapLock(held), std::chrono::seconds(30));
    setOtherProgramWaitBound(std::chrono::seconds(3));
    bool closed = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (closed || !bar.format().contains(u("xin chờ"))) return;
        closed = true;
        w.close();
    });
    timer.start(50);
    act();
    timer.stop();
    setOtherProgramWaitBound({});
    QCoreApplication::processEvents();  // the close asked during the wait follows it
    holder.letGo();
    return closed;
}

struct ChecksFixture : test::FrmMainFixture {
    // A parcel table: sheet, number, area, land use per row, each a unit square of its own.
    std::string parcelFile(const std::string& name, const std::vector<std::vector<FixtureCell>>& rows) {
        const std::string path = folder + "/" + name;
        test::writeParcelTable(path, rows);
        return path;
    }
    std::string report(const char* name) { return fileBytes(fs::path(folder) / name); }
};

// ---- the database check ----

TEST_F(ChecksFixture, DatabaseCheckOfACleanTableWritesTheHeaderAloneAndSaysWhere) {
    openFile(parcelFile("sach.shp", {{7, 1, 100.5, "LUC"}, {7, 2, 80.0, "ONT"}, {8, 1, 12.0, "CLN"}}));
    script.answerMessageBox(ui::vbOK, QString::fromStdString("Thuc hien xong, File loi ghi tai: " + folder));
    form->mnuDup_Click();
    EXPECT_EQ(report(kDatabaseCheckReport), "STT\tShbando\tShThua\tDienTich \tMDSD2003\tSoLanThuaTrung");
    EXPECT_EQ(script.busyShown(), 1);
    EXPECT_EQ(script.busyDepth(), 0);
}

TEST_F(ChecksFixture, DatabaseCheckThatCannotWriteItsReportSaysSoAndNeverDone) {
    fs::create_directory(fs::path(folder) / kDatabaseCheckReport);  // a folder where the report would go
    openFile(parcelFile("thua.shp", {{1, 1, 10.0, "LUC"}}));
    script.answerMessageBox(ui::vbOK, u(kDatabaseCheckReport));
    form->mnuDup_Click();
    EXPECT_FALSE(script.shown().join('\n').contains(u("Thuc hien xong")));
}

TEST_F(ChecksFixture, DatabaseCheckOfAFileWithoutTheParcelFieldsFailsBeforeWriting) {
    openFile(points());
    script.answerMessageBox(ui::vbOK, u("nha.dbf"));  // the message names the table it could not check
    form->mnuDup_Click();
    EXPECT_FALSE(fs::exists(fs::path(folder) / kDatabaseCheckReport));
    EXPECT_FALSE(script.shown().join('\n').contains(u("Thuc hien xong")));
}

// ---- the overlap check ----

struct OverlapFixture : ChecksFixture {
    // Parcels of one file: (x0, y0, x1, y1, sheet, number); a sheet of -1 is left blank.
    std::string file(const std::string& name, const std::vector<std::array<double, 6>>& parcels) {
        test::writeSurvey(folder + "/" + name, parcels);
        return folder + "/" + name;
    }
    FrmOverlay& window() {
        form->mnuOverlay_Click();
        return loaded(forms().frmOverlay.get());
    }
    // Runs Done on the window with the two files and the tolerance text.
    void run(const std::string& a, const std::string& b, const char* tolerance) {
        FrmOverlay& w = window();
        w.txtSource->setText(QString::fromStdString("  " + a + " "));
        w.TxtDens->setText(QString::fromStdString(b));
        w.TxtEr->setText(u(tolerance));
        script.answerMessageBox(ui::vbOK, u("Thực hiện xong, File lỗi ghi tại ") + QString::fromStdString(folder));
        w.cmdOverlay_Click();
    }
};

const std::string kOverlapHeader = "ShBanDo1\tShThua1\tShBando2\tShthua2\tDientich";

// The window closed while its check waits for a set another program holds:
// the check is given up at once without a word, no report is written, and
// the window goes.
TEST_F(OverlapFixture, ClosedWhileItsCheckWaitsGivesItUpWithoutAWord) {
    const std::string a = file("a.shp", {{0, 0, 10, 10, 1, 1}});
    const std::string b = file("b.shp", {{9.99, 0, 20, 10, 1, 2}});
    FrmOverlay& w = window();
    w.txtSource->setText(QString::fromStdString(a));
    w.TxtDens->setText(QString::fromStdString(b));
    EXPECT_TRUE(closedDuringWait(w, *w.ProgressBar1, a, [&] { w.cmdOverlay_Click(); }));
    EXPECT_EQ(script.shown(), QStringList());
    EXPECT_FALSE(fs::exists(fs::path(folder) / kOverlapReport));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.ProgressBar1->isTextVisible()) << "the bar kept the wait's text after it";
}

TEST_F(OverlapFixture, DecisionTable) {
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
    const std::string three = "\r\n1\t8\t2\t3\t100\r\n1\t8\t2\t1\t100\r\n1\t8\t2\t2\t100";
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
    for (const auto& c : cases) {
        run(a, b, c.tolerance);
        EXPECT_EQ(report(kOverlapReport), kOverlapHeader + c.lines) << "tolerance " << c.tolerance;
    }
    EXPECT_EQ(window().ProgressBar1->maximum(), 7);
}

TEST_F(OverlapFixture, ParcelsWithoutNumbersAreNeverTheSameParcelAndAnEmptyFirstFileGivesTheHeader) {
    const std::string a = file("a.shp", {{0, 0, 10, 10, -1, 4}});
    const std::string b = file("b.shp", {{5, 0, 15, 10, -1, 4}});
    run(a, b, "0.1");
    EXPECT_EQ(report(kOverlapReport), kOverlapHeader + "\r\n\t4\t\t4\t50");
    const std::string empty = file("empty.shp", {});
    run(empty, b, "0.1");
    EXPECT_EQ(report(kOverlapReport), kOverlapHeader);
    EXPECT_EQ(window().ProgressBar1->maximum(), 1);
    EXPECT_EQ(window().ProgressBar1->value(), 0);
}

TEST_F(OverlapFixture, AReportThatCannotBeWrittenOrAFileThatCannotBeOpenedEndsInAnError) {
    const std::string a = file("a.shp", {{0, 0, 10, 10, 1, 1}});
    fs::create_directory(fs::path(folder) / kOverlapReport);
    FrmOverlay& w = window();
    w.txtSource->setText(QString::fromStdString(a));
    w.TxtDens->setText(QString::fromStdString(a));
    script.answerMessageBox(ui::vbOK, u(kOverlapReport));
    w.cmdOverlay_Click();
    w.TxtDens->setText(u("File2"));
    script.answerMessageBox(ui::vbOK);
    w.cmdOverlay_Click();
    w.TxtEr->clear();
    script.answerMessageBox(ui::vbOK, u("Chọn lại các File và khai báo sai số"));
    w.cmdOverlay_Click();
    EXPECT_FALSE(script.shown().join('\n').contains(u("Thực hiện xong")));
}

// A file that does not open is told in Vietnamese, naming the file (the
// component's reason goes to the log); no report is written.
TEST_F(OverlapFixture, AFileThatDoesNotOpenIsToldNamingTheFile) {
    const std::string a = file("a.shp", {{0, 0, 10, 10, 1, 1}});
    const std::string damaged = file("th\u1EEDa 2.shp", {{0, 0, 10, 10, 1, 1}, {20, 0, 30, 10, 1, 2}});
    const std::string table = folder + "/th\u1EEDa 2.dbf";
    fs::resize_file(table, fs::file_size(table) - 4);  // cut short in its last record
    const struct {
        std::string second;
        QString message;
    } cases[] = {
        {damaged, u("Tệp thửa 2.dbf bị hỏng")},
        {folder + "/none.shp", u("Không tìm thấy tệp none.shp")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        FrmOverlay& w = window();
        w.txtSource->setText(QString::fromStdString(a));
        w.TxtDens->setText(QString::fromStdString(c.second));
        script.answerMessageBox(ui::vbOK, c.message);
        w.cmdOverlay_Click();
        EXPECT_EQ(script.lastButtons(), ui::vbCritical);
        EXPECT_TRUE(script.shown().last().endsWith(c.message)) << script.shown().last().toStdString();
    }
    EXPECT_FALSE(fs::exists(fs::path(folder) / kOverlapReport));
    EXPECT_EQ(script.busyDepth(), 0);
}

TEST_F(OverlapFixture, ThePickersUseTheMainWindowsDialogAndExitUnloadsTheWindow) {
    FrmOverlay& w = window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Check Overlay Map"));
    EXPECT_EQ(w.txtSource->text(), QStringLiteral("File1"));
    EXPECT_EQ(w.TxtEr->text(), QStringLiteral("0.1"));
    script.answerOpenFile(u("/data/thua.shp"));
    w.cmdSource_Click();
    EXPECT_EQ(w.txtSource->text(), u("/data/thua.shp"));
    EXPECT_EQ(script.lastFileRequest().filter, u("ESRI Shapefiles (*.shp) |*.shp"));
    EXPECT_EQ(form->CommonDialog1.FileName, u("/data/thua.shp"));
    script.answerOpenFile(std::nullopt);
    w.CmdDes_Click();
    EXPECT_EQ(w.TxtDens->text(), u("File2"));
    form->mnuExit_Click();
    EXPECT_FALSE(forms().frmOverlay.loaded());
}

// ---- the KORAD export ----

struct KoradFixture : ChecksFixture {
    std::string program = folder + "/program";
    KoradFixture() {
        fs::create_directories(program + "/DATA");
        EXPECT_TRUE(writeKoradTemplate(program + "/DATA/TD.dbf"));
        Main().ProgramFolder = program;
    }
    // A MOREN parcel file: BdID, SoTo, SoThua, DienTich, LoaiDat per row.
    std::string moren(const std::string& path, const std::vector<std::vector<FixtureCell>>& rows) {
        test::writeMoren(path, rows);
        return path;
    }
    FrmCreateKoradmap& window() {
        form->mnuCreateKORADMap_Click();
        return loaded(forms().frmCreateKoradmap.get());
    }
    void run(const std::string& source, const char* code) {
        FrmCreateKoradmap& w = window();
        w.txtFrom->setText(QString::fromStdString(source));
        w.txtMaDVHC->setText(u(code));
        w.cmdDone_Click();
    }
    void runDone(const std::string& source, const char* code) {
        script.answerMessageBox(ui::vbOK,
                                u("Thực hiện xong, File kết quả ghi tại: ") + QString::fromStdString(program));
        run(source, code);
    }
    // The records of TD<code>.dbf as "ID ThuaID XaID ShBando SHThua DienTich KH2003" lines.
    std::vector<std::string> records(const std::string& code) {
        return test::tableRecords(program + "/TD" + code + ".dbf", folder + "/lone-" + code);
    }
};

TEST_F(KoradFixture, OneRecordForEachRunOfEqualBdId) {
    const std::string src = moren(folder + "/moren.shp", {{5, "3", "17", 10.5, " LUC "},
                                                          {5, "3", "18", 11.5, "ONT"},
                                                          {7, "1", "10000", 12.0, "CLN"},
                                                          {-1, "2", "0", 1.0, "X"},
                                                          {9, "", "abc", std::monostate{}, std::monostate{}}});
    script.answerMessageBox(ui::vbOK, u("Thực hiện xong"));
    // The key of parcel 10,000 is written as it stands, and said.
    script.answerMessageBox(ui::vbOK, u("1 bản ghi có số tờ ngoài 0 đến 999 hoặc số thửa ngoài 0 đến 9999"));
    run(src, " 12345 ");
    EXPECT_EQ(records("12345"), (std::vector<std::string>{
                                    "5.000 450030018 12345.000 3.000 18.000 11.500 ONT",
                                    // sheet 1 with parcel 10,000 gives the key of sheet 2 with parcel 0
                                    "7.000 450020000 12345.000 1.000 10000.000 12.000 CLN",
                                    // the run of BdID -1 gives no record; blanks read as 0 and the empty text
                                    "9.000 450000000 12345.000 0.000 0.000 0.000 -",
                                }));
    EXPECT_EQ(fileBytes(program + "/TD12345.shp"), fileBytes(src));
    EXPECT_EQ(fileBytes(program + "/TD12345.shx"), fileBytes(folder + "/moren.shx"));
    EXPECT_EQ(window().ProgressBar1->maximum(), 5);
}

// Keys that land in another parcel's place are counted in the closing
// warning with the other losses, and written as they stand.
// The window closed while its export waits for a source another program
// holds: the export is given up at once without a word, nothing is written,
// and the window goes.
TEST_F(KoradFixture, ClosedWhileItsExportWaitsGivesItUpWithoutAWord) {
    const std::string src = moren(folder + "/moren.shp", {{5, "3", "17", 10.5, "LUC"}});
    FrmCreateKoradmap& w = window();
    w.txtFrom->setText(QString::fromStdString(src));
    w.txtMaDVHC->setText(u("1234"));
    EXPECT_TRUE(closedDuringWait(w, *w.ProgressBar1, src, [&] { w.cmdDone_Click(); }));
    EXPECT_EQ(script.shown(), QStringList());
    EXPECT_FALSE(fs::exists(program + "/TD1234.dbf"));
    EXPECT_FALSE(w.isVisible());
}

TEST_F(KoradFixture, KeysOutsideTheirPlaceAreCountedInTheClosingWarning) {
    script.answerMessageBox(ui::vbOK, u("Thực hiện xong"));
    script.answerMessageBox(ui::vbOK, u("1 bản ghi có ThuaID vượt quá giới hạn 32 bit"));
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

TEST_F(KoradFixture, ACodeThatIsNotSignAndDigitsIsRefusedAndWritesNothing) {
    const std::string src = moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC"}});
    for (const char* code : {"../x", "1/2", "", "12a", "1 2", "1234567890"}) {
        script.answerMessageBox(ui::vbOK, u("Mã ĐVHC"));
        run(src, code);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 1);  // DATA alone
    EXPECT_FALSE(fs::exists(folder + "/x.shp"));
    runDone(src, "-07");
    EXPECT_TRUE(fs::exists(program + "/TD-07.dbf"));
}

TEST_F(KoradFixture, ARerunReplacesAllThreeAndAFailedRunLeavesTheEarlierSet) {
    runDone(moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}}), "12345");
    runDone(moren(folder + "/m.shp", {{4, "5", "1", 2.0, "CLN"}}), "12345");
    EXPECT_EQ(records("12345"), std::vector<std::string>{"4.000 450050001 12345.000 5.000 1.000 2.000 CLN"});
    EXPECT_EQ(fileBytes(program + "/TD12345.shp"), fileBytes(folder + "/m.shp"));
    const std::string before[] = {fileBytes(program + "/TD12345.shp"), fileBytes(program + "/TD12345.shx"),
                                  fileBytes(program + "/TD12345.dbf")};
    // A source without the land-use field, one without its .shx, a missing one.
    const std::string big = folder + "/big.shp";
    test::writeShapefile(big, wkbPolygon,
                         {{"BdID", OFTInteger}, {"SoTo", OFTString}, {"SoThua", OFTString}, {"DienTich", OFTReal}},
                         {{squareWkt(0, 0, 1, 1), {1, "3", "17", 1.0}}});
    script.answerMessageBox(ui::vbOK, u("LoaiDat"));
    run(big, "12345");
    fs::remove(folder + "/big.shx");
    script.answerMessageBox(ui::vbOK, u("big.sh"));
    run(big, "12345");
    script.answerMessageBox(ui::vbOK, u("nowhere.shp"));
    run(folder + "/nowhere.shp", "12345");
    EXPECT_EQ(fileBytes(program + "/TD12345.shp"), before[0]);
    EXPECT_EQ(fileBytes(program + "/TD12345.shx"), before[1]);
    EXPECT_EQ(fileBytes(program + "/TD12345.dbf"), before[2]);
    EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 4);  // nothing beside the set
    EXPECT_FALSE(script.shown().filter(u("Thực hiện xong")).size() > 2);
}

// GDAL reads a .shp cut short without a word; Landdesk refuses it. The export
// refuses it before anything is copied, and says which file is damaged.
TEST_F(KoradFixture, ATruncatedSourceIsRefusedAndTheEarlierSetStaysByteForByte) {
    const std::vector<std::vector<FixtureCell>> rows{
        {1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}, {3, "3", "19", 1.0, "CLN"}};
    runDone(moren(folder + "/m.shp", rows), "12345");
    const std::string before[] = {fileBytes(program + "/TD12345.shp"), fileBytes(program + "/TD12345.shx"),
                                  fileBytes(program + "/TD12345.dbf")};
    const std::string cut = moren(folder + "/cut.shp", rows);
    fs::resize_file(cut, fs::file_size(cut) / 3);

    script.answerMessageBox(ui::vbOK, u("cut.shp"));
    run(cut, "12345");
    EXPECT_TRUE(script.shown().last().endsWith(u("\nTệp cut.shp bị hỏng"))) << script.shown().last().toStdString();
    EXPECT_EQ(script.shown().filter(u("Thực hiện xong")).size(), 1);
    EXPECT_EQ(fileBytes(program + "/TD12345.shp"), before[0]);
    EXPECT_EQ(fileBytes(program + "/TD12345.shx"), before[1]);
    EXPECT_EQ(fileBytes(program + "/TD12345.dbf"), before[2]);
    EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 4);  // nothing beside the set
}

// A source whose table is damaged keeps the words "Error opening shapefile"
// and the path on a first line, then says in Vietnamese which file and why.
TEST_F(KoradFixture, ASourceWithADamagedTableIsToldNamingTheTable) {
    const std::string source =
        moren(folder + "/b\u1EA3n \u0111\u1ED3.shp", {{1, "3", "17", 1.0, "LUC"}, {2, "3", "18", 1.0, "ONT"}});
    const std::string table = folder + "/b\u1EA3n \u0111\u1ED3.dbf";
    fs::resize_file(table, fs::file_size(table) - 4);
    script.answerMessageBox(
        ui::vbOK, u("Error opening shapefile ") + QString::fromStdString(source) + u("\nTệp bản đồ.dbf bị hỏng"));
    run(source, "12345");
    EXPECT_EQ(script.lastButtons(), ui::vbCritical);
    EXPECT_FALSE(fs::exists(program + "/TD12345.shp"));
}

// A template GDAL cannot open: the export names it in one Vietnamese
// sentence, whatever GDAL said (its words, here none, go to the log).
TEST_F(KoradFixture, ATemplateGdalCannotOpenIsNamedInOneVietnameseSentence) {
    const std::string source = moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC"}});
    std::ofstream(program + "/DATA/TD.dbf", std::ios::trunc) << "not a dBASE table";
    const ui::testing::LogLines log;
    script.answerMessageBox(ui::vbOK, u("Không mở được bảng mẫu "));
    run(source, "12345");
    EXPECT_EQ(script.lastButtons(), ui::vbCritical);
    const QString said = script.shown().last().section(QStringLiteral("): "), 1, -1);
    EXPECT_EQ(said, u("Không mở được bảng mẫu ") + QString::fromStdString(program + "/DATA/TD.dbf."));
    EXPECT_TRUE(log.joined().contains(said)) << log.joined().toStdString();
    EXPECT_FALSE(fs::exists(program + "/TD12345.shp"));
}

// The table is a copy of the template: a land-use symbol longer than KH2003
// is cut to its width, not allowed to widen the field, and counted in the one
// closing warning with the keys left blank.
TEST_F(KoradFixture, ALandUseLongerThanTheTemplateFieldIsCutAndCounted) {
    const std::string tcvn(21, '\xb8');
    script.answerMessageBox(ui::vbOK, u("Thực hiện xong"));
    script.answerMessageBox(ui::vbOK, u("2 bản ghi có LoaiDat dài quá 20 ký tự của trường KH2003"));
    run(moren(folder + "/m.shp", {{1, "3", "17", 1.0, "LUC+ONT+CLN+BHK+LNK+NTS"},
                                  {2, "999999", "1", 1.0, tcvn},
                                  {3, "3", "18", 1.0, "12345678901234567890"}}),
        "12345");
    EXPECT_TRUE(script.shown().last().contains(u("1 bản ghi có ThuaID"))) << script.shown().last().toStdString();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(records("12345"),
              (std::vector<std::string>{"1.000 450030017 12345.000 3.000 17.000 1.000 LUC+ONT+CLN+BHK+LNK+",
                                        "2.000 - 12345.000 999999.000 1.000 1.000 " + tcvn.substr(0, 20),
                                        "3.000 450030018 12345.000 3.000 18.000 1.000 12345678901234567890"}));
    // the field descriptors stay the template's
    const std::string table = fileBytes(program + "/TD12345.dbf"), templ = fileBytes(program + "/DATA/TD.dbf");
    const size_t header = static_cast<unsigned char>(templ[8]) | (static_cast<unsigned char>(templ[9]) << 8);
    ASSERT_GE(table.size(), header);
    EXPECT_EQ(table.substr(8, header - 8), templ.substr(8, header - 8));
}

TEST_F(KoradFixture, SelectPutsTheChosenFileAndCancelKeepsTheEarlierOne) {
    FrmCreateKoradmap& w = window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create KORAD Map"));
    script.answerOpenFile(u("/data/moren.shp"));
    w.cmdSelect_Click();
    EXPECT_EQ(w.txtFrom->text(), u("/data/moren.shp"));
    EXPECT_EQ(script.lastFileRequest().title, u("Select Shape File"));
    EXPECT_EQ(script.lastFileRequest().filter, u("*.shp|*.shp"));
    w.txtFrom->clear();
    script.answerOpenFile(std::nullopt);
    w.cmdSelect_Click();
    EXPECT_EQ(w.txtFrom->text(), u("/data/moren.shp"));
    FrmCreateKoradmap fresh;
    script.answerOpenFile(std::nullopt);
    script.answerMessageBox(ui::vbCancel, u("Bạn chưa chọn file nào, hãy chọn lại"));
    fresh.cmdSelect_Click();
    EXPECT_TRUE(fresh.txtFrom->text().isEmpty());
}

}  // namespace
}  // namespace land::desk
