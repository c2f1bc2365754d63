#include <gtest/gtest.h>

#include <QImage>

#include "common/map/draw/label_renderer.h"
#include "common/map/widgets/layer_painter.h"
#include "common/map/draw/tests/style_fixtures.h"
#include "common/ui/tests/test_app.h"

namespace land::map {
namespace {

using testing::box;
using testing::wkt;

int darkPixels(const QImage& image, int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).lightness() < 128) ++n;
    return n;
}

// A road of two parts: a short stub on the left and its long main part on the
// right. Its label stands on the middle of the longest part, splined or not.
TEST(SplinedLabels, MultiPartLinesAreLabelledAlongTheirLongestPart) {
    ui::testing::testApp();
    auto table =
        std::make_unique<FeatureTable>(moShapeTypeLine, false, std::vector<FieldDef>{{"TEN", moString, 10, 0}});
    table->append(wkt("MULTILINESTRING ((0 10, 20 10), (100 10, 300 10))"), {"WWWW"});
    MapView view;
    view.setSize(300, 20);
    ASSERT_TRUE(view.setExtent(box(0, 0, 300, 20)));

    for (const bool splined : {false, true}) {
        SCOPED_TRACE(splined ? "splined" : "straight");
        LabelRenderer r;
        r.Field = "TEN";
        r.SplinedText = splined;
        r.DrawBackground = false;
        r.Symbol(0).Height = 12;
        r.Symbol(0).Font.Name = "DejaVu Sans";
        QImage image(300, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            LayerPainter(p, view).drawFeatures(*table, Symbol{}, &r);
        }
        EXPECT_EQ(darkPixels(image, 0, 80), 0);      // nothing on or near the stub
        EXPECT_GT(darkPixels(image, 170, 230), 20);  // the text round x = 200
    }
}

}  // namespace
}  // namespace land::map
