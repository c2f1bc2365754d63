/*
 * Checks the number and text rules of common/values.h against fixed tables of inputs and the
 * outputs expected. The rules covered are reading numbers (Val, ValIgnoringBlanks, IsNumeric,
 * ReadNumber), rounding (RoundHalfEven, RoundToDecimals and the 16- and 32-bit conversions),
 * writing numbers (FormatNumber, NumberToText) and the string helpers. Each row is traced with
 * SCOPED_TRACE, so a failure names the input it came from. One test switches the C library's
 * LC_NUMERIC to a German locale, takes its results, and restores the saved locale before checking
 * any of them.
 */
#include "common/values.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <iomanip>
#include <limits>
#include <string>

namespace land {
namespace {

// Val reads the longest number after leading blanks and gives 0 when there is none. "1,5" stops at
// the comma, giving 1, and "12.5.3" stops at the second point. "2D2" takes D as an exponent
// marker, giving 200, and an exponent without digits, as in "3D" or "4e+", is dropped, leaving 3
// and 4.
TEST(Values, Val) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"", 0},    {"abc", 0},  {"  42", 42}, {"\t17x", 17}, {"3.25m", 3.25},  {"-7", -7},         {"+8", 8},
        {"1,5", 1}, {".5", 0.5}, {"5.", 5},    {"1E3", 1000}, {"2D2", 200},     {"3D", 3},          {"4e+", 4},
        {"1 2", 1}, {"-", 0},    {".", 0},     {"0012", 12},  {"12.5.3", 12.5}, {" -0.25 ", -0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // EXPECT_DOUBLE_EQ allows four units in the last place, so fractions such as 3.25 or -0.25
        // pass whatever rounding the parse uses.
        EXPECT_DOUBLE_EQ(Val(c.text), c.expected);
    }
}

// A number no double holds: past the largest it is infinite with its sign,
// never 0, so that no whole number or key is made of it; below the smallest it
// is 0. The numeric test takes it as a number, as it does 1e308.
TEST(Values, NumbersPastTheRangeOfADouble) {
    const double inf = std::numeric_limits<double>::infinity();
    // This is 10^399 written without an exponent, far past the largest double of about 1.8e308.
    const std::string digits400 = "1" + std::string(399, '0');
    struct Case {
        std::string text;
        double expected;
        bool numeric;
    };
    // Only "1e400abc" is not numeric. Val still reads the infinite prefix and stops at the
    // letters, but IsNumeric refuses trailing text. "0.0001e400" is 1e396, still infinite, and
    // digits400 with "e-800" is 1e-401, which becomes 0.
    const Case cases[] = {
        {"1e400", inf, true},
        {"-1e400", -inf, true},
        {"+1E400", inf, true},
        {"1D400", inf, true},
        {digits400, inf, true},
        {"-" + digits400, -inf, true},
        {"0.0001e400", inf, true},
        {"1e99999999999999999999", inf, true},
        {"1e400abc", inf, false},
        {"1e-400", 0, true},
        {"-1e-400", 0, true},
        {"0." + std::string(400, '0') + "1", 0, true},
        {digits400 + "e-800", 0, true},
        {"1e308", 1e308, true},
        {"99999999999999999999", 1e20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(Val(c.text), c.expected);
        EXPECT_EQ(ValIgnoringBlanks(c.text), c.expected);
        EXPECT_EQ(IsNumeric(c.text), c.numeric);
        // An infinite reading has no 32-bit value, so ToInt32 must give nothing rather than a
        // wrapped or clamped number.
        if (std::isinf(c.expected)) {
            EXPECT_FALSE(ToInt32(Val(c.text)).has_value());
        }
    }
    // Underflow keeps the sign: -1e-400 reads as -0.0, which equals 0 in the table above but has
    // its sign bit set.
    EXPECT_TRUE(std::signbit(Val("-1e-400")));
}

// The one reading of a number every reader takes: a finite number written as
// a whole, or why there is none, with the one reason every program gives.
TEST(Values, ReadNumberGivesAFiniteNumberOrSaysWhyThereIsNone) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::string text;
        NumberFault fault;
        double number;
    } cases[] = {
        {"1e400", NumberFault::PastRange, 0}, {"-1e400", NumberFault::PastRange, 0},
        {"1D400", NumberFault::PastRange, 0}, {"1" + std::string(399, '0'), NumberFault::PastRange, 0},
        {"1e5", NumberFault::None, 1e5},      {"1d5", NumberFault::None, 1e5},
        {" 12 ", NumberFault::None, 12},      {"1e308", NumberFault::None, 1e308},
        {"12x", NumberFault::NotANumber, 0},  {"inf", NumberFault::NotANumber, 0},
        {"nan", NumberFault::NotANumber, 0},  {"", NumberFault::NotANumber, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // ReadNumber names the fault. PastRange is a magnitude beyond a double, and NotANumber is
        // trailing text, the words inf or nan, or empty text. On any fault, number is 0 and the
        // reading converts to false.
        const NumberReading read = ReadNumber(c.text);
        EXPECT_EQ(read.fault, c.fault);
        EXPECT_EQ(read.number, c.number);
        EXPECT_EQ(static_cast<bool>(read), c.fault == NumberFault::None);
    }
    // The overload taking a double classifies a value already computed: infinity of either sign is
    // PastRange, NaN is NotANumber, and a finite value comes back unchanged.
    EXPECT_EQ(ReadNumber(inf).fault, NumberFault::PastRange);
    EXPECT_EQ(ReadNumber(-inf).fault, NumberFault::PastRange);
    EXPECT_EQ(ReadNumber(std::nan("")).fault, NumberFault::NotANumber);
    EXPECT_EQ(ReadNumber(2.5).number, 2.5);
    // The message shows the text trimmed of its blanks: bare for PastRange, in quotes for
    // NotANumber.
    EXPECT_EQ(NumberFaultText(" 1e400 ", NumberFault::PastRange), "có giá trị 1e400, vượt quá giới hạn của số");
    EXPECT_EQ(NumberFaultText("12x", NumberFault::NotANumber), "có giá trị \"12x\", không phải là số");
}

// Two rules read numbers: from the first non-blank character up to the first
// that cannot continue the number, or with blanks anywhere ignored.
TEST(Values, ValBlankRules) {
    struct Case {
        const char* text;
        double val;
        double ignoringBlanks;
    };
    // Val ends the number at the first blank after it began, while ValIgnoringBlanks drops every
    // blank first. "19 70" gives 19 and 1970, and "- 3" gives 0 and -3. In "1 2a3" the letter
    // still ends the number, so the second rule gives 12. Tabs and line ends count as blanks, as
    // "\t4\r\n5" shows.
    const Case cases[] = {
        {"19 70", 19, 1970}, {"1 5", 1, 15},   {"- 3", 0, -3}, {"1 e 2", 1, 100}, {" 12 ", 12, 12}, {"1 2a3", 1, 12},
        {"\t4\r\n5", 4, 45}, {"1. 5", 1, 1.5}, {"", 0, 0},     {"   ", 0, 0},     {"a 1", 0, 0},    {"7A", 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(Val(c.text), c.val);
        EXPECT_DOUBLE_EQ(ValIgnoringBlanks(c.text), c.ignoringBlanks);
    }
}

// Rounding to decimals decides on the exact value of the double: 1.115 is
// stored below the half, 0.125 exactly on it.
TEST(Values, RoundToDecimals) {
    struct Case {
        double value;
        int places;
        double toEven;
        double awayFromZero;
    };
    // Only ties exact in binary tell the modes apart. 0.125 and -2.5 are exact halves, so to-even
    // gives 0.12 and -2 while away-from-zero gives 0.13 and -3. 1.115 and 2.675 are stored below
    // the half and round down in both modes. Near 1e15, doubles lie 0.125 apart, so 1e15 + 0.12
    // and 1e15 + 0.13 are both the input's own double, and those rows check that it comes back
    // unchanged.
    const Case cases[] = {
        {1.115, 2, 1.11, 1.11},
        {2.675, 2, 2.67, 2.67},
        {0.125, 2, 0.12, 0.13},
        {0.375, 2, 0.38, 0.38},
        {1.474999999999998, 2, 1.47, 1.47},
        {1.005, 2, 1.0, 1.0},  // stored as 1.00499999999999989...
        {-1.115, 2, -1.11, -1.11},
        {-0.125, 2, -0.12, -0.13},
        {-2.5, 0, -2, -3},
        {25, 2, 25, 25},
        {0.001, 2, 0, 0},
        {1234.5678, 2, 1234.57, 1234.57},
        {2.5, 0, 2, 3},
        {3.5, 0, 4, 4},
        {1e15 + 0.125, 2, 1e15 + 0.12, 1e15 + 0.12},  // stored as 1000000000000000.125
        {1e15 + 0.375, 2, 1e15 + 0.38, 1e15 + 0.38},
        {123456789012345678.0, 2, 123456789012345678.0, 123456789012345678.0},
        {-1e300, 2, -1e300, -1e300},
        {5e-324, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::setprecision(17) << c.value << " to " << c.places);
        EXPECT_EQ(RoundToDecimals(c.value, c.places), c.toEven);
        EXPECT_EQ(RoundToDecimals(c.value, c.places, Halves::AwayFromZero), c.awayFromZero);
    }
    EXPECT_TRUE(std::isnan(RoundToDecimals(std::nan(""), 2)));
    EXPECT_EQ(RoundToDecimals(std::numeric_limits<double>::infinity(), 2), std::numeric_limits<double>::infinity());
}

// A Qt program runs under the user's LC_NUMERIC; in a German locale the C
// library reads and writes "," as the decimal point. The value rules must not.
TEST(Values, NumbersIgnoreTheLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale with nullptr only queries, and the text it points to may be overwritten by the
    // next setlocale call, so the name is copied before the switch.
    const std::string saved = old ? old : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is missing: scripts/setup generates it";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const double read = Val("3.5");
    const bool numeric = IsNumeric("3.5");
    const std::string formatted = FormatNumber(1234.5, "#0.00");
    const std::string text = NumberToText(2.25);
    // Restoring here, before the EXPECTs, keeps a failing check from leaving the German locale in
    // force for later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_DOUBLE_EQ(read, 3.5);
    EXPECT_TRUE(numeric);
    EXPECT_EQ(formatted, "1234.50");
    EXPECT_EQ(text, "2.25");
}

TEST(Values, IsNumeric) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Blanks may surround the number, but every other character must belong to it. "1e" and "+"
    // lack needed digits, and "1.2.3" has a second point.
    const Case cases[] = {
        {"", false},    {" ", false},   {"12", true}, {" 12 ", true}, {"-1.5", true},   {"1e5", true}, {"1e", false},
        {"12a", false}, {"a12", false}, {".", false}, {".5", true},   {"1.2.3", false}, {"+", false},  {"0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsNumeric(c.text), c.expected);
    }
}

TEST(Values, RoundingAndIntegerConversion) {
    struct Case {
        double value;
        double rounded;
    };
    // Exact halves go to the even neighbour: 0.5 to 0, 2.5 to 2, -1.5 to -2. Values off the half,
    // like 2.4999 or -2.6, round to the nearest whole number.
    const Case cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},   {-0.5, 0}, {-1.5, -2},
                          {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded);
    }
    // The range check applies to the rounded value, so an input up to half a unit outside the type
    // can still fit, while one that rounds outward fails.
    EXPECT_EQ(ToInt16(32767.4), 32767);
    EXPECT_EQ(ToInt16(32767.5), std::nullopt);  // rounds to 32768
    EXPECT_EQ(ToInt16(-32768.5), -32768);       // halves to even
    EXPECT_EQ(ToInt16(-32769), std::nullopt);
    EXPECT_EQ(ToInt32(2147483647.0), 2147483647);
    EXPECT_EQ(ToInt32(2147483647.5), std::nullopt);
    EXPECT_EQ(ToInt32(-2147483648.5), -2147483648);
    EXPECT_EQ(ToInt32(std::nan("")), std::nullopt);
}

TEST(Values, FormatNumber) {
    struct Case {
        double value;
        const char* pattern;
        const char* expected;
    };
    // '0' is a digit always written, '#' one written only when needed, and ',' groups thousands.
    // Halves round away from zero on the decimal value, so 1.005 gives 1.01. -0.001 loses its
    // minus sign once it rounds to 0.00.
    const Case cases[] = {
        {0, "0.00", "0.00"},          {1.005, "0.00", "1.01"},     {2.345, "#0.00", "2.35"},
        {0.125, "#0.00", "0.13"},     {-0.125, "#0.00", "-0.13"},  {-0.001, "0.00", "0.00"},
        {1234.5, "#0.00", "1234.50"}, {99.995, "#0.00", "100.00"}, {0.5, "#0.00", "0.50"},
        {5, "#,000", "005"},          {1234, "#,000", "1,234"},    {1234567.6, "#,000", "1,234,568"},
        {0, "#,000", "000"},          {-1234, "#,000", "-1,234"},  {2.5, "0", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
        EXPECT_EQ(FormatNumber(c.value, c.pattern), c.expected);
    }
}

// The extremes of a double: "no data" values of real files, and the largest
// magnitudes whose 15-digit rounding lies past the largest double.
TEST(Values, FormatNumberExtremes) {
    const double lowest = std::numeric_limits<double>::lowest();  // -1.7976931348623157e308
    const std::string huge = FormatNumber(lowest, "0.00");
    // The lowest double has 309 whole digits. Rounded to 15 significant digits, 179769313486232,
    // the rest are zeros, giving the minus sign, 309 digits and ".00".
    EXPECT_EQ(huge.substr(0, 17), "-1797693134862320");
    EXPECT_EQ(huge.size(), 1 + 309 + 3);
    EXPECT_EQ(huge.substr(huge.size() - 3), ".00");
    EXPECT_EQ(FormatNumber(1e300, "#,000").substr(0, 8), "1,000,00");
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::denorm_min(), "0.00"), "0.00");
    // 15 digits, not the double's binary expansion, decide the rounding.
    EXPECT_EQ(FormatNumber(0.124999999999999, "0.00"), "0.12");
}

// A pattern with more places than any buffer of the text: every place is
// written, none comes from outside the value.
TEST(Values, FormatNumberLongPattern) {
    // Whatever the count of places, each is written: 1.5 with 600 '0' places is "1.5" followed by
    // 599 zeros.
    for (const size_t places : {size_t{508}, size_t{509}, size_t{600}, size_t{5000}}) {
        SCOPED_TRACE(places);
        const std::string text = FormatNumber(1.5, "0." + std::string(places, '0'));
        EXPECT_EQ(text, "1.5" + std::string(places - 1, '0'));
        // With only '#' places, the whole value -2.25e300 shows no point: "-225" and 298 zeros,
        // 301 digits.
        EXPECT_EQ(FormatNumber(-2.25e300, "0." + std::string(places, '#')), "-225" + std::string(298, '0'));
    }
}

TEST(Values, NumberToText) {
    struct Case {
        double value;
        const char* expected;
    };
    // At most 15 significant digits are written, and 1/3 stops after 15 threes. From 1e15 up, and
    // for small values such as 1.5e-5, an exponent with a sign and at least two digits follows.
    // 999999999999999.9 rounds at 15 digits up to 1E+15.
    const Case cases[] = {{0, "0"},
                          {3, "3"},
                          {-2.5, "-2.5"},
                          {0.1, "0.1"},
                          {123456789012345, "123456789012345"},
                          {1e15, "1E+15"},
                          {1.5e-5, "1.5E-05"},
                          {1.0 / 3, "0.333333333333333"},
                          {-1.7976931348623157e308, "-1.79769313486232E+308"},
                          {1.7976931348623157e308, "1.79769313486232E+308"},
                          {999999999999999.9, "1E+15"},
                          {-4.9e-324, "-4.94065645841247E-324"},
                          {1.23e-100, "1.23E-100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(NumberToText(c.value), c.expected);
    }
}

TEST(Values, TrimAndPositions) {
    // TrimBlanks strips spaces only, so tabs stay. InStr and Mid count from 1: InStr gives 0 when
    // the text is not found or the start is past the end, and an empty search text is found at the
    // start itself. Mid past the end gives the empty text.
    EXPECT_EQ(TrimBlanks("  a b  "), "a b");
    EXPECT_EQ(TrimBlanks("\ta\t"), "\ta\t");  // only blanks
    EXPECT_EQ(TrimBlanks("   "), "");
    EXPECT_EQ(InStr(1, "abcabc", "c"), 3u);
    EXPECT_EQ(InStr(4, "abcabc", "c"), 6u);
    EXPECT_EQ(InStr(1, "abc", "x"), 0u);
    EXPECT_EQ(InStr(7, "abc", "a"), 0u);
    EXPECT_EQ(InStr(2, "abc", ""), 2u);
    EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Mid("abcdef", 5), "ef");
    EXPECT_EQ(Mid("abc", 9), "");
    EXPECT_EQ(Left("abc", 5), "abc");
    EXPECT_EQ(Right("thua.shp", 3), "shp");
    // The comparison ignores letter case but not length, so a prefix is not equal.
    EXPECT_TRUE(EqualsNoCase("ShBando", "SHBANDO"));
    EXPECT_FALSE(EqualsNoCase("SHBANDO", "SHBAND"));
}

}  // namespace
}  // namespace land
