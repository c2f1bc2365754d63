/*
 * Tests the TCVN3 text conversions, byte for byte through Qt widgets and from typed Unicode. It
 * also tests the twips-to-pixel arithmetic, with the rounding the windows use to place their
 * controls.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <cmath>

#include "common/ui/tcvn_text.h"
#include "common/ui/tests/test_app.h"
#include "common/ui/twips.h"

namespace land::ui {
namespace {

TEST(TcvnText, EveryByteSurvivesTheTripThroughAWidget) {
    testing::testApp();
    std::string all;
    // Bytes 1 to 255 must all come back unchanged, so the conversion must be one-to-one over that
    // range.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(toTcvn(fromTcvn(all)), all);

    QLineEdit edit;
    setTcvnText(edit, all);
    EXPECT_EQ(tcvnText(edit), all);
    QComboBox box;
    addTcvnItem(box, "\xB8t");  // TCVN3 a with acute, then t
    EXPECT_EQ(box.currentText(), QStringLiteral("\u00E1t"));
    EXPECT_EQ(tcvnText(box), "\xB8t");
}

TEST(TcvnText, TypedTextIsComposedWhenNeededAndUnknownCharactersFlagged) {
    bool exact = false;
    EXPECT_EQ(toTcvn(QStringLiteral("Nguy\u1EC5n"), &exact), "Nguy\xD4n");
    EXPECT_TRUE(exact);
    // e + combining circumflex + combining tilde, as some input methods send it
    EXPECT_EQ(toTcvn(QStringLiteral("Nguye\u0302\u0303n"), &exact), "Nguy\xD4n");
    EXPECT_TRUE(exact);
    // A character with no TCVN3 form becomes '?' and clears the exact flag.
    EXPECT_EQ(toTcvn(QStringLiteral("\u4E2D"), &exact), "?");
    EXPECT_FALSE(exact);
}

TEST(Twips, FifteenTwipsToThePixelAt96Dpi) {
    testing::testApp();
    EXPECT_DOUBLE_EQ(twipsPerPixel(96), 15.0);
    EXPECT_DOUBLE_EQ(twipsToPixels(5850), 390.0);
    EXPECT_DOUBLE_EQ(pixelsToTwips(1), 15.0);
    // At 120 dpi a pixel is 1440 / 120 = 12 twips, so 1440 twips are 120 pixels.
    EXPECT_DOUBLE_EQ(twipsToPixels(1440, 120), 120.0);
    EXPECT_DOUBLE_EQ(TwipsPerPixelX(), 15.0);  // the offscreen screen is 96 dpi
    EXPECT_DOUBLE_EQ(TwipsPerPixelY(), 15.0);
}

// Every window rounds a place in twips to the nearest pixel, the way back too.
TEST(Twips, PlacesRoundToTheNearestPixel) {
    const struct {
        int twips;
        int pixels;
    } cases[] = {{0, 0},      {7, 0},      {8, 1},  {22, 1},  {23, 2},  {700, 47},
                 {2800, 187}, {5850, 390}, {-7, 0}, {-8, -1}, {-23, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.twips);
        EXPECT_EQ(toPixels(c.twips), c.pixels);
        EXPECT_EQ(toPixels(c.twips), static_cast<int>(std::lround(twipsToPixels(c.twips))));
    }
    EXPECT_EQ(toTwips(-3), -45);
    EXPECT_EQ(toPixels(toTwips(391)), 391);

    testing::testApp();
    QWidget widget;
    setTwipsGeometry(&widget, 2800, 700, 1160, 8);
    // Each side rounds on its own: 1160 gives 1167 / 15 = 77, and 8 gives 1.
    EXPECT_EQ(widget.geometry(), QRect(187, 47, 77, 1));
}

}  // namespace
}  // namespace land::ui
