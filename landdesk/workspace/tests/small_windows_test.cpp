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
    auto& splash = forms().frmSplash.load(QString());
    EXPECT_EQ(splash.lblProductName->text(), QStringLiteral("Landdesk"));
    EXPECT_EQ(splash.lblVersion->text(), QStringLiteral("Version 1.0.0"));
    EXPECT_TRUE(splash.windowTitle().isEmpty());
    forms().frmSplash.unload();
}

TEST(FrmSplash, ClosesOnItsButtonAKeyOrAClickOnTheFrame) {
    test::app();
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        auto& splash = forms().frmSplash.load(QString());
        splash.show();
        if (how == 0) splash.Command1->click();
        if (how == 1) QTest::keyClick(&splash, Qt::Key_A);
        if (how == 2) QTest::mouseClick(splash.Frame1, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(forms().frmSplash.loaded());
    }
}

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
