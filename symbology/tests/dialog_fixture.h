#pragma once
// The layer properties dialog under test: made on the offscreen platform over
// a layer of a shapefile written into a temporary folder, with scripted
// dialogs and a host that counts the legend reloads and map redraws.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

#include "common/map/data/geo_dataset.h"
#include "common/map/data/map_layer.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"
#include "common/ui/form_font.h"
#include "common/ui/scripted_dialogs.h"
#include "symbology/dialog_widgets.h"
#include "symbology/frm_layer_symbol.h"

namespace land::symbology::test {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "landsymbology_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        auto* a = new QApplication(argc, argv);
        ui::useFormFont();
        return a;
    }();
    return *instance;
}

// A legend preview whose rows scroll: its frame, the view under the frame's
// caption that clips the rows, its scroll bar and its rows.
struct ScrollingPreview {
    QGroupBox* frame;
    QWidget* view;
    QScrollBar* bar;
    const std::vector<ColorBox*>& boxes;
    const std::vector<QLabel*>& labels;
};

inline ScrollingPreview uniqueValuesPreview(const FrmLayerSymbol& f) {
    return {f.fraUVouter, f.uvRowsView, f.vsbUV, f.picUV, f.lblUV};
}

// The view is the holder of the rows' holder.
inline ScrollingPreview classBreaksPreview(const FrmLayerSymbol& f) {
    return {f.fraCB, f.lblCBlegend[0]->parentWidget()->parentWidget(), f.vsbCB, f.picCBlegend, f.lblCBlegend};
}

// The preview's rows as the user sees them: clipped under the frame's
// caption, which no row paints over; every row shown at once, or a scroll
// bar whose range ends with the last row at the bottom of the frame.
inline void expectRowsScrollWithinTheFrame(FrmLayerSymbol& f, const ScrollingPreview& p) {
    // Where a widget of the preview lies in the view (pixels).
    const auto topIn = [&p](const QWidget* w) { return w->mapTo(p.view, QPoint(0, 0)).y(); };
    const auto lastBottom = [&] {
        return std::max(topIn(p.boxes.back()) + p.boxes.back()->height(),
                        topIn(p.labels.back()) + p.labels.back()->height());
    };
    f.show();
    QGroupBox& frame = *p.frame;
    ASSERT_TRUE(p.view->isAncestorOf(p.labels[0]));
    const int captionBottom = p.view->mapTo(&frame, QPoint(0, 0)).y();
    if (!frame.title().isEmpty()) {
        EXPECT_GE(captionBottom, frame.fontMetrics().height());
    }
    EXPECT_EQ(p.bar->value(), 0);
    EXPECT_GE(topIn(p.boxes[0]), 0);
    const QImage atStart = frame.grab().toImage();
    p.bar->setValue(p.bar->maximum());
    EXPECT_LE(lastBottom(), p.view->height());
    EXPECT_EQ(p.bar->isEnabled(), p.bar->maximum() > 0);
    const QImage atEnd = frame.grab().toImage();
    if (p.bar->isEnabled()) {
        // The range is no longer than it must be: a step before its end
        // the last row still runs past the view's bottom margin (2 px).
        p.bar->setValue(p.bar->maximum() - 1);
        EXPECT_GT(lastBottom(), p.view->height() - 2);
    }
    const QRect caption(0, 0, frame.width(), captionBottom);
    EXPECT_EQ(atStart.copy(caption), atEnd.copy(caption));
}

struct DialogFixture : ::testing::Test {
    QApplication& application = app();
    QStringList failures;
    ui::ScriptedDialogs script{[this](const QString& m) { failures << m; }};
    ui::DialogsScope scope{script};
    testing::TempDir dir;
    std::shared_ptr<map::MapLayer> layer;
    int legendLoads = 0;
    int refreshes = 0;
    db::Connection* landUseData = nullptr;
    std::unique_ptr<FrmLayerSymbol> form;

    ~DialogFixture() override {
        form.reset();
        EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("\n")).toStdString();
    }

    // A layer named `name` over a shapefile written with these fields and rows.
    std::shared_ptr<map::MapLayer> makeLayer(const std::string& name, OGRwkbGeometryType type,
                                             const std::vector<testing::FixtureField>& fields,
                                             const std::vector<testing::FixtureRow>& rows) {
        const std::string path = dir.file(name + ".shp");
        if (auto st = testing::writeShapefile(path, type, fields, rows); !st) ADD_FAILURE() << st.error();
        auto dataset = map::GeoDataset::openShapefile(path);
        if (!dataset) {
            ADD_FAILURE() << dataset.error();
            return nullptr;
        }
        layer = std::make_shared<map::MapLayer>(dataset.value());
        layer->Name = name;
        layer->Tag = "[SHAPEFILE]" + dir.path().string() + "|" + name + ".shp";
        return layer;
    }

    // A polygon layer of one square per value of a text field V and a number field N.
    std::shared_ptr<map::MapLayer> squares(const std::vector<std::string>& texts,
                                           const std::vector<double>& numbers = {}) {
        std::vector<testing::FixtureRow> rows;
        const size_t n = std::max(texts.size(), numbers.size());
        for (size_t i = 0; i < n; ++i) {
            testing::FixtureRow row;
            row.wkt = testing::squareWkt(i * 10.0, 0, i * 10.0 + 10, 10);
            row.cells.resize(2);
            if (i < texts.size()) row.cells[0].emplace<std::string>(texts[i]);
            if (i < numbers.size()) row.cells[1].emplace<double>(numbers[i]);
            rows.push_back(std::move(row));
        }
        return makeLayer("thua", wkbPolygon, {{"V", OFTString, 20}, {"N", OFTReal, 12, 3}}, rows);
    }

    // The layer's renderer as a `R`, or null.
    template <class R>
    std::shared_ptr<R> drawnWith() const {
        return std::dynamic_pointer_cast<R>(layer->Renderer());
    }

    FrmLayerSymbol& open(LayerSymbolVariant variant = LayerSymbolVariant::landdesk()) {
        form.reset();
        LayerSymbolHost host;
        host.activeLayer = [this] { return layer; };
        host.loadLegend = [this] { ++legendLoads; };
        host.refreshMap = [this] { ++refreshes; };
        host.landUseData = landUseData;
        form = std::make_unique<FrmLayerSymbol>(host, std::move(variant));
        form->Form_Load();
        return *form;
    }
};

}  // namespace land::symbology::test
