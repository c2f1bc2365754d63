// A number written into a .dbf field is kept with the field's decimals: the
// record set shows after Update what the file holds, not the number given.

#include <filesystem>
#include <gtest/gtest.h>

#include "common/map/data/data_connection.h"
#include "common/map/data/map_layer.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"

namespace land::map {
namespace {

namespace fs = std::filesystem;

// One unit square with three numeric fields: an area with 2 decimals, a whole
// number kept as N(11,0) and one wide enough to be a 64-bit integer.
void writeParcel(const fs::path& shp) {
    const Status written = land::testing::writeShapefile(
        shp, wkbPolygon, {{"DIENTICH", OFTReal, 12, 2}, {"ID", OFTReal, 11}, {"THUAID", OFTInteger64, 12}},
        {{"POLYGON((0 0,0 1,1 1,1 0,0 0))", {}}});
    ASSERT_TRUE(written.ok()) << written.error();
}

std::shared_ptr<GeoDataset> openIn(const fs::path& folder, const std::string& name) {
    DataConnection connection;
    connection.Database = folder.string();
    if (!connection.Connect()) return nullptr;
    return connection.FindGeoDataset(name);
}

TEST(EditNumbers, RecordShowsTheNumberTheFileHolds) {
    const struct {
        const char* field;
        double given;
        const char* kept;
    } cases[] = {
        {"DIENTICH", 1.234, "1.23"}, {"DIENTICH", 1.239, "1.24"}, {"ID", 7.6, "8"},
        {"THUAID", 2.5, "2"},  // halves to even, as the whole-number fields
        {"THUAID", 3.5, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.field << " = " << c.given);
        land::testing::TempDir folder;
        writeParcel(folder.path() / "thua.shp");
        {
            auto records = MapLayer(openIn(folder.path(), "thua")).Records();
            ASSERT_TRUE(records);
            ASSERT_TRUE(records->Edit());
            ASSERT_TRUE(records->Fields()(c.field).setValue(c.given));
            ASSERT_TRUE(records->Update());
            EXPECT_EQ(records->Fields()(c.field).ValueAsString(), c.kept);
        }
        // read afresh from a copy of the files
        land::testing::TempDir copy;
        for (const char* f : {"thua.shp", "thua.shx", "thua.dbf"}) fs::copy_file(folder.path() / f, copy.path() / f);
        auto fresh = MapLayer(openIn(copy.path(), "thua")).Records();
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->Fields()(c.field).ValueAsString(), c.kept);
    }
}

}  // namespace
}  // namespace land::map
