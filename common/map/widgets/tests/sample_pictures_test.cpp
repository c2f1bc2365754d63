// Draws the sample commune with each renderer and writes the pictures as PNG
// files into sample-pictures/ beside the test program (build/common/map/), for
// a person to look at; checks that each shows what its renderer draws.

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <QDir>
#include <QImage>

#include <cmath>

#include "common/map/widgets/map.h"
#include "common/map/widgets/tests/sample_layers.h"
#include "common/map/widgets/tests/shapefile_fixture.h"
#include "common/map/draw/z_renderer.h"
#include "common/ui/color.h"
#include "common/ui/tests/test_app.h"

namespace land::map {
namespace {

// A copy of parcels.shp as a PolygonZ file whose heights rise across the
// commune like a hill, so that the elevation renderer has Z values to class.
std::shared_ptr<MapLayer> withHeights(const std::filesystem::path& dir) {
    // Registers GDAL's drivers before the shapefile is opened and a new one created; GDAL
    // documents repeated registration as harmless, so calling it once per picture set is fine.
    GDALAllRegister();
    const std::string out = (dir / "parcelsz.shp").string();
    {
        GDALDatasetUniquePtr src(GDALDataset::Open((dir / samples::kParcelsFile).c_str(), GDAL_OF_VECTOR));
        if (!src) return nullptr;
        OGRLayer* in = src->GetLayer(0);
        OGREnvelope e;
        if (in->GetExtent(&e) != OGRERR_NONE) return nullptr;
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        // Zero width, height and band count with GDT_Unknown is how a vector-only dataset is
        // created through the raster-style Create call.
        GDALDatasetUniquePtr dst(driver->Create(out.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRLayer* layer = dst->CreateLayer("parcelsz", nullptr, wkbPolygon25D, nullptr);
        OGRFieldDefn so("SHTHUA", OFTInteger);
        if (layer->CreateField(&so) != OGRERR_NONE) return nullptr;
        for (auto& f : *in) {
            OGRGeometry* g = f->GetGeometryRef();
            // Features that are not plain polygons, multipolygons among them, are left out of the
            // copy, and of each kept polygon only the outer ring is copied, so holes are dropped.
            if (!g || wkbFlatten(g->getGeometryType()) != wkbPolygon) continue;
            auto* ring = g->toPolygon()->getExteriorRing();
            OGRLinearRing z;
            for (int i = 0; i < ring->getNumPoints(); ++i) {
                // u and v place each vertex in the commune's bounding box, from -0.5 at one edge
                // to 0.5 at the other. The height 1400·exp(-8(u²+v²)) is 1400 at the centre, about
                // 189 at the middle of an edge (exp(-2)) and about 26 at a corner (exp(-4)).
                const double u = (ring->getX(i) - e.MinX) / (e.MaxX - e.MinX) - 0.5;
                const double v = (ring->getY(i) - e.MinY) / (e.MaxY - e.MinY) - 0.5;
                z.addPoint(ring->getX(i), ring->getY(i), 1400.0 * std::exp(-8 * (u * u + v * v)));
            }
            OGRPolygon polygon;
            polygon.addRing(&z);
            OGRFeatureUniquePtr copy(OGRFeature::CreateFeature(layer->GetLayerDefn()));
            // Only SHTHUA carries over; the elevation picture needs no other field.
            copy->SetField("SHTHUA", f->GetFieldAsInteger("SHTHUA"));
            copy->SetGeometry(&polygon);
            if (layer->CreateFeature(copy.get()) != OGRERR_NONE) return nullptr;
        }
    }
    auto dataset = GeoDataset::openShapefile(out);
    return dataset ? std::make_shared<MapLayer>(dataset.value()) : nullptr;
}

class SamplePictures : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // 2000 parcels with the fixed seed set by sampleParcels give the same commune on every
        // run.
        parcels = testing::sampleParcels(2000, folder.path(), &error);
        ASSERT_TRUE(parcels) << error;
        map.resize(1200, 900);
        // The folder is made relative to the working directory, so the pictures land wherever the
        // test program is run from.
        QDir().mkpath(QStringLiteral("sample-pictures"));
    }

    // Draws `layers` (the first on top) and writes sample-pictures/<name>.png;
    // gives the picture.
    QImage picture(const QString& name, const std::vector<std::shared_ptr<MapLayer>>& layers) {
        map.Layers().Clear();
        // The first layer in `layers` is added last, which is how it ends up drawn on top.
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) map.Layers().Add(*it);
        // Each picture shows the whole extent of the layers just added, so the elevation copy is
        // framed on its own.
        map.setExtent(map.FullExtent());
        map.Refresh();
        const QImage image = map.layerImage();
        EXPECT_TRUE(image.save(QStringLiteral("sample-pictures/%1.png").arg(name)));
        return image;
    }

    // How many pixels differ from the background.
    static int drawn(const QImage& image) {
        int n = 0;
        // Only every third pixel in each direction is looked at, about a ninth of the image, so
        // the count is compared against the sampled total, not the pixel count.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                if (image.pixelColor(x, y) != QColor(Qt::white)) ++n;
        return n;
    }

    QApplication& app = ui::testing::testApp();
    land::testing::TempDir folder;
    Map map;
    std::shared_ptr<MapLayer> parcels;
};

TEST_F(SamplePictures, EachRendererDrawsTheCommune) {
    // The number of sampled points in a 1200 × 900 map: 400 × 300 = 120,000. Each all / 3 check
    // asks that at least 40,000 of them differ from white.
    const int all = (1200 / 3) * (900 / 3);
    parcels->Symbol()->Color = rgbColor(230, 220, 170);
    EXPECT_GT(drawn(picture("single-symbol", {parcels})), all / 3);

    auto uv = testing::uniqueValues(*parcels->features(), "KH2003");
    parcels->setRenderer(uv);
    EXPECT_GT(drawn(picture("unique-values-KH2003", {parcels})), all / 3);

    auto cb = std::make_shared<ClassBreaksRenderer>();
    cb->Field = "DIENTICH";
    cb->setBreakCount(4);
    for (int i = 0; i < 4; ++i) cb->setBreak(i, 200.0 * (i + 1));
    cb->RampColors(0xC0C0FF, 0x000080);
    parcels->setRenderer(cb);
    EXPECT_GT(drawn(picture("class-breaks-DIENTICH", {parcels})), all / 3);

    auto labels = std::make_shared<LabelRenderer>();
    labels->Field = "SHTHUA";
    labels->AllowDuplicates = true;
    labels->Symbol(0).Font.Name = "DejaVu Sans";
    labels->Symbol(0).Font.Size = 6;
    parcels->setRenderer(labels);
    // With the fill white like the background, the check below asks only that the labels put some
    // mark on the picture.
    parcels->Symbol()->Color = moWhite;
    const int plain = drawn(picture("standard-labels-SHTHUA", {parcels}));
    EXPECT_GT(plain, 0);

    parcels->setRenderer(uv);
    // A second layer on the same dataset carries the placed numbers above the unique-value
    // parcels, drawn with the uv renderer again.
    auto numbers = std::make_shared<MapLayer>(parcels->GeoDataset());
    // The label height is a sixtieth of the commune's height in map units.
    auto placer = testing::parcelNumbers(map.FullExtent().Height() / 60);
    placer->MaskLabels = true;
    numbers->setRenderer(placer);
    EXPECT_GT(drawn(picture("label-placer-SHTHUA", {numbers, parcels})), all / 3);

    auto hills = withHeights(folder.path());
    ASSERT_TRUE(hills);
    auto z = std::make_shared<ZRenderer>();
    z->setBreakCount(4);
    // The breaks fall at 351, 702, 1053 and 1404. The 1400 peak lies between the last two, so
    // parcels at the hill's top have a mean Z above 1053.
    for (int i = 1; i <= 4; ++i) z->setBreak(i - 1, (1400.0 / 4 + 1.0) * i);
    z->RampColors(0xC0C0FF, 0x000080);
    z->ValueCalculation = moZMean;
    // symbolCount is read after setBreakCount, so outlines are switched off on every class symbol
    // that count created.
    for (int i = 0; i < z->symbolCount(); ++i) z->Symbol(i).Outline = false;
    hills->setRenderer(z);
    const QImage elevation = picture("elevation", {hills});
    EXPECT_GT(drawn(elevation), all / 3);
    // The hill's top is in the darkest class, its foot in the lightest.
    EXPECT_EQ(elevation.pixelColor(600, 450), ui::toQColor(z->Symbol(3).Color));
}

}  // namespace
}  // namespace land::map
