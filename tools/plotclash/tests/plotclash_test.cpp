// Plotclash driven through its button with scripted dialogs over two
// communes' parcel files written by GDAL.

#include <sys/stat.h>

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/testing/fault_files.h"
#include "common/tcvn.h"
#include "common/testing/file_bytes.h"
#include "common/testing/number_cells.h"
#include "tools/plotclash/batches.h"
#include "tools/plotclash/form1.h"
#include "tools/shell/tests/tool_fixtures.h"

namespace land::plotclash {
namespace {

namespace fs = std::filesystem;
using land::testing::FixtureCell;
using land::testing::FixtureField;
using land::testing::FixtureRow;
using land::testing::squareWkt;

const std::vector<FixtureField> kFields{{"ID", OFTString, 10}, {"SHBANDO", OFTString, 6}, {"SHTHUA", OFTString, 6}};

void write(const fs::path& file, const std::vector<FixtureRow>& rows,
           const std::vector<FixtureField>& fields = kFields) {
    const Status written = land::testing::writeShapefile(file, wkbPolygon, fields, rows);
    ASSERT_TRUE(written.ok()) << written.error();
}

const std::string kHeader =
    "ID 1\tS/h B\xa7 1\tS/hi\xd6u th\xf6"
    "a 1\tID 2\tS/h B\xa7 2\tS/hi\xd6u th\xf6"
    "a 2\tD/t\xdd"
    "ch tr\xef"
    "ng\r\n";

// The parcels of commune 2; `badId` is the ID of the last.
std::vector<FixtureRow> commune2Rows(FixtureCell badId) {
    return {
        {squareWkt(9, 0, 20, 10), {std::string("21"), std::string("7"), std::string("1")}},  // 10.00
        {squareWkt(9.5, 10, 20, 20),
         {std::string("22"), std::string("1.0"), std::string("2")}},                          // same sheet as a number
        {squareWkt(19, 10, 25, 11), {std::string("2"), std::string("7"), std::string("3")}},  // same ID as the L
        {squareWkt(9.9, 0, 11, 1), {std::string("24"), std::string("7"), std::string("4")}},  // exactly 0.1
        {squareWkt(9, 40, 20, 50), {std::string("25"), std::string("7"), std::string("5")}},  // Null sheet on side 1
        {squareWkt(24, 60, 30, 70), {badId, std::string("8"), std::string("\xb8")}}};         // the second part
}

// Commune 1 and commune 2 overlap along x = 10.
void writeCommunes(const fs::path& dir, FixtureCell badId = std::string("29")) {
    write(dir / "xa1.shp",
          {{squareWkt(0, 0, 10, 10), {std::string("1"), std::string("1"), std::string("1")}},
           {tools::testing::lShapeWkt(0, 10, 10), {std::string("2"), std::string("1"), std::string("2")}},
           {squareWkt(0, 40, 10, 50), {std::string("3"), std::monostate{}, std::string("3")}},
           {tools::testing::twoPartWkt(0, 60, 10, 70, 5), {std::string("4"), std::string("1"), std::string("4")}}});
    write(dir / "xa2.shp", commune2Rows(badId));
}

class PlotclashWindow : public tools::testing::ScriptedWindowTest {
protected:
    void pickBoth() {
        pick(form.Command3, dir.path() / "xa1.shp");
        pick(form.Command5, dir.path() / "xa2.shp");
    }
    void run(const QString& message) { ScriptedWindowTest::run(form.Command9, message); }
    Form1 form;
};

TEST_F(PlotclashWindow, ReportsPairsOnOtherSheetsWithOtherIdsAboveTheToleranceAndChangesNoFile) {
    writeCommunes(dir.path());
    const std::string before1 =
        land::testing::fileBytes(dir.path() / "xa1.shp") + land::testing::fileBytes(dir.path() / "xa1.dbf");
    const std::string before2 =
        land::testing::fileBytes(dir.path() / "xa2.shp") + land::testing::fileBytes(dir.path() / "xa2.dbf");
    pickBoth();
    run(QStringLiteral("Đã xử lý xong"));
    EXPECT_EQ(land::testing::fileBytes(dir.path() / "THuaTrung.txt"), kHeader +
                                                                          " 1\t1\t1\t 21\t7\t1\t10.00\r\n"
                                                                          " 4\t1\t4\t 29\t8\t\xb8\t10.00\r\n");
    EXPECT_EQ(land::testing::fileBytes(dir.path() / "xa1.shp") + land::testing::fileBytes(dir.path() / "xa1.dbf"),
              before1);
    EXPECT_EQ(land::testing::fileBytes(dir.path() / "xa2.shp") + land::testing::fileBytes(dir.path() / "xa2.dbf"),
              before2);

    // "abc" reads as 0: the overlap of 0.1 is reported too
    form.DtichSaiSo->setText(QStringLiteral("abc"));
    run(QStringLiteral("Đã xử lý xong"));
    EXPECT_NE(land::testing::fileBytes(dir.path() / "THuaTrung.txt").find(" 1\t1\t1\t 24\t7\t4\t0.10\r\n"),
              std::string::npos);
}

// A parcel whose polygon is not valid as stored, in either commune or in both,
// against a square over its right half (or the same polygon), first of the
// overlapping pairs: one the map component repairs is measured as an
// independent repair measures it; one too tangled to repair is left out and
// named, both of a pair when both are, and the later pair is reported.
TEST_F(PlotclashWindow, AnInvalidParcelIsMeasuredRepairedOrLeftOutAndNamedAndTheBatchGoesOn) {
    const auto row = [](std::string wkt, const char* id, const char* sheet, const char* number) {
        return FixtureRow{std::move(wkt), {std::string(id), std::string(sheet), std::string(number)}};
    };
    for (const auto& shape : tools::testing::tangledParcels()) {
        for (const char* where : {"commune 1", "commune 2", "both"}) {
            SCOPED_TRACE(std::string(shape.name) + ", " + where);
            const std::string_view side = where;
            const bool first = side != "commune 2", second = side != "commune 1";
            land::testing::TempDir folder;
            const fs::path xa1 = folder.path() / "xa1.shp", xa2 = folder.path() / "xa2.shp";
            const std::string square = squareWkt(20, 0, 60, 40);
            write(xa1,
                  {row(first ? shape.wkt : square, "1", "1", "1"), row(squareWkt(100, 0, 110, 10), "2", "1", "2")});
            write(xa2, {row(second ? shape.wkt : square, "101", "5", "1"),
                        row(squareWkt(108, 0, 112, 10), "102", "5", "2")});
            // measured where it is reported: an independent repair of a tangle takes long
            const double common = shape.repaired ? tools::testing::independentCommonArea(xa1, 0, xa2, 0) : 2.0;
            ASSERT_GT(common, 1.0);
            pick(form.Command3, xa1);
            pick(form.Command5, xa2);
            run(QStringLiteral("Đã xử lý xong"));
            const std::string later = " 2\t1\t2\t 102\t5\t2\t20.00\r\n";
            const std::string lines =
                shape.repaired ? " 1\t1\t1\t 101\t5\t1\t" + tools::testing::reportArea(common) + "\r\n" + later : later;
            QStringList leftOut;
            if (first) leftOut << QStringLiteral("thửa số 1, tờ bản đồ số 1 (tệp xa1.shp)");
            if (second) leftOut << QStringLiteral("thửa số 1, tờ bản đồ số 5 (tệp xa2.shp)");
            const QString message = tools::testing::doneLeavingOut(shape.repaired ? QStringList() : leftOut);
            EXPECT_EQ(land::testing::fileBytes(folder.path() / "THuaTrung.txt"), kHeader + lines);
            EXPECT_EQ(lastMessage(), message);
        }
    }
}

TEST_F(PlotclashWindow, ABadIdStopsTheBatchAndTheReportKeepsTheLinesBefore) {
    writeCommunes(dir.path(), std::string("x9"));
    pickBoth();
    run(QStringLiteral("Loi so lieu"));
    EXPECT_EQ(land::testing::fileBytes(dir.path() / "THuaTrung.txt"), kHeader + " 1\t1\t1\t 21\t7\t1\t10.00\r\n");
}

// A value that stops the batch is told in the officer's words, naming the
// field, the value and the parcel.
TEST_F(PlotclashWindow, AValueFaultIsToldNamingTheFieldTheValueAndTheParcel) {
    const std::string parcel = "Trường ID của thửa số " + tcvnToUtf8("\xb8") + ", tờ bản đồ số 8 (tệp xa2.shp) ";
    const struct {
        FixtureCell id;
        std::string fault;
    } cases[] = {
        {std::string("x1678"), "có giá trị \"x1678\", không phải là số."},
        {std::monostate{}, "để trống, không đọc được số nguyên."},
        {std::string("3000000000"),
         "có giá trị 3000000000, vượt quá giới hạn của số nguyên (từ -2147483648 đến 2147483647)."},
        {std::string("1e400"), "có giá trị 1e400, vượt quá giới hạn của số nguyên (từ -2147483648 đến 2147483647)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        writeCommunes(dir.path(), c.id);
        pickBoth();
        run(QStringLiteral("Loi so lieu"));
        EXPECT_EQ(lastMessage(), QStringLiteral("Loi so lieu\n") + QString::fromStdString(parcel + c.fault));
    }
    // A numeric ID field whose cell holds no number (a file another program
    // edited) is told the same way, never read as ID 0.
    std::vector<FixtureField> numericId = kFields;
    numericId[0] = {"ID", OFTInteger, 10};
    for (const char* cell : {"abc", "12x"}) {
        SCOPED_TRACE(cell);
        writeCommunes(dir.path());
        write(dir.path() / "xa2.shp", commune2Rows(std::string("29")), numericId);
        ASSERT_TRUE(land::testing::setDbfCell(dir.path() / "xa2.dbf", 5, "ID", cell));
        pickBoth();
        run(QStringLiteral("Loi so lieu"));
        EXPECT_EQ(lastMessage(), QStringLiteral("Loi so lieu\n") +
                                     QString::fromStdString(parcel + "có giá trị \"" + cell + "\", không phải là số."));
        EXPECT_EQ(land::testing::fileBytes(dir.path() / "THuaTrung.txt").find(" 0\t"), std::string::npos);
    }
}

// Sheets are compared by one rule in every kind of field: as finite numbers
// ("1e5" and "2d5" differ), and a sheet without one ("1e400", "12x") as
// written, so that "1e400" and "2e400" are two sheets, not one infinity.
TEST_F(PlotclashWindow, SheetsWithoutAFiniteNumberAreComparedAsWritten) {
    std::vector<FixtureField> fields = kFields;
    fields[1].width = -1;  // SHBANDO, of each kind
    for (const auto& kind : land::testing::kNumberFields) {
        for (const auto& c : land::testing::kNumberCells) {
            SCOPED_TRACE(std::string(kind.name) + " " + c.cell);
            std::string other = c.cell;  // the first 1 made a 2: another sheet, when it has a 1
            const bool differ = other.find('1') != std::string::npos;
            if (differ) other[other.find('1')] = '2';
            for (const auto& [name, id, sheet, x] :
                 {std::tuple("xa1.shp", "1", c.cell, 0.0), std::tuple("xa2.shp", "2", other.c_str(), 3.0)}) {
                const Status written = land::testing::writeNumberTable(
                    dir.path() / name, wkbPolygon, fields, kind,
                    {{squareWkt(x, 0, x + 10, 10), {std::string(id), 1, std::string("1")}}}, {{0, "SHBANDO", sheet}});
                ASSERT_TRUE(written.ok()) << written.error();
            }
            pickBoth();
            run(QStringLiteral("Đã xử lý xong"));
            const bool number = c.fault == NumberFault::None && kind.type != OFTString;
            const std::string first = number ? "100000" : c.cell, second = number ? "200000" : other;
            EXPECT_EQ(land::testing::fileBytes(dir.path() / "THuaTrung.txt"),
                      kHeader + (differ ? " 1\t" + first + "\t1\t 2\t" + second + "\t1\t70.00\r\n" : ""));
        }
    }
}

// A run that fails before it found an overlap says why, shows no progress
// and leaves no report: its header alone would read as no overlap.
TEST_F(PlotclashWindow, ARunThatFailsBeforeAnyOverlapSaysWhyAndLeavesNoReport) {
    struct Case {
        const char* name;
        bool withoutId;       // commune 1 written without the field ID
        bool folderReadOnly;  // the report's folder takes no new file
        QString reason;
    } cases[] = {
        {"no ID", true, false, QStringLiteral("Tệp xa1.shp không có trường ID.")},
        {"read-only folder", false, true,
         QStringLiteral("Không ghi được tệp THuaTrung.txt (không có quyền với tệp hay thư mục này)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        land::testing::TempDir folder;
        writeCommunes(folder.path());
        if (c.withoutId) {
            write(folder.path() / "xa1.shp", {{squareWkt(0, 0, 10, 10), {}}}, {{"SHBANDO", OFTString, 6}});
        }
        pick(form.Command3, folder.path() / "xa1.shp");
        pick(form.Command5, folder.path() / "xa2.shp");
        if (c.folderReadOnly) {
            ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
        }
        {
            land::testing::WithoutRootOverride asAUser;
            runFailing(form.Command9, QStringLiteral("Loi so lieu\n") + c.reason, form.ProgressBar1());
        }
        ::chmod(folder.path().c_str(), 0755);
        EXPECT_FALSE(fs::exists(folder.path() / "THuaTrung.txt"));
    }
}

TEST_F(PlotclashWindow, ABatchWithoutCommuneOneNamesItAndWritesNoReport) {
    run(QStringLiteral("Chọn file Xã 1"));
    EXPECT_FALSE(fs::exists(dir.path() / "THuaTrung.txt"));
}

// A batch stopped between renaming the files of commune 2 leaves its new .shp
// beside its old .shx and .dbf: the file is refused when picked,
// naming the .shx, and no report is made from the mixed set.
TEST_F(PlotclashWindow, ACommuneWhoseShpAndShxDisagreeIsRefusedNamingTheShx) {
    writeCommunes(dir.path());
    fs::create_directories(dir.path() / "new");
    // the first parcel moved over commune 1, two parcels added by a merge
    std::vector<FixtureRow> merged = commune2Rows(std::string("29"));
    merged[0].wkt = squareWkt(0, 0, 11, 10);
    merged.push_back({squareWkt(40, 0, 50, 10), {std::string("30"), std::string("9"), std::string("1")}});
    merged.push_back({squareWkt(40, 20, 50, 30), {std::string("31"), std::string("9"), std::string("2")}});
    write(dir.path() / "new" / "xa2.shp", merged);
    fs::copy_file(dir.path() / "new" / "xa2.shp", dir.path() / "xa2.shp", fs::copy_options::overwrite_existing);
    pick(form.Command3, dir.path() / "xa1.shp");
    dialogs.answerOpenFile(QString::fromStdString((dir.path() / "xa2.shp").string()));
    dialogs.answerMessageBox(ui::vbOK, QStringLiteral("Không mở được file"));
    form.Command5->click();
    EXPECT_TRUE(dialogs.shown().last().endsWith(QStringLiteral("\nTệp xa2.shx bị hỏng")))
        << dialogs.shown().last().toStdString();
    run(QStringLiteral("Chọn file Xã 2"));
    EXPECT_FALSE(fs::exists(dir.path() / "THuaTrung.txt"));
}

TEST(SheetsDiffer, ComparesNumbersNumericallyAndSkipsNull) {
    using map::Value;
    EXPECT_EQ(sheetsDiffer(Value("1"), Value("1.0")), false);
    EXPECT_EQ(sheetsDiffer(Value(int32_t{7}), Value("7")), false);
    EXPECT_EQ(sheetsDiffer(Value("7"), Value("8")), true);
    EXPECT_EQ(sheetsDiffer(Value("A"), Value("a")), true);
    EXPECT_EQ(sheetsDiffer(Value(), Value("8")), std::nullopt);
}

}  // namespace
}  // namespace land::plotclash
