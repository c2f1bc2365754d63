// Parcelclash driven through its buttons with scripted dialogs: the overlap
// report with clipping and the merge, over shapefiles written by GDAL.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "common/testing/fault_files.h"
#include "common/testing/number_cells.h"
#include "common/testing/required.h"
#include "common/testing/file_bytes.h"
#include "common/testing/temp_dir.h"
#include "tools/parcelclash/batches.h"
#include "tools/parcelclash/form1.h"
#include "tools/shell/tests/tool_fixtures.h"

namespace land::parcelclash {
namespace {

namespace fs = std::filesystem;
using land::testing::FixtureField;
using land::testing::FixtureRow;
using land::testing::squareWkt;

const std::vector<FixtureField> kParcelFields{
    {"ID", OFTInteger, 10},         {"THUAID", OFTInteger, 10},  {"XAID", OFTInteger, 6},
    {"SHBANDO", OFTInteger, 4},     {"SHTHUA", OFTInteger, 5},   {"DIENTICH", OFTReal, 12, 1},
    {"DIENTICHPL", OFTReal, 12, 1}, {"MALOAIDAT", OFTString, 6}, {"KHLOAIDAT", OFTString, 6},
    {"DIADANH", OFTString, 30},     {"DTSD", OFTReal, 12, 1},    {"TENCHU", OFTString, 40},
    {"DIACHI", OFTString, 40}};

FixtureRow parcel(std::string wkt, int id, int sheet, int number) {
    return {std::move(wkt),
            {id, 100 + id, 10375, sheet, number, 1.5, 0.0, std::string("LUC"), std::string("LUC"),
             std::string("\xa7\xe5ng"), 2.5, std::string("Nguy\xd4n V\xa8n A"), std::string("Th\xf4n 1")}};
}

void write(const fs::path& file, const std::vector<FixtureRow>& rows) {
    const Status written = land::testing::writeShapefile(file, wkbPolygon, kParcelFields, rows);
    ASSERT_TRUE(written.ok()) << written.error();
}

// Agricultural parcels and the residential parcels that meet them.
void writeClipFixture(const fs::path& dir) {
    write(dir / "nn.shp",
          {parcel(squareWkt(0, 0, 10, 10), 7, 1, 1),                // cut by 20
           parcel(tools::testing::lShapeWkt(20, 0, 10), -3, 1, 2),  // its upper arm cut away
           parcel(squareWkt(50, 0, 52, 1), 3, 1, 3),                // cut down to 0.5: kept whole
           parcel(squareWkt(70, 0, 80, 10), 4, 1, 4),               // meets nothing
           parcel(squareWkt(90, 0, 100, 10), 5, 1, 5),              // overlap of exactly 0.5
           parcel(squareWkt(110, 0, 120, 10), 6, 1, 6),             // two residential parcels on one region
           parcel(tools::testing::holedSquareWkt(130, 0, 10, 3, 6), 8, 1, 7)});  // a house plot in its hole
    write(dir / "tc.shp",
          {parcel(squareWkt(8, 0, 12, 10), 101, 5, 1), parcel(squareWkt(20, 10, 30, 20), 102, 5, 2),
           parcel(squareWkt(50, 0, 51.5, 1), 103, 5, 3), parcel(squareWkt(99.5, 0, 100.5, 1), 105, 5, 5),
           parcel(squareWkt(115, 0, 125, 10), 106, 5, 6), parcel(squareWkt(118, 0, 128, 10), 107, 5, 7),
           parcel(squareWkt(134, 4, 135, 5), 108, 5, 8)});
}

// The area of each record's shape as GDAL reads the file.
std::vector<double> areas(const fs::path& shp) {
    std::vector<double> out;
    GDALDatasetUniquePtr ds(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR));
    if (!ds) return out;
    for (auto& f : ds->GetLayer(0)) {
        const OGRGeometry* g = f->GetGeometryRef();
        out.push_back(!g                                                    ? 0
                      : wkbFlatten(g->getGeometryType()) == wkbMultiPolygon ? g->toMultiPolygon()->get_Area()
                                                                            : g->toPolygon()->get_Area());
    }
    return out;
}

class ParcelclashWindow : public tools::testing::ScriptedWindowTest {
protected:
    Form1 form;
};

TEST_F(ParcelclashWindow, OverlapBatchReportsAndCutsEachOverlapOnceWithTheToleranceTextReadAsANumber) {
    writeClipFixture(dir.path());
    const std::string tcBefore = land::testing::fileBytes(dir.path() / "tc.shp");
    pick(form.Command3, dir.path() / "nn.shp");
    pick(form.Command5, dir.path() / "tc.shp");
    EXPECT_EQ(form.DtichSaiSo->text(), QStringLiteral("0.1"));
    form.DtichSaiSo->setText(QStringLiteral("0,5"));  // reads as 0
    run(form.Command9, QStringLiteral("Đã xử lý xong"));
    const std::string header =
        "ID 1\tS/h B\xa7 1\tS/hi\xd6u th\xf6"
        "a 1\tID 2\tS/h B\xa7 2\tS/hi\xd6u th\xf6"
        "a 2\tD/t\xdd"
        "ch tr\xef"
        "ng\tX\xe3"
        "a\r\n";
    EXPECT_EQ(land::testing::fileBytes(dir.path() / "THuaTrung.txt"), header +
                                                                          " 7\t1\t1\t 101\t5\t1\t20.00\r\n"
                                                                          "-3\t1\t2\t 102\t5\t2\t100.00\r\n"
                                                                          " 3\t1\t3\t 103\t5\t3\t1.50\r\n"
                                                                          " 5\t1\t5\t 105\t5\t5\t0.50\r\n"
                                                                          " 6\t1\t6\t 106\t5\t6\t50.00\r\n");
    const std::vector<double> expected{80, 200, 2, 100, 99.5, 50, 91};
    EXPECT_EQ(areas(dir.path() / "nn.shp"), expected);
    EXPECT_EQ(land::testing::fileBytes(dir.path() / "tc.shp"), tcBefore);
    EXPECT_TRUE(tools::testing::ogrinfoClean(dir.path() / "nn.shp"))
        << tools::testing::ogrinfoAll(dir.path() / "nn.shp");
}

TEST(ParcelclashBatch, AnOverlapOfExactlyTheToleranceIsNeitherReportedNorCut) {
    tools::testing::ensureApplication();
    land::testing::TempDir dir;
    writeClipFixture(dir.path());
    auto nn = tools::testing::openLayer(dir.path(), "nn");
    auto tc = tools::testing::openLayer(dir.path(), "tc");
    ASSERT_TRUE(nn && tc);
    ASSERT_TRUE(nn->GeoDataset()->beginBatch().ok());
    tools::BatchProgress progress;
    ASSERT_TRUE(clipOverlaps(*nn, *tc, 0.5, dir.path().string(), progress).ok());
    ASSERT_TRUE(nn->GeoDataset()->commitBatch().ok());
    EXPECT_EQ(progress.value(), 7);
    EXPECT_EQ(land::testing::fileBytes(dir.path() / "THuaTrung.txt").find(" 105\t"), std::string::npos);
    EXPECT_EQ(areas(dir.path() / "nn.shp")[4], 100);
}

TEST_F(ParcelclashWindow, ABowTieParcelIsCutAsItsTwoLobesAndWrittenBackValid) {
    write(dir.path() / "nn.shp",
          {parcel(tools::testing::bowTieWkt(0, 0, 10), 1, 1, 1), parcel(squareWkt(20, 0, 30, 10), 2, 1, 2)});
    write(dir.path() / "tc.shp",
          {parcel(squareWkt(8, 0, 12, 10), 11, 5, 1), parcel(squareWkt(28, 0, 32, 10), 12, 5, 2)});
    pick(form.Command3, dir.path() / "nn.shp");
    pick(form.Command5, dir.path() / "tc.shp");
    run(form.Command9, QStringLiteral("Đã xử lý xong"));
    const std::string report = land::testing::fileBytes(dir.path() / "THuaTrung.txt");
    EXPECT_NE(report.find(" 1\t1\t1\t 11\t5\t1\t16.00\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find(" 2\t1\t2\t 12\t5\t2\t20.00\r\n"), std::string::npos) << report;
    EXPECT_EQ(areas(dir.path() / "nn.shp"), (std::vector<double>{34, 80}));
    GDALDatasetUniquePtr ds(GDALDataset::Open((dir.path() / "nn.shp").c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(ds);
    for (auto& f : ds->GetLayer(0)) EXPECT_TRUE(f->GetGeometryRef()->IsValid());
    EXPECT_TRUE(tools::testing::ogrinfoClean(dir.path() / "nn.shp"))
        << tools::testing::ogrinfoAll(dir.path() / "nn.shp");
}

// A parcel whose polygon is not valid as stored, in either file or in both,
// against a square over its right half (or the same polygon); a later pair
// overlaps too. A polygon the map component repairs is cut as an independent
// repair gives it; one too tangled to repair is left out and named, both of a
// pair when both are, and the batch goes on to the later pair.
TEST_F(ParcelclashWindow, AnInvalidParcelIsCutRepairedOrLeftOutAndNamedAndTheBatchGoesOn) {
    for (const auto& shape : tools::testing::tangledParcels()) {
        for (const char* where : {"agricultural", "residential", "both"}) {
            SCOPED_TRACE(std::string(shape.name) + ", " + where);
            const bool agricultural = where[0] != 'r', residential = where[0] != 'a';
            land::testing::TempDir folder;
            const fs::path nn = folder.path() / "nn.shp", tc = folder.path() / "tc.shp";
            const std::string square = squareWkt(20, 0, 60, 40);
            write(nn,
                  {parcel(agricultural ? shape.wkt : square, 1, 1, 1), parcel(squareWkt(100, 0, 110, 10), 2, 1, 2)});
            write(tc,
                  {parcel(residential ? shape.wkt : square, 101, 5, 1), parcel(squareWkt(108, 0, 112, 10), 102, 5, 2)});
            // measured where it is reported: an independent repair of a tangle takes long
            const double common = shape.repaired ? tools::testing::independentCommonArea(nn, 0, tc, 0) : 2.0;
            ASSERT_GT(common, 1.0);
            pick(form.Command3, nn);
            pick(form.Command5, tc);
            run(form.Command9, QStringLiteral("Đã xử lý xong"));
            const std::string later = " 2\t1\t2\t 102\t5\t2\t20.00\r\n";
            const std::string lines =
                shape.repaired ? " 1\t1\t1\t 101\t5\t1\t" + tools::testing::reportArea(common) + "\r\n" + later : later;
            QStringList leftOut;
            if (agricultural) leftOut << QStringLiteral("thửa số 1, tờ bản đồ số 1 (tệp nn.shp)");
            if (residential) leftOut << QStringLiteral("thửa số 1, tờ bản đồ số 5 (tệp tc.shp)");
            const QString message = tools::testing::doneLeavingOut(shape.repaired ? QStringList() : leftOut);
            const std::string report = land::testing::fileBytes(folder.path() / "THuaTrung.txt");
            EXPECT_EQ(report.substr(report.find("\r\n") + 2), lines);
            EXPECT_EQ(lastMessage(), message);
            EXPECT_EQ(areas(nn)[1], 80);
        }
    }
}

TEST_F(ParcelclashWindow, MergeAppendsEveryAgriculturalParcelWithItsBytesAndRefusesOneFileTwice) {
    writeClipFixture(dir.path());
    pick(form.Command3, dir.path() / "nn.shp");
    pick(form.Command5, dir.path() / "nn.shp");
    run(form.Command1, QStringLiteral("cùng một file"));
    EXPECT_EQ(areas(dir.path() / "nn.shp").size(), 7u);

    pick(form.Command5, dir.path() / "tc.shp");
    run(form.Command1, QStringLiteral("Đã xử lý xong"));
    const auto merged = areas(dir.path() / "tc.shp");
    ASSERT_EQ(merged.size(), 14u);
    EXPECT_EQ(merged[7], 100);
    EXPECT_EQ(merged[8], 300);
    EXPECT_TRUE(tools::testing::ogrinfoClean(dir.path() / "tc.shp"))
        << tools::testing::ogrinfoAll(dir.path() / "tc.shp");
    const std::string dbf = land::testing::fileBytes(dir.path() / "tc.dbf");
    size_t owners = 0;
    for (size_t at = dbf.find("Nguy\xd4n V\xa8n A"); at != std::string::npos;
         at = dbf.find("Nguy\xd4n V\xa8n A", at + 1))
        ++owners;
    EXPECT_EQ(owners, 14u);
    auto tc = tools::testing::openLayer(dir.path(), "tc");
    auto rs = tc->Records();
    rs->MoveFirst();
    for (int i = 0; i < 8; ++i) rs->MoveNext();
    EXPECT_EQ(rs->Fields()("ID").Value().toDouble(), -3);
    EXPECT_EQ(rs->Fields()("DIADANH").Value().toString(), "\xa7\xe5ng");
    EXPECT_EQ(rs->Fields()("DTSD").Value().toDouble(), 2.5);
}

TEST_F(ParcelclashWindow, MergeIntoAFileWithoutTheFieldsStopsAndLeavesItValid) {
    writeClipFixture(dir.path());
    const Status written = land::testing::writeShapefile(dir.path() / "other.shp", wkbPolygon, {{"ID", OFTInteger, 10}},
                                                         {{squareWkt(0, 0, 1, 1), {1}}});
    ASSERT_TRUE(written.ok());
    pick(form.Command3, dir.path() / "nn.shp");
    pick(form.Command5, dir.path() / "other.shp");
    run(form.Command1, QStringLiteral("Loi so lieu"));
    EXPECT_NE(form.lastBatchError().find("THUAID"), std::string::npos) << form.lastBatchError();
    EXPECT_EQ(areas(dir.path() / "other.shp").size(), 1u);
    EXPECT_TRUE(tools::testing::ogrinfoClean(dir.path() / "other.shp"));
}

// An agricultural file without the field ID: the run stops at the first
// overlap it would report, says so below the platform's words, shows no
// progress and leaves no report, whose header alone would read as no overlap.
TEST_F(ParcelclashWindow, AFileWithoutIdSaysSoResetsTheBarAndLeavesNoReport) {
    writeClipFixture(dir.path());
    const std::vector<FixtureField> withoutId(kParcelFields.begin() + 1, kParcelFields.end());
    const Status written = land::testing::writeShapefile(
        dir.path() / "nn.shp", wkbPolygon, withoutId,
        {{squareWkt(0, 0, 10, 10), {100, 10375, 1, 1}}, {squareWkt(20, 0, 30, 10), {101, 10375, 1, 2}}});
    ASSERT_TRUE(written.ok()) << written.error();
    const std::string before = land::testing::fileBytes(dir.path() / "nn.shp");
    pick(form.Command3, dir.path() / "nn.shp");
    pick(form.Command5, dir.path() / "tc.shp");
    runFailing(form.Command9, QStringLiteral("Loi so lieu\nTệp nn.shp không có trường ID."), form.ProgressBar1());
    EXPECT_FALSE(fs::exists(dir.path() / "THuaTrung.txt"));
    EXPECT_EQ(land::testing::fileBytes(dir.path() / "nn.shp"), before);
}

// A cell of the numeric field ID that holds no number (a file another program
// edited) stops the batch, named as a text ID is, never read as ID 0.
TEST_F(ParcelclashWindow, AValueFaultIsToldNamingTheFieldTheValueAndTheParcel) {
    const struct {
        const char* cell;
        QString message;
        std::string mergeSays;  // in the merge's failure
    } cases[] = {
        {"abc",
         QStringLiteral("Loi so lieu\nTrường ID của thửa số 1, tờ bản đồ số 1 (tệp nn.shp) có giá trị \"abc\", "
                        "không phải là số."),
         "\"abc\""},
        {"12x",
         QStringLiteral("Loi so lieu\nTrường ID của thửa số 1, tờ bản đồ số 1 (tệp nn.shp) có giá trị \"12x\", "
                        "không phải là số."),
         "\"12x\""},
        {"1e400",
         QStringLiteral("Loi so lieu\nTrường ID của thửa số 1, tờ bản đồ số 1 (tệp nn.shp) có giá trị 1e400, "
                        "vượt quá giới hạn của số nguyên (từ -2147483648 đến 2147483647)."),
         "cannot hold that number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        writeClipFixture(dir.path());
        ASSERT_TRUE(land::testing::setDbfCell(dir.path() / "nn.dbf", 0, "ID", c.cell));
        pick(form.Command3, dir.path() / "nn.shp");
        pick(form.Command5, dir.path() / "tc.shp");
        runFailing(form.Command9, c.message, form.ProgressBar1());
        EXPECT_FALSE(fs::exists(dir.path() / "THuaTrung.txt"));
        // The merge copies the cell: it stops on it too, and the residential set keeps its parcels.
        run(form.Command1, QStringLiteral("Loi so lieu"));
        EXPECT_NE(form.lastBatchError().find(c.mergeSays), std::string::npos) << form.lastBatchError();
        EXPECT_EQ(areas(dir.path() / "tc.shp").size(), 7u);
    }
}

// An ID is read by one rule in every kind of field, a numeric cell's text
// never as the number it begins with: "1e5" and "1d5" are 100000; a cell
// without a number, or past the range of one, stops the batch naming it as
// the cell holds it.
TEST_F(ParcelclashWindow, AnIdIsReadByOneRuleInEveryKindOfField) {
    std::vector<FixtureField> fields = kParcelFields;
    fields[0].width = -1;  // ID, of each kind
    for (const auto& kind : land::testing::kNumberFields) {
        for (const auto& c : land::testing::kNumberCells) {
            SCOPED_TRACE(std::string(kind.name) + " " + c.cell);
            land::testing::TempDir folder;
            FixtureRow first = parcel(squareWkt(0, 0, 10, 10), 7, 1, 1);
            first.cells[0] = 1;
            const Status written = land::testing::writeNumberTable(folder.path() / "nn.shp", wkbPolygon, fields, kind,
                                                                   {first}, {{0, "ID", c.cell}});
            ASSERT_TRUE(written.ok()) << written.error();
            write(folder.path() / "tc.shp", {parcel(squareWkt(8, 0, 12, 10), 101, 5, 1)});
            pick(form.Command3, folder.path() / "nn.shp");
            pick(form.Command5, folder.path() / "tc.shp");
            if (c.fault == NumberFault::None) {
                run(form.Command9, QStringLiteral("Đã xử lý xong"));
                EXPECT_NE(land::testing::fileBytes(folder.path() / "THuaTrung.txt").find("\r\n 100000\t1\t1\t 101\t"),
                          std::string::npos);
                continue;
            }
            const std::string fault = c.fault == NumberFault::NotANumber
                                          ? NumberFaultText(c.cell, c.fault)
                                          : "có giá trị " + std::string(c.cell) +
                                                ", vượt quá giới hạn của số nguyên (từ -2147483648 đến 2147483647)";
            runFailing(form.Command9,
                       QString::fromStdString("Loi so lieu\nTrường ID của thửa số 1, tờ bản đồ số 1 (tệp nn.shp) " +
                                              fault + "."),
                       form.ProgressBar1());
            EXPECT_FALSE(fs::exists(folder.path() / "THuaTrung.txt"));
        }
    }
}

// The disk fills up while the merge writes the residential set: one line
// says so, naming the set, which is left as it was.
TEST_F(ParcelclashWindow, AMergeOnAFullDiskSaysSoInOneLineAndLeavesTheSet) {
    land::testing::SmallDisk disk(1 << 20);
    if (!disk.whyUnavailable().empty()) LAND_CANNOT_SET_UP("no small disk: " + disk.whyUnavailable());
    std::vector<FixtureRow> many;
    for (int i = 0; i < 200; ++i) many.push_back(parcel(squareWkt(i * 10, 0, i * 10 + 5, 5), i, 1, i));
    write(disk.path() / "nn.shp", many);
    write(disk.path() / "tc.shp", {parcel(squareWkt(0, 0, 1, 1), 1, 1, 1)});
    const std::string before = land::testing::fileBytes(disk.path() / "tc.shp") + "|" +
                               land::testing::fileBytes(disk.path() / "tc.shx") + "|" +
                               land::testing::fileBytes(disk.path() / "tc.dbf");
    pick(form.Command3, disk.path() / "nn.shp");
    pick(form.Command5, disk.path() / "tc.shp");
    disk.fillLeaving(16 << 10);  // the copies fit; the records added do not
    runFailing(form.Command1, QStringLiteral("Loi so lieu\nKhông ghi được tệp tc.shp (ổ đĩa đã đầy)"),
               form.ProgressBar1());
    EXPECT_EQ(land::testing::fileBytes(disk.path() / "tc.shp") + "|" +
                  land::testing::fileBytes(disk.path() / "tc.shx") + "|" +
                  land::testing::fileBytes(disk.path() / "tc.dbf"),
              before);
}

TEST_F(ParcelclashWindow, ABatchWithoutTheAgriculturalFileNamesIt) {
    run(form.Command9, QStringLiteral("Chọn file đất nông nghiệp"));
    EXPECT_FALSE(fs::exists(dir.path() / "THuaTrung.txt"));
}

}  // namespace
}  // namespace land::parcelclash
