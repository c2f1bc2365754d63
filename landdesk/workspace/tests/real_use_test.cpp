// The main window as a user met it on real files: Vietnamese folder and file
// names, the first file opened into an empty map, closing every layer, two
// parcel files told apart, and the status bar of a narrow window.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QTreeWidget>

#include "landdesk/workspace/tests/frm_main_fixture.h"

namespace land::desk {
namespace {

using test::blockOfFour;
using test::FrmMainFixture;
using test::writeParcels;

QString u(const char* text) { return QString::fromUtf8(text); }

// A file name is not TCVN3 data: the legend, the layer box and the status bar
// show it as the file system spells it.
TEST_F(FrmMainFixture, VietnameseFolderAndFileNamesShowAsSpelled) {
    const std::string sub = folder + "/Bản đồ xã";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(sub)));
    writeParcels(sub + "/thửa đất 2.shp", blockOfFour());
    openFile(sub + "/thửa đất 2.shp");
    ASSERT_EQ(form->MapMain->Layers().Count(), 1);
    EXPECT_EQ(form->legendMain->tree()->topLevelItem(0)->text(0), u("thửa đất 2.shp"));
    EXPECT_EQ(form->cbolayer->itemText(0), u("thửa đất 2.shp"));
    EXPECT_EQ(form->panelText(4), u(" File đang mở: [SHAPEFILE]") + QString::fromStdString(sub) + u("/thửa đất 2.shp"));
    // the tag itself keeps its "\"
    EXPECT_EQ(form->MapMain->Layers().Item(0)->Tag, "[SHAPEFILE]" + sub + "\\thửa đất 2.shp");
}

// Started without files, the map is painted empty; the first file opened is
// drawn whole without Full Extent, and again after Close All Layer.
TEST_F(FrmMainFixture, TheFirstFileOpenedIsShownWhole) {
    const auto shownWhole = [this] {
        paint();
        const map::Rectangle shown = form->MapMain->Extent();
        EXPECT_LE(shown.Left, 1000);
        EXPECT_GE(shown.Right, 1200);
        EXPECT_LE(shown.Bottom, 2000);
        EXPECT_GE(shown.Top, 2200);
        EXPECT_LT(shown.Width(), 1000);  // not the whole world either
    };
    paint();
    openFile(parcels());
    shownWhole();
    form->MapMain->setExtent(rect(5000, 5000, 5100, 5100));  // looked elsewhere
    form->mnuCloseAll_Click();
    paint();
    openFile(parcels());
    shownWhole();
}

// After Close All Layer nothing of the closed layers stays: no selected
// parcel's dot, no identify results.
TEST_F(FrmMainFixture, CloseAllLayerForgetsTheSelectionAndTheIdentifyResults) {
    openFile(parcels());
    form->MapMain->setExtent(rect(900, 1900, 1300, 2300));
    form->Toolbar1_ButtonClick(QStringLiteral("Selection"));
    click(1150, 2050);
    ASSERT_EQ(form->MapMain->TrackingLayer().EventCount(), 1);
    ASSERT_FALSE(Main().SelectedShape.isNull());
    form->Toolbar1_ButtonClick(QStringLiteral("Identify"));
    click(1050, 2050);
    windows::FrmIdentify* identify = forms().frmIdentify.get();
    ASSERT_NE(identify, nullptr);
    ASSERT_EQ(identify->cboIDList->count(), 1);
    form->Toolbar1_ButtonClick(QStringLiteral("Selection"));

    form->mnuCloseAll_Click();
    EXPECT_EQ(form->MapMain->TrackingLayer().EventCount(), 0);
    EXPECT_TRUE(Main().SelectedShape.isNull());
    EXPECT_EQ(identify->cboIDList->count(), 0);
    EXPECT_EQ(identify->lstFeatList->count(), 0);
    EXPECT_EQ(identify->lblTheme->text(), QStringLiteral("Theme:"));
    EXPECT_TRUE(identify->found().entries.empty());
    // nothing red on the white map
    const QImage image = paint();
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            ASSERT_NE(image.pixelColor(x, y), QColor(255, 0, 0)) << x << "," << y;
}

// Two parcel files opened together get fills of their own, in the legend too,
// and the same ones every time.
TEST_F(FrmMainFixture, TwoParcelFilesHaveTheirOwnFills) {
    const std::string second = folder + "/thua2.shp";
    writeParcels(second, blockOfFour());
    std::vector<int32_t> colours;
    for (int round = 0; round < 2; ++round) {
        openFile(parcels());
        openFile(second);
        ASSERT_EQ(form->MapMain->Layers().Count(), 2);
        const int32_t top = form->MapMain->Layers().Item(0)->Symbol()->Color;
        const int32_t below = form->MapMain->Layers().Item(1)->Symbol()->Color;
        EXPECT_NE(top, below);
        const QImage a = form->legendMain->tree()->topLevelItem(0)->icon(0).pixmap(24, 14).toImage();
        const QImage b = form->legendMain->tree()->topLevelItem(1)->icon(0).pixmap(24, 14).toImage();
        EXPECT_NE(a.pixelColor(12, 7), b.pixelColor(12, 7));
        if (round == 0) {
            colours = {below, top};
        } else {
            EXPECT_EQ((std::vector<int32_t>{below, top}), colours);
        }
        form->mnuCloseAll_Click();
    }
}

// In a window narrower than the status bar's panels the banner gives way:
// the coordinate panels keep their place, none painted over by another.
TEST_F(FrmMainFixture, ANarrowWindowKeepsTheCoordinatePanelsClear) {
    openFile(parcels());  // a long text in panel 4
    const QList<QLabel*> panels = form->StatusBar1->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panels.size(), 4);
    for (const int width : {900, 520, 400, 300}) {
        SCOPED_TRACE(width);
        form->resize(width, 640);
        QCoreApplication::processEvents();
        const int barWidth = form->StatusBar1->width();
        for (int i = 0; i + 1 < panels.size(); ++i) {
            const QRect here = panels[i]->geometry(), next = panels[i + 1]->geometry();
            if (here.width() > 0 && next.width() > 0) {
                EXPECT_LT(here.right(), next.left()) << "panel " << i + 1;
            }
        }
        for (int i : {1, 2}) {
            EXPECT_GE(panels[i]->geometry().left(), 0);
            EXPECT_LE(panels[i]->geometry().right(), barWidth - 1);
        }
    }
}

}  // namespace
}  // namespace land::desk
