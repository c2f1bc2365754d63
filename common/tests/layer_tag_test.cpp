#include "common/layer_tag.h"

#include <gtest/gtest.h>

namespace land {
namespace {

TEST(LayerTag, BuiltAsTheProgramsWriteIt) {
    EXPECT_EQ(makeLayerTag(LayerKind::Shapefile, "C:\\data", kSeparatorAdded, "thua.shp"), "[SHAPEFILE]C:\\data\\thua.shp");
    EXPECT_EQ(makeLayerTag(LayerKind::ShapefileZ, "C:\\data", kSeparatorOpenedOnly, "thua.shp"),
              "[SHAPEFILZ]C:\\data|thua.shp");
    EXPECT_EQ(makeLayerTag(LayerKind::Dgn, cadDatabase("C:\\cad"), kSeparatorAdded, "ban.dgn"),
              "[DGN file][CAD]C:\\cad\\ban.dgn");
    EXPECT_EQ(makeLayerTag(shapefileKind(true), "/srv/x", '|', "a.shp"), "[SHAPEFILZ]/srv/x|a.shp");
}

TEST(LayerTag, OnlyTheKindIsReadBack) {
    EXPECT_TRUE(tagHasZ("[SHAPEFILZ]C:\\data|thua.shp"));
    EXPECT_TRUE(tagHasZ("x[SDEZ]y"));
    EXPECT_FALSE(tagHasZ("[SHAPEFILE]C:\\SHAPEFILZ\\a.shp"));
    EXPECT_TRUE(isDgnTitle("PLAN.Dgn"));
    EXPECT_TRUE(isDgnTitle("plan.dgn"));
    EXPECT_FALSE(isDgnTitle("plan.shp"));
    EXPECT_FALSE(isDgnTitle("gn"));
}

}  // namespace
}  // namespace land
