// The identify window (offscreen) over a real map: what its shape-type label
// says of each kind of polygon a parcel file may hold.
#include "common/windows/frm_identify.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdio>

#include "common/map/data/data_connection.h"
#include "common/map/data/map_layer.h"
#include "common/map/widgets/map.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"
#include "common/ui/tests/test_app.h"

namespace land::windows {
namespace {

using land::testing::squareWkt;

// Parcels: a ring crossing itself too often to repair (kept as drawn), a
// bow-tie (repaired into its two lobes) and a square; clicked each in turn.
TEST(FrmIdentify, ShapeTypeSaysWhenAPolygonIsKeptInvalid) {
    ui::testing::testApp();  // before any widget
    land::testing::TempDir dir;
    const auto shp = dir.path() / "thua.shp";
    const std::string tangled = land::testing::tangledWkt(488, 200, 0, 0, 500);
    // its first corner: on the ring whatever GEOS makes of its inside
    map::Point corner;
    ASSERT_EQ(std::sscanf(tangled.c_str(), "POLYGON((%lf %lf", &corner.X, &corner.Y), 2);
    const Status written = land::testing::writeShapefile(
        shp, wkbPolygon, {{"SHTHUA", OFTInteger, 5}},
        {{tangled, {1}}, {"POLYGON((600 0,610 10,610 0,600 10,600 0))", {2}}, {squareWkt(700, 0, 710, 10), {3}}});
    ASSERT_TRUE(written.ok()) << written.error();
    map::DataConnection connection;
    connection.Database = dir.path().string();
    ASSERT_TRUE(connection.Connect()) << connection.lastError();
    auto dataset = connection.FindGeoDataset("thua");
    ASSERT_TRUE(dataset) << connection.lastError();

    QWidget mainWindow;
    mainWindow.setGeometry(0, 0, 800, 600);
    auto* map = new map::Map(&mainWindow);
    map->setGeometry(0, 0, 800, 600);
    map->Layers().Add(std::make_shared<map::MapLayer>(dataset));
    map->setExtent(map::Rectangle{-10, 720, 510, -10});
    FrmIdentify identify(map, &mainWindow, landdeskIdentifyForm());

    const struct {
        const char* what;
        map::Point at;
        QString shapeType;
    } cases[] = {
        {"tangled", corner, QStringLiteral("Shape Type:  Polygon (invalid, as drawn)")},
        {"bow-tie", {609, 5}, QStringLiteral("Shape Type:  Polygon")},
        {"square", {705, 5}, QStringLiteral("Shape Type:  Polygon")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        identify.Identify(map->FromMapX(c.at.X), map->FromMapY(c.at.Y));
        ASSERT_EQ(identify.cboIDList->count(), 1);
        EXPECT_EQ(identify.lblShapeType->text(), c.shapeType);
        // the whole text shows within the label
        EXPECT_LE(identify.lblShapeType->fontMetrics().horizontalAdvance(c.shapeType), identify.lblShapeType->width());
    }
}

}  // namespace
}  // namespace land::windows
