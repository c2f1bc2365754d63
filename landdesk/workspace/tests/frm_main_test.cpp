// The main window driven through its handlers: opening layers, the layer box,
// the map tools, labels and error marking, closing layers and the window.
#include <QAction>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>

#include "common/map/data/set_swap.h"
#include "common/testing/child_process.h"
#include "common/testing/wait_probe.h"
#include "common/ui/tcvn_text.h"
#include "common/windows/map_tools.h"
#include "landdesk/checks/connection_module.h"
#include "landdesk/workspace/frm_land_use.h"
#include "landdesk/workspace/tests/frm_main_fixture.h"

namespace land::desk {
namespace {

using test::FrmMainFixture;

QString u(const char* text) { return QString::fromUtf8(text); }

TEST_F(FrmMainFixture, StartsWithItsCaptionPanelsAndUtilitiesUnavailable) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Landdesk"));
    EXPECT_FALSE(form->mnuUtilities->isEnabled());
    EXPECT_EQ(form->panelText(2), QStringLiteral("X:"));
    EXPECT_EQ(form->panelText(3), QStringLiteral("Y:"));
    EXPECT_TRUE(form->panelText(4).isEmpty());
    EXPECT_EQ(form->Timer1->interval(), 100);
    EXPECT_EQ(Main().DatabasePath, std::string(LANDDESK_PROGRAM_FOLDER) + "/data/Data.mdb");
    EXPECT_EQ(Connection().cnData.State(), db::adStateOpen);
    const QString banner = form->panelText(1);
    form->Timer1_Timer();
    EXPECT_EQ(form->panelText(1), banner.mid(1) + banner.left(1));
}

TEST_F(FrmMainFixture, OpenWithOkAddsATaggedLayer) {
    const std::string path = parcels();
    openFile(path);
    EXPECT_EQ(script.lastFileRequest().title, u("Chọn lại File dữ liệu"));
    EXPECT_EQ(script.lastFileRequest().filter,
              QStringLiteral("ESRI Shapefiles (*.shp) |*.shp|MicroStation File (*.dgn) |*.dgn| "));
    ASSERT_EQ(form->MapMain->Layers().Count(), 1);
    const std::string tag = "[SHAPEFILE]" + folder + "\\thua.shp";
    EXPECT_EQ(form->MapMain->Layers().Item(0)->Tag, tag);
    // shown as one path of this platform
    EXPECT_EQ(form->panelText(4), u(" File đang mở: ") + QString::fromStdString("[SHAPEFILE]" + folder + "/thua.shp"));
    EXPECT_TRUE(form->mnuUtilities->isEnabled());
    EXPECT_EQ(Main().OpenFilePath, path);
    EXPECT_EQ(Main().OpenFolder, folder);
    EXPECT_EQ(Main().OpenFileTitle, "thua.shp");
    EXPECT_EQ(form->legendMain->entryCount(), 1);

    openFile(path);  // twice: two layers of one name
    ASSERT_EQ(form->cbolayer->count(), 2);
    EXPECT_EQ(form->cbolayer->itemText(0), QStringLiteral("thua.shp"));
    EXPECT_EQ(form->cbolayer->itemText(1), QStringLiteral("thua.shp"));
}

// Another program changes the set for a second while the window opens it:
// the window keeps painting and its timers tick while it waits, its status
// bar says what it waits for, a click made meanwhile is dropped (never run
// then or after, onto a menu the user did not see), and the set opens once
// the change is over.
TEST_F(FrmMainFixture, OpeningASetAnotherProgramIsChangingKeepsTheWindowAnswering) {
    const std::string path = parcels();
    const std::filesystem::path lock = map::setSwapLock(path);
    auto holder = land::testing::holdLockFile(lock, std::chrono::seconds(30));
    bool sawNote = false;
    land::testing::WaitProbe probe(form, QStringLiteral("Close All Layer"), [&](land::testing::WaitProbe& waiting) {
        const bool noted =
            form->StatusBar1->currentMessage() == u("Chương trình khác đang thay đổi tệp thua.shp, xin chờ...");
        if (noted && !sawNote) {
            waiting.click();
            holder.letGo();
        }
        sawNote = sawNote || noted;
    });
    openFile(path);
    probe.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(holder.wait().outcome(), "released");
    EXPECT_GE(probe.ticks, 1);
    EXPECT_TRUE(sawNote);
    EXPECT_EQ(probe.pressed, 0) << "a click made during the wait was run";
    EXPECT_TRUE(form->StatusBar1->currentMessage().isEmpty());
    EXPECT_EQ(form->MapMain->Layers().Count(), 1);
    probe.click();
    EXPECT_EQ(probe.pressed, 1) << "the window takes input again after the wait";
}

// The window closed during an opening's wait, by the user or by the program
// (a timer, the desktop's end): the opening is given up without a word and
// the window closes after the wait, never under the opening's feet.
TEST_F(FrmMainFixture, AWindowClosedWhileAnOpeningWaitsGivesItUpAndClosesAfter) {
    const std::string path = parcels();
    auto holder = land::testing::holdLockFile(map::setSwapLock(path), std::chrono::seconds(30));
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FrmMain> window(form);
    bool closed = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        FrmMain* const shown = window.data();
        if (closed || shown == nullptr || shown->StatusBar1->currentMessage().isEmpty()) return;
        closed = true;
        shown->close();
        holder.letGo();
    });
    timer.start(50);
    script.answerOpenFile(QString::fromStdString(path));
    script.answerMessageBox(ui::vbOK, QString::fromUtf8(" Thêm mới một lớp ? "));
    form->mnuOpen_Click();
    ASSERT_TRUE(window) << "the window went while its opening ran";
    EXPECT_TRUE(closed);
    EXPECT_EQ(form->MapMain->Layers().Count(), 0);
    timer.stop();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window) << "the close asked during the wait was not made after it";
    if (!window) form = nullptr;
    EXPECT_EQ(holder.wait().outcome(), "released");
}

TEST_F(FrmMainFixture, OpenWithCancelOpensForTheChecksOnly) {
    openFile(parcels(), ui::vbCancel);
    EXPECT_EQ(form->MapMain->Layers().Count(), 0);
    EXPECT_EQ(form->panelText(4), u(" File đang mở: ") + QString::fromStdString("[SHAPEFILE]" + folder + "|thua.shp"));
    EXPECT_TRUE(form->mnuUtilities->isEnabled());
    EXPECT_EQ(form->cbolayer->count(), 0);  // rebuilt from the map
}

// A set that opened with something to know (here a .dbf whose records stop
// before the shapes do, as the export's new sets begin) says it on the status
// bar after the file opened, in one Vietnamese line, with either answer.
TEST_F(FrmMainFixture, ASetOpenedWithANoteSaysItOnTheStatusBar) {
    const std::string path = parcels();
    {
        // the table's records cut away, its header saying none
        const std::string dbf = folder + "/thua.dbf";
        std::fstream table(dbf, std::ios::in | std::ios::out | std::ios::binary);
        unsigned char header[10] = {};
        table.read(reinterpret_cast<char*>(header), sizeof header);
        const size_t length = header[8] | (size_t{header[9]} << 8);
        table.seekp(4);
        table.write("\0\0\0\0", 4);
        table.close();
        std::filesystem::resize_file(dbf, length);
    }
    for (const int answer : {ui::vbOK, ui::vbCancel}) {
        openFile(path, answer);
        EXPECT_TRUE(form->panelText(4).endsWith(u(" — Tệp thua.shp có thửa chưa có thuộc tính trong tệp .dbf")))
            << form->panelText(4).toStdString();
    }
}

TEST_F(FrmMainFixture, CancelledDialogAndMissingFilesChangeNothingOrAreTold) {
    script.answerOpenFile(std::nullopt);
    form->mnuOpen_Click();
    EXPECT_TRUE(Main().OpenFilePath.empty());

    script.answerOpenFile(QString::fromStdString(folder + "/none.shp"));
    script.answerMessageBox(ui::vbOK);
    script.answerMessageBox(ui::vbOK, QStringLiteral("Error opening shapefile none.shp"));
    form->mnuOpen_Click();
    EXPECT_EQ(script.lastButtons(), ui::vbCritical);
    EXPECT_EQ(form->MapMain->Layers().Count(), 0);
    EXPECT_TRUE(form->panelText(4).isEmpty());
    EXPECT_FALSE(form->mnuUtilities->isEnabled());
    EXPECT_EQ(Main().OpenFileTitle, "none.shp");  // kept although the file did not open
}

// The message keeps its words and says why on a second line, in Vietnamese
// naming the file, then the component's reason; whichever the answer.
TEST_F(FrmMainFixture, AFileThatDoesNotOpenIsToldWithTheReason) {
    test::writeParcels(folder + "/nc.shp", test::blockOfFour());
    std::filesystem::resize_file(folder + "/nc.shp", std::filesystem::file_size(folder + "/nc.shp") - 40);
    // a table cut short in the middle of its last record
    const std::string damaged = folder + "/th\u1EEDa \u0111\u1EA5t.shp";
    test::writeParcels(damaged, test::blockOfFour());
    const std::string table = folder + "/th\u1EEDa \u0111\u1EA5t.dbf";
    std::filesystem::resize_file(table, std::filesystem::file_size(table) - 10);
    const struct {
        std::string path;
        int answer;      // to " Thêm mới một lớp ? "
        QString first;   // the message's first line
        QString reason;  // its second line, the reader's own words left to the log
    } cases[] = {
        {folder + "/nc.shp", ui::vbOK, QStringLiteral("Error opening shapefile nc.shp"),
         QStringLiteral("Tệp nc.shp bị hỏng")},
        {folder + "/nc.shp", ui::vbCancel, QStringLiteral("Error opening shapefile nc.shp"),
         QStringLiteral("Tệp nc.shp bị hỏng")},
        {folder + "/none.shp", ui::vbOK, QStringLiteral("Error opening shapefile none.shp"),
         QStringLiteral("Không tìm thấy tệp none.shp")},
        {damaged, ui::vbOK, QStringLiteral("Error opening shapefile thửa đất.shp"),
         QStringLiteral("Tệp thửa đất.dbf bị hỏng")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.answer == ui::vbOK ? " added" : " for the checks"));
        script.answerOpenFile(QString::fromStdString(c.path));
        script.answerMessageBox(c.answer);
        script.answerMessageBox(ui::vbOK, c.first);
        form->mnuOpen_Click();
        EXPECT_EQ(script.lastButtons(), ui::vbCritical);
        const QString prompt = script.shown().last().section(QStringLiteral("): "), 1, -1);
        EXPECT_EQ(prompt.section(QLatin1Char('\n'), 0, 0), c.first);
        EXPECT_EQ(prompt.section(QLatin1Char('\n'), 1), c.reason);
    }
    EXPECT_EQ(form->MapMain->Layers().Count(), 0);
    EXPECT_TRUE(form->panelText(4).isEmpty());
}

TEST_F(FrmMainFixture, CommandLineFilesOpenAsLayersRelativePathsToo) {
    parcels();
    points();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder));
    form->openFiles({QStringLiteral("thua.shp"), QString::fromStdString(folder + "/nha.shp")});
    QDir::setCurrent(previous);
    ASSERT_EQ(form->MapMain->Layers().Count(), 2);
    EXPECT_EQ(form->MapMain->Layers().Item(1)->Tag, "[SHAPEFILE]" + folder + "\\thua.shp");
    EXPECT_EQ(form->cbolayer->itemText(0), QStringLiteral("nha.shp"));
    EXPECT_EQ(form->legendMain->entryCount(), 2);
}

TEST_F(FrmMainFixture, CloseActiveLayerRemovesTheChosenLayerAndRefillsTheBox) {
    openFile(parcels());
    openFile(points());  // index 0
    form->cbolayer->setCurrentIndex(1);
    form->mnuClose_Click();
    ASSERT_EQ(form->MapMain->Layers().Count(), 1);
    EXPECT_EQ(form->MapMain->Layers().Item(0)->Name, "nha.shp");
    ASSERT_EQ(form->cbolayer->count(), 1);
    EXPECT_EQ(form->cbolayer->itemText(0), QStringLiteral("nha.shp"));
    EXPECT_EQ(form->legendMain->entryCount(), 1);

    form->mnuCloseAll_Click();
    EXPECT_EQ(form->MapMain->Layers().Count(), 0);
    EXPECT_EQ(form->panelText(4), u(" Không có File nào được mở"));
    EXPECT_EQ(form->cbolayer->count(), 1);  // Close All leaves the box as it is
    EXPECT_TRUE(form->mnuUtilities->isEnabled());

    // The box's entry names no map layer now: nothing is removed, the user is told.
    script.answerMessageBox(ui::vbOK, u("Chưa chọn lớp hiện thời"));
    form->mnuClose_Click();
    form->cbolayer->clear();
    script.answerMessageBox(ui::vbOK, u("Chưa chọn lớp hiện thời"));
    form->mnuClose_Click();
}

TEST_F(FrmMainFixture, ToolbarPressesOneToolAndSetsThePointer) {
    const struct {
        const char* key;
        int pointer;
    } tools[] = {{"Zoom in", 51}, {"Zoom out", 52}, {"Pan", 53}, {"Identify", 55}, {"Selection", 1}};
    for (const auto& t : tools) {
        SCOPED_TRACE(t.key);
        form->Toolbar1_ButtonClick(QString::fromLatin1(t.key));
        EXPECT_EQ(form->MapMain->MousePointer(), t.pointer);
        EXPECT_EQ(form->CurrentTask, QString::fromLatin1(t.key));
        for (const char* other : {"Zoom in", "Zoom out", "Pan", "Identify", "Selection"})
            EXPECT_EQ(form->buttonPressed(QString::fromLatin1(other)), std::string(other) == t.key) << other;
    }
    form->Toolbar1_ButtonClick(QStringLiteral("Find"));  // the previous tool stays pressed
    EXPECT_TRUE(form->buttonPressed(QStringLiteral("Selection")));
    form->Form_Resize();
    EXPECT_TRUE(form->CurrentTask.isEmpty());
}

TEST_F(FrmMainFixture, ZoomOutFullExtentAndZoomIn) {
    openFile(parcels());
    form->MapMain->setExtent(rect(1000, 2000, 1200, 2200));
    const map::Rectangle before = form->MapMain->Extent();
    form->Toolbar1_ButtonClick(QStringLiteral("Zoom out"));
    click(1050, 2050);
    const map::Rectangle after = form->MapMain->Extent();
    EXPECT_NEAR(after.Width(), 2 * before.Width(), 1e-6 * before.Width());
    EXPECT_NEAR(after.Height(), 2 * before.Height(), 1e-6 * before.Height());
    EXPECT_NEAR(after.Center().X, 1050, 1);
    EXPECT_NEAR(after.Center().Y, 2050, 1);

    form->Toolbar1_ButtonClick(QStringLiteral("Full Extent"));
    const map::Rectangle full = form->MapMain->Extent();
    EXPECT_LE(full.Left, 1000);
    EXPECT_GE(full.Right, 1200);
    EXPECT_TRUE(form->buttonPressed(QStringLiteral("Zoom out")));  // still the tool

    // Zoom in: a drag from (1000, 2100) to (1100, 2000) in map units.
    form->Toolbar1_ButtonClick(QStringLiteral("Zoom in"));
    map::Map* map = form->MapMain;
    const QPoint from(qRound(map->FromMapX(1000) / 15), qRound(map->FromMapY(2100) / 15));
    const QPoint to(qRound(map->FromMapX(1100) / 15), qRound(map->FromMapY(2000) / 15));
    QTimer::singleShot(0, map, [map, to] {
        QTest::mouseMove(map, to);
        QTest::mouseRelease(map, Qt::LeftButton, {}, to);
    });
    QTest::mousePress(map, Qt::LeftButton, {}, from);
    const map::Rectangle zoomed = form->MapMain->Extent();
    EXPECT_NEAR(zoomed.Center().X, 1050, 2);
    EXPECT_NEAR(zoomed.Center().Y, 2050, 2);
    EXPECT_LT(zoomed.Width(), full.Width() / 1.5);
}

TEST_F(FrmMainFixture, ZoomAndFullExtentRedrawTheLayersOncePerAction) {
    openFile(parcels());
    form->ChkLoi->setChecked(true);
    form->Check1->setChecked(true);
    form->MapMain->setExtent(rect(1000, 2000, 1200, 2200));
    paint();
    const int draws = form->MapMain->layerDrawCount();
    form->Toolbar1_ButtonClick(QStringLiteral("Zoom out"));
    click(1050, 2050);
    paint();
    paint();
    EXPECT_EQ(form->MapMain->layerDrawCount(), draws + 1);
    form->Toolbar1_ButtonClick(QStringLiteral("Full Extent"));
    paint();
    EXPECT_EQ(form->MapMain->layerDrawCount(), draws + 2);
}

TEST_F(FrmMainFixture, AfterZoomOutThenPanAClickPans) {
    openFile(parcels());
    form->MapMain->setExtent(rect(1000, 2000, 1200, 2200));
    form->Toolbar1_ButtonClick(QStringLiteral("Zoom out"));
    form->Toolbar1_ButtonClick(QStringLiteral("Pan"));
    EXPECT_FALSE(form->buttonPressed(QStringLiteral("Zoom out")));
    const map::Rectangle before = form->MapMain->Extent();
    map::Map* map = form->MapMain;
    const QPoint from(100, 100), to(150, 100);
    QTimer::singleShot(0, map, [map, to] {
        QTest::mouseMove(map, to);
        QTest::mouseRelease(map, Qt::LeftButton, {}, to);
    });
    QTest::mousePress(map, Qt::LeftButton, {}, from);
    const map::Rectangle after = form->MapMain->Extent();
    EXPECT_NEAR(after.Width(), before.Width(), 1e-6);  // moved, not zoomed
    EXPECT_LT(after.Left, before.Left);
}

TEST_F(FrmMainFixture, SelectionTakesTheParcelOfTheTopLayerUnderTheClick) {
    form->Toolbar1_ButtonClick(QStringLiteral("Selection"));
    click(0, 0);  // an empty map: nothing, no failure
    EXPECT_TRUE(Main().SelectedShape.isNull());

    openFile(parcels());
    form->MapMain->setExtent(rect(900, 1900, 1300, 2300));
    click(1150, 2050);
    ASSERT_FALSE(Main().SelectedShape.isNull());
    EXPECT_EQ(Main().SelectedShape.Centroid(), (map::Point{1150, 2050, 0}));
    EXPECT_NEAR(form->MapMain->Extent().Center().X, 1150, 1);
    EXPECT_EQ(form->MapMain->TrackingLayer().EventCount(), 1);
    EXPECT_EQ(form->MapMain->TrackingLayer().Symbol(0).OutlineColor, map::moRed);
    click(5000, 5000);  // outside every parcel: the selection stays
    EXPECT_EQ(Main().SelectedShape.Centroid(), (map::Point{1150, 2050, 0}));

    openFile(points());  // a point layer on top: selection searches it, finds nothing
    click(1050, 2050);
    EXPECT_EQ(Main().CurrentLayer->Name, "nha.shp");
    EXPECT_EQ(Main().SelectedShape.Centroid(), (map::Point{1150, 2050, 0}));

    // Drawn in red while the task is Selection.
    form->MapMain->setExtent(rect(900, 1900, 1300, 2300));
    form->MapMain->Layers().Item(0)->Visible = false;
    form->MapMain->Layers().Item(1)->Visible = false;
    form->MapMain->Refresh();
    const QImage image = paint();
    const QPoint edge(qRound(form->MapMain->FromMapX(1100) / 15), qRound(form->MapMain->FromMapY(2050) / 15));
    bool red = false;
    for (int dx = -2; dx <= 2; ++dx) red |= image.pixelColor(edge + QPoint(dx, 0)) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST_F(FrmMainFixture, MouseMoveShowsTheCoordinatesCut) {
    openFile(parcels());
    form->MapMain->setExtent(rect(1000, 2000, 1200, 2200));
    auto [x, y] = twips(1050.4567, 2050);
    form->MapMain_MouseMove(0, 0, x, y);
    const map::Point p = form->MapMain->ToMapPoint(x, y);
    EXPECT_EQ(form->panelText(2), QStringLiteral("X:") + QString::fromStdString(windows::coordinateText(p.X)));
    EXPECT_TRUE(form->panelText(3).startsWith(QStringLiteral("Y:20")));
    EXPECT_LE(form->panelText(2).size(), QStringLiteral("X:1050.45").size());
}

// Without layers the map has no extent and its points no coordinates: the
// panels and the identify window's location stay as they start.
TEST_F(FrmMainFixture, AnEmptyMapShowsNoCoordinates) {
    form->MapMain_MouseMove(0, 0, 300, 300);
    EXPECT_EQ(form->panelText(2), QStringLiteral("X:"));
    EXPECT_EQ(form->panelText(3), QStringLiteral("Y:"));
    form->Toolbar1_ButtonClick(QStringLiteral("Identify"));
    form->MapMain_MouseDown(1, 0, 300, 300);
    windows::FrmIdentify* identify = forms().frmIdentify.get();
    ASSERT_NE(identify, nullptr);
    EXPECT_EQ(identify->lblLocation->text(), QStringLiteral("Location:"));
    EXPECT_EQ(identify->lblFeatFound->text(), QStringLiteral(" 0 features found"));
}

TEST_F(FrmMainFixture, ErrorParcelsAreOutlinedInRedAndLabelsDrawn) {
    openFile(parcels());
    form->MapMain->setExtent(rect(1000, 2000, 1200, 2200));
    form->cbolayer->setCurrentIndex(0);
    const QImage plain = paint();
    form->ChkLoi->setChecked(true);
    form->Check1->setChecked(true);
    form->Check1_Click();
    const QImage marked = paint();
    // Drawn over the cached layers as a whole redraw draws them.
    form->MapMain->Refresh();
    EXPECT_EQ(paint(), marked);
    EXPECT_EQ(Main().CurrentLayer->Name, "thua.shp");
    EXPECT_EQ(Main().ErrorShape.Centroid(), (map::Point{1150, 2150, 0}));  // the last one in error
    const auto pixel = [&](const QImage& img, double x, double y) {
        return img.pixelColor(qRound(form->MapMain->FromMapX(x) / 15), qRound(form->MapMain->FromMapY(y) / 15));
    };
    // The outline between the two error parcels is red; labels darken the parcel centres.
    bool red = false;
    for (int d = -2; d <= 2; ++d) red |= pixel(marked, 1100 + d * 0.5, 2190) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
    int changed = 0;
    for (int dx = -20; dx <= 20; ++dx)
        for (int dy = -8; dy <= 8; ++dy)
            changed += pixel(marked, 1050 + dx, 2050 + dy) != pixel(plain, 1050 + dx, 2050 + dy);
    // A label of one thin digit in the window's font ("1").
    EXPECT_GT(changed, 5);
}

TEST_F(FrmMainFixture, ChoosingALayerInTheBoxUnticksTheLabels) {
    openFile(parcels());
    form->Check1->setChecked(true);
    form->cbolayer->setCurrentIndex(0);
    form->cbolayer_Click();
    EXPECT_FALSE(form->Check1->isChecked());
}

TEST_F(FrmMainFixture, LabelsOnALayerWithoutPolygonsAreRefused) {
    openFile(parcels());
    openFile(points());
    form->cbolayer->setCurrentIndex(0);  // nha.shp
    form->Check1->setChecked(true);
    script.answerMessageBox(ui::vbOK, u("Lớp hiện tại không vẽ được nhãn, hãy chọn lớp khác"));
    paint();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->Check1->isChecked());
    EXPECT_EQ(script.pending(), 0u);
    // A layer-box entry naming no layer labels and marks nothing.
    form->cbolayer->setEditText(QStringLiteral("gone.shp"));
    form->Check1->setChecked(true);
    form->ChkLoi->setChecked(true);
    paint();
    QCoreApplication::processEvents();
}

TEST_F(FrmMainFixture, IdentifyListsTheFeaturesUnderTheClickBesideTheMainWindow) {
    openFile(parcels());
    openFile(points());
    form->MapMain->setExtent(rect(1000, 2000, 1200, 2200));
    form->Toolbar1_ButtonClick(QStringLiteral("Identify"));
    click(1050, 2050);
    windows::FrmIdentify* identify = forms().frmIdentify.get();
    ASSERT_NE(identify, nullptr);
    EXPECT_TRUE(identify->isVisible());
    EXPECT_EQ(identify->windowTitle(), QStringLiteral("Identify Results"));
    EXPECT_EQ(identify->lblLocation->text().left(13), QStringLiteral("Location:  (1"));
    EXPECT_EQ(identify->lblFeatFound->text(), QStringLiteral(" 2 features found"));
    ASSERT_EQ(identify->cboIDList->count(), 2);
    EXPECT_EQ(identify->lblTheme->text(), QStringLiteral("Theme:  nha.shp"));
    EXPECT_EQ(identify->lblShapeType->text(), QStringLiteral("Shape Type:  Point"));
    identify->cboIDList->setCurrentIndex(1);
    identify->cboIDList_Click();
    EXPECT_EQ(identify->lblTheme->text(), QStringLiteral("Theme:  thua.shp"));
    EXPECT_EQ(identify->lblShapeType->text(), QStringLiteral("Shape Type:  Polygon"));
    EXPECT_EQ(identify->lstFeatList->item(3)->text(), ui::fromTcvn("TENCHU = Nguy\xd6n V\xa8n A"));

    // Placed beside the main window, kept on the screen.
    EXPECT_EQ(windows::identifyPlacement(QRect(0, 0, 800, 600), QSize(300, 330), 1920), QPoint(800, 0));
    EXPECT_EQ(windows::identifyPlacement(QRect(100, 50, 1800, 600), QSize(300, 330), 1920), QPoint(1620, 50));

    click(5000, 5000);
    EXPECT_EQ(identify->lblFeatFound->text(), QStringLiteral(" 0 features found"));
    EXPECT_EQ(identify->lblTheme->text(), QStringLiteral("Theme:"));
    EXPECT_EQ(identify->lblShapeType->text(), QStringLiteral("Shape:"));
    EXPECT_EQ(identify->lstFeatList->count(), 0);
}

// A geographic click: the digits a single-precision location holds, not 15.
TEST_F(FrmMainFixture, IdentifyShowsAGeographicLocationInSinglePrecision) {
    test::writeParcels(folder + "/dd.shp", {{-6, 7, -5, 8, 1, 1, "LUC", "A"}});
    openFile(folder + "/dd.shp");
    form->MapMain->setExtent(rect(-6, 7, -5, 8));
    form->Toolbar1_ButtonClick(QStringLiteral("Identify"));
    click(-5.74468569149937, 7.40447960106345);
    ASSERT_NE(forms().frmIdentify.get(), nullptr);
    EXPECT_EQ(forms().frmIdentify.get()->lblLocation->text(), QStringLiteral("Location:  (-5.744686,7.40448)"));
}

TEST_F(FrmMainFixture, ExitAndTheFrameCloseTheIdentifyWindowToo) {
    openFile(parcels());
    for (bool byExit : {true, false}) {
        SCOPED_TRACE(byExit);
        form->show();
        form->Toolbar1_ButtonClick(QStringLiteral("Identify"));
        click(1050, 2050);
        ASSERT_TRUE(forms().frmIdentify.loaded());
        if (byExit)
            form->mnuExit_Click();
        else
            form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(forms().frmIdentify.loaded());
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(FrmMainFixture, MenusOpenTheirWindows) {
    openFile(parcels());
    form->mnulandusemap_Click();
    ASSERT_TRUE(forms().frmLandUse.loaded());
    FrmLandUse* landUse = forms().frmLandUse.get();
    ASSERT_NE(landUse, nullptr);
    EXPECT_EQ(landUse->comboLanduse->count(), 1);
    form->About_Click();
    EXPECT_TRUE(forms().frmSplash.loaded());
    script.answerMessageBox(ui::vbOK, u(" Chương trình đang xây dựng"));
    form->mnuExport_Click();
    script.answerMessageBox(ui::vbOK, u("Thuc hien xong, File loi ghi tai: "));
    form->mnuDup->trigger();
    form->mnuOverlay->trigger();
    EXPECT_TRUE(forms().frmOverlay.loaded());
    form->mnuCreateKORADMap->trigger();
    EXPECT_TRUE(forms().frmCreateKoradmap.loaded());
    for (QAction* later : {form->mnuFeature, form->mnuImportMOREN}) later->trigger();  // present, nothing yet
}

TEST_F(FrmMainFixture, ResizeFollowsTheWindowAndKeepsSmallHeights) {
    form->resize(900, 640);
    QCoreApplication::processEvents();
    const int mapHeight = form->MapMain->height();
    EXPECT_EQ(form->legendMain->height(), mapHeight);
    EXPECT_EQ(form->MapMain->y(), 32);
    form->resize(900, 40);  // an inner height of 910 twips or less keeps the heights
    form->Form_Resize();
    ASSERT_LE(form->centralWidget()->height() * 15, 910);
    EXPECT_EQ(form->MapMain->height(), mapHeight);
    EXPECT_EQ(form->legendMain->height(), mapHeight);
}

double windowThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A commune file of stars whose edges cross 1,010 times each, just under what
// a repair may cost (half a second of GEOS each): ticking "Draw Label"
// or "Err. Message", an Identify click and a Selection click on one of them
// each use the parcels as drawn, their stored rings. No parcel's shape is
// built on the window's thread (so none is tested or repaired there), the
// window's timer ticks while each is done, and each takes a small part of
// the processor time the repairs took.
TEST_F(FrmMainFixture, LabelsErrorMarksAndClicksRepairNoParcelOnTheWindowsThread) {
    constexpr int kParcels = 10;
    std::vector<land::testing::FixtureRow> rows;
    for (int i = 0; i < kParcels; ++i)
        rows.push_back({land::testing::starWkt(101, 11, 1000.0 * i, 0, 300), {7, 0, "ONT", "A", 1.0}});
    test::writeShapefile(folder + "/thua.shp", wkbPolygon,
                         {{"SHBANDO", OFTInteger},
                          {"SHTHUA", OFTInteger},
                          {"KH2003", OFTString},
                          {"TENCHU", OFTString},
                          {"DienTich", OFTReal}},
                         rows);
    openFile(folder + "/thua.shp");
    form->cbolayer->setCurrentIndex(0);
    form->MapMain->setExtent(rect(-500, -5000, 1000.0 * kParcels, 5000));
    const auto table = form->MapMain->Layers().Item(0)->features();
    ASSERT_TRUE(table && table->size() == kParcels);
    const auto built = [&] {
        int n = 0;
        for (size_t f = 0; f < table->size(); ++f) n += table->shape(f).isBuilt() ? 1 : 0;
        return n;
    };
    const QImage plain = paint();
    ASSERT_EQ(built(), 0) << "the frame draws the parcels as stored";

    windows::FrmIdentify* identify = nullptr;
    const struct {
        const char* step;
        std::function<void()> act;
        std::function<void()> check;
    } steps[] = {
        {"Draw Label", [&] { form->Check1->click(); }, [&] { EXPECT_NE(paint(), plain) << "the labels are drawn"; }},
        {"Err. Message", [&] { form->ChkLoi->click(); },
         [&] { EXPECT_FALSE(Main().ErrorShape.isNull()) << "the parcels in error are marked"; }},
        {"Identify",
         [&] {
             form->Toolbar1_ButtonClick(QStringLiteral("Identify"));
             click(1000 * 3 + 300, 0);  // a corner of the star as stored
             identify = forms().frmIdentify.get();
         },
         [&] {
             ASSERT_NE(identify, nullptr);
             EXPECT_EQ(identify->lblFeatFound->text(), QStringLiteral("1 feature found"));
             EXPECT_EQ(identify->lblShapeType->text(), QStringLiteral("Shape Type:  Polygon"));
         }},
        {"Selection",
         [&] {
             form->Toolbar1_ButtonClick(QStringLiteral("Selection"));
             click(1000 * 5 + 300, 0);
         },
         [&] { EXPECT_FALSE(Main().SelectedShape.isNull()); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        int ticks = 0;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        const int before = built();
        const double start = windowThreadSeconds();
        timer.start();
        s.act();
        for (int i = 0; i < 1000 && ticks < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        paint();
        const double spent = windowThreadSeconds() - start;
        timer.stop();
        EXPECT_GE(ticks, 1);
        EXPECT_EQ(built(), before) << "a parcel was built, and tested or repaired, on the window's thread";
        // the repairs of the parcels took some ten times this
        EXPECT_LT(spent, 1.0);
        s.check();
    }
}

}  // namespace
}  // namespace land::desk
