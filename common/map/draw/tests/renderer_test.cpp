/*
 * Tests how renderers turn features into symbol indices, with -1 for a feature that has no class.
 * ValueMapRenderer matches field values as text. ClassBreaksRenderer and ZRenderer put numbers
 * between break limits. The tests also check that new value symbols get distinct colours, and they
 * check the legend labels and colour ramps of break renderers.
 */
#include <gtest/gtest.h>

#include "common/map/draw/class_breaks_renderer.h"
#include "common/map/draw/tests/style_fixtures.h"
#include "common/map/draw/value_map_renderer.h"
#include "common/map/draw/z_renderer.h"

namespace land::map {
namespace {

using testing::parcelTable;
using testing::square;
using testing::wkt;

TEST(ValueMapRenderer, EachFeatureTakesTheSymbolOfItsValue) {
    auto table = parcelTable();
    table->append(square(0, 0, 1), {"LUC", "1", 10.0});
    table->append(square(1, 0, 1), {"ONT", "2", 12.5});
    table->append(square(2, 0, 1), {Value(), "3", 0.0});  // blank field
    table->append(square(3, 0, 1), {"CLN", "4", 1.0});    // not in the list
    table->append(square(4, 0, 1), {"LUC", "5", 7.0});

    ValueMapRenderer r;
    r.Field = "kh2003";  // fields match without regard to case
    r.setValueCount(4);
    r.setValue(0, "ONT");
    r.setValue(1, "LUC");
    r.setValue(2, "");
    r.setValue(3, "LUC");  // a repeated value: the first one wins
    // Value 3 repeats LUC, so both LUC features take index 1. The Null field matches the empty
    // value 2, and CLN, which is not in the list, gets -1.
    EXPECT_EQ(r.classify(*table), (std::vector<int>{1, 0, 2, -1, 1}));

    r.Field = "DIENTICH";  // numbers match as the platform writes them
    r.setValue(0, "12.5");
    r.setValue(1, "10");
    // 10.0 must become the text "10" to match value 1. The values 0, 1 and 7 have no entry, and
    // the empty value 2 matches nothing because no DIENTICH is blank.
    EXPECT_EQ(r.classify(*table), (std::vector<int>{1, 0, -1, -1, -1}));

    r.Field = "NOSUCH";
    EXPECT_EQ(r.classify(*table), (std::vector<int>(5, -1)));
}

TEST(ValueMapRenderer, NewSymbolsGetColoursOfTheirOwnAndKeptOnesKeepTheirs) {
    ValueMapRenderer r;
    r.setValueCount(12);
    std::vector<int32_t> colours;
    for (int i = 0; i < 12; ++i) colours.push_back(r.Symbol(i).Color);
    std::sort(colours.begin(), colours.end());
    // After sorting, std::unique returns end only when all 12 colours differ.
    EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end());
    r.Symbol(3).Color = moRed;
    r.setValueCount(20);
    EXPECT_EQ(r.Symbol(3).Color, moRed);
    // Shrinking the list cuts both the symbols and the labels down to two.
    r.setValueCount(2);
    EXPECT_EQ(r.symbolCount(), 2);
    EXPECT_EQ(r.classLabels().size(), 2u);
}

struct BreakCase {
    std::vector<double> breaks;
    double value;
    int expected;
};

TEST(BreaksRenderer, ValueOnALimitGoesToTheUpperClass) {
    // n limits make n+1 classes. A value equal to a limit goes to the class above it, so 20 over
    // 20, 40, 60, 80 is class 1 and 80 is class 4. The equal limits 7, 7, 7 send 7 past all three
    // to class 3, and with no limits every value is class 0.
    const BreakCase cases[] = {
        {{20, 40, 60, 80}, -5, 0},
        {{20, 40, 60, 80}, 20, 1},
        {{20, 40, 60, 80}, 39.999, 1},
        {{20, 40, 60, 80}, 80, 4},
        {{20, 40, 60, 80}, 1e9, 4},
        {{7, 7, 7}, 7, 3},
        {{7, 7, 7}, 6.99, 0},
        {{1.5}, 1.5, 1},
        {{}, 42, 0},
        // downwards limits, as a negative elevation step gives them
        {{80, 60, 40, 20}, 100, 0},
        {{80, 60, 40, 20}, 80, 1},
        {{80, 60, 40, 20}, 50, 2},
        {{80, 60, 40, 20}, 20, 4},
        {{80, 60, 40, 20}, -3, 4},
        // limits in no order still give a class in range
        {{50, 10, 90}, 60, 2},
        {{50, 10, 90}, 0, 0},
        {{50, 10, 90}, 95, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << c.value << " over " << c.breaks.size() << " limits");
        ClassBreaksRenderer r;
        r.setBreakCount(static_cast<int>(c.breaks.size()));
        for (size_t i = 0; i < c.breaks.size(); ++i) r.setBreak(static_cast<int>(i), c.breaks[i]);
        EXPECT_EQ(r.classOf(c.value), c.expected);
    }
}

TEST(ClassBreaksRenderer, ClassifiesAFieldAndDrawsEmptyValuesAndUnknownFieldsWithoutFail) {
    auto table = std::make_unique<FeatureTable>(
        moShapeTypePolygon, false, std::vector<FieldDef>{{"DIENTICH", moDouble, 12, 2}, {"GHICHU", moString, 10, 0}});
    table->append(square(0, 0, 1), {0.0, "45abc"});
    table->append(square(1, 0, 1), {20.0, ""});
    table->append(square(2, 0, 1), {Value(), "  "});
    table->append(square(3, 0, 1), {100.0, "90"});

    ClassBreaksRenderer r;
    r.Field = "dientich";
    r.setBreakCount(4);
    for (int i = 0; i < 4; ++i) r.setBreak(i, 20.0 * (i + 1));
    // 0 is below 20 (class 0), 20 sits on the first limit (class 1) and 100 is above 80 (class 4).
    // The Null value gets -1.
    EXPECT_EQ(r.classify(*table), (std::vector<int>{0, 1, -1, 4}));
    r.Field = "GHICHU";  // text counts by the number it begins with; blanks not at all
    // "45abc" counts as 45, which falls between 40 and 60 (class 2), and "90" is class 4. The
    // empty and blank texts get -1.
    EXPECT_EQ(r.classify(*table), (std::vector<int>{2, -1, -1, 4}));
    r.Field = "FeatureID";
    // FeatureID is not one of the table's two fields, yet unlike NOSUCH it puts every feature in
    // class 0.
    EXPECT_EQ(r.classify(*table), (std::vector<int>{0, 0, 0, 0}));
    r.Field = "NOSUCH";
    EXPECT_EQ(r.classify(*table), (std::vector<int>(4, -1)));
}

TEST(BreaksRenderer, LegendLabelsAndRamp) {
    ClassBreaksRenderer r;
    r.setBreakCount(4);
    for (int i = 0; i < 4; ++i) r.setBreak(i, 0 + (i + 1) * (100.0 / 5));
    // Four limits make five legend lines, printed with two decimals. The first line is open below
    // and the last is open above.
    EXPECT_EQ(r.classLabels(), (std::vector<std::string>{"Less than 20.00", "20.00 - 40.00", "40.00 - 60.00",
                                                         "60.00 - 80.00", ">= 80.00"}));
    r.setBreakCount(2);
    r.setBreak(0, -12.5);
    r.setBreak(1, 100.0 / 3);
    EXPECT_EQ(r.classLabels(), (std::vector<std::string>{"Less than -12.50", "-12.50 - 33.33", ">= 33.33"}));

    // Two limits make three classes: symbol 0 takes the start colour, symbol 2 the end colour, and
    // symbol 1 the rounded mean of each byte.
    r.RampColors(0xC0C0FF, 0x000080);
    EXPECT_EQ(r.Symbol(0).Color, 0xC0C0FF);
    EXPECT_EQ(r.Symbol(2).Color, 0x000080);
    EXPECT_EQ(r.Symbol(1).Color, rgbColor(192, 96, 96));  // half way: (255+128)/2 rounds to 192
    // With no limits there is one class, and it gets the start colour.
    r.setBreakCount(0);
    r.RampColors(moRed, moBlue);
    EXPECT_EQ(r.Symbol(0).Color, moRed);  // one class: the start colour
}

TEST(ZRenderer, ClassesFollowTheChosenZOfEachFeature) {
    auto table = std::make_unique<FeatureTable>(moShapeTypePolygon, true, std::vector<FieldDef>{});
    table->append(wkt("POLYGON Z ((0 0 100, 1 0 500, 1 1 900, 0 0 100))"), {});
    table->append(wkt("POLYGON Z ((0 0 1500, 1 0 1500, 1 1 1500, 0 0 1500))"), {});
    table->append(wkt("POLYGON ((0 0, 1 0, 1 1, 0 0))"), {});  // no Z
    table->append(nullptr, {});

    ZRenderer r;
    // Lowest Z 0, five classes: limits 351, 702, 1053, 1404
    r.setBreakCount(4);
    for (int i = 1; i <= 4; ++i) r.setBreak(i - 1, (1400.0 / 4 + 1.0) * i + 0);
    struct Case {
        int calculation;
        std::vector<int> expected;
    };
    // The maximum 900 lies between 702 and 1053 (class 2), and the minimum 100 is below 351 (class
    // 0). The flat 1500 polygon is above 1404 (class 4) for every calculation. The shape without Z
    // and the null shape get -1.
    const Case cases[] = {
        {moZMaximum, {2, 4, -1, -1}},
        {moZMinimum, {0, 4, -1, -1}},
        {moZMean, {1, 4, -1, -1}},  // (100 + 500 + 900 + 100) / 4 = 400
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calculation);
        r.ValueCalculation = c.calculation;
        EXPECT_EQ(r.classify(*table), c.expected);
    }
    EXPECT_EQ(r.TypeName(), "ZRenderer");
}

}  // namespace
}  // namespace land::map
