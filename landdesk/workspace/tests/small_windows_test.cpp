// The About box and the placeholder window of the land-use map.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "landdesk/workspace/forms.h"
#include "landdesk/workspace/tests/test_app.h"

namespace land::desk {
namespace {

TEST(FrmSplash, ShowsTheProgramsTitleAndVersion) {
    test::app();
    const struct {
        const char* version;
        const char* text;
    } cases[] = {{"1.0.0", "Version 1.0.0"}, {"1.0", "Version 1.0.0"}, {"2.3.4.5", "Version 2.3.4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(versionText(QString::fromLatin1(c.version)), QString::fromLatin1(c.text));
    }
    // The About box is loaded with an empty argument. Its labels must then show the program name
    // and the version that test::app() gives the application, and its title must stay empty.
    auto& splash = forms().frmSplash.load(QString());
    EXPECT_EQ(splash.lblProductName->text(), QStringLiteral("Landdesk"));
    EXPECT_EQ(splash.lblVersion->text(), QStringLiteral("Version 1.0.0"));
    EXPECT_TRUE(splash.windowTitle().isEmpty());
    // The box is unloaded so that the next test that loads it starts from a fresh window.
    forms().frmSplash.unload();
}

// The three ways to close the box are its button, any key (here A) and a left click on its frame.
// Each pass loads and shows the box anew.
TEST(FrmSplash, ClosesOnItsButtonAKeyOrAClickOnTheFrame) {
    test::app();
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        auto& splash = forms().frmSplash.load(QString());
        splash.show();
        if (how == 0) splash.Command1->click();
        if (how == 1) QTest::keyClick(&splash, Qt::Key_A);
        if (how == 2) QTest::mouseClick(splash.Frame1, Qt::LeftButton);
        // Pending deferred deletions are run before the check, so that a close which queued the
        // window's deletion has really ended before loaded() is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(forms().frmSplash.loaded());
    }
}

// The title must match exactly. Command1 must leave the window open, and only Command2 unloads it.
TEST(FrmTaoBanDoHienTrang, OnlyThoatDoesAnything) {
    test::app();
    auto& placeholder = forms().frmTaoBanDoHienTrang.load();
    placeholder.show();
    EXPECT_EQ(placeholder.windowTitle(), QStringLiteral("Tạo bản đồ hiện trạng sử dụng đất"));
    placeholder.Command1->click();
    EXPECT_TRUE(placeholder.isVisible());
    placeholder.Command2->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(forms().frmTaoBanDoHienTrang.loaded());
}

}  // namespace
}  // namespace land::desk

#include <QComboBox>
#include <QListWidget>

#include "common/ui/scripted_dialogs.h"
#include "landdesk/workspace/frm_land_use.h"

namespace land::desk {
namespace {

// Members are built in declaration order. The application comes first, and failures must come
// before script, because script's callback appends each message it reports to failures. The form
// is loaded last, once scope holds script.
struct FrmLandUseTest : ::testing::Test {
    QApplication& app = test::app();
    QStringList failures;
    ui::ScriptedDialogs script{[this](const QString& m) { failures << m; }};
    ui::DialogsScope scope{script};
    FrmLandUse& form = forms().frmLandUse.load();
    // Both forms are unloaded here, because cmdCreate_Click can leave the placeholder loaded. Any
    // message gathered in failures fails the test, with all the messages joined one per line.
    ~FrmLandUseTest() override {
        forms().frmLandUse.unload();
        forms().frmTaoBanDoHienTrang.unload();
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    }
    // The handler is called by hand after the index is set, just as a user's choice would do, so
    // the chosen entry joins the list.
    void choose(int index) {
        form.comboLanduse->setCurrentIndex(index);
        form.comboLanduse_Click();
    }
};

// With no layer names the combo stays empty, a click adds nothing to the list, and the window
// still gets its title.
TEST_F(FrmLandUseTest, AMapWithoutLayersGivesAnEmptyCombo) {
    form.Form_Load({});
    EXPECT_EQ(form.comboLanduse->count(), 0);
    form.comboLanduse_Click();
    EXPECT_EQ(form.lstLandUse->count(), 0);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Land use map"));
}

// With "ranh.dgn" at index 2 of three layers, the list entry shows the name and keeps 2 under
// Qt::UserRole. After two more choices (2, then 0) there are three entries, and the newest one,
// row 2, is current.
TEST_F(FrmLandUseTest, ChosenLayersJoinTheListWithTheirIndex) {
    form.Form_Load({QStringLiteral("thua.shp"), QStringLiteral("nha.shp"), QStringLiteral("ranh.dgn")});
    choose(2);
    ASSERT_EQ(form.lstLandUse->count(), 1);
    EXPECT_EQ(form.lstLandUse->item(0)->text(), QStringLiteral("ranh.dgn"));
    EXPECT_EQ(form.lstLandUse->item(0)->data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(form.lstLandUse->currentRow(), 0);
    choose(2);  // the same layer may come twice
    choose(0);
    EXPECT_EQ(form.lstLandUse->count(), 3);
    EXPECT_EQ(form.lstLandUse->currentRow(), 2);
}

// Removal reads the current row. With the row at -1 nothing is removed; with row 0 "a.shp" goes
// and "b.shp" stays. cmdremoveall_Click then empties the list.
TEST_F(FrmLandUseTest, RemoveTakesTheSelectedEntryOnly) {
    form.Form_Load({QStringLiteral("a.shp"), QStringLiteral("b.shp")});
    choose(0);
    choose(1);
    form.lstLandUse->clearSelection();
    form.lstLandUse->setCurrentRow(-1);
    form.cmdRemove_Click();  // nothing selected: unchanged
    EXPECT_EQ(form.lstLandUse->count(), 2);
    form.lstLandUse->setCurrentRow(0);
    form.cmdRemove_Click();
    ASSERT_EQ(form.lstLandUse->count(), 1);
    EXPECT_EQ(form.lstLandUse->item(0)->text(), QStringLiteral("b.shp"));
    form.cmdremoveall_Click();
    EXPECT_EQ(form.lstLandUse->count(), 0);
}

// Even with no layers, Done loads and shows the placeholder. Export's message box gets the
// scripted Cancel answer for the given text, and it must have offered OK and Cancel.
TEST_F(FrmLandUseTest, DoneShowsThePlaceholderAndExportAnswersNotYet) {
    form.Form_Load({});
    form.cmdCreate_Click();  // an empty list still shows it
    FrmTaoBanDoHienTrang* placeholder = forms().frmTaoBanDoHienTrang.get();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isVisible());
    script.answerMessageBox(ui::vbCancel, QStringLiteral(" Chương trình đang xây dợng"));
    form.cmdExport_Click();
    EXPECT_EQ(script.lastButtons(), ui::vbOKCancel);
    form.cmdQuit_Click();
    // Quit's deletion is deferred, so it is flushed before loaded() is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(forms().frmLandUse.loaded());
}

}  // namespace
}  // namespace land::desk
