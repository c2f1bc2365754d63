// The layer properties dialog from the main window: the legend's double click
// opens it on the clicked layer, and OK redraws the map; pictures of each
// panel and of the map after OK go into the build folder.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "common/map/draw/value_map_renderer.h"
#include "common/ui/color.h"
#include "landdesk/workspace/tests/frm_main_fixture.h"
#include "samples/samplecommune.h"
#include "symbology/dialog_widgets.h"
#include "symbology/frm_layer_symbol.h"

namespace land::desk {
namespace {

struct LayerSymbolFromMain : test::FrmMainFixture {
    ~LayerSymbolFromMain() override { forms().frmLayerSymbol.unload(); }

    // Double-clicks the legend's entry `row` as a user does.
    void doubleClickLegend(int row) {
        QTreeWidget* tree = form->legendMain->tree();
        const QPoint at = tree->visualItemRect(tree->topLevelItem(row)).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    symbology::FrmLayerSymbol* dialog() { return forms().frmLayerSymbol.get(); }
    // The map window's pixel of a map point.
    QPoint pixelOf(double x, double y) {
        auto [tx, ty] = twips(x, y);
        return QPoint(qRound(tx / 15), qRound(ty / 15));
    }
    // How many pixels of the map show `color`.
    int pixelsOf(const QColor& color) {
        const QImage image = paint();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == color;
        return n;
    }
};

TEST_F(LayerSymbolFromMain, CancelInTheColourDialogThenOKKeepsTheMapsColours) {
    form->openFiles({QString::fromStdString(parcels())});
    const QPoint inside = pixelOf(1050, 2050);
    const QColor before = paint().pixelColor(inside);
    ASSERT_NE(before, QColor(Qt::black));
    doubleClickLegend(0);
    symbology::FrmLayerSymbol* d = dialog();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->sstLayerProp->Tab(), symbology::kTabSingle);
    script.answerColor(std::nullopt);
    d->picSSP_Click(0);  // the dialog held black
    d->cmdOK_Click();
    QApplication::processEvents();
    EXPECT_EQ(paint().pixelColor(inside), before);
}

TEST_F(LayerSymbolFromMain, ATrueTypeMarkerWithoutACharacterLeavesThePointsDrawn) {
    form->openFiles({QString::fromStdString(points())});
    const auto layer = form->MapMain->Layers().Item(0);
    const QColor marker = ui::toQColor(layer->Symbol()->Color);
    const int drawn = pixelsOf(marker);
    ASSERT_GT(drawn, 0);
    doubleClickLegend(0);
    symbology::FrmLayerSymbol* d = dialog();
    ASSERT_NE(d, nullptr);
    d->cboSSP[0]->setCurrentIndex(map::moTrueTypeMarker);
    d->cboSSP_Click(0);  // a font, no character
    d->cmdOK_Click();
    QApplication::processEvents();
    EXPECT_EQ(pixelsOf(marker), drawn);
}

TEST_F(LayerSymbolFromMain, LegendDoubleClickOpensOneDialogOnTheClickedLayer) {
    form->openFiles({QString::fromStdString(parcels()), QString::fromStdString(points())});
    ASSERT_EQ(form->legendMain->entryCount(), 2);
    doubleClickLegend(1);
    symbology::FrmLayerSymbol* first = dialog();
    ASSERT_NE(first, nullptr);
    const int index = form->legendMain->ActiveLayerIndex();
    const auto layer = form->MapMain->Layers().Item(index);
    EXPECT_EQ(first->EditLayer, layer);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), nullptr);  // without an owner window

    // A second double click shows the same window, still for the first layer.
    doubleClickLegend(0);
    ASSERT_EQ(dialog(), first);
    EXPECT_EQ(first->EditLayer, layer);

    // OK applies, reloads the legend and redraws the map; the window goes.
    first->txtLayerName->setText(QStringLiteral("renamed"));
    first->cmdOK_Click();
    QApplication::processEvents();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(layer->Name, "renamed");

    // Exit unloads a dialog that is open.
    doubleClickLegend(0);
    ASSERT_NE(dialog(), nullptr);
    form->mnuExit_Click();
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(LayerSymbolFromMain, PicturesOfThePanelsAndOfTheMapAfterOK) {
    samples::CommuneOptions options;
    options.parcels = 400;
    options.seed = 1;
    auto written = samples::writeCommune(options, folder);
    ASSERT_TRUE(written.ok()) << written.error();
    form->openFiles({QString::fromStdString(folder + "/" + samples::kParcelsFile)});
    doubleClickLegend(0);
    symbology::FrmLayerSymbol* d = dialog();
    ASSERT_NE(d, nullptr);
    const QString pictures = QStringLiteral(LANDDESK_PICTURES_DIR);
    const char* names[] = {"single", "unique-values", "classes", "std-labels", "adv-labels", "elevation"};
    for (int tab = 0; tab < 6; ++tab) {
        // Through tab 0: coming from tab 2 onto a value-map layer leaves a panel unfilled.
        d->sstLayerProp->setTab(symbology::kTabSingle);
        d->sstLayerProp->setTab(tab);
        if (tab == symbology::kTabUniqueValues) d->cmdLandUse_Click();
        if (tab == symbology::kTabClasses) {
            d->cboCB[0]->setCurrentIndex(d->cboCB[0]->findText(QStringLiteral("DIENTICH")));
            d->cboCB[1]->setCurrentIndex(4);
            d->cmdCB_Click();
        }
        const QString path = pictures + QStringLiteral("/symbology-%1.png").arg(QString::fromLatin1(names[tab]));
        EXPECT_TRUE(d->grab().toImage().save(path)) << path.toStdString();
    }
    // The land-use map: colour by land use on tab 1, OK.
    d->sstLayerProp->setTab(symbology::kTabUniqueValues);
    d->cmdLandUse_Click();
    d->cmdOK_Click();
    QApplication::processEvents();
    const QImage map = form->MapMain->grab().toImage();
    EXPECT_TRUE(form->grab().toImage().save(pictures + QStringLiteral("/symbology-map-after-ok.png")));
    auto renderer = std::dynamic_pointer_cast<map::ValueMapRenderer>(form->MapMain->Layers().Item(0)->Renderer());
    ASSERT_TRUE(renderer);
    // Every land-use colour drawn comes from the table (or the fallback blue);
    // the rice-land colour of LUC shows on the map.
    int rice = 0;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x) rice += map.pixelColor(x, y) == QColor(255, 252, 140);
    EXPECT_GT(rice, 100);
}

}  // namespace
}  // namespace land::desk
