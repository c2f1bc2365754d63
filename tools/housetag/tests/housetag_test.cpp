// Housetag driven through its buttons with scripted dialogs over shapefiles
// written by GDAL, and its four disabled batches run directly.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <sys/stat.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "common/testing/fault_files.h"
#include "common/testing/number_cells.h"
#include "common/testing/temp_dir.h"
#include "tools/housetag/batches.h"
#include "tools/housetag/form1.h"
#include "tools/shell/tests/tool_fixtures.h"

namespace land::housetag {
namespace {

namespace fs = std::filesystem;
using land::testing::FixtureCell;
using land::testing::FixtureField;
using land::testing::FixtureRow;
using land::testing::pointWkt;
using land::testing::squareWkt;
using tools::Slot;

void write(const fs::path& file, OGRwkbGeometryType type, const std::vector<FixtureField>& fields,
           const std::vector<FixtureRow>& rows) {
    const Status written = land::testing::writeShapefile(file, type, fields, rows);
    ASSERT_TRUE(written.ok()) << written.error();
}

// Parcels with text numbers: an L, a square with a hole, a two-part parcel, a
// bow-tie and a plain square (whose number "1 1" reads as 11: blanks inside a
// number are ignored).
void writeParcels(const fs::path& dir, FixtureCell thirdSheet = std::string("3")) {
    write(dir / "thua.shp", wkbPolygon, {{"SHBANDO", OFTString, 10}, {"SHTHUA", OFTString, 10}},
          {{tools::testing::lShapeWkt(0, 0, 10), {std::string("12"), std::string("7A")}},
           {tools::testing::holedSquareWkt(30, 0, 10, 3, 6), {std::string("2"), std::string("8")}},
           {tools::testing::twoPartWkt(50, 0, 55, 5, 2), {thirdSheet, std::string("9")}},
           {tools::testing::bowTieWkt(70, 0, 10), {std::string("4"), std::string("10")}},
           {squareWkt(90, 0, 100, 10), {std::string("5"), std::string("1 1")}}});
}

// Houses: in the L's upper arm, on the L's edge, in the hole, in the second
// part of the two-part parcel, in a lobe of the bow-tie, in the square, in no parcel.
const std::vector<std::pair<double, double>> kHouses{{3, 15}, {10, 15}, {34.5, 4.5}, {60, 2},
                                                     {72, 5}, {95, 5},  {200, 200}};

void writeHouses(const fs::path& dir) {
    std::vector<FixtureRow> rows;
    for (const auto& [x, y] : kHouses) rows.push_back({pointWkt(x, y), {0, 0, 4}});
    write(dir / "nha.shp", wkbPoint,
          {{"SHBANDO", OFTInteger, 4}, {"SHTHUA", OFTInteger, 5}, {"LOAINHA", OFTInteger, 2}}, rows);
}

// The (SHBANDO, SHTHUA) of each house as GDAL reads the file.
std::vector<std::pair<int, int>> houseNumbers(const fs::path& shp) {
    std::vector<std::pair<int, int>> out;
    GDALDatasetUniquePtr ds(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR));
    if (!ds) return out;
    for (auto& f : ds->GetLayer(0)) out.emplace_back(f->GetFieldAsInteger("SHBANDO"), f->GetFieldAsInteger("SHTHUA"));
    return out;
}

class HousetagWindow : public tools::testing::ScriptedWindowTest {
protected:
    // Picks a file that the picker refuses with `message`.
    void refuse(QPushButton* button, const fs::path& file, const QString& message) {
        dialogs.answerOpenFile(QString::fromStdString(file.string()));
        dialogs.answerMessageBox(ui::vbOK, message);
        button->click();
    }
    Form1 form;
};

TEST_F(HousetagWindow, HousetagPointGivesEveryHouseTheNumbersOfItsParcel) {
    writeParcels(dir.path());
    writeHouses(dir.path());
    pick(form.Command3, dir.path() / "thua.shp");
    pick(form.Command5, dir.path() / "nha.shp");
    EXPECT_EQ(form.Label1->text().toStdString(), (dir.path() / "thua.shp").string());
    EXPECT_EQ(form.WorkFolder(), dir.path().string());
    run(form.Command8, QStringLiteral("Đã xử lý xong"));
    // 12/"7A" gives 12 and 7; on the edge, in the hole and outside: unchanged
    const std::vector<std::pair<int, int>> expected{{12, 7}, {0, 0}, {0, 0}, {3, 9}, {4, 10}, {5, 11}, {0, 0}};
    EXPECT_EQ(houseNumbers(dir.path() / "nha.shp"), expected);
    EXPECT_TRUE(tools::testing::ogrinfoClean(dir.path() / "nha.shp"))
        << tools::testing::ogrinfoAll(dir.path() / "nha.shp");
    EXPECT_EQ(form.ProgressBar1()->value(), 5);
    // a second run changes nothing
    run(form.Command8, QStringLiteral("Đã xử lý xong"));
    EXPECT_EQ(houseNumbers(dir.path() / "nha.shp"), expected);
}

// A parcel whose shape is kept as stored (too tangled to repair) tags the
// houses its stored rings hold, and is named after the end message, as the
// overlay tools name the parcels they leave out.
TEST_F(HousetagWindow, HousetagPointNamesAParcelKeptAsStored) {
    write(dir.path() / "thua.shp", wkbPolygon, {{"SHBANDO", OFTString, 10}, {"SHTHUA", OFTString, 10}},
          {{squareWkt(90, 0, 100, 10), {std::string("5"), std::string("11")}},
           {land::testing::tangledWkt(488, 200, 0, 0, 40), {std::string("6"), std::string("3")}}});
    writeHouses(dir.path());
    pick(form.Command3, dir.path() / "thua.shp");
    pick(form.Command5, dir.path() / "nha.shp");
    run(form.Command8, QString::fromUtf8(tools::kBatchDone) + QLatin1Char('\n') +
                           QString::fromUtf8(tools::kKeptAsStoredNote) +
                           QStringLiteral("\n- thửa số 3, tờ bản đồ số 6 (tệp thua.shp)"));
    EXPECT_EQ(houseNumbers(dir.path() / "nha.shp")[5], std::make_pair(5, 11));
}

// A parcel's number the houses' field is too narrow for stops the batch with
// one Vietnamese sentence naming the field and the number; the English
// reason goes to the log.
TEST_F(HousetagWindow, ANumberTooWideForTheHousesFieldIsSaidInVietnamese) {
    write(dir.path() / "thua.shp", wkbPolygon, {{"SHBANDO", OFTString, 10}, {"SHTHUA", OFTString, 10}},
          {{squareWkt(90, 0, 100, 10), {std::string("100000"), std::string("11")}}});
    writeHouses(dir.path());
    pick(form.Command3, dir.path() / "thua.shp");
    pick(form.Command5, dir.path() / "nha.shp");
    run(form.Command8, QStringLiteral("(trường SHBANDO quá hẹp cho số 100000)"));
    EXPECT_FALSE(lastMessage().contains(QStringLiteral("too narrow"))) << lastMessage().toStdString();
    EXPECT_NE(form.lastBatchError().find("The field SHBANDO is too narrow for 100000."), std::string::npos)
        << form.lastBatchError();
}

TEST_F(HousetagWindow, ANullSheetStopsTheBatchAndKeepsWhatWasDoneInValidFiles) {
    writeParcels(dir.path(), std::monostate{});
    writeHouses(dir.path());
    pick(form.Command3, dir.path() / "thua.shp");
    pick(form.Command5, dir.path() / "nha.shp");
    run(form.Command8, QStringLiteral("Loi so lieu"));
    EXPECT_EQ(form.lastBatchError(), "Trường SHBANDO của bản ghi số 3 (tệp thua.shp) để trống, không đọc được số.");
    // the parcels before the third were done; the rest not
    const std::vector<std::pair<int, int>> expected{{12, 7}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    EXPECT_EQ(houseNumbers(dir.path() / "nha.shp"), expected);
    EXPECT_TRUE(tools::testing::ogrinfoClean(dir.path() / "nha.shp"))
        << tools::testing::ogrinfoAll(dir.path() / "nha.shp");
}

// A parcel whose numeric field holds no number in its cell (a file another
// program edited) stops the batch, naming the field, the value and the
// parcel; no house is given 0 or the number the text begins with for it.
TEST_F(HousetagWindow, AValueFaultIsToldNamingTheFieldTheValueAndTheParcel) {
    const struct {
        const char* field;
        const char* cell;
        QString message;
    } cases[] = {
        {"SHTHUA", "abc",
         QStringLiteral("Loi so lieu\nTrường SHTHUA của thửa số abc, tờ bản đồ số 12 (tệp thua.shp) có giá trị "
                        "\"abc\", không phải là số.")},
        {"SHBANDO", "12x",
         QStringLiteral("Loi so lieu\nTrường SHBANDO của thửa số 7, tờ bản đồ số 12x (tệp thua.shp) có giá trị "
                        "\"12x\", không phải là số.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        land::testing::TempDir folder;
        write(folder.path() / "thua.shp", wkbPolygon, {{"SHBANDO", OFTInteger, 6}, {"SHTHUA", OFTInteger, 6}},
              {{squareWkt(0, 0, 20, 20), {12, 7}}});
        ASSERT_TRUE(land::testing::setDbfCell(folder.path() / "thua.dbf", 0, c.field, c.cell));
        writeHouses(folder.path());
        pick(form.Command3, folder.path() / "thua.shp");
        pick(form.Command5, folder.path() / "nha.shp");
        runFailing(form.Command8, c.message, form.ProgressBar1());
        const std::vector<std::pair<int, int>> untouched(kHouses.size(), {0, 0});
        EXPECT_EQ(houseNumbers(folder.path() / "nha.shp"), untouched);
    }
}

// A parcel's sheet is read by one rule in every kind of field: "1e5" and
// "1d5" are 100000; a number past the range of a number stops the batch
// naming it as the cell holds it, with the reason Plotclash gives, never 0;
// so does a numeric cell without a number. A text field's text gives the
// number it begins with ("12x" is 12, "inf" 0).
TEST_F(HousetagWindow, ASheetIsReadByOneRuleInEveryKindOfField) {
    for (const auto& kind : land::testing::kNumberFields) {
        for (const auto& c : land::testing::kNumberCells) {
            SCOPED_TRACE(std::string(kind.name) + " " + c.cell);
            land::testing::TempDir folder;
            const Status parcels = land::testing::writeNumberTable(
                folder.path() / "thua.shp", wkbPolygon, {{"SHBANDO", OFTInteger, -1}, {"SHTHUA", OFTInteger, -1}}, kind,
                {{squareWkt(0, 0, 20, 20), {12, 7}}}, {{0, "SHBANDO", c.cell}});
            ASSERT_TRUE(parcels.ok()) << parcels.error();
            write(folder.path() / "nha.shp", wkbPoint,
                  {{"SHBANDO", OFTInteger, 9}, {"SHTHUA", OFTInteger, 9}, {"LOAINHA", OFTInteger, 2}},
                  {{pointWkt(5, 5), {0, 0, 4}}});
            pick(form.Command3, folder.path() / "thua.shp");
            pick(form.Command5, folder.path() / "nha.shp");
            const bool text = kind.type == OFTString;
            if (c.fault == NumberFault::PastRange || (c.fault != NumberFault::None && !text)) {
                runFailing(form.Command8,
                           QStringLiteral("Loi so lieu\nTrường SHBANDO của thửa số 7, tờ bản đồ số ") + c.cell +
                               QStringLiteral(" (tệp thua.shp) ") +
                               QString::fromStdString(NumberFaultText(c.cell, c.fault)) + ".",
                           form.ProgressBar1());
                EXPECT_EQ(houseNumbers(folder.path() / "nha.shp"), (std::vector<std::pair<int, int>>{{0, 0}}));
                continue;
            }
            run(form.Command8, QStringLiteral("Đã xử lý xong"));
            const int sheet = c.fault == NumberFault::None ? 100000 : std::string(c.cell) == "12x" ? 12 : 0;
            EXPECT_EQ(houseNumbers(folder.path() / "nha.shp"), (std::vector<std::pair<int, int>>{{sheet, 7}}));
        }
    }
}

TEST_F(HousetagWindow, PickersRefuseWithoutMovingTheSlotOrTheWorkFolder) {
    writeParcels(dir.path());
    writeHouses(dir.path());
    // cancelled on first use
    dialogs.answerOpenFile(std::nullopt);
    dialogs.answerMessageBox(ui::vbOK, QStringLiteral("Erro open file "));
    form.Command3->click();
    EXPECT_TRUE(form.Label1->text().isEmpty());
    EXPECT_FALSE(form.layer(Slot::Layer1));

    pick(form.Command3, dir.path() / "thua.shp");
    auto parcels = form.layer(Slot::Layer1);
    // a point file refused for the parcels, from another folder
    const fs::path other = dir.path() / "khác";
    fs::create_directories(other);
    writeHouses(other);
    refuse(form.Command3, other / "nha.shp", QStringLiteral("Phải chon file kiểu Polygon"));
    EXPECT_EQ(form.layer(Slot::Layer1), parcels);
    EXPECT_EQ(form.WorkFolder(), dir.path().string());
    EXPECT_EQ(form.Label1->text().toStdString(), (dir.path() / "thua.shp").string());
    // cancelled after a pick: the slot keeps its layer, the last file is not picked again
    dialogs.answerOpenFile(std::nullopt);
    dialogs.answerMessageBox(ui::vbOK, QStringLiteral("Erro open file "));
    form.Command5->click();
    EXPECT_FALSE(form.layer(Slot::Layer2));
    // "File Nha" takes any shape type
    pick(form.Command5, dir.path() / "thua.shp");
    EXPECT_EQ(form.layer(Slot::Layer2)->shapeType(), map::moShapeTypePolygon);
    // a file that is not there
    refuse(form.Command5, dir.path() / "none.shp", QStringLiteral("Không mở được file"));
    EXPECT_EQ(form.layer(Slot::Layer2)->shapeType(), map::moShapeTypePolygon);
}

TEST_F(HousetagWindow, APickedFileWithADamagedTableIsToldNamingTheTable) {
    write(dir.path() / "th\u1EEDa.shp", wkbPolygon, {{"SHBANDO", OFTString, 10}, {"SHTHUA", OFTString, 10}},
          {{squareWkt(0, 0, 10, 10), {std::string("1"), std::string("2")}},
           {squareWkt(20, 0, 30, 10), {std::string("1"), std::string("3")}}});
    fs::resize_file(dir.path() / "th\u1EEDa.dbf", fs::file_size(dir.path() / "th\u1EEDa.dbf") - 4);
    refuse(form.Command3, dir.path() / "th\u1EEDa.shp", QStringLiteral("Không mở được file"));
    EXPECT_TRUE(dialogs.shown().last().endsWith(QStringLiteral("\nTệp thửa.dbf bị hỏng")))
        << dialogs.shown().last().toStdString();
    EXPECT_FALSE(form.layer(Slot::Layer1));
}

// Another program adds a house after the pick: the batch cannot write the set
// it read, and says which file on a second line below the platform's words.
TEST_F(HousetagWindow, ASetChangedOnDiskSinceThePickStopsTheBatchNamingTheFile) {
    writeParcels(dir.path());
    writeHouses(dir.path());
    pick(form.Command3, dir.path() / "thua.shp");
    pick(form.Command5, dir.path() / "nha.shp");
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open((dir.path() / "nha.shp").c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->GetLayer(0);
        OGRFeature house(layer->GetLayerDefn());
        house.SetGeometryDirectly(new OGRPoint(3, 3));
        ASSERT_EQ(layer->CreateFeature(&house), OGRERR_NONE);
    }
    // one Vietnamese sentence: the English message stays in the log
    run(form.Command8, QStringLiteral("Loi so lieu\nTệp nha.shp đã bị thay đổi từ khi mở: hãy mở lại tệp"));
    EXPECT_EQ(lastMessage(), QStringLiteral("Loi so lieu\nTệp nha.shp đã bị thay đổi từ khi mở: hãy mở lại tệp"));
    EXPECT_EQ(houseNumbers(dir.path() / "nha.shp").size(), kHouses.size() + 1);  // the other program's house stays
}

// The folder of the houses takes no new file: the commit is refused, the
// window says why and its bar, full after the walk, shows no progress.
// A refused commit after a run that ended normally, and after one that
// failed: the edits made before its failure are not kept either, and that is
// said too.
TEST_F(HousetagWindow, ARefusedCommitSaysWhyAndResetsTheBar) {
    // the system's words (EACCES) in the log, the officer's in the sentence
    const QString refused = QStringLiteral("Không ghi được tệp nha.shp (không có quyền với tệp hay thư mục này)");
    struct Case {
        const char* name;
        FixtureCell thirdSheet;
        QString message;
    } cases[] = {
        {"a run done", std::string("3"), QStringLiteral("Loi so lieu\n") + refused},
        {"a run stopped by a Null sheet", std::monostate{},
         QStringLiteral("Loi so lieu\nTrường SHBANDO của bản ghi số 3 (tệp thua.shp) để trống, không đọc được số.\n") +
             refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        land::testing::TempDir folder;
        writeParcels(folder.path(), c.thirdSheet);
        writeHouses(folder.path());
        pick(form.Command3, folder.path() / "thua.shp");
        pick(form.Command5, folder.path() / "nha.shp");
        ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
        {
            land::testing::WithoutRootOverride asAUser;
            runFailing(form.Command8, c.message, form.ProgressBar1());
        }
        ::chmod(folder.path().c_str(), 0755);
        const std::vector<std::pair<int, int>> untouched(kHouses.size(), {0, 0});
        EXPECT_EQ(houseNumbers(folder.path() / "nha.shp"), untouched);
    }
}

TEST_F(HousetagWindow, ABatchWithAnEmptySlotNamesTheMissingFile) {
    writeParcels(dir.path());
    pick(form.Command3, dir.path() / "thua.shp");
    run(form.Command8, QStringLiteral("File Nha"));
}

TEST_F(HousetagWindow, OnlyThePickersHousetagPointAndExitAreEnabled) {
    for (QPushButton* b : {form.Command1, form.Command4, form.Command6, form.Command7, form.Command9, form.Command10}) {
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
        b->click();  // does nothing: no dialog is asked for
    }
    for (QPushButton* b : {form.Command2, form.Command3, form.Command5, form.Command8}) EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Xử lý polygon"));
    form.show();
    form.Command2->click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(HousetagWindow, ABatchWalksMoreThan32767Records) {
    // 33,000 one-metre parcels in a row, a house in each
    std::vector<FixtureRow> parcels, houses;
    for (int i = 0; i < 33000; ++i) {
        parcels.push_back({squareWkt(i, 0, i + 1, 1), {std::string("1"), std::to_string(i + 1)}});
        houses.push_back({pointWkt(i + 0.5, 0.5), {0, 0, 4}});
    }
    write(dir.path() / "thua.shp", wkbPolygon, {{"SHBANDO", OFTString, 10}, {"SHTHUA", OFTString, 10}}, parcels);
    write(dir.path() / "nha.shp", wkbPoint,
          {{"SHBANDO", OFTInteger, 4}, {"SHTHUA", OFTInteger, 6}, {"LOAINHA", OFTInteger, 2}}, houses);
    pick(form.Command3, dir.path() / "thua.shp");
    pick(form.Command5, dir.path() / "nha.shp");
    run(form.Command8, QStringLiteral("Đã xử lý xong"));
    const auto numbers = houseNumbers(dir.path() / "nha.shp");
    ASSERT_EQ(numbers.size(), 33000u);
    EXPECT_EQ(numbers[32767], std::make_pair(1, 32768));
    EXPECT_EQ(numbers.back(), std::make_pair(1, 33000));
}

// The disabled batches, run directly over one parcel file.
class DisabledBatches : public ::testing::Test {
protected:
    DisabledBatches() {
        tools::testing::ensureApplication();
        write(dir.path() / "thua.shp", wkbPolygon,
              {{"SHBANDO", OFTString, 10},
               {"SHTHUA", OFTReal, 10, 0},
               {"LOAIDAT", OFTReal, 10, 0},
               {"CHUSD", OFTString, 20},
               {"DIENTICH", OFTReal, 12, 1},
               {"LAP1", OFTInteger, 4},
               {"LAP2", OFTInteger, 4},
               {"SHBD", OFTReal, 6, 0},
               {"LOAINHA", OFTString, 4}},
              {{tools::testing::lShapeWkt(0, 0, 10),
                {std::string("12"), 7.0, 0.0, std::monostate{}, 0.0, 2, std::monostate{}}},
               {squareWkt(30, 0, 40, 10), {std::string("4"), 8.0, 0.0, std::monostate{}, 0.0, 0, 0}}});
    }
    std::shared_ptr<map::MapLayer> parcels() { return tools::testing::openLayer(dir.path(), "thua"); }
    Status runEditing(const std::shared_ptr<map::MapLayer>& edited,
                      const std::function<Status(tools::BatchProgress&)>& batch) {
        if (auto s = edited->GeoDataset()->beginBatch(); !s) return s;
        tools::BatchProgress progress;
        const Status outcome = batch(progress);
        if (auto s = edited->GeoDataset()->commitBatch(); !s) return s;
        return outcome;
    }
    map::Value valueOf(const std::shared_ptr<map::MapLayer>& layer, size_t record, const char* field) {
        auto rs = layer->Records();
        rs->MoveFirst();
        for (size_t i = 0; i < record; ++i) rs->MoveNext();
        return rs->Fields()(field).Value();
    }
    land::testing::TempDir dir;
};

TEST_F(DisabledBatches, GanTextSetsValuesByLevelAndCountsOnTopOfTheStoredCounts) {
    write(dir.path() / "text.shp", wkbPoint, {{"LEVEL_SHOR", OFTInteger, 4}, {"MIF_TEXT", OFTString, 20}},
          {{pointWkt(3, 15), {2, std::string("21")}},
           {pointWkt(3, 3), {2, std::string("22b")}},
           {pointWkt(15, 3), {3, std::string("5")}},
           {pointWkt(4, 4), {15, std::string("Nguy\xd4n")}},
           {pointWkt(5, 5), {1, std::string("250.5 m2")}},
           {pointWkt(6, 6), {9, std::string("x")}},
           {pointWkt(35, 5), {3, std::string("6")}}});
    auto layer = parcels();
    auto texts = tools::testing::openLayer(dir.path(), "text");
    ASSERT_TRUE(layer && texts);
    ASSERT_TRUE(runEditing(layer, [&](tools::BatchProgress& p) { return ganText(*layer, *texts, p); }).ok());
    auto reread = parcels();
    EXPECT_EQ(valueOf(reread, 0, "SHTHUA").toDouble(), 22);  // the last of the level in the result's order
    EXPECT_EQ(valueOf(reread, 0, "LAP1").toDouble(), 4);     // 2 stored + 2
    EXPECT_TRUE(valueOf(reread, 0, "LAP2").isNull());        // a Null count stays Null
    EXPECT_EQ(valueOf(reread, 0, "LOAIDAT").toDouble(), 5);
    EXPECT_EQ(valueOf(reread, 0, "CHUSD").toString(), "Nguy\xd4n");
    EXPECT_EQ(valueOf(reread, 0, "DIENTICH").toDouble(), 250.5);
    EXPECT_EQ(valueOf(reread, 1, "LAP2").toDouble(), 1);
    EXPECT_TRUE(tools::testing::ogrinfoClean(dir.path() / "thua.shp"));
}

TEST_F(DisabledBatches, GanShbdHousetagPolygonAndHousetagText) {
    write(dir.path() / "manh.shp", wkbPolygon, {{"SHBD", OFTString, 6}},
          {{squareWkt(-1, -1, 25, 25), {std::string("33")}}});
    write(dir.path() / "nhapoly.shp", wkbPolygon,
          {{"SHBANDO", OFTInteger, 4}, {"SHTHUA", OFTInteger, 5}, {"LOAINHA", OFTString, 4}},
          {{squareWkt(2, 12, 4, 14), {0, 0, std::string("C4")}},
           {squareWkt(32, 2, 34, 4), {0, 0, std::string("B2")}},
           {squareWkt(50, 50, 52, 52), {0, 0, std::string("A1")}}});
    auto layer = parcels();
    auto sheets = tools::testing::openLayer(dir.path(), "manh");
    auto houses = tools::testing::openLayer(dir.path(), "nhapoly");
    ASSERT_TRUE(layer && sheets && houses);
    ASSERT_TRUE(runEditing(layer, [&](tools::BatchProgress& p) { return ganShbd(*sheets, *layer, p); }).ok());
    EXPECT_EQ(valueOf(parcels(), 0, "SHBD").toDouble(), 33);
    EXPECT_EQ(valueOf(parcels(), 1, "SHBD").toDouble(), 0);  // not within the sheet
    ASSERT_TRUE(runEditing(houses, [&](tools::BatchProgress& p) { return housetagPolygon(*houses, *layer, p); }).ok());
    auto h = tools::testing::openLayer(dir.path(), "nhapoly");
    EXPECT_EQ(valueOf(h, 0, "SHBANDO").toDouble(), 12);
    EXPECT_EQ(valueOf(h, 0, "SHTHUA").toDouble(), 7);
    EXPECT_EQ(valueOf(h, 1, "SHBANDO").toDouble(), 4);
    EXPECT_EQ(valueOf(h, 2, "SHBANDO").toDouble(), 0);
    ASSERT_TRUE(runEditing(layer, [&](tools::BatchProgress& p) { return housetagText(*layer, *houses, p); }).ok());
    EXPECT_EQ(valueOf(parcels(), 0, "LOAINHA").toString(), "C4");
    EXPECT_EQ(valueOf(parcels(), 1, "LOAINHA").toString(), "B2");
}

}  // namespace
}  // namespace land::housetag
