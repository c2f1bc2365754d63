// The viewer's main window driven headless: start, tasks and menus, adding
// layers by dialog and by drop, removing them, map tips, the scale field,
// coordinates, identify and the layout.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>
#include <QToolBar>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>

#include "common/map/data/set_swap.h"
#include "common/testing/child_process.h"
#include "common/testing/wait_probe.h"

#include "common/ui/color.h"
#include "common/ui/tcvn_text.h"
#include "common/ui/twips.h"
#include "common/windows/frm_identify.h"
#include "common/windows/set_wait_note.h"
#include "common/windows/splitter.h"
#include "plotlens/frm_intro.h"
#include "plotlens/frm_map_properties.h"
#include "plotlens/tests/viewer_fixture.h"
#include "plotlens/viewer_logic.h"

namespace land::lens {
namespace {

using namespace test;

// Drives the viewer's main window through ViewerFixture with no real user: each test calls the
// form's handlers, toolbar actions and mouse methods directly, then reads back CurrentTask,
// g_ActiveLayer, the legend, the status panels and the tracking layer. Answers for message boxes,
// input boxes and file dialogs are queued on the fixture's script before the call that shows them,
// and script.shown() records what was displayed, so each answer must be queued ahead of its call.
// Shapefiles are first written into the fixture's temporary folder with helpers such as
// writeParcels and writePoints, then added by dialog or by drop. The two wait tests hold the
// layer's swap lock for a while and act from a timer while the form waits for it.
TEST_F(ViewerFixture, StartSetsUnitsTrackingSymbolsAndHidesTheDrawingToolbar) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("KoRAD View Application"));
    EXPECT_FALSE(form->barGraphics->isVisible());
    EXPECT_EQ(form->strMapUnits, "Unknown");
    EXPECT_TRUE(form->CurrentTask.isEmpty());
    auto& tracking = form->mapDisp->TrackingLayer();
    // ASSERT rather than EXPECT because the checks below index symbols 0 to 2 and must not run if
    // fewer exist.
    ASSERT_EQ(tracking.SymbolCount(), 3);
    EXPECT_EQ(tracking.Symbol(0).SymbolType, map::moPointSymbol);
    EXPECT_EQ(tracking.Symbol(0).Style, map::moTriangleMarker);
    EXPECT_EQ(tracking.Symbol(0).Color, 255);
    EXPECT_EQ(tracking.Symbol(0).Size, 4);
    EXPECT_EQ(tracking.Symbol(1).SymbolType, map::moLineSymbol);
    EXPECT_EQ(tracking.Symbol(1).Style, map::moSolidLine);
    EXPECT_EQ(tracking.Symbol(1).Size, 2);
    EXPECT_EQ(tracking.Symbol(2).SymbolType, map::moFillSymbol);
    EXPECT_EQ(tracking.Symbol(2).Style, map::moTransparentFill);
    EXPECT_EQ(tracking.Symbol(2).OutlineColor, 255);
}

TEST_F(ViewerFixture, ToolbarTasksSetPointersAndTheGroupKeepsOneButtonPressed) {
    // Each row gives the toolbar text, the MousePointer value expected after it is triggered, and
    // whether the drawing toolbar shows; only Graphics shows it.
    const struct {
        const char* key;
        int pointer;
        bool graphicsShown;
    } tasks[] = {{"Graphics", 2, true},
                 {"Zoom in", 51, false},
                 {"Zoom out", 52, false},
                 {"Pan", 53, false},
                 {"Identify", 55, false}};
    for (const auto& t : tasks) {
        SCOPED_TRACE(t.key);
        const QString key = QString::fromLatin1(t.key);
        QAction* button = nullptr;
        // If two actions shared a text the last one would win; the ASSERT below stops the row when
        // none matches.
        for (QAction* a : form->barDisplay->actions())
            if (a->text() == key) button = a;
        ASSERT_NE(button, nullptr);
        button->trigger();  // as a click: the toolbar presses it, then the task runs
        EXPECT_EQ(form->mapDisp->MousePointer(), t.pointer);
        EXPECT_EQ(form->CurrentTask, key);
        EXPECT_EQ(form->barGraphics->isVisible(), t.graphicsShown);
        // All six group members are checked after every trigger, so only the triggered one may
        // read pressed: after Pan, for example, Zoom in, Zoom out, Identify, Spatial Select and
        // Graphics must all read false.
        for (const char* other : {"Zoom in", "Zoom out", "Pan", "Identify", "Spatial Select", "Graphics"})
            EXPECT_EQ(form->buttonPressed(QString::fromLatin1(other)), std::string(other) == t.key) << other;
    }
    // "Spatial Select" after "Graphics": neither the pointer nor the drawing toolbar change.
    click("Graphics");
    // Graphics has just set the pointer to 2; forcing it to 0 lets the check below tell Spatial
    // Select leaving the pointer alone from Spatial Select restoring the Graphics value.
    form->mapDisp->setMousePointer(0);
    click("Spatial Select");
    EXPECT_EQ(form->mapDisp->MousePointer(), 0);
    EXPECT_TRUE(form->barGraphics->isVisible());
    EXPECT_EQ(form->CurrentTask, QStringLiteral("Spatial Select"));
    // A push button becomes the task; the group keeps its pressed button.
    form->pressButton(QStringLiteral("Pan"));
    click("Print");
    EXPECT_EQ(form->CurrentTask, QStringLiteral("Print"));
    EXPECT_TRUE(form->buttonPressed(QStringLiteral("Pan")));
}

TEST_F(ViewerFixture, AMenuCommandPressesTheButtonAndKeepsTheTask) {
    click("Pan");
    // The menu handler presses Zoom in and sets its pointer, but CurrentTask still reads Pan, as
    // the checks below require.
    form->mnuView_ZoomIn_Click();
    EXPECT_TRUE(form->buttonPressed(QStringLiteral("Zoom in")));
    EXPECT_FALSE(form->buttonPressed(QStringLiteral("Pan")));
    EXPECT_EQ(form->mapDisp->MousePointer(), 51);
    EXPECT_EQ(form->CurrentTask, QStringLiteral("Pan"));
    form->mnuView_Identify_Click();
    EXPECT_TRUE(form->buttonPressed(QStringLiteral("Identify")));
    EXPECT_EQ(form->mapDisp->MousePointer(), 55);
}

TEST_F(ViewerFixture, EveryTaskTakesTheActiveLayerAnewAndLayerExtentNeedsOne) {
    // Queued before the click because Layer extent with no active layer shows a critical box.
    script.answerMessageBox(ui::vbOK, QStringLiteral("No active layers."));
    click("Layer extent");
    EXPECT_EQ(script.lastButtons(), ui::vbCritical);
    EXPECT_EQ(form->g_ActiveLayer, nullptr);

    addLayer(parcels());
    writePoints(folder + "/nha.shp");
    addLayer(folder + "/nha.shp");
    // New layers go on top, so index 0 is nha and index 1 is thua.
    form->legMapDisp->setActiveLayerIndex(1);
    // Print is clicked only so the form takes the active layer from the legend again.
    click("Print");
    ASSERT_NE(form->g_ActiveLayer, nullptr);
    EXPECT_EQ(form->g_ActiveLayer->Name, "thua");
    // A 10 by 10 square at the origin, far from the parcels, so the checks below show Layer extent
    // moved the view to about 1000–1200 in X and 2000–2200 in Y.
    form->mapDisp->setExtent(map::Rectangle{0, 10, 10, 0});
    click("Layer extent");
    const map::Rectangle shown = form->mapDisp->Extent();
    EXPECT_LE(shown.Left, 1000.001);
    EXPECT_GE(shown.Right, 1199.999);
    EXPECT_LE(shown.Bottom, 2000.001);
    EXPECT_GE(shown.Top, 2199.999);
    // With no active layer in the legend, the next task must reset g_ActiveLayer to null instead
    // of keeping thua.
    form->legMapDisp->setActiveLayerIndex(-1);
    click("Find");
    EXPECT_EQ(form->g_ActiveLayer, nullptr);
}

TEST_F(ViewerFixture, CheckOverlapParcelOnlyShowsItsMessage) {
    script.answerMessageBox(ui::vbOK, QStringLiteral("Loi so lieu"));
    // The unchanged layer count of 0 shows the menu does nothing besides the message.
    form->mnuOverlapParcel_Click();
    EXPECT_EQ(script.shown().last(), QStringLiteral("MsgBox(KoRAD View Application): Loi so lieu"));
    EXPECT_EQ(form->mapDisp->Layers().Count(), 0);
}

TEST_F(ViewerFixture, ExitAndClosingTheWindowEndTheProgram) {
    // ended counts calls to the fixture's end hook; the menu and closing the window each add one.
    form->mnuFile_Exit_Click();
    EXPECT_EQ(ended, 1);
    form->close();
    EXPECT_EQ(ended, 2);
}

// ---- adding and removing layers ----

TEST_F(ViewerFixture, AddLayerNamesAndTagsTheLayerFromTheChosenFile) {
    writeParcels(folder + "/parcel 01.shp");
    addLayer(folder + "/parcel 01.shp");
    ASSERT_EQ(form->mapDisp->Layers().Count(), 1);
    const auto layer = form->mapDisp->Layers().Item(0);
    EXPECT_EQ(layer->Name, "parcel 01");
    // The tag is "[SHAPEFILE]", the folder, "|" and the file name without its extension; the space
    // in "parcel 01" is kept.
    EXPECT_EQ(layer->Tag, "[SHAPEFILE]" + folder + "|parcel 01");
    EXPECT_EQ(form->legMapDisp->entryCount(), 1);
    EXPECT_EQ(script.lastFileRequest().filter, QStringLiteral("ESRI Shapefiles (*.shp) |*.shp"));
    EXPECT_EQ(script.lastFileRequest().title, QStringLiteral("Select file for new layer"));
}

TEST_F(ViewerFixture, AVietnameseFileNameShowsInTheLegendAndTheTipList) {
    writeParcels(folder + "/Thửa đất.shp");
    addLayer(folder + "/Thửa đất.shp");
    writePoints(folder + "/Nhà ở.shp");
    // The second file is dropped, not added, so the drop path's naming is covered too.
    form->mapDisp_DragDropFiles({QString::fromStdString(folder + "/Nhà ở.shp")}, 0, 0);
    ASSERT_EQ(form->legMapDisp->entryCount(), 2);
    // The legend lists the newest layer first.
    EXPECT_EQ(form->legMapDisp->tree()->topLevelItem(0)->text(0), QString::fromUtf8("Nhà ở"));
    EXPECT_EQ(form->legMapDisp->tree()->topLevelItem(1)->text(0), QString::fromUtf8("Thửa đất"));
    form->chkTipLayer->click();
    ASSERT_EQ(form->cboTipLayer->count(), 2);
    // The tip list keeps map order, so the parcel layer added first sits at index 1.
    EXPECT_EQ(form->cboTipLayer->itemText(1), QString::fromUtf8("Thửa đất"));
    form->cboTipLayer->setCurrentIndex(1);
    // The test drives no real click, so the click handler is called by hand after the index
    // changes; SOTHUA is the parcels' first text field.
    form->cboTipLayer_Click();
    EXPECT_EQ(form->cboTipField->currentText(), QStringLiteral("SOTHUA"));
}

TEST_F(ViewerFixture, TheFirstLayerAddedShowsWhole) {
    // Drawing once while empty and again after the add checks the view is fitted to the layer; a
    // width under 1000 shows it was fitted rather than merely containing the parcels.
    paint();
    addLayer(parcels());
    paint();
    const map::Rectangle shown = form->mapDisp->Extent();
    EXPECT_LE(shown.Left, 1000.001);
    EXPECT_GE(shown.Right, 1199.999);
    EXPECT_LT(shown.Width(), 1000);
}

TEST_F(ViewerFixture, AddLayerOfAShapefileWithZValuesIsTaggedSo) {
    writeShapefile(folder + "/cao.shp", wkbPoint25D, {{"Z", OFTReal}}, {{"POINT Z (1 2 3)", {3.0}}});
    addLayer(folder + "/cao.shp");
    ASSERT_EQ(form->mapDisp->Layers().Count(), 1);
    // A Z-valued point shapefile is tagged "[SHAPEFILZ]" where a plain one gets "[SHAPEFILE]".
    EXPECT_EQ(form->mapDisp->Layers().Item(0)->Tag, "[SHAPEFILZ]" + folder + "|cao");
}

TEST_F(ViewerFixture, AddLayerCasesOfTheChosenPath) {
    writeParcels(folder + "/ROADS.SHP");
    writeParcels(folder + "/roads.old.shp");
    const struct {
        std::string path;
        int layers;           // on the map afterwards
        const char* message;  // expected, or null for none
    } cases[] = {
        {folder + "/ROADS.SHP", 1, nullptr},      // the extension in lower case is "shp"
        {folder + "/roads.old.shp", 1, nullptr},  // read after the first ".": "old", nothing added
        {folder + "/missing.shp", 1, "Error opening shapefile missing"},
        {folder + "/no such folder/x.shp", 1, nullptr},  // a folder that does not connect: quietly nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        script.answerOpenFile(QString::fromStdString(c.path));
        // Only the missing-file case expects a box, so only it has an answer queued.
        if (c.message) script.answerMessageBox(ui::vbOK, QString::fromLatin1(c.message));
        form->mnuAddLayer_Click();
        // The count stays 1 through every case because only ROADS.SHP adds a layer.
        EXPECT_EQ(form->mapDisp->Layers().Count(), c.layers);
        EXPECT_EQ(form->legMapDisp->entryCount(), c.layers);  // reloaded also when nothing came
    }
    // The name keeps its upper case; only the extension test ignores case.
    EXPECT_EQ(form->mapDisp->Layers().Item(0)->Name, "ROADS");
    // Cancel: nothing, and the legend is left alone.
    script.answerOpenFile(std::nullopt);
    form->mnuAddLayer_Click();
    EXPECT_EQ(form->mapDisp->Layers().Count(), 1);
}

// The message keeps its words and says why on a second line.
TEST_F(ViewerFixture, AShapefileThatDoesNotOpenIsToldWithTheReason) {
    writeParcels(folder + "/nc.shp");
    // Cutting 40 bytes off the .shp leaves a damaged file, so the reason line names nc.shp.
    std::filesystem::resize_file(folder + "/nc.shp", std::filesystem::file_size(folder + "/nc.shp") - 40);
    // a table cut short in the middle of its last record, under a Vietnamese name
    writeParcels(folder + "/l\u00F4 \u0111\u1EA5t.shp");
    const std::string table = folder + "/l\u00F4 \u0111\u1EA5t.dbf";
    // Here the .dbf is cut by 10 bytes, so the reason names the .dbf, not the .shp.
    std::filesystem::resize_file(table, std::filesystem::file_size(table) - 10);
    const struct {
        std::string path;
        QString first;   // the message's first line
        QString reason;  // what its second line begins with
    } cases[] = {
        {folder + "/nc.shp", QStringLiteral("Error opening shapefile nc"), QStringLiteral("Tệp nc.shp bị hỏng")},
        {folder + "/missing.shp", QStringLiteral("Error opening shapefile missing"),
         QStringLiteral("Không tìm thấy tệp missing.shp")},
        {folder + "/l\u00F4 \u0111\u1EA5t.shp", QStringLiteral("Error opening shapefile lô đất"),
         QStringLiteral("Tệp lô đất.dbf bị hỏng")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        script.answerOpenFile(QString::fromStdString(c.path));
        script.answerMessageBox(ui::vbOK, c.first);
        form->mnuAddLayer_Click();
        EXPECT_EQ(script.lastButtons(), ui::vbCritical);
        // startsWith, because more text may follow the reason line.
        EXPECT_TRUE(script.shown().last().startsWith(QStringLiteral("MsgBox(KoRAD View Application): ") + c.first +
                                                     '\n' + c.reason))
            << script.shown().last().toStdString();
    }
    // None of the three files opened, so the map stays empty.
    EXPECT_EQ(form->mapDisp->Layers().Count(), 0);
}

TEST_F(ViewerFixture, DropRegroupsPolygonsLinesPointsAndShowsTheFullExtent) {
    writePoints(folder + "/nha.shp");
    writeLines(folder + "/duong.shp");
    writeParcels(folder + "/thua.shp");
    bool accept = false;
    // The drag is accepted for any list, even a path such as "/x" that does not exist.
    form->mapDisp_DragOverFiles({QStringLiteral("/x")}, accept);
    EXPECT_TRUE(accept);
    // duong is dropped as its .dbf and still arrives as the duong layer, so the dropped file's
    // extension does not decide the layer.
    form->mapDisp_DragDropFiles(
        {QString::fromStdString(folder + "/nha.shp"), QString::fromStdString(folder + "/duong.dbf"),
         QString::fromStdString(folder + "/thua.shp")},
        0, 0);
    // Added back polygons first: each new layer goes on top, so the points end at index 0.
    EXPECT_EQ(layerNames(), (std::vector<std::string>{"nha", "duong", "thua"}));
    // Dropped layers get an empty tag, unlike the dialog's "[SHAPEFILE]" tag.
    for (const auto& layer : form->mapDisp->Layers()) EXPECT_TRUE(layer->Tag.empty());
    // The legend follows the regrouped map.
    ASSERT_EQ(form->legMapDisp->entryCount(), 3);
    // Index 2 is the bottom entry, the polygons of thua.
    form->legMapDisp->setActiveLayerIndex(2);
    click("Print");
    EXPECT_EQ(form->g_ActiveLayer->Name, "thua");
    const map::Rectangle shown = form->mapDisp->Extent();
    EXPECT_LE(shown.Left, 1000.001);
    EXPECT_GE(shown.Top, 2199.999);
}

TEST_F(ViewerFixture, DroppedFilesAreLookedUpInTheirOwnFolders) {
    // A second temporary folder, so each dropped file must be opened from its own folder, not from
    // the first one's.
    QTemporaryDir second;
    writeParcels(folder + "/thua.shp");
    writePoints(second.path().toStdString() + "/nha.shp");
    form->mapDisp_DragDropFiles(
        {QString::fromStdString(folder + "/thua.shp"), second.path() + QStringLiteral("/nha.shp")}, 0, 0);
    EXPECT_EQ(layerNames(), (std::vector<std::string>{"nha", "thua"}));
}

TEST_F(ViewerFixture, ADropReportsWhatItCannotOpenAndAddsTheRest) {
    writeParcels(folder + "/thua.shp");
    script.answerMessageBox(ui::vbOK, QStringLiteral("Error opening shapefile"));
    // A missing file, a good one, a folder and a path in a folder that does not exist.
    form->mapDisp_DragDropFiles(
        {QString::fromStdString(folder + "/none.shp"), QString::fromStdString(folder + "/thua.shp"),
         QString::fromStdString(folder), QStringLiteral("/nowhere/x.shp")},
        0, 0);
    // Only thua is added; the one message names both failed shapefile paths.
    EXPECT_EQ(layerNames(), (std::vector<std::string>{"thua"}));
    EXPECT_TRUE(script.shown().last().contains(QString::fromStdString(folder + "/none.shp")));
    EXPECT_TRUE(script.shown().last().contains(QStringLiteral("/nowhere/x.shp")));
    // Why, where a reason is known: one line each.
    EXPECT_TRUE(script.shown().last().contains(QStringLiteral("\nKhông tìm thấy tệp none.shp\n")) ||
                script.shown().last().endsWith(QStringLiteral("\nKhông tìm thấy tệp none.shp")))
        << script.shown().last().toStdString();
}

TEST_F(ViewerFixture, AMultipointLayerLeavesTheMapAtTheNextDrop) {
    writeShapefile(folder + "/diem.shp", wkbMultiPoint, {{"A", OFTInteger}}, {{"MULTIPOINT ((1 1),(2 2))", {1}}});
    writeParcels(folder + "/thua.shp");
    // A drop adds no multipoint layer.
    form->mapDisp_DragDropFiles({QString::fromStdString(folder + "/diem.shp")}, 0, 0);
    EXPECT_EQ(form->mapDisp->Layers().Count(), 0);
    // The dialog does add it.
    addLayer(folder + "/diem.shp");
    EXPECT_EQ(form->mapDisp->Layers().Count(), 1);
    // The next drop takes it off the map again, leaving only thua.
    form->mapDisp_DragDropFiles({QString::fromStdString(folder + "/thua.shp")}, 0, 0);
    EXPECT_EQ(layerNames(), (std::vector<std::string>{"thua"}));
}

TEST_F(ViewerFixture, RemoveActiveLayerAndRemoveAll) {
    // Remove with no active layer shows a box titled Stop, as the check below reads.
    script.answerMessageBox(ui::vbOK, QStringLiteral("The map has no active layer."));
    form->mnuRemoveLayer_Click();
    EXPECT_TRUE(script.shown().last().startsWith(QStringLiteral("MsgBox(Stop)")));
    script.answerMessageBox(ui::vbOK, QStringLiteral("There is no active layer."));
    form->mnuLegendEditor_Click();

    addLayer(parcels());
    writePoints(folder + "/nha.shp");
    addLayer(folder + "/nha.shp");
    // Index 0 is nha, the newest layer.
    form->legMapDisp->setActiveLayerIndex(0);
    form->mnuRemoveLayer_Click();
    EXPECT_EQ(layerNames(), (std::vector<std::string>{"thua"}));
    EXPECT_EQ(form->legMapDisp->entryCount(), 1);

    // Painting first puts "Map Units Unknown" in panel 1, so the removal must be what turns it
    // into "Scale Unknown".
    paint();
    EXPECT_EQ(form->panelText(1), QStringLiteral("Map Units Unknown"));
    form->mnuRemoveAllLayers_Click();
    EXPECT_EQ(form->mapDisp->Layers().Count(), 0);
    EXPECT_EQ(form->panelText(1), QStringLiteral("Scale Unknown"));
    EXPECT_EQ(form->legMapDisp->entryCount(), 0);
    // A second Remove All on the empty map sets the same text.
    form->mnuRemoveAllLayers_Click();  // an empty map too
    EXPECT_EQ(form->panelText(1), QStringLiteral("Scale Unknown"));
}

// The layer goes from the screen at once, also under and beside a map tip
// that was showing over it.
TEST_F(ViewerFixture, RemovingTheActiveLayerRedrawsTheMapAtOnce) {
    addLayer(parcels());
    writeShapefile(folder + "/xa.shp", wkbPolygon, {{"TEN", OFTString}},
                   {{land::testing::squareWkt(1300, 2000, 1400, 2100), {std::string("xa")}}});
    addLayer(folder + "/xa.shp");
    // The extent covers both squares, so each has pixels on screen.
    form->mapDisp->setExtent(map::Rectangle{950, 1450, 2250, 1950});
    const QColor background = ui::toQColor(form->mapDisp->BackColor());
    ASSERT_NE(onScreen(1350, 2050), background);
    // Ticking map tips picks xa, the newest layer, as the tip layer.
    form->chkTipLayer->click();
    ASSERT_EQ(form->cboTipLayer->currentText(), QStringLiteral("xa"));
    // The pointer rests inside xa near its corner so the tip shows over xa.
    form->mapDisp_MouseMove(0, 0, form->mapDisp->FromMapX(1310), form->mapDisp->FromMapY(2090));
    ASSERT_TRUE(form->picMapTip->isVisible());
    // The tip's centre is mapped into form coordinates, the ones onScreen reads.
    const QPoint tip = form->picMapTip->parentWidget()->mapTo(form, form->picMapTip->geometry().center());
    ASSERT_NE(onScreen(tip), background);

    form->legMapDisp->setActiveLayerIndex(0);
    form->mnuRemoveLayer_Click();
    EXPECT_EQ(layerNames(), (std::vector<std::string>{"thua"}));
    // name() compares as #rrggbb, ignoring alpha.
    EXPECT_EQ(onScreen(tip).name(), background.name());  // where the tip was
    for (const auto& [x, y] : {std::pair{1350.0, 2050.0}, {1390.0, 2010.0}})
        EXPECT_EQ(onScreen(x, y).name(), background.name()) << x << " " << y;
    EXPECT_NE(onScreen(1050, 2050).name(), background.name());  // the other layer stays
}

// ---- map tips, scale and coordinates ----

// Adding a layer another program is changing: the window answers while it
// waits (a timer ticks), a click made meanwhile is dropped, and the layer is
// added once the change is over. Closed during the wait, the window gives the
// adding up without a word and closes after it, never under its feet.
TEST_F(ViewerFixture, AddingALayerAnotherProgramIsChangingAnswersDropsInputAndClosesAfter) {
    const std::string path = parcels();
    // The second pass sets WA_DeleteOnClose so that closing during the wait deletes the window.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed during the wait" : "waited out");
        // The lock is held for up to 30 seconds; letGo in the probe releases it as soon as the
        // probe has acted.
        auto holder = land::testing::holdLockFile(map::setSwapLock(path), std::chrono::seconds(30));
        if (close) form->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<FrmMain> window(form);
        bool acted = false;
        // The probe ticks while the form waits; once the status bar shows a message it acts once:
        // clicks Remove All Layers, which must be dropped, closes the window on the second pass,
        // and lets the lock go.
        land::testing::WaitProbe probe(
            form, QStringLiteral("Remove All Layers"), [&](land::testing::WaitProbe& waiting) {
                FrmMain* const shown = window.data();
                if (acted || shown == nullptr || shown->sbrStatus->currentMessage().isEmpty()) return;
                acted = true;
                waiting.click();
                if (close) shown->close();
                holder.letGo();
            });
        addLayer(path);
        // ASSERT, because a window deleted while addLayer ran would make every later check read
        // freed memory.
        ASSERT_TRUE(window) << "the window went while its adding ran";
        probe.stop();
        EXPECT_GE(probe.ticks, 1);
        EXPECT_TRUE(acted);
        EXPECT_EQ(probe.pressed, 0) << "a click made during the wait was run";
        // One layer proves the add finished and the Remove All click made during the wait never
        // ran.
        EXPECT_EQ(layerNames().size(), 1u) << "added once, by the wait not closed";
        EXPECT_EQ(holder.wait().outcome(), "released");
        QCoreApplication::processEvents();
        // Delivers the deferred delete that closing a WA_DeleteOnClose window posts, so the check
        // below sees its result.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(static_cast<bool>(window), !close) << "the close asked during the wait was not made after it";
        // Cleared once the window is gone so nothing later reads a deleted pointer.
        if (!window) form = nullptr;
    }
}

// The intro window, shown from About, stands in front while a layer is added
// that another program is changing: it says what the program waits for too,
// takes no click meanwhile ("Bắt đầu" pressed during the wait does nothing),
// and has its own line back afterwards. Closed during the wait, it goes; the
// adding goes on and ends, nothing said to the window gone.
TEST_F(ViewerFixture, TheIntroInFrontDuringAWaitSaysWhatTheProgramWaitsFor) {
    const std::string path = parcels();
    // The wait note with %1 filled by the file name, thua.shp.
    const QString note = QString::fromUtf8(windows::kSetWaitNote).arg(QStringLiteral("thua.shp"));
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "the intro closed during the wait" : "Bắt đầu pressed during the wait");
        form->barDisplay_ButtonClick(QStringLiteral("About"));
        FrmIntro* const opened = form->frmIntro.get();
        ASSERT_TRUE(opened && opened->isVisible());
        // Kept so the label can be shown to return to its own text after the wait.
        const QString ownLine = opened->lblReadMe->text();
        QPointer<FrmIntro> intro(opened);
        // Held for only 1 second, so the wait ends on its own.
        auto holder = land::testing::holdLockFile(map::setSwapLock(path), std::chrono::seconds(1));
        QString said;
        bool acted = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            FrmIntro* const shown = intro.data();
            // Acts once, as soon as the main window's status bar shows a message, that is, during
            // the wait.
            if (acted || shown == nullptr || form->sbrStatus->currentMessage().isEmpty()) return;
            acted = true;
            said = shown->lblReadMe->text();
            if (close)
                shown->close();
            else
                QTest::mouseClick(shown->cmdOK, Qt::LeftButton);
        });
        timer.start(50);
        addLayer(path);
        timer.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(acted);
        EXPECT_EQ(said, note) << "the intro in front did not say what the program waits for";
        EXPECT_EQ(holder.wait().outcome(), "released");
        // The first pass leaves one layer and the second adds another, so 2 after the closing
        // pass.
        EXPECT_EQ(layerNames().size(), close ? 2u : 1u) << "the adding did not end";
        EXPECT_EQ(static_cast<bool>(intro), !close);
        if (FrmIntro* const left = intro.data()) {
            // The intro stays open, so the cmdOK click made during the wait was dropped.
            EXPECT_TRUE(left->isVisible()) << "a click made during the wait was run";
            EXPECT_EQ(left->lblReadMe->text(), ownLine);
            left->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(ViewerFixture, TickingMapTipsOnAnEmptyMapUnticksIt) {
    form->chkTipLayer->click();
    // With no layers the box does not stay ticked and the layer list stays empty.
    EXPECT_FALSE(form->chkTipLayer->isChecked());
    EXPECT_EQ(form->cboTipLayer->count(), 0);
}

TEST_F(ViewerFixture, MapTipListsOfferNumericAndTextFieldsChoosingTheFirstText) {
    // Five fields: integer, text, real, text and date.
    writeShapefile(folder + "/a.shp", wkbPolygon,
                   {{"SO", OFTInteger}, {"TEN", OFTString}, {"DT", OFTReal}, {"GHI", OFTString}, {"NGAY", OFTDate}},
                   {{land::testing::squareWkt(0, 0, 10, 10), {1, std::string("x"), 2.5, std::string("y")}}});
    writeShapefile(folder + "/b.shp", wkbPoint, {{"SO", OFTInteger}, {"DT", OFTReal}},
                   {{land::testing::pointWkt(5, 5), {1, 2.0}}});
    addLayer(folder + "/a.shp");
    addLayer(folder + "/b.shp");
    form->chkTipLayer->click();
    ASSERT_TRUE(form->chkTipLayer->isChecked());
    ASSERT_EQ(form->cboTipLayer->count(), 2);
    // b was added last, so it is listed first and chosen.
    EXPECT_EQ(form->cboTipLayer->currentText(), QStringLiteral("b"));
    EXPECT_EQ(form->cboTipField->count(), 2);
    // b has only the two numeric fields.
    EXPECT_EQ(form->cboTipField->currentText(), QStringLiteral("SO"));  // only numbers: the first
    form->cboTipLayer->setCurrentIndex(1);
    form->cboTipLayer_Click();
    ASSERT_EQ(form->cboTipField->count(), 4);  // the date is not offered
    EXPECT_EQ(form->cboTipField->currentText(), QStringLiteral("TEN"));
    // TEN sits at index 1 after SO, so the first text field is chosen over the first field.
    EXPECT_EQ(form->cboTipField->currentIndex(), 1);

    // Unticking empties both lists and hides the tip.
    form->chkTipLayer->click();  // unticked
    EXPECT_EQ(form->cboTipLayer->count(), 0);
    EXPECT_EQ(form->cboTipField->count(), 0);
    EXPECT_FALSE(form->picMapTip->isVisible());
}

TEST_F(ViewerFixture, TheMapTipShowsTheFieldOfTheFeatureUnderThePointerAsPlainText) {
    writeParcels(folder + "/thua.shp", "<b>Ng\xB5y</b>");  // TCVN3 bytes of "Ngày", and markup
    addLayer(folder + "/thua.shp");
    form->chkTipLayer->click();
    form->cboTipField->setCurrentText(QStringLiteral("TENCHU"));
    form->mapDisp_MouseMove(0, 0, form->mapDisp->FromMapX(1050), form->mapDisp->FromMapY(2050));
    // The markup arrives as literal characters around the decoded text, and PlainText keeps the
    // label from rendering it.
    EXPECT_EQ(form->mapTipText(), QStringLiteral("<b>") + ui::fromTcvn("Ng\xB5y") + QStringLiteral("</b>"));
    EXPECT_EQ(form->lblMapTip->textFormat(), Qt::PlainText);
    // A point outside every parcel leaves the tip empty.
    form->mapDisp_MouseMove(0, 0, form->mapDisp->FromMapX(5000), form->mapDisp->FromMapY(5000));
    EXPECT_TRUE(form->mapTipText().isEmpty());
}

TEST_F(ViewerFixture, RemovingAllLayersTakesTheLastTipAway) {
    addLayer(parcels());
    form->chkTipLayer->click();
    form->mapDisp_MouseMove(0, 0, form->mapDisp->FromMapX(1050), form->mapDisp->FromMapY(2050));
    ASSERT_TRUE(form->picMapTip->isVisible());
    form->mnuRemoveAllLayers_Click();
    EXPECT_FALSE(form->picMapTip->isVisible());
    EXPECT_EQ(form->cboTipLayer->count(), 0);
}

TEST_F(ViewerFixture, ATipLayerRenamedOrGoneOffersNoFieldAndNoTip) {
    addLayer(parcels());
    form->chkTipLayer->click();
    form->mapDisp->Layers().Item(0)->Name = "renamed";
    // The tip list still names the old layer; no layer of that name exists now, so no fields are
    // offered and no tip is shown.
    form->updateTipField();
    EXPECT_EQ(form->cboTipField->count(), 0);
    form->mapDisp_MouseMove(0, 0, form->mapDisp->FromMapX(1050), form->mapDisp->FromMapY(2050));
    EXPECT_TRUE(form->mapTipText().isEmpty());
}

TEST_F(ViewerFixture, TheScaleFieldFollowsTheUnitsAtTheNextDraw) {
    addLayer(parcels());
    paint();
    EXPECT_EQ(form->panelText(1), QStringLiteral("Map Units Unknown"));
    // United States English so the thousands separator is ","; the default is restored at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // New units take effect only at the next draw, hence the refresh and paint.
    form->strMapUnits = "Meters";
    form->mapDisp->Refresh();
    paint();
    // Pixels times 15 give twips, divided by 1440 give inches: a width of 800 pixels gives 12000
    // twips, 8.333 inches.
    const double inches = static_cast<float>(form->mapDisp->width() * 15) / 1440.0;
    // Map width times 39.37 gives inches, divided by the screen inches and floored: 200 map units
    // make 7874 inches, over 8.333 that is 944.9, shown as "1 : 944".
    const long long ratio = static_cast<long long>(std::floor(form->mapDisp->Extent().Width() * 39.37 / inches));
    EXPECT_EQ(form->panelText(1), QStringLiteral("RATIO Scale 1 : ") + groupedThousands(ratio, QStringLiteral(",")));
    QLocale::setDefault(QLocale::system());
}

TEST_F(ViewerFixture, TheMouseWritesMapCoordinatesIntoPanelTwo) {
    addLayer(parcels());
    form->mapDisp->setExtent(map::Rectangle{1000, 1200, 2200, 2000});
    // Pixel rounding moves the point slightly, so only the whole parts 1050 and 2100 are checked.
    form->mapDisp_MouseMove(0, 0, form->mapDisp->FromMapX(1050.5), form->mapDisp->FromMapY(2100.25));
    EXPECT_TRUE(form->panelText(2).startsWith(QStringLiteral("X:1050."))) << form->panelText(2).toStdString();
    EXPECT_TRUE(form->panelText(2).contains(QStringLiteral(" Y:2100."))) << form->panelText(2).toStdString();
}

// Without layers the map has no extent and its points no coordinates.
TEST_F(ViewerFixture, AnEmptyMapShowsNoCoordinates) {
    form->mapDisp_MouseMove(0, 0, 300, 300);
    EXPECT_EQ(form->panelText(2), QString());
    click("Identify");
    // Identify on an empty map shows a location line with no coordinates and 0 features.
    form->mapDisp_MouseDown(1, 0, 300, 300);
    ASSERT_NE(form->frmIdentify.get(), nullptr);
    EXPECT_EQ(form->frmIdentify.get()->lblLocation->text(), QString::fromUtf8("Xác định:"));
    EXPECT_EQ(form->frmIdentify.get()->lblFeatFound->text(), QStringLiteral(" 0 features found"));
}

// ---- identify ----

TEST_F(ViewerFixture, IdentifyListsEveryFieldInTheViewersWindow) {
    writeParcels(folder + "/thua.shp", "Ng\xB5y");
    addLayer(folder + "/thua.shp");
    form->mapDisp->setExtent(map::Rectangle{1000, 1200, 2200, 2000});
    click("Identify");
    press(1050, 2050);
    windows::FrmIdentify* identify = form->frmIdentify.get();
    ASSERT_NE(identify, nullptr);
    EXPECT_TRUE(identify->isVisible());
    EXPECT_EQ(identify->windowTitle(), QString::fromUtf8("Thông tin thửa"));
    // Above 1000: whole numbers.
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^Định vị:  \\(10[45]\\d,20[45]\\d\\)$"))
                    .match(identify->lblLocation->text())
                    .hasMatch())
        << identify->lblLocation->text().toStdString();
    // One match is worded differently from the English plural used for zero and four.
    EXPECT_EQ(identify->lblFeatFound->text(), QString::fromUtf8("1 tìm thấy"));
    EXPECT_EQ(identify->cboIDList->currentText(), QStringLiteral("1"));  // the first text field, SOTHUA
    QStringList lines;
    for (int i = 0; i < identify->lstFeatList->count(); ++i) lines << identify->lstFeatList->item(i)->text();
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("FeatureId = 0"), QStringLiteral("Shape = "), QStringLiteral("SHTHUA = 1"),
                           QStringLiteral("SOTHUA = 1"), QStringLiteral("TENCHU = ") + ui::fromTcvn("Ng\xB5y"),
                           QStringLiteral("DIENTICH = 10000")}));
    EXPECT_FALSE(identify->lblTheme->isVisible());

    // On the corner of four parcels: all four, in the English plural.
    press(1100, 2100);
    EXPECT_EQ(identify->lblFeatFound->text(), QStringLiteral(" 4 features found"));
    press(5000, 5000);
    EXPECT_EQ(identify->lblFeatFound->text(), QStringLiteral(" 0 features found"));

    // Any task closes the window.
    click("Print");
    // Any task, Print here, closes the Identify window.
    EXPECT_FALSE(form->frmIdentify.loaded());
}

// A geographic click: the digits a single-precision location holds, not 15.
TEST_F(ViewerFixture, IdentifyShowsAGeographicLocationInSinglePrecision) {
    writeShapefile(folder + "/dd.shp", wkbPolygon, {{"TEN", OFTString}},
                   {{land::testing::squareWkt(-6, 7, -5, 8), {std::string("o")}}});
    addLayer(folder + "/dd.shp");
    form->mapDisp->setExtent(map::Rectangle{-6, -5, 8, 7});
    click("Identify");
    // A 15-digit location is shown with 7 significant digits: -5.744686, and 7.404480 with its
    // trailing zero dropped, 7.40448.
    press(-5.74468569149937, 7.40447960106345);
    ASSERT_NE(form->frmIdentify.get(), nullptr);
    EXPECT_EQ(form->frmIdentify.get()->lblLocation->text(), QString::fromUtf8("Định vị:  (-5.744686,7.40448)"));
}

// ---- layout ----

TEST_F(ViewerFixture, LayoutKeepsTheSplittersLeftAndFillsTheWidth) {
    QWidget* client = form->centralWidget();
    // The splitter put the map at 167 pixels (2505 twips); the client is 600 pixels (9000 twips) wide.
    form->mapDisp->move(167, form->mapDisp->y());
    form->resize(600, form->height());
    client->resize(600, client->height());
    form->Form_Resize();
    EXPECT_EQ(form->mapDisp->x(), 167);
    // The map's width is 9000 − 60 − 2505 = 6435 twips, turned back into pixels.
    EXPECT_EQ(form->mapDisp->width(), ui::toPixels(9000 - 60 - 2505));
    EXPECT_EQ(form->legMapDisp->height(), form->mapDisp->height());
    // The height is the client's height in twips less 910.
    EXPECT_EQ(form->mapDisp->height(), ui::toPixels(ui::toTwips(client->height()) - 910));

    // An inner height of 910 twips or less keeps the heights.
    const int height = form->mapDisp->height();
    // 60 pixels are 900 twips, not above 910, so the heights stay as they were.
    client->resize(600, 60);
    form->Form_Resize();
    EXPECT_EQ(form->mapDisp->height(), height);
    EXPECT_EQ(form->legMapDisp->height(), height);
}

TEST_F(ViewerFixture, TheSplitterLeavesTheMapAFewPixelsWide) {
    windows::Splitter* splitter = form->picSplitter;
    splitter->MouseDown(1, 0, 0, 0);
    // A drag to twice the window's width; the map must keep at least kMinMapWidth and stay right
    // of the splitter.
    splitter->MouseMove(1, 0, ui::toTwips(form->width() * 2), 0);
    splitter->MouseUp(1, 0, 0, 0);
    EXPECT_GE(form->mapDisp->width(), ui::toPixels(windows::Splitter::kMinMapWidth));
    EXPECT_GE(form->mapDisp->x(), splitter->x() + splitter->width());
    // And a drag to the left stops at 350 twips.
    splitter->MouseDown(1, 0, 0, 0);
    // A drag past the left edge stops the splitter at 350 twips.
    splitter->MouseMove(1, 0, -ui::toTwips(form->width()), 0);
    EXPECT_EQ(splitter->x(), ui::toPixels(350));
}

}  // namespace
}  // namespace land::lens
