/*
 * Checks the map-tool helpers on fixed inputs against the exact pointers, extents and texts that
 * the toolbar, status bar and identify window expect.
 */
#include "common/windows/map_tools.h"

#include <gtest/gtest.h>

#include <limits>

namespace land::windows {
namespace {

TEST(MapTools, PointerFollowsTheTaskAfterARedraw) {
    const struct {
        const char* task;
        int pointer;
    } cases[] = {{"Zoom in", 51},  {"Zoom out", 52},   {"Pan", 53}, {"Identify", 55},
                 {"Selection", 1}, {"Full Extent", 0}, {"Find", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        EXPECT_EQ(pointerForTask(c.task), c.pointer);
    }
}

TEST(MapTools, ZoomOutDoublesTheExtentAroundTheClick) {
    const Bounds extent{0, 0, 400, 300};
    // The 400 by 300 extent doubles to 800 by 600, so it spans 1000 ± 400 across and 2000 ± 300
    // up.
    EXPECT_EQ(zoomOutExtent(extent, 1000, 2000), (Bounds{600, 1700, 1400, 2300}));
}

// Digits past the second decimal are cut, not rounded (587234.999 gives 587234.99), and an
// exponent form such as 1E+16 has no point, so it stays whole.
TEST(MapTools, CoordinateTextsAreCutTwoPlacesAfterThePoint) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{123.4567, "123.45"},
                 {123, "123"},
                 {-5.1, "-5.1"},
                 {0.5, "0.5"},
                 {587234.999, "587234.99"},
                 {1e16, "1E+16"},
                 // a point of a map without extent: no coordinate
                 {std::numeric_limits<double>::infinity(), ""},
                 {-std::numeric_limits<double>::infinity(), ""},
                 {std::numeric_limits<double>::quiet_NaN(), ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(coordinateText(c.value), c.text);
    }
}

// "Above a thousand" is signed: -123456.789 and -98765432.1 are not above it, so they keep seven
// significant digits, the latter in exponent form. Exactly 1000 also stays in single precision,
// and -0.0 prints as 0.
TEST(MapTools, IdentifyLocationIsWholeAboveAThousandElseInSinglePrecision) {
    const struct {
        double x, y;
        const char* text;
    } cases[] = {
        {1500.75, 20.5, "Location:  (1500,20)"},
        {20.5, 1500.75, "Location:  (20,1500)"},
        {1000, 999.5, "Location:  (1000,999.5)"},
        {12.5, 40.25, "Location:  (12.5,40.25)"},
        // Seven significant digits at most, trailing zeros dropped.
        {-5.74468569149937, 7.40447960106345, "Location:  (-5.744686,7.40448)"},
        {105.8523456789, 21.0287654321,
         "Location:  (105.8523,21.02876)"},  // the single nearest 21.0287654 is 21.02876472
        {0.1, -0.2, "Location:  (0.1,-0.2)"},
        {-123456.789, 0, "Location:  (-123456.8,0)"},
        {-0.0, 0.00001234567, "Location:  (0,1.234567E-05)"},
        {-98765432.1, 5, "Location:  (-9.876543E+07,5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(locationText(c.x, c.y), c.text);
    }
}

// Counts other than 1 get a leading space where a minus sign would stand.
TEST(MapTools, FeatureCountTexts) {
    EXPECT_EQ(featuresFoundText(0), QStringLiteral(" 0 features found"));
    EXPECT_EQ(featuresFoundText(1), QStringLiteral("1 feature found"));
    EXPECT_EQ(featuresFoundText(12), QStringLiteral(" 12 features found"));
}

// A SHTHUA text with no leading number (empty, "abc") reads as 0 and is an error. Leading digits
// with trailing letters ("7a") or a leading blank (" 3") read as a number. An overflow of either
// sign is an error too.
TEST(MapTools, ErrorParcels) {
    const struct {
        const char* shthua;
        const char* kh2003;
        bool error;
    } cases[] = {{"0", "LUC", true},   {"12", "", true},       {"12", "LUC", false},
                 {"", "LUC", true},    {"abc", "ONT", true},   {"7a", "ONT", false},
                 {" 3", "ONT", false}, {"1e400", "ONT", true}, {"-1e400", "ONT", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shthua) + "/" + c.kh2003);
        EXPECT_EQ(isErrorParcel(c.shthua, c.kh2003), c.error);
    }
}

// Đ is one character, so it moves whole to the end; a single character and the empty text come
// back unchanged.
TEST(MapTools, BannerRotatesLeftByOneCharacter) {
    EXPECT_EQ(rotateBanner(QStringLiteral("abc")), QStringLiteral("bca"));
    EXPECT_EQ(rotateBanner(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(rotateBanner(QStringLiteral("Đất ")), QStringLiteral("ất Đ"));
    EXPECT_EQ(rotateBanner(QString()), QString());
}

}  // namespace
}  // namespace land::windows
