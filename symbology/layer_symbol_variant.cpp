/*
 * Builds the dialog's host and its per-program settings. forMap gives the host three lambdas that
 * hold only QPointer watches of the map and the legend, and each lambda reads them again when it
 * runs. landdesk sets every field of a variant directly, and plotlens copies that variant and
 * overrides the fields that differ.
 */
#include "symbology/layer_symbol_variant.h"

#include "common/map/widgets/legend.h"
#include "common/map/widgets/map.h"

#include <QPointer>

namespace land::symbology {

LayerSymbolHost LayerSymbolHost::forMap(map::Map& map, map::Legend& legend) {
    // Watched, not owned: a dialog left open after its map went edits nothing.
    QPointer<map::Map> m(&map);
    QPointer<map::Legend> l(&legend);
    LayerSymbolHost host;
    // The legend's active index picks the layer. A negative index means no layer is active, so the
    // lambda returns null without calling Item.
    host.activeLayer = [m, l]() -> std::shared_ptr<map::MapLayer> {
        map::Map* mapNow = m.data();
        map::Legend* legendNow = l.data();
        if (mapNow == nullptr || legendNow == nullptr) return nullptr;
        const int index = legendNow->ActiveLayerIndex();
        return index < 0 ? nullptr : mapNow->Layers().Item(index);
    };
    host.loadLegend = [l] {
        if (map::Legend* legendNow = l.data()) legendNow->LoadLegend();
    };
    host.refreshMap = [m] {
        if (map::Map* mapNow = m.data()) mapNow->Refresh();
    };
    return host;
}

LayerSymbolVariant LayerSymbolVariant::landdesk() {
    LayerSymbolVariant v;
    v.tabCaptions = {QStringLiteral("Single"),     QStringLiteral("Land Use"),  QStringLiteral("Classes"),
                     QStringLiteral("Std labels"), QStringLiteral("Adv label"), QStringLiteral("Elevation")};
    v.landUseButton = true;
    v.uvFrameCaption = QStringLiteral("Legend Preview");
    v.uvResetCaption = QStringLiteral("Reset legend");
    v.uvOutlineCaption = QStringLiteral("Draw outlines?");
    v.uvOutlineBox = TwipsRect(3960, 3720, 1455, 255);
    v.uvInnerFrame = TwipsRect(120, 360, 2835, 735);
    v.picture = TwipsRect(840, 5880, 3015, 1095);
    // The list holds "1" to "12", so entry i stands for i + 1 classes.
    for (int n = 1; n <= 12; ++n) v.classCounts << QString::number(n);
    v.newClassCountEntry = -1;
    return v;
}

LayerSymbolVariant LayerSymbolVariant::plotlens() {
    // Every field is set again below. classCounts is cleared first so that landdesk's entries do
    // not stay ahead of the new ones.
    LayerSymbolVariant v = landdesk();
    v.tabCaptions = {QStringLiteral("Mầu đơn"), QStringLiteral("Chỉ số"), QStringLiteral("Khoảng"),
                     QStringLiteral("Vẽ nhãn"), QStringLiteral("Nhãn 2"), QStringLiteral("Độ cao")};
    v.landUseButton = false;
    v.uvFrameCaption = QStringLiteral("Chú giải");
    v.uvResetCaption = QStringLiteral("Đặt lại chú giải");
    v.uvOutlineCaption = QStringLiteral("Vẽ đường bao");
    v.uvOutlineBox = TwipsRect(3840, 2445, 1455, 255);
    v.uvInnerFrame = TwipsRect(30, 200, 2835, 735);
    v.picture = TwipsRect(720, 5880, 3015, 1095);
    // Without the clear, the box would list 1 to 12 and then 2 to 12.
    v.classCounts.clear();
    for (int n = 2; n <= 12; ++n) v.classCounts << QString::number(n);
    // Entry 0 is "2" here, so entry 3 is the "5" of the note.
    v.newClassCountEntry = 3;  // "5"
    return v;
}

}  // namespace land::symbology
