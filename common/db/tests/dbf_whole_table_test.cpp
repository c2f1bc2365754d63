// A .dbf table is read whole and on its own: not cut short by a .shp beside
// it, refused when the file holds fewer records than its header says, and
// without the records marked deleted.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/testing/fixture_shapefile.h"
#include "db_test_support.h"

namespace land::db::test {
namespace {

namespace fs = std::filesystem;

// name.shp (or name.dbf alone for wkbNone) with one integer field SHTHUA = 1..n.
void writeNumbered(const fs::path& file, int n, OGRwkbGeometryType type) {
    std::vector<land::testing::FixtureRow> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({type == wkbNone ? "" : land::testing::pointWkt(i, i), {i}});
    const Status written = land::testing::writeShapefile(file, type, {{"SHTHUA", OFTInteger}}, rows);
    ASSERT_TRUE(written.ok()) << written.error();
}

TEST(DbfWholeTableTest, ShapesBesideTheTableDoNotLimitItsRows) {
    TempDir dir;
    writeNumbered(dir.path() / "thua.shp", 3, wkbPoint);
    // The geometry files of a two-shape set copied over the parcel file's own.
    writeNumbered(dir.path() / "two.shp", 2, wkbPoint);
    for (const char* extension : {".shp", ".shx"})
        fs::copy_file(dir.path() / (std::string("two") + extension), dir.path() / (std::string("thua") + extension),
                      fs::copy_options::overwrite_existing);
    Connection cn;
    ASSERT_TRUE(cn.Open(DbfTable{dir.file("thua.dbf")}).ok());
    EXPECT_EQ(rowsOf(cn, "SELECT SHTHUA FROM " + cn.QuoteName("thua")), (Rows{{"1"}, {"2"}, {"3"}}));
}

TEST(DbfWholeTableTest, TruncatedTableIsAnError) {
    TempDir dir;
    writeNumbered(dir.path() / "thua.dbf", 5, wkbNone);
    const fs::path dbf = dir.path() / "thua.dbf";
    fs::resize_file(dbf, fs::file_size(dbf) - 25);  // the last records cut off
    Connection cn;
    const Status opened = cn.Open(DbfTable{dbf.string()});
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(cn.State(), adStateClosed);
    if (!opened.ok()) {
        EXPECT_NE(opened.error().find("thua.dbf"), std::string::npos) << opened.error();
    }
}

// A record marked deleted (a table edited elsewhere and never packed) is not a
// row; the table opens with the others.
TEST(DbfWholeTableTest, RecordsMarkedDeletedAreNoRows) {
    const struct {
        const char* what;
        std::vector<size_t> deleted;
        Rows rows;
    } cases[] = {
        {"the first", {0}, {{"2"}, {"3"}, {"4"}}},
        {"two", {1, 3}, {{"1"}, {"3"}}},
        {"all", {0, 1, 2, 3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeNumbered(dir.path() / "thua.dbf", 4, wkbNone);
        for (size_t r : c.deleted) {
            const Status marked = land::testing::markDbfRecordDeleted(dir.path() / "thua.dbf", r);
            ASSERT_TRUE(marked.ok()) << marked.error();
        }
        Connection cn;
        const Status opened = cn.Open(DbfTable{dir.file("thua.dbf")});
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(rowsOf(cn, "SELECT SHTHUA FROM " + cn.QuoteName("thua")), c.rows);
    }
}

}  // namespace
}  // namespace land::db::test
