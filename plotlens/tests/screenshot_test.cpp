// Writes a picture of the viewer with a sample commune dropped on its map,
// map tips on, the identify window's location and a few graphics (a label, a
// point, a line, a rectangle and an ellipse): build/plotlens-screenshot.png.

#include <QCheckBox>
#include <QComboBox>

#include <cmath>

#include "plotlens/tests/viewer_fixture.h"
#include "samples/samplecommune.h"

namespace land::lens {
namespace {

using namespace test;

TEST_F(ViewerFixture, ScreenshotOfTheSampleCommuneWithGraphics) {
    samples::CommuneOptions options;
    options.parcels = 400;
    options.seed = 1;
    const Status written = samples::writeCommune(options, folder);
    ASSERT_TRUE(written.ok()) << written.error();
    form->resize(1000, 700);
    form->mapDisp_DragDropFiles({QString::fromStdString(folder + "/" + samples::kHousesFile),
                                 QString::fromStdString(folder + "/" + samples::kParcelsFile)},
                                0, 0);
    ASSERT_EQ(form->mapDisp->Layers().Count(), 2);
    EXPECT_EQ(form->mapDisp->Layers().Item(1)->Name, "parcels");  // polygons at the bottom

    // A part of the commune, near enough to tell the parcels apart.
    const map::Rectangle full = form->mapDisp->FullExtent();
    const map::Point centre = full.Center();
    form->mapDisp->setExtent(map::Rectangle{centre.X - full.Width() * 0.2, centre.X + full.Width() * 0.2,
                                            centre.Y + full.Height() * 0.2, centre.Y - full.Height() * 0.2});
    const map::Rectangle shown = form->mapDisp->Extent();
    const auto at = [&shown](double fx, double fy) {
        return map::Point{shown.Left + shown.Width() * fx, shown.Bottom + shown.Height() * fy, 0};
    };

    click("Graphics");
    form->pressButton(QStringLiteral("Add text"));
    script.answerInputBox(QString::fromUtf8("Nhà văn hoá thôn"));
    press(at(0.3, 0.7).X, at(0.3, 0.7).Y);
    form->pressButton(QStringLiteral("Add point"));
    press(at(0.3, 0.65).X, at(0.3, 0.65).Y);
    auto& tracking = form->mapDisp->TrackingLayer();
    tracking.AddEvent(map::Shape(map::Line({at(0.1, 0.1), at(0.4, 0.3), at(0.6, 0.2)})), 1);
    tracking.AddEvent(map::Shape(map::Rectangle{at(0.6, 0.6).X, at(0.85, 0.6).X, at(0.6, 0.85).Y, at(0.6, 0.6).Y}), 2);
    std::vector<map::Point> ring;
    for (int i = 0; i <= 36; ++i) {
        const double a = 2 * 3.14159265358979 * (i % 36) / 36;
        ring.push_back(map::Point{at(0.25, 0.35).X + shown.Width() * 0.1 * std::cos(a),
                                  at(0.25, 0.35).Y + shown.Height() * 0.06 * std::sin(a), 0});
    }
    tracking.AddEvent(map::Shape(map::Polygon(ring)), 2);
    tracking.Refresh(true);
    form->chkTipLayer->click();
    form->cboTipLayer->setCurrentIndex(1);  // the parcels
    form->cboTipLayer_Click();
    form->mapDisp_MouseMove(0, 0, form->mapDisp->FromMapX(at(0.5, 0.5).X), form->mapDisp->FromMapY(at(0.5, 0.5).Y));
    QApplication::processEvents();

    const QImage picture = form->grab().toImage();
    const QString path = QStringLiteral(PLOTLENS_SCREENSHOT);
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) red += picture.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_GT(red, 100);  // the graphics
    EXPECT_FALSE(form->mapTipText().isEmpty());
}

}  // namespace
}  // namespace land::lens
