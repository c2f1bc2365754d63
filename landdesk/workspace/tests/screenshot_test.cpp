// Writes a picture of the main window with a sample commune open, its parcels
// labelled and the incomplete ones marked: build/landdesk-screenshot.png.
#include <QCheckBox>
#include <QComboBox>

#include "landdesk/workspace/parcel_drawing.h"
#include "samples/samplecommune.h"
#include "landdesk/workspace/tests/frm_main_fixture.h"

namespace land::desk {
namespace {

using test::FrmMainFixture;

TEST_F(FrmMainFixture, ScreenshotOfTheSampleCommune) {
    samples::CommuneOptions options;
    options.parcels = 400;
    options.seed = 1;
    auto written = samples::writeCommune(options, folder);
    ASSERT_TRUE(written.ok()) << written.error();
    form->openFiles({QString::fromStdString(folder + "/" + samples::kBoundariesFile),
                     QString::fromStdString(folder + "/" + samples::kParcelsFile),
                     QString::fromStdString(folder + "/" + samples::kHousesFile)});
    ASSERT_EQ(form->MapMain->Layers().Count(), 3);
    ASSERT_EQ(form->cbolayer->itemText(1), QStringLiteral("parcels.shp"));
    EXPECT_EQ(form->MapMain->Layers().Item(2)->Tag, "[DGN file][CAD]" + folder + "\\boundaries.dgn");

    // A part of the commune around its first incomplete parcel, near enough to read the labels.
    const auto errors = errorParcels(*form->MapMain->Layers().Item(1));
    ASSERT_FALSE(errors.empty());
    const map::Point centre = errors.front().Centroid();
    const map::Rectangle full = form->MapMain->FullExtent();
    map::Rectangle view;
    view.Left = centre.X - full.Width() * 0.1;
    view.Right = centre.X + full.Width() * 0.1;
    view.Bottom = centre.Y - full.Height() * 0.1;
    view.Top = centre.Y + full.Height() * 0.1;
    form->MapMain->setExtent(view);
    form->cbolayer->setCurrentIndex(1);
    form->Check1->setChecked(true);
    form->ChkLoi->setChecked(true);
    form->Check1_Click();

    const QImage picture = form->grab().toImage();
    const QString path = QStringLiteral(LANDDESK_SCREENSHOT);
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
    EXPECT_EQ(picture.size(), form->size());
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) red += picture.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_GT(red, 20);  // the incomplete parcel's outline
}

}  // namespace
}  // namespace land::desk
