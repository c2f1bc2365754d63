// The map properties window and the intro window.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "plotlens/frm_intro.h"
#include "plotlens/frm_map_properties.h"
#include "plotlens/tests/viewer_fixture.h"

namespace land::lens {
namespace {

using namespace test;

// Opens the window through its toolbar button and returns the one frmMapProperties holds. The
// dereference assumes the click loaded it.
FrmMapProperties& openProperties(FrmMain& form) {
    form.barDisplay_ButtonClick(QStringLiteral("Map Properties"));
    return *form.frmMapProperties.get();
}

TEST_F(ViewerFixture, MapPropertiesOpensModelessOnceWithTheMapsColour) {
    form->mapDisp->setBackColor(map::rgbColor(10, 20, 30));
    FrmMapProperties& properties = openProperties(*form);
    EXPECT_TRUE(properties.isVisible());
    EXPECT_EQ(properties.windowTitle(), QString::fromUtf8("Mở file"));
    EXPECT_EQ(properties.swatchColor(), map::rgbColor(10, 20, 30));
    // A second click returns the same object: the window is shown again, not created anew.
    EXPECT_EQ(&openProperties(*form), &properties);  // shown again, not loaded again
}

TEST_F(ViewerFixture, AChosenColourGoesToTheMapAndCancelChangesNothing) {
    form->mapDisp->setBackColor(map::rgbColor(200, 220, 240));
    FrmMapProperties& properties = openProperties(*form);
    script.answerColor(std::nullopt);  // Cancel on the first choice: the map keeps its colour
    properties.picMapBackColor_Click();
    EXPECT_EQ(form->mapDisp->BackColor(), map::rgbColor(200, 220, 240));
    EXPECT_EQ(properties.swatchColor(), map::rgbColor(200, 220, 240));
    script.answerColor(map::rgbColor(1, 2, 3));
    properties.picMapBackColor_Click();
    EXPECT_EQ(form->mapDisp->BackColor(), map::rgbColor(1, 2, 3));
    // A Cancel after a real choice keeps the chosen colour, not the one before it.
    script.answerColor(std::nullopt);
    properties.picMapBackColor_Click();
    EXPECT_EQ(form->mapDisp->BackColor(), map::rgbColor(1, 2, 3));

    // The colour stays after closing; the next opening shows it.
    properties.cmdOK_Click();
    // Closing deletes the window through a deferred delete; flushing those events now destroys it,
    // so loaded() reads false.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form->frmMapProperties.loaded());
    EXPECT_EQ(openProperties(*form).swatchColor(), map::rgbColor(1, 2, 3));
}

TEST_F(ViewerFixture, AddFileOfMapPropertiesRefreshesTheTipListsOnlyWhenTicked) {
    FrmMapProperties& properties = openProperties(*form);
    script.answerOpenFile(QString::fromStdString(parcels()));
    properties.CmdAddLayer_Click();
    EXPECT_EQ(form->mapDisp->Layers().Count(), 1);
    // The tip box is not ticked yet, so adding a layer leaves the tip list empty.
    EXPECT_EQ(form->cboTipLayer->count(), 0);

    // Once ticked, the next add refills the list with both layers, which gives a count of 2.
    form->chkTipLayer->click();
    writePoints(folder + "/nha.shp");
    script.answerOpenFile(QString::fromStdString(folder + "/nha.shp"));
    properties.CmdAddLayer_Click();
    EXPECT_EQ(form->cboTipLayer->count(), 2);
}

TEST(IntroPlacement, CentredWithTheRoomHalvedTowardZero) {
    // (15360 - 7230) / 2 = 4065 and (11520 - 3120) / 2 = 4200.
    EXPECT_EQ(centredTwips(QSize(15360, 11520), QSize(7230, 3120)), QPoint(4065, 4200));
    EXPECT_EQ(centredTwips(QSize(7225, 3115), QSize(7230, 3120)), QPoint(-2, -2));  // -5 of room gives -2
}

TEST_F(ViewerFixture, IntroShowsItsPicturesAndShadowsAlikeAtEveryShowing) {
    // The second showing is a freshly created window after the deletion below, and it must come
    // out the same as the first.
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        form->mnuHelp_About_Click();
        FrmIntro* intro = form->frmIntro.get();
        ASSERT_NE(intro, nullptr);
        EXPECT_TRUE(intro->isVisible());
        EXPECT_FALSE(intro->isModal());
        EXPECT_FALSE(intro->picESRI->pixmap().isNull());
        EXPECT_FALSE(intro->picMO->pixmap().isNull());
        EXPECT_EQ(intro->cmdOK->text(), QString::fromUtf8("Bắt đầu"));
        ASSERT_EQ(intro->shpShadow.size(), 4u);
        const QWidget* shadowed[] = {intro->lblWelcome, intro->lblExamine, intro->picESRI, intro->picMO};
        for (size_t i = 0; i < 4; ++i) {
            const QRect shadow = intro->shpShadow[i]->geometry();
            EXPECT_EQ(shadow.topLeft(), shadowed[i]->geometry().topLeft() + QPoint(4, 5)) << i;  // 60 and 80 twips
            EXPECT_EQ(shadow.size(), shadowed[i]->size()) << i;
        }
        intro->cmdOK_Click();
        // Destroy the deleted window now, so the next round creates it again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(form->frmIntro.loaded());
    }
}

}  // namespace
}  // namespace land::lens
