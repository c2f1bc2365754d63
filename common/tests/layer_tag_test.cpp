/*
 * Checks how a layer tag is built from a kind, a folder, a separator and a file name, how a tag
 * becomes the path the status bar shows, and which facts are read back from a tag.
 */
#include "common/layer_tag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace land {
namespace {

// The separator argument picks the join: kSeparatorAdded puts "\" between folder and file,
// kSeparatorOpenedOnly puts "|"; the Dgn tag carries "[CAD]" before its folder.
TEST(LayerTag, BuiltAsTheProgramsWriteIt) {
    EXPECT_EQ(makeLayerTag(LayerKind::Shapefile, "C:\\data", kSeparatorAdded, "thua.shp"),
              "[SHAPEFILE]C:\\data\\thua.shp");
    EXPECT_EQ(makeLayerTag(LayerKind::ShapefileZ, "C:\\data", kSeparatorOpenedOnly, "thua.shp"),
              "[SHAPEFILZ]C:\\data|thua.shp");
    EXPECT_EQ(makeLayerTag(LayerKind::Dgn, cadDatabase("C:\\cad"), kSeparatorAdded, "ban.dgn"),
              "[DGN file][CAD]C:\\cad\\ban.dgn");
    // shapefileKind(true) gives the Z kind, and a plain '|' gives the same join as
    // kSeparatorOpenedOnly above.
    EXPECT_EQ(makeLayerTag(shapefileKind(true), "/srv/x", '|', "a.shp"), "[SHAPEFILZ]/srv/x|a.shp");
}

// What the status bar shows: folder and file joined as one path of this
// platform; the tag itself keeps its "\".
TEST(LayerTag, ShownWithThePlatformSeparator) {
    // This is "/" on Linux and "\" on Windows, so the expected strings follow the platform the
    // test is built for.
    const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
    const struct {
        std::string tag;
        const char* name;
        std::string shown;
    } cases[] = {
        {makeLayerTag(LayerKind::Shapefile, "/home/u/sample-commune", kSeparatorAdded, "houses.shp"), "houses.shp",
         "[SHAPEFILE]/home/u/sample-commune" + sep + "houses.shp"},
        {makeLayerTag(LayerKind::Dgn, cadDatabase("/srv/Bản đồ"), kSeparatorAdded, "ban.dgn"), "ban.dgn",
         "[DGN file][CAD]/srv/Bản đồ" + sep + "ban.dgn"},
        {makeLayerTag(LayerKind::ShapefileZ, "/srv/x", kSeparatorOpenedOnly, "a.shp"), "a.shp",
         "[SHAPEFILZ]/srv/x|a.shp"},
        // a folder's own "\" (a name on Linux may hold one) is not the join
        {"[SHAPEFILE]/srv/a\\b\\c.shp", "c.shp", "[SHAPEFILE]/srv/a\\b" + sep + "c.shp"},
        {"[SHAPEFILE]/srv/x", "other.shp", "[SHAPEFILE]/srv/x"},
    };
    // Only the "\" just before `name` becomes the platform separator: a tag joined with "|", or
    // one not ending in `name`, is shown unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(shownTag(c.tag, c.name), c.shown);
    }
}

TEST(LayerTag, OnlyTheKindIsReadBack) {
    // The Z kind is found as a bracketed tag anywhere in the text ("[SDEZ]" in mid-string counts),
    // while SHAPEFILZ as a bare folder name does not.
    EXPECT_TRUE(tagHasZ("[SHAPEFILZ]C:\\data|thua.shp"));
    EXPECT_TRUE(tagHasZ("x[SDEZ]y"));
    EXPECT_FALSE(tagHasZ("[SHAPEFILE]C:\\SHAPEFILZ\\a.shp"));
    EXPECT_TRUE(isDgnTitle("PLAN.Dgn"));
    EXPECT_TRUE(isDgnTitle("plan.dgn"));
    EXPECT_FALSE(isDgnTitle("plan.shp"));
    // Case of the extension is ignored, and "gn", shorter than ".dgn", is not a DGN title.
    EXPECT_FALSE(isDgnTitle("gn"));
}

}  // namespace
}  // namespace land
