// A number written into a .dbf field is kept with the field's decimals: the
// record set shows after Update what the file holds, not the number given.

#include <filesystem>
#include <gtest/gtest.h>

#include "common/map/data/data_connection.h"
#include "common/map/data/map_layer.h"
#include "common/testing/file_bytes.h"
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

// A number too wide for its .dbf field, numeric or text, is refused when it
// is set, naming the field and the number, and the file is left as it was;
// never cut to the field's width, written in place or by a batch. The widest
// number that fits is written as it is.
TEST(EditNumbers, ANumberTooWideForItsFieldIsRefusedNeverCut) {
    const struct {
        const char* field;
        double number;
        const char* refused;  // the reason, or nothing when it fits
        const char* kept;
    } cases[] = {
        {"WHOLE", 100000, "trường WHOLE quá hẹp cho số 100000", nullptr},  // N 5,0
        {"WHOLE", -10000, "trường WHOLE quá hẹp cho số -10000", nullptr},
        {"WHOLE", 99999, nullptr, "99999"},
        {"AREA", 100000, "trường AREA quá hẹp cho số 100000", nullptr},  // N 8,2: "100000.00"
        {"AREA", 1e308, "trường AREA quá hẹp cho số 1E+308", nullptr},
        {"AREA", 99999.99, nullptr, "99999.99"},
        {"FLOAT", 10000, "trường FLOAT quá hẹp cho số 10000", nullptr},  // F 8,3: "10000.000"
        {"FLOAT", 9999.999, nullptr, "9999.999"},
        {"TEXT", 123456, "trường TEXT chứa được nhiều nhất 5 ký tự", nullptr},  // C 5
        {"TEXT", 12345, nullptr, "12345"},
    };
    for (const bool batch : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.field << " = " << c.number << (batch ? ", batch" : ", in place"));
            land::testing::TempDir folder;
            const fs::path shp = folder.path() / "thua.shp";
            ASSERT_TRUE(land::testing::writeShapefile(shp, wkbPolygon,
                                                      {{"WHOLE", OFTInteger, 5},
                                                       {"AREA", OFTReal, 8, 2},
                                                       {"FLOAT", OFTReal, 8, 3},
                                                       {"TEXT", OFTString, 5}},
                                                      {{"POLYGON((0 0,0 1,1 1,1 0,0 0))", {1, 1.5, 2.5, "a"}}})
                            .ok());
            ASSERT_TRUE(land::testing::setDbfFieldType(fs::path(shp).replace_extension(".dbf"), "FLOAT", 'F').ok());
            const std::string before = land::testing::fileBytes(fs::path(shp).replace_extension(".dbf"));
            {
                auto set = openIn(folder.path(), "thua");
                ASSERT_TRUE(set);
                if (batch) {
                    ASSERT_TRUE(set->beginBatch().ok());
                }
                auto records = MapLayer(set).Records();
                ASSERT_TRUE(records);
                ASSERT_TRUE(records->Edit());
                const Status given = records->Fields()(c.field).setValue(c.number);
                if (c.refused) {
                    ASSERT_FALSE(given.ok());
                    EXPECT_EQ(given.detail(), c.refused);
                    records->CancelUpdate();
                } else {
                    ASSERT_TRUE(given.ok()) << given.error();
                    ASSERT_TRUE(records->Update());
                }
                if (batch) {
                    ASSERT_TRUE(set->commitBatch().ok());
                }
            }
            if (c.refused) {
                EXPECT_EQ(land::testing::fileBytes(fs::path(shp).replace_extension(".dbf")), before);
                continue;
            }
            auto fresh = MapLayer(openIn(folder.path(), "thua")).Records();
            ASSERT_TRUE(fresh);
            EXPECT_EQ(fresh->Fields()(c.field).ValueAsString(), c.kept);
        }
    }
}

}  // namespace
}  // namespace land::map
