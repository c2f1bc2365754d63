// The layer box and the label check box against the map: a typed name, the
// label refusal on a layer without polygons while the map repaints, and the
// identify window's place beside the main window.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <functional>

#include "common/windows/splitter.h"
#include "landdesk/workspace/tests/frm_main_fixture.h"

namespace land::desk {
namespace {

using test::FrmMainFixture;

QString u(const char* text) { return QString::fromUtf8(text); }

// Scripted dialogs that run `during` while a message box is up, as the window
// system may repaint the windows under it.
struct BusyScreenDialogs : ui::ScriptedDialogs {
    using ui::ScriptedDialogs::ScriptedDialogs;
    std::function<void()> during;
    int messageBox(const QString& prompt, int buttons, const QString& title) override {
        if (during) during();
        return ui::ScriptedDialogs::messageBox(prompt, buttons, title);
    }
};

TEST_F(FrmMainFixture, ANameTypedInTheLayerBoxAddsNoEntry) {
    openFile(parcels());
    ASSERT_EQ(form->cbolayer->count(), 1);
    QTest::keyClicks(form->cbolayer->lineEdit(), QStringLiteral("other.shp"));
    QTest::keyClick(form->cbolayer->lineEdit(), Qt::Key_Return);
    // Entries stay the map's layers, in index order.
    ASSERT_EQ(form->cbolayer->count(), 1);
    EXPECT_EQ(form->cbolayer->itemText(0), QStringLiteral("thua.shp"));
}

TEST_F(FrmMainFixture, ATypedNameSelectsNoLayerToCloseOrMark) {
    openFile(parcels());
    openFile(points());  // index 0
    form->cbolayer->setCurrentIndex(1);
    form->cbolayer->setEditText(QStringLiteral("nha.shp"));  // typed over thua.shp
    script.answerMessageBox(ui::vbOK, u("Chưa chọn lớp hiện thời"));
    form->mnuClose_Click();
    ASSERT_EQ(form->MapMain->Layers().Count(), 2);

    form->ChkLoi->setChecked(true);
    form->MapMain->Refresh();
    paint();
    EXPECT_EQ(Main().CurrentLayer, nullptr);
    EXPECT_TRUE(Main().ErrorShape.isNull());
}

TEST_F(FrmMainFixture, ChoosingALayerWithLabelsOffDoesNotRedrawTheMap) {
    openFile(parcels());
    paint();
    const int draws = form->MapMain->layerDrawCount();
    form->cbolayer->setCurrentIndex(0);
    form->cbolayer_Click();  // the label box is already unticked: nothing changes
    paint();
    EXPECT_EQ(form->MapMain->layerDrawCount(), draws);
    const QImage plain = paint();
    form->Check1->setChecked(true);
    form->Check1_Click();
    ASSERT_NE(paint(), plain);
    form->cbolayer_Click();  // unticked now: the map shown again without labels
    EXPECT_FALSE(form->Check1->isChecked());
    EXPECT_EQ(paint(), plain);
    // Labels lie over the layers' picture: ticking and unticking redraws no layer.
    EXPECT_EQ(form->MapMain->layerDrawCount(), draws);
}

TEST_F(FrmMainFixture, TheLabelRefusalIsShownOnceWhileTheMapRepaintsUnderIt) {
    openFile(parcels());
    openFile(points());
    form->cbolayer->setCurrentIndex(0);  // nha.shp, points
    BusyScreenDialogs busy{[this](const QString& m) { failures << m; }};
    ui::DialogsScope busyScope{busy};
    busy.during = [this] { paint(); };
    form->Check1->setChecked(true);
    busy.answerMessageBox(ui::vbOK, u("Lớp hiện tại không vẽ được nhãn, hãy chọn lớp khác"));
    paint();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(form->Check1->isChecked());
    EXPECT_EQ(busy.shown().filter(u("không vẽ được nhãn")).size(), 1) << busy.shown().join('\n').toStdString();
}

TEST_F(FrmMainFixture, TheIdentifyWindowOpensBesideTheMainWindowOnTheScreen) {
    openFile(parcels());
    form->move(0, 0);
    form->resize(300, 400);
    form->Toolbar1_ButtonClick(QStringLiteral("Identify"));
    click(1050, 2050);
    windows::FrmIdentify* identify = forms().frmIdentify.get();
    ASSERT_NE(identify, nullptr);
    const int screenWidth = form->screen()->geometry().width();
    const QRect main = form->frameGeometry();
    int left = main.left() + main.width();
    if (left + identify->frameGeometry().width() > screenWidth) left = screenWidth - identify->frameGeometry().width();
    EXPECT_EQ(identify->frameGeometry().topLeft(), QPoint(left, main.top()));

    // Closed and opened again: placed again.
    identify->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form->move(screenWidth - form->frameGeometry().width(), 10);
    click(1050, 2050);
    identify = forms().frmIdentify.get();
    ASSERT_NE(identify, nullptr);
    EXPECT_EQ(identify->frameGeometry().right(), screenWidth - 1);
    EXPECT_EQ(identify->frameGeometry().top(), form->frameGeometry().top());
}

}  // namespace
}  // namespace land::desk

namespace land::desk {
namespace {

TEST_F(FrmMainFixture, ResizeSizesTheMapInTwips) {
    QWidget* client = form->centralWidget();
    form->resize(900, 640);
    form->Form_Resize();
    const int innerWidth = client->width() * 15, innerHeight = client->height() * 15;
    ASSERT_GT(innerHeight, 910);
    EXPECT_EQ(form->MapMain->y() * 15, 480);
    EXPECT_NEAR(form->MapMain->height() * 15, innerHeight - 480 - 30 - 400, 15);
    EXPECT_EQ(form->PicSplitter->height(), form->MapMain->height());
    EXPECT_NEAR(form->MapMain->width() * 15, innerWidth - 60 - form->MapMain->x() * 15, 15);

    // An inner width not above the map's left + 60 twips keeps the map's width.
    const int mapWidth = form->MapMain->width();
    form->setMinimumSize(1, 1);
    form->resize(form->MapMain->x() + 2, 640);
    form->Form_Resize();
    ASSERT_LE(client->width() * 15, form->MapMain->x() * 15 + 60);
    EXPECT_EQ(form->MapMain->width(), mapWidth);
}

}  // namespace
}  // namespace land::desk
