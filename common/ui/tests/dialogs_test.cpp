/*
 * Drives the free dialog functions (MsgBox, InputBox, CommonDialog, BusyPointer) through a
 * ScriptedDialogs installed by DialogsScope. The tests check what the queued answers return, what
 * each dialog was shown with, and that unexpected or mismatched dialogs are reported as failures
 * instead of blocking.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/ui/busy_pointer.h"
#include "common/ui/common_dialog.h"
#include "common/ui/scripted_dialogs.h"
#include "common/ui/tests/test_app.h"

namespace land::ui {
namespace {

// Members are destroyed in reverse order: scope first, then script, then failures. This lets
// script's destructor still add its end-of-test failures to the list.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::testApp(); }
    QStringList failures;
    // The handler collects failure messages so a test can assert on them instead of aborting.
    ScriptedDialogs script{[this](const QString& m) { failures << m; }};
    DialogsScope scope{script};
};

TEST_F(DialogsTest, MessageBoxTakesQueuedAnswerAndProgramTitle) {
    script.answerMessageBox(vbNo, QStringLiteral("greater than 100"));
    EXPECT_EQ(MsgBox(QStringLiteral("Number of unique values is greater than 100."), vbYesNo,
                     QStringLiteral("Unique values")),
              vbNo);
    EXPECT_EQ(script.lastButtons(), vbYesNo);
    script.answerMessageBox(vbOK);
    EXPECT_EQ(MsgBox(QStringLiteral("Done")), vbOK);
    // The message box was called with no title, so the program title was used in its place.
    EXPECT_EQ(script.shown().last(), QStringLiteral("MsgBox(Landsuite): Done"));
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST_F(DialogsTest, UnexpectedDialogFailsInsteadOfBlocking) {
    // Neither box has an answer queued: Yes/No gets vbCancel, and OK-only gets vbOK because that
    // is its only button.
    EXPECT_EQ(MsgBox(QStringLiteral("surprise"), vbYesNo), vbCancel);
    EXPECT_EQ(MsgBox(QStringLiteral("surprise"), vbOKOnly), vbOK);
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("unexpected dialog")));

    failures.clear();
    script.answerColor(255);
    // A colour answer meets an input box, which is a failure; the input box returns empty text and
    // the colour answer stays queued.
    EXPECT_EQ(InputBox(QStringLiteral("Enter text label")), QString());  // kind differs: cancelled
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(script.pending(), 1u);
    failures.clear();
    // The colour answer left in the queue is used by the next colour dialog.
    ASSERT_EQ(dialogs().chooseColor(0), 255);
}

TEST_F(DialogsTest, MessageBoxPromptMismatchFails) {
    script.answerMessageBox(vbOK, QStringLiteral("xong"));
    MsgBox(QStringLiteral("something else"));
    EXPECT_EQ(failures.size(), 1);
}

// Uses no fixture; the inner block makes the destructor run before the assertions.
TEST(ScriptedDialogsTest, UnusedAnswersFailAtTheEnd) {
    QStringList failures;
    {
        ScriptedDialogs script([&](const QString& m) { failures << m; });
        script.answerOpenFile(QStringLiteral("/tmp/a.shp"));
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("never used")));
}

TEST_F(DialogsTest, InputBoxCancelGivesEmptyText) {
    script.answerInputBox(std::nullopt);
    script.answerInputBox(QStringLiteral("nhãn"));
    EXPECT_EQ(InputBox(QStringLiteral("Enter text label")), QString());
    EXPECT_EQ(InputBox(QStringLiteral("Enter text label")), QStringLiteral("nhãn"));
}

TEST_F(DialogsTest, OpenFileKeepsFilterTitleAndFileNameBetweenUses) {
    CommonDialog cdl;
    cdl.Filter = QStringLiteral("Shape files|*.shp|MicroStation files|*.dgn");
    cdl.DialogTitle = QStringLiteral("Open file");
    script.answerOpenFile(QStringLiteral("/data/xa/thua.shp"));
    ASSERT_TRUE(cdl.ShowOpen());
    EXPECT_EQ(cdl.FileName, QStringLiteral("/data/xa/thua.shp"));
    EXPECT_EQ(cdl.FileTitle, QStringLiteral("thua.shp"));

    // The next use proposes the same file with the same filter and title;
    // cancelling keeps it.
    script.answerOpenFile(std::nullopt);
    EXPECT_FALSE(cdl.ShowOpen());
    // The second request proposes the file chosen in the first.
    EXPECT_EQ(script.lastFileRequest().fileName, QStringLiteral("/data/xa/thua.shp"));
    EXPECT_EQ(script.lastFileRequest().filter, cdl.Filter);
    EXPECT_EQ(script.lastFileRequest().title, QStringLiteral("Open file"));
    EXPECT_EQ(cdl.FileName, QStringLiteral("/data/xa/thua.shp"));
}

TEST_F(DialogsTest, ColorDialogStartsFromKeptColourAndCancelKeepsIt) {
    CommonDialog cdl;
    cdl.Color = 0xC0C0FF;
    script.answerColor(0x000080);
    ASSERT_TRUE(cdl.ShowColor());
    // The dialog starts from the colour CommonDialog holds.
    EXPECT_EQ(script.lastColor(), 0xC0C0FF);
    script.answerColor(std::nullopt);
    EXPECT_FALSE(cdl.ShowColor());
    // After the first choice, the second dialog starts from the colour chosen then.
    EXPECT_EQ(script.lastColor(), 0x000080);
    EXPECT_EQ(cdl.Color, 0x000080);
}

TEST_F(DialogsTest, FontDialogCarriesColourUnderlineAndStrikethrough) {
    CommonDialog cdl;
    cdl.FontName = QStringLiteral("MS Sans Serif");
    cdl.FontSize = 10;
    cdl.Color = 0;
    FontChoice chosen;
    chosen.name = QStringLiteral("DejaVu Sans");
    chosen.size = 12;
    chosen.bold = true;
    chosen.underline = true;
    chosen.strikethrough = true;
    chosen.color = 0x0000FF;
    script.answerFont(chosen);
    ASSERT_TRUE(cdl.ShowFont());
    EXPECT_EQ(script.lastFont().name, QStringLiteral("MS Sans Serif"));
    // The request carries CommonDialog's font, not the queued answer's.
    EXPECT_EQ(script.lastFont().size, 10);
    EXPECT_EQ(cdl.FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(cdl.FontBold && cdl.FontUnderline && cdl.FontStrikethru);
    EXPECT_FALSE(cdl.FontItalic);
    EXPECT_EQ(cdl.Color, 0x0000FF);

    script.answerFont(std::nullopt);
    EXPECT_FALSE(cdl.ShowFont());
    // After a cancel, CommonDialog keeps the previous choice, and the request that was shown
    // already carried it.
    EXPECT_EQ(script.lastFont(), chosen);
    EXPECT_EQ(cdl.FontName, QStringLiteral("DejaVu Sans"));
}

TEST_F(DialogsTest, BusyPointerIsRestoredByScopeAlsoOnException) {
    {
        BusyPointer outer;
        EXPECT_EQ(script.busyDepth(), 1);
        try {
            BusyPointer inner;
            EXPECT_EQ(script.busyDepth(), 2);
            // The throw unwinds inner, whose destructor restores the pointer once.
            throw std::runtime_error("scan failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(script.busyDepth(), 1);
    }
    EXPECT_EQ(script.busyDepth(), 0);
    // Two shows in all, one for each BusyPointer, each matched by a restore.
    EXPECT_EQ(script.busyShown(), 2);
}

}  // namespace
}  // namespace land::ui
