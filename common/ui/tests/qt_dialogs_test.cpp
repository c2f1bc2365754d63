/*
 * Tests the Qt side of the dialogs: platform filter strings turned into Qt filter lists,
 * messageBox turning its flags and the pressed button into result codes and showing text as plain
 * text, and BusyPointer's override cursor. Each modal box is answered by a zero-delay timer queued
 * before the blocking call, so it fires inside the box's own event loop.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include "common/ui/busy_pointer.h"
#include "common/ui/qt_dialogs.h"
#include "common/ui/tests/test_app.h"

namespace land::ui {
namespace {

TEST(QtFilters, PlatformFiltersBecomeQtFilters) {
    struct Case {
        const char* in;
        QStringList out;
    };
    // Descriptions and patterns alternate between bars, and a ';' pattern list becomes
    // space-separated in parentheses. A description already ending in its parenthesised patterns
    // does not get them again, and an empty pattern still gives empty parentheses.
    const Case cases[] = {
        {"Shapefiles|*.shp", {"Shapefiles (*.shp)"}},
        {"Shape and DGN|*.shp;*.dgn|All files|*.*", {"Shape and DGN (*.shp *.dgn)", "All files (*.*)"}},
        {"Shapefiles (*.shp)|*.shp", {"Shapefiles (*.shp)"}},
        {"", {}},
        {"Dangling|", {"Dangling ()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(qtFilters(QString::fromUtf8(c.in)), c.out);
    }
}

// Presses the button with the given text on the modal box once it shows.
void pressWhenShown(const QString& text) {
    // This must be queued before messageBox, which blocks until the box closes. Qt marks mnemonics
    // with '&', so that is removed before comparing. With no matching button the box is rejected,
    // so the test fails instead of hanging.
    QTimer::singleShot(0, [text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove('&') == text) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << text.toStdString();
        box->reject();
    });
}

TEST(QtDialogsTest, MessageBoxButtonsAndIconsMapToResults) {
    testing::testApp();
    QtDialogs real;
    pressWhenShown(QStringLiteral("No"));
    EXPECT_EQ(real.messageBox(QStringLiteral("Continue?"), vbYesNo + vbQuestion, QStringLiteral("Unique values")),
              vbNo);
    pressWhenShown(QStringLiteral("Retry"));
    EXPECT_EQ(real.messageBox(QStringLiteral("Again?"), vbRetryCancel + vbCritical, QString()), vbRetry);
    pressWhenShown(QStringLiteral("OK"));
    EXPECT_EQ(real.messageBox(QStringLiteral("Xong"), vbOKOnly, QString()), vbOK);
}

TEST(QtDialogsTest, MessageBoxShowsFileNamesAsPlainText) {
    testing::testApp();
    QtDialogs real;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&format] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        box->accept();
    });
    // Under Qt::AutoText the tags would render as rich text; PlainText keeps a name containing '<'
    // exactly as written.
    real.messageBox(QStringLiteral("Error opening shapefile <b>thua</b>"), vbOKOnly + vbCritical, QString());
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(QtDialogsTest, BusyPointerOverridesAndRestoresTheCursor) {
    testing::testApp();
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        BusyPointer busy;  // the real seam: no scripted one is installed here
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace land::ui
