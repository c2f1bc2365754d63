/*
 * Checks that a FeatureTable returns envelope hits as ascending row indices, counts a touching
 * edge as a hit, reads absent or missing values as null, finds fields by name in any case, and
 * keeps its index and extent in step with setGeometry.
 */
#include "common/map/feature_table.h"

#include <gtest/gtest.h>

namespace land::map {
namespace {

// An axis-aligned rectangle from (x0, y0) to (x1, y1), made in the context geosContext() returns.
GeosGeometryPtr box(double x0, double y0, double x1, double y1) {
    return GeosGeometryPtr(GEOSGeom_createRectangle_r(geosContext(), x0, y0, x1, y1));
}

TEST(FeatureTable, CandidatesByEnvelopeInAscendingOrder) {
    FeatureTable table(moShapeTypePolygon, false, {{"SHTHUA", moLong}, {"KH2003", moString, 10}});
    table.append(box(10, 10, 11, 11), {Value(int32_t{3}), Value("LUC")});
    table.append(box(0, 0, 1, 1), {Value(int32_t{1})});
    // A row with no geometry and no values: its fields read as null, and it is not among the
    // candidates below.
    table.append(nullptr, {});
    table.append(box(1, 0, 2, 1), {Value(int32_t{2}), Value("ONT")});

    EXPECT_EQ(table.candidates({0.5, 0.5, 1.0, 0.6}), (std::vector<size_t>{1, 3}));  // touching edge counts
    EXPECT_EQ(table.candidates({5, 5, 6, 6}), (std::vector<size_t>{}));
    EXPECT_EQ(table.extent().minX, 0);
    EXPECT_EQ(table.extent().maxY, 11);
    EXPECT_TRUE(table.value(1, 1).isNull());
    EXPECT_TRUE(table.value(2, 0).isNull());
    EXPECT_EQ(table.fieldIndex("kh2003"), 1);

    table.setGeometry(0, box(100, 100, 101, 101));  // the index follows edits
    EXPECT_EQ(table.candidates({100, 100, 100.5, 100.5}), (std::vector<size_t>{0}));
    EXPECT_EQ(table.extent().maxX, 101);
}

}  // namespace
}  // namespace land::map
