/*
 * Tests label placement and drawing on small tables built in code. LabelPlacer must keep the first
 * of two overlapping labels, place each text once unless duplicates are allowed, try the on, above
 * and below positions in that order, and skip features out of view, unknown fields and empty
 * texts. LabelRenderer must apply offset fields, rotation, line angles and Flip. labelAnchor and
 * uprightAngle must give a point inside a concave shape and turn angles upright. unitText fixes
 * each text's size, so every box in these tests can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "common/map/draw/label_anchor.h"
#include "common/map/draw/label_placer.h"
#include "common/map/draw/label_renderer.h"
#include "common/map/draw/tests/style_fixtures.h"

namespace land::map {
namespace {

using testing::box;
using testing::parcelTable;
using testing::square;
using testing::wkt;

// Every character is 1 map unit wide and the text 1 unit high.
std::pair<double, double> unitText(const std::string& text) { return {static_cast<double>(text.size()), 1.0}; }

// Reduces the placed labels to their texts in placement order, so that a test can compare the
// whole outcome with one vector.
std::vector<std::string> texts(const std::vector<PlacedLabel>& placed) {
    std::vector<std::string> out;
    for (const auto& p : placed) out.push_back(p.text);
    return out;
}

TEST(LabelPlacer, OverlappingLabelsKeepTheFirstAndDropTheOther) {
    auto table = parcelTable();
    table->append(square(0, 0, 10), {"LUC", "101", 0.0});   // label box 4.5..7.5 x 4.5..5.5
    table->append(square(2, 0, 10), {"ONT", "102", 0.0});   // box 6.5..9.5: overlaps the first
    table->append(square(20, 0, 10), {"ONT", "103", 0.0});  // far away
    table->append(square(5, 0, 10), {"CLN", "1", 0.0});     // 9.5..10.5: touches the second box only
    LabelPlacer p;
    p.Field = "SHTHUA";
    p.AllowDuplicates = true;
    const auto placed = p.place(*table, box(0, 0, 40, 10), unitText);
    EXPECT_EQ(texts(placed), (std::vector<std::string>{"101", "103", "1"}));
    // Checks every pair of kept boxes for overlap. The comparisons are strict, so boxes that only
    // share an edge count as apart.
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const auto& a = placed[i].box;
            const auto& b = placed[j].box;
            EXPECT_FALSE(a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY);
        }
}

TEST(LabelPlacer, DuplicatesOffPlacesEachTextOnce) {
    auto table = parcelTable();
    // Even i gives ONT and odd i gives LUC, each in its own 10-unit square. No labels collide, so
    // only the duplicate rule can drop one: with it on, the list is the first ONT and then the
    // first LUC.
    for (int i = 0; i < 6; ++i) table->append(square(i * 10, 0, 10), {i % 2 ? "LUC" : "ONT", "", 0.0});
    LabelPlacer p;
    p.Field = "KH2003";
    EXPECT_EQ(texts(p.place(*table, box(0, 0, 60, 10), unitText)), (std::vector<std::string>{"ONT", "LUC"}));
    p.AllowDuplicates = true;
    EXPECT_EQ(p.place(*table, box(0, 0, 60, 10), unitText).size(), 6u);
}

TEST(LabelPlacer, TextOfALabelWithNoRoomGoesToALaterFeature) {
    auto table = parcelTable();
    table->append(square(0, 0, 10), {"AAAA", "", 0.0});
    table->append(square(1, 0, 10), {"BBBB", "", 0.0});   // no room: dropped
    table->append(square(30, 0, 10), {"BBBB", "", 0.0});  // placed here instead
    LabelPlacer p;
    p.Field = "KH2003";
    const auto placed = p.place(*table, box(0, 0, 40, 10), unitText);
    ASSERT_EQ(placed.size(), 2u);
    // feature is the table index, so 2 shows that the text BBBB went to the third feature. It was
    // not used up by the dropped second one.
    EXPECT_EQ(placed[1].feature, 2u);
}

TEST(LabelPlacer, AboveBelowAndOnTakeTheFirstFreePlace) {
    auto table =
        std::make_unique<FeatureTable>(moShapeTypePoint, false, std::vector<FieldDef>{{"TEN", moString, 10, 0}});
    table->append(wkt("POINT (10 10)"), {"AB"});
    table->append(wkt("POINT (10.5 10)"), {"CD"});
    table->append(wkt("POINT (11 10)"), {"EF"});
    table->append(wkt("POINT (11.5 10)"), {"GH"});
    struct Case {
        bool on, above, below;
        std::vector<int> positions;  // of the labels placed, in feature order
        double firstCentreY;
    };
    // The points are 0.5 apart and carry 2-unit texts, so neighbouring labels in the same position
    // overlap. With one position allowed only one label fits. With all three allowed, three labels
    // are placed, taking on, above and below in that order.
    const Case cases[] = {
        {true, false, false, {moPlaceOn}, 10.0},
        {false, true, false, {moPlaceAbove}, 11.0},
        {false, false, true, {moPlaceBelow}, 9.0},
        {false, false, false, {moPlaceOn}, 10.0},  // nothing allowed: on
        {true, true, true, {moPlaceOn, moPlaceAbove, moPlaceBelow}, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.on << c.above << c.below);
        LabelPlacer p;
        p.Field = "TEN";
        p.PlaceOn = c.on;
        p.PlaceAbove = c.above;
        p.PlaceBelow = c.below;
        const auto placed = p.place(*table, box(0, 0, 20, 20), unitText);
        std::vector<int> positions;
        for (const auto& l : placed) positions.push_back(l.position);
        EXPECT_EQ(positions, c.positions);
        ASSERT_FALSE(placed.empty());
        // With a text height of 1, above moves the centre from y 10 to 11 and below moves it to 9.
        // x stays at the point.
        EXPECT_DOUBLE_EQ(placed[0].y, c.firstCentreY);
        EXPECT_DOUBLE_EQ(placed[0].x, 10.0);
    }
}

TEST(LabelPlacer, OnlyFeaturesInViewAndKnownFieldsAndNonEmptyTexts) {
    auto table = parcelTable();
    table->append(square(0, 0, 10), {"LUC", "", 0.0});
    table->append(square(100, 0, 10), {"ONT", "", 0.0});
    table->append(square(50, 0, 10), {"", "", 0.0});
    LabelPlacer p;
    p.Field = "KH2003";
    // The square at x 100 is outside the view and the one at x 50 has empty text, so only LUC is
    // left. An unknown field gives nothing even when the view covers every feature.
    EXPECT_EQ(texts(p.place(*table, box(-5, -5, 60, 20), unitText)), (std::vector<std::string>{"LUC"}));
    p.Field = "NOSUCH";
    EXPECT_TRUE(p.place(*table, box(-5, -5, 200, 20), unitText).empty());
}

TEST(LabelRenderer, LabelsEveryFeatureWithOffsetsDuplicatesAndRotation) {
    auto table = std::make_unique<FeatureTable>(
        moShapeTypePolygon, false,
        std::vector<FieldDef>{{"SHTHUA", moLong, 5, 0}, {"DX", moDouble, 8, 2}, {"DY", moLong, 5, 0}});
    table->append(square(0, 0, 10), {int32_t(7), 1.5, int32_t(-2)});
    table->append(square(10, 0, 10), {int32_t(7), 0.0, int32_t(0)});
    table->append(square(20, 0, 10), {int32_t(8), Value(), Value()});
    LabelRenderer r;
    r.Field = "SHTHUA";
    r.XOffsetField = "dx";
    r.YOffsetField = "DY";
    r.Symbol(0).Rotation = 30;
    auto labels = r.labels(*table, box(0, 0, 30, 10));
    ASSERT_EQ(labels.size(), 2u);  // the second 7 is a duplicate
    EXPECT_EQ(labels[0].text, "7");
    // The first square's centre (5, 5) plus DX 1.5 and DY -2 gives (6.5, 3). The lower-case name
    // "dx" still finds the DX field.
    EXPECT_DOUBLE_EQ(labels[0].x, 6.5);
    EXPECT_DOUBLE_EQ(labels[0].y, 3.0);
    EXPECT_DOUBLE_EQ(labels[0].angle, 30.0);
    EXPECT_EQ(labels[1].text, "8");
    // The third square has Null offsets, so its label stays at its centre x of 25.
    EXPECT_DOUBLE_EQ(labels[1].x, 25.0);

    r.AllowDuplicates = true;
    EXPECT_EQ(r.labels(*table, box(0, 0, 30, 10)).size(), 3u);
    // Only the third square, at 20..30, reaches the view box 21..22 by 1..2.
    EXPECT_EQ(r.labels(*table, box(21, 1, 22, 2)).size(), 1u);  // only what is in view
    r.Field = "NOSUCH";
    EXPECT_TRUE(r.labels(*table, box(0, 0, 30, 10)).empty());
}

TEST(LabelRenderer, LineLabelsFollowTheLineAndFlipReadsUpright) {
    auto table =
        std::make_unique<FeatureTable>(moShapeTypeLine, false, std::vector<FieldDef>{{"TEN", moString, 10, 0}});
    table->append(wkt("LINESTRING (10 0, 0 0)"), {"Duong"});  // runs right to left: 180 degrees
    LabelRenderer r;
    r.Field = "TEN";
    auto labels = r.labels(*table, box(0, -1, 10, 1));
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_TRUE(labels[0].alongLine);
    // The line runs from x 10 to x 0, so the label follows it at 180 degrees and is centred at its
    // midpoint x 5. With Flip set, the angle turns to 0 so that the text reads upright.
    EXPECT_NEAR(labels[0].angle, 180.0, 1e-9);
    EXPECT_DOUBLE_EQ(labels[0].x, 5.0);
    r.Flip = true;
    EXPECT_NEAR(r.labels(*table, box(0, -1, 10, 1))[0].angle, 0.0, 1e-9);
}

TEST(LabelAnchor, ConcaveParcelsGetAPointInside) {
    // A U shape whose centroid lies in the notch.
    auto u = wkt("POLYGON ((0 0, 10 0, 10 10, 8 10, 8 2, 2 2, 2 10, 0 10, 0 0))");
    const auto a = labelAnchor(u.get());
    ASSERT_TRUE(a);
    GeosGeometryPtr p(GEOSGeom_createPointFromXY_r(geosContext(), a->x, a->y));
    EXPECT_EQ(GEOSContains_r(geosContext(), u.get(), p.get()), 1);
    // A null geometry gives no anchor.
    EXPECT_FALSE(labelAnchor(nullptr));
    // -90 becomes 270 and is turned half round to 90. -30 only becomes 330. 200 is turned to 20,
    // and 90 is kept as it is.
    EXPECT_DOUBLE_EQ(uprightAngle(-90), 90);
    EXPECT_DOUBLE_EQ(uprightAngle(-30), 330);
    EXPECT_DOUBLE_EQ(uprightAngle(200), 20);
    EXPECT_DOUBLE_EQ(uprightAngle(90), 90);
}

}  // namespace
}  // namespace land::map
