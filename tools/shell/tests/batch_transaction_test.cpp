// An edited shapefile is written as one transaction: new files beside the old
// ones, swapped in at the end; a commit that fails leaves the old files.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <gtest/gtest.h>

#include "common/dbf_marks.h"

#include "common/testing/file_bytes.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"
#include "tools/shell/tests/tool_fixtures.h"

namespace land::tools {
namespace {

namespace fs = std::filesystem;
using land::testing::fileBytes;
using land::testing::FixtureField;
using land::testing::squareWkt;
using land::testing::TempDir;
using testing::openLayer;

const std::vector<FixtureField> kFields{
    {"SHBANDO", OFTInteger, 4}, {"SHTHUA", OFTInteger, 5}, {"TENCHU", OFTString, 30}};

void writeParcels(const fs::path& dir) {
    const Status written = land::testing::writeShapefile(dir / "thua.shp", wkbPolygon, kFields,
                                                         {{testing::lShapeWkt(0, 0, 10), {1, 1, "Nguy\xd4n"}},
                                                          {testing::holedSquareWkt(30, 0, 10, 3, 6), {1, 2, "B"}},
                                                          {testing::twoPartWkt(50, 0, 55, 5, 2), {1, 3, "C"}},
                                                          {testing::bowTieWkt(70, 0, 10), {1, 4, "D"}}});
    ASSERT_TRUE(written.ok()) << written.error();
}

// Each record's SHTHUA and area as GDAL reads them from the files.
std::vector<std::pair<int, double>> readBack(const fs::path& shp) {
    std::vector<std::pair<int, double>> rows;
    const char* options[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr ds(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR, nullptr, options, nullptr));
    if (!ds) return rows;
    for (auto& f : ds->GetLayer(0)) {
        const OGRGeometry* g = f->GetGeometryRef();
        double area = 0;
        if (g && wkbFlatten(g->getGeometryType()) == wkbPolygon) area = g->toPolygon()->get_Area();
        if (g && wkbFlatten(g->getGeometryType()) == wkbMultiPolygon) area = g->toMultiPolygon()->get_Area();
        rows.emplace_back(f->GetFieldAsInteger("SHTHUA"), area);
    }
    return rows;
}

TEST(BatchTransaction, CommitWritesEditsAndAppendsIntoFreshFilesAndLeavesNothingBeside) {
    TempDir dir;
    writeParcels(dir.path());
    auto layer = openLayer(dir.path(), "thua");
    ASSERT_TRUE(layer);
    auto dataset = layer->GeoDataset();
    ASSERT_TRUE(dataset->beginBatch().ok());
    auto rs = layer->Records();
    rs->MoveFirst();  // the L: its upper arm cut away
    ASSERT_TRUE(rs->Edit().ok());
    ASSERT_TRUE(rs->Fields()("Shape").setShape(map::Polygon({{0, 0}, {0, 10}, {20, 10}, {20, 0}})).ok());
    ASSERT_TRUE(rs->Fields()("SHTHUA").setValue(map::Value(9.0)).ok());
    ASSERT_TRUE(rs->Update().ok());
    ASSERT_TRUE(rs->AddNew().ok());
    ASSERT_TRUE(rs->Fields()("Shape").setShape(map::Polygon({{100, 0}, {100, 2}, {102, 2}, {102, 0}})).ok());
    ASSERT_TRUE(rs->Fields()("SHTHUA").setValue(map::Value(int32_t{5})).ok());
    ASSERT_TRUE(rs->Update().ok());
    ASSERT_TRUE(rs->StopEditing().ok());
    // nothing reaches the files before the commit
    EXPECT_EQ(readBack(dir.path() / "thua.shp").size(), 4u);
    ASSERT_TRUE(dataset->commitBatch().ok());

    const auto rows = readBack(dir.path() / "thua.shp");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], std::make_pair(9, 200.0));
    EXPECT_EQ(rows[1], std::make_pair(2, 91.0));  // the holed square, copied as stored
    EXPECT_EQ(rows[2], std::make_pair(3, 50.0));  // the two-part parcel
    EXPECT_EQ(rows[3].first, 4);                  // the bow-tie, its ring as stored
    EXPECT_EQ(rows[4], std::make_pair(5, 4.0));
    EXPECT_TRUE(testing::ogrinfoClean(dir.path() / "thua.shp")) << testing::ogrinfoAll(dir.path() / "thua.shp");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"thua.cpg", "thua.dbf", "thua.shp", "thua.shx"}));
    // the text bytes of the records left alone are as they were
    EXPECT_NE(fileBytes(dir.path() / "thua.dbf").find("Nguy\xd4n"), std::string::npos);

    // the dataset goes on matching its files: a second batch edits them again
    ASSERT_TRUE(dataset->beginBatch().ok());
    auto again = layer->Records();
    again->MoveFirst();
    ASSERT_TRUE(again->Edit().ok());
    ASSERT_TRUE(again->Fields()("SHTHUA").setValue(map::Value(int32_t{11})).ok());
    ASSERT_TRUE(again->Update().ok());
    ASSERT_TRUE(dataset->commitBatch().ok());
    EXPECT_EQ(readBack(dir.path() / "thua.shp")[0].first, 11);
}

TEST(BatchTransaction, ACommitThatCannotWriteLeavesTheOldFilesAndRereadsThem) {
    TempDir dir;
    writeParcels(dir.path());
    const std::string shpBefore = fileBytes(dir.path() / "thua.shp");
    const std::string dbfBefore = fileBytes(dir.path() / "thua.dbf");
    auto layer = openLayer(dir.path(), "thua");
    ASSERT_TRUE(layer);
    std::set<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path());
    ASSERT_TRUE(layer->GeoDataset()->beginBatch().ok());
    auto rs = layer->Records();
    rs->MoveFirst();
    ASSERT_TRUE(rs->Edit().ok());
    ASSERT_TRUE(rs->Fields()("SHTHUA").setValue(map::Value(int32_t{42})).ok());
    ASSERT_TRUE(rs->Update().ok());
    // files may grow no larger than 64 bytes: the new set cannot be made
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{64, limit.rlim_max};
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status committed = layer->GeoDataset()->commitBatch();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(committed.ok());
    EXPECT_EQ(fileBytes(dir.path() / "thua.shp"), shpBefore);
    EXPECT_EQ(fileBytes(dir.path() / "thua.dbf"), dbfBefore);
    std::set<fs::path> namesAfter;
    for (const auto& e : fs::directory_iterator(dir.path())) namesAfter.insert(e.path());
    EXPECT_EQ(namesAfter, names);  // its new files removed, nothing else
    // memory follows the files again
    auto reread = layer->Records();
    reread->MoveFirst();
    EXPECT_EQ(reread->Fields()("SHTHUA").Value(), map::Value(int32_t{1}));
    EXPECT_TRUE(testing::ogrinfoClean(dir.path() / "thua.shp"));
}

// A record marked deleted is no feature: a batch over such a file edits the
// feature it names, and the new set keeps the marked record where it was.
TEST(BatchTransaction, FileWithADeletedRecordKeepsItWhereItWas) {
    TempDir dir;
    writeParcels(dir.path());
    const Status marked = land::testing::markDbfRecordDeleted(dir.path() / "thua.dbf", 1);
    ASSERT_TRUE(marked.ok()) << marked.error();
    auto layer = openLayer(dir.path(), "thua");
    ASSERT_TRUE(layer);
    auto dataset = layer->GeoDataset();
    ASSERT_TRUE(dataset->beginBatch().ok());
    auto rs = layer->Records();
    rs->MoveFirst();
    rs->MoveNext();  // the two-part parcel, the record after the deleted one
    ASSERT_TRUE(rs->Edit().ok());
    ASSERT_TRUE(rs->Fields()("SHTHUA").setValue(map::Value(int32_t{8})).ok());
    ASSERT_TRUE(rs->Update().ok());
    ASSERT_TRUE(rs->StopEditing().ok());
    ASSERT_TRUE(dataset->commitBatch().ok());

    const auto rows = readBack(dir.path() / "thua.shp");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, 1);
    EXPECT_EQ(rows[1], std::make_pair(8, 50.0));
    EXPECT_EQ(rows[2].first, 4);
    EXPECT_TRUE(testing::ogrinfoClean(dir.path() / "thua.shp"));
    auto deleted = dbfDeletedRecords(dir.path() / "thua.dbf");
    ASSERT_TRUE(deleted.ok());
    EXPECT_EQ(deleted.value(), std::vector<size_t>{1});
    // the dataset goes on from the new set: a second batch sees it as it is
    ASSERT_TRUE(dataset->beginBatch().ok());
    ASSERT_TRUE(dataset->commitBatch().ok());
}

}  // namespace
}  // namespace land::tools
