// Opening layers, parcel labels and error parcels, and the identify search,
// on shapefiles written in the test.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

#include "common/map/data/layers.h"
#include "common/windows/identify_search.h"
#include "landdesk/workspace/layer_opening.h"
#include "landdesk/workspace/parcel_drawing.h"
#include "landdesk/workspace/tests/shapefile_fixture.h"
#include "landdesk/workspace/tests/test_app.h"

namespace land::desk {
namespace {

// Each test gets a new fixture, so the four-parcel block and the two points are written into a
// fresh temporary folder every time.
struct LayerLogic : ::testing::Test {
    QTemporaryDir dir;
    std::string folder = test::str(dir);
    LayerLogic() {
        test::writeParcels(folder + "/thua.shp", test::blockOfFour());
        test::writePoints(folder + "/nha.shp", {{1050, 2050}, {5000, 5000}});
    }
    // A layer that fails to open fails the test without stopping it, printing the failure's error,
    // and whatever layer the result holds is still returned.
    std::shared_ptr<map::MapLayer> open(const char* title) {
        auto opened = openMapLayer(folder, title);
        EXPECT_EQ(opened.outcome, OpenedLayer::Opened) << opened.failure.error();
        return opened.layer;
    }
};

// The tag tells the two openers apart: the map opener joins folder and file with a backslash, and
// the check opener joins them with a bar. Both tags start with the bracketed kind.
TEST_F(LayerLogic, TagsTellTheKindTheFolderAndHowTheFileWasOpened) {
    auto added = openMapLayer(folder, "thua.shp");
    ASSERT_EQ(added.outcome, OpenedLayer::Opened) << added.failure.error();
    EXPECT_EQ(added.layer->Name, "thua.shp");
    EXPECT_EQ(added.layer->Tag, "[SHAPEFILE]" + folder + "\\thua.shp");
    EXPECT_EQ(added.layer->Symbol()->Font.Name, "MS Sans Serif");
    auto checked = openCheckLayer(folder, "thua.shp");
    ASSERT_EQ(checked.outcome, OpenedLayer::Opened);
    EXPECT_EQ(checked.layer->Tag, "[SHAPEFILE]" + folder + "|thua.shp");
}

// A missing file in an existing folder gives NoDataset with a Missing failure naming the file. A
// folder that does not exist gives NoConnection instead.
TEST_F(LayerLogic, MissingDatasetAndMissingFolderAreTold) {
    const OpenedLayer none = openMapLayer(folder, "none.shp");
    EXPECT_EQ(none.outcome, OpenedLayer::NoDataset);
    EXPECT_EQ(none.failure.kind(), ErrorKind::Missing);
    EXPECT_EQ(none.failure.file(), "none.shp");
    EXPECT_EQ(openMapLayer(folder + "/no/such", "thua.shp").outcome, OpenedLayer::NoConnection);
    // A drawing goes through the CAD connection, whatever the letter case of its extension.
    auto dgn = openMapLayer(folder, "PLAN.Dgn");
    // No PLAN.Dgn was written, so the test checks only that it does not open, not which failure it
    // gets.
    EXPECT_NE(dgn.outcome, OpenedLayer::Opened);
}

TEST_F(LayerLogic, LabelsOfTheParcelsInView) {
    auto layer = open("thua.shp");
    map::Rectangle view;
    view.Left = 1000, view.Right = 1090, view.Bottom = 2000, view.Top = 2700;  // only the west column
    const auto labels = parcelLabels(*layer, view, map::Font{});
    // The view from 1000 to 1090 meets parcel 1 (1000–1100, 2000–2100) and parcel 3 (1000–1100,
    // 2100–2200), but the east parcels start at 1100. The first three labels belong to parcel 1:
    // land-use code, parcel number, sheet number.
    ASSERT_EQ(labels.size(), 6u);  // two parcels, three labels each
    EXPECT_EQ(labels[0].text, "LUC");
    EXPECT_EQ(labels[1].text, "1");
    EXPECT_EQ(labels[2].text, "7");
    // The code label sits at the centre of parcel 1, (1050, 2050).
    EXPECT_EQ(labels[0].at, (map::Point{1050, 2050, 0}));
    // Height follows the view: 700 units high gives labels 10 units high.
    EXPECT_DOUBLE_EQ(labels[0].symbol->Height, 10);
    // The three labels differ only in alignment and underline, so they can share the one anchor
    // point without overlapping.
    EXPECT_EQ(labels[0].symbol->HorizontalAlignment, map::moAlignRight);
    EXPECT_EQ(labels[0].symbol->VerticalAlignment, map::moAlignVCenter);
    EXPECT_TRUE(labels[1].symbol->Font.Underline);
    EXPECT_EQ(labels[1].symbol->HorizontalAlignment, map::moAlignLeft);
    EXPECT_EQ(labels[1].symbol->VerticalAlignment, map::moAlignBottom);
    EXPECT_FALSE(labels[2].symbol->Font.Underline);
    EXPECT_EQ(labels[2].symbol->VerticalAlignment, map::moAlignTop);
}

// errorParcels takes no view and scans the whole layer in record order. (1050, 2150) is the centre
// of parcel 3 and (1150, 2150) is the centre of parcel 4.
TEST_F(LayerLogic, ErrorParcelsAreFoundOutsideTheViewToo) {
    auto layer = open("thua.shp");
    const auto errors = errorParcels(*layer);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].Centroid(), (map::Point{1050, 2150, 0}));  // no land-use code
    EXPECT_EQ(errors[1].Centroid(), (map::Point{1150, 2150, 0}));  // parcel number 0
}

TEST_F(LayerLogic, APointLayerOrABlankLayerGivesNoLabelsAndNoErrors) {
    auto points = open("nha.shp");
    map::Rectangle view;
    view.Left = 0, view.Right = 10000, view.Bottom = 0, view.Top = 10000;
    EXPECT_TRUE(parcelLabels(*points, view, map::Font{}).empty());
    EXPECT_TRUE(errorParcels(*points).empty());
    // A default-constructed layer has no records, so both helpers return empty lists for it.
    map::MapLayer blank;
    EXPECT_TRUE(parcelLabels(blank, view, map::Font{}).empty());
    EXPECT_TRUE(errorParcels(blank).empty());
}

TEST_F(LayerLogic, IdentifyFindsTheFeaturesOfEveryVisibleLayerInOrder) {
    map::Layers layers;
    layers.Add(open("thua.shp"));
    // Add puts the newest layer at index 0, so nha.shp is searched and listed first.
    layers.Add(open("nha.shp"));  // index 0
    const auto found = windows::identifySearch(layers, {1050, 2050, 0}, 3);
    ASSERT_EQ(found.FoundLayerNames, (std::vector<std::string>{"nha.shp", "thua.shp"}));
    ASSERT_EQ(found.entries.size(), 2u);
    EXPECT_EQ(found.entries[0], "0");    // no text field: the FeatureId
    EXPECT_EQ(found.entries[1], "LUC");  // the first text field
    // FoundIndex pairs the layer index with the feature index: entry 1 is layer 1 (thua.shp),
    // feature 0 (parcel 1).
    EXPECT_EQ(found.FoundIndex[1], (std::pair<int, long>{1, 0}));

    const auto attributes = windows::featureAttributes(*found.FoundRecords[1], 0);
    // featureAttributes lists only fields whose names are upper case, each as "NAME = value".
    EXPECT_EQ(attributes.shapeType, "Shape Type:  Polygon");
    // Listed fields in stored order; DienTich is not upper case and not listed.
    EXPECT_EQ(attributes.lines,
              (std::vector<std::string>{"SHBANDO = 7", "SHTHUA = 1", "KH2003 = LUC", "TENCHU = Nguy\xd6n V\xa8n A"}));
    EXPECT_EQ(windows::featureAttributes(*found.FoundRecords[0], 0).shapeType, "Shape Type:  Point");

    // Item(0) is nha.shp, so after hiding it only the parcel layer answers.
    layers.Item(0)->Visible = false;  // hidden layers are not searched
    const auto again = windows::identifySearch(layers, {1050, 2050, 0}, 3);
    EXPECT_EQ(again.FoundLayerNames, (std::vector<std::string>{"thua.shp"}));
    // (9000, 9000) lies outside every parcel and away from both points, so nothing is found.
    EXPECT_TRUE(windows::identifySearch(layers, {9000, 9000, 0}, 3).entries.empty());
}

}  // namespace
}  // namespace land::desk
