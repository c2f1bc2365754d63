/*
 * Tests the helpers the dialog uses for its text and numbers: limits written with two decimals, a
 * class count parsed from text, equal-interval and elevation breaks, the label-height slider
 * position, the land-use code taken from a value, and twips clamped to 16 bits. Each test runs a
 * table of inputs against the exact results expected.
 */
#include <gtest/gtest.h>

#include "symbology/symbology_math.h"

namespace land::symbology {
namespace {

// Values are rounded to the nearest hundredth, so 0.005 becomes "0.01", and no thousands
// separators are written.
TEST(SymbologyMath, LimitsAreWrittenWithTwoDecimals) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {20, "20.00"},   {33.333333, "33.33"},        {-12.5, "-12.50"},
        {0.005, "0.01"}, {1234567.891, "1234567.89"}, {0, "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatLimit(c.value), c.text);
    }
}

// Only positive whole numbers count, and spaces around them are allowed. Anything above 180 is
// held at 180, even a number past the int range.
TEST(SymbologyMath, ClassCountComesFromWholeNumbersAndIsCapped) {
    const struct {
        const char* text;
        std::optional<int> count;
    } cases[] = {
        {"5", 5},
        {" 12 ", 12},
        {"1", 1},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"-3", std::nullopt},
        {"2.5", std::nullopt},
        {"abc", std::nullopt},
        {"180", 180},
        {"181", 180},
        {"99999999999999", 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(classCountFromText(c.text), c.count);
    }
}

// n classes give n - 1 inner limits, spaced (100 - 0) / 5 = 20 apart. An empty range repeats its
// one value, and a single class gives no limits.
TEST(SymbologyMath, EqualIntervalsSplitTheRange) {
    EXPECT_EQ(equalIntervalBreaks(0, 100, 5), (std::vector<double>{20, 40, 60, 80}));
    EXPECT_EQ(equalIntervalBreaks(1, 2, 2), (std::vector<double>{1.5}));
    EXPECT_EQ(equalIntervalBreaks(7, 7, 3), (std::vector<double>{7, 7}));
    EXPECT_TRUE(equalIntervalBreaks(0, 10, 1).empty());
}

TEST(SymbologyMath, ElevationStepsFromTheFixedCeiling) {
    EXPECT_EQ(elevationBreaks(0, 4), (std::vector<double>{351, 702, 1053, 1404}));
    EXPECT_EQ(elevationBreaks(250, 1), (std::vector<double>{1401}));
    const auto falling = elevationBreaks(3000, 2);  // above the ceiling: the limits fall
    ASSERT_EQ(falling.size(), 2u);
    EXPECT_GT(falling[0], falling[1]);
    EXPECT_TRUE(elevationBreaks(0, 0).empty());
}

// The in-range cases fit 1001 minus five times the height at width 2000, for example 1001 - 5 ×
// 100.2 = 500. Results are held within 1 to 1000, and a zero width gives no position.
TEST(SymbologyMath, LabelHeightSliderIsClampedAndNeedsAWidth) {
    EXPECT_EQ(labelHeightSlider(100.2, 2000), 500);
    EXPECT_EQ(labelHeightSlider(200, 2000), 1);  // 1001 - 1000 = 1
    EXPECT_EQ(labelHeightSlider(0.2, 2000), 1000);
    EXPECT_EQ(labelHeightSlider(5000, 2000), 1);   // beyond the left end
    EXPECT_EQ(labelHeightSlider(-5, 2000), 1000);  // beyond the right end
    EXPECT_EQ(labelHeightSlider(10, 0), std::nullopt);
}

// The value is trimmed before three characters are taken, so "  ONT+CLN " gives ONT. Shorter codes
// and the empty string pass through unchanged.
TEST(SymbologyMath, LandUseCodeIsTheFirstThreeCharactersTrimmed) {
    const struct {
        const char* value;
        const char* code;
    } cases[] = {
        {"LUC", "LUC"}, {"  ONT+CLN ", "ONT"}, {"DG", "DG"}, {" T ", "T"}, {"", ""}, {"L'U", "L'U"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(landUseLookupCode(c.value), c.code);
    }
}

// 181 × 180 + 250 = 32830 and 200 - 200 × 32767 = -6553200 both lie outside the 16-bit range, so
// they are clamped to its two ends.
TEST(SymbologyMath, TwipsAreHeldWithinSixteenBits) {
    EXPECT_EQ(twips16(32650), 32650);
    EXPECT_EQ(twips16(200 - 200LL * 32767), -32768);
    EXPECT_EQ(twips16(181 * 180 + 250), 32767);
}

}  // namespace
}  // namespace land::symbology
