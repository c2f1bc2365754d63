// Writes a picture of the main window with a sample commune open, its parcels
// labelled and the incomplete ones marked: build/landdesk-screenshot.png.
#include <QCheckBox>
#include <QComboBox>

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

    // A part of the commune, near enough to read the labels.
    const map::Rectangle full = form->MapMain->FullExtent();
    map::Rectangle view;
    view.Left = full.Left + full.Width() * 0.40;
    view.Right = full.Left + full.Width() * 0.60;
    view.Bottom = full.Bottom + full.Height() * 0.40;
    view.Top = full.Bottom + full.Height() * 0.60;
    form->MapMain->setExtent(view);
    form->cbolayer->setCurrentIndex(1);
    form->Check1->setChecked(true);
    form->ChkLoi->setChecked(true);
    form->Check1_Click();

    const QImage picture = form->grab().toImage();
    const QString path = QStringLiteral(LANDDESK_SCREENSHOT);
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
    EXPECT_EQ(picture.size(), form->size());
}

}  // namespace
}  // namespace land::desk
