// A number written into a .dbf field is kept with the field's decimals: the
// record set shows after Update what the file holds, not the number given.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <stdlib.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "common/map/data_connection.h"
#include "common/map/map_layer.h"

namespace land::map {
namespace {

namespace fs = std::filesystem;

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "edit-numbers-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~Folder() { fs::remove_all(m_path); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// One unit square with three numeric fields: an area with 2 decimals, a whole
// number kept as N(11,0) and one wide enough to be a 64-bit integer.
void writeParcel(const fs::path& shp) {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    ASSERT_NE(driver, nullptr);
    GDALDatasetUniquePtr ds(driver->Create(shp.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_NE(ds, nullptr);
    OGRLayer* layer = ds->CreateLayer(shp.stem().c_str(), nullptr, wkbPolygon, nullptr);
    ASSERT_NE(layer, nullptr);
    OGRFieldDefn area("DIENTICH", OFTReal), id("ID", OFTReal), big("THUAID", OFTInteger64);
    area.SetWidth(12);
    area.SetPrecision(2);
    id.SetWidth(11);
    big.SetWidth(12);
    for (OGRFieldDefn* f : {&area, &id, &big}) ASSERT_EQ(layer->CreateField(f), OGRERR_NONE);
    OGRFeatureUniquePtr feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
    OGRGeometry* g = nullptr;
    ASSERT_EQ(OGRGeometryFactory::createFromWkt("POLYGON((0 0,0 1,1 1,1 0,0 0))", nullptr, &g), OGRERR_NONE);
    feature->SetGeometryDirectly(g);
    ASSERT_EQ(layer->CreateFeature(feature.get()), OGRERR_NONE);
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
        {"DIENTICH", 1.234, "1.23"},
        {"DIENTICH", 1.239, "1.24"},
        {"ID", 7.6, "8"},
        {"THUAID", 2.5, "2"},  // halves to even, as the whole-number fields
        {"THUAID", 3.5, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " = " << c.given);
        Folder folder;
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
        Folder copy;
        for (const char* f : {"thua.shp", "thua.shx", "thua.dbf"}) fs::copy_file(folder.path() / f, copy.path() / f);
        auto fresh = MapLayer(openIn(copy.path(), "thua")).Records();
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->Fields()(c.field).ValueAsString(), c.kept);
    }
}

}  // namespace
}  // namespace land::map
