#pragma once
// What differs between the programs that show the layer properties dialog:
// where the dialog finds its layer and what Apply refreshes (the host), and
// the texts, positions and lists of the dialog (the variant). Landdesk and
// Plotlens build the same dialog and pick their own variant.

#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace land::map {
class Legend;
class Map;
class MapLayer;
}  // namespace land::map

namespace land::db {
class Connection;
}

namespace land::symbology {

// The window that opens the dialog, as the dialog sees it.
struct LayerSymbolHost {
    // The layer to edit, asked once when the dialog loads; null when there is
    // none (the dialog then edits nothing and Apply does nothing).
    std::function<std::shared_ptr<map::MapLayer>()> activeLayer;
    // Rebuilds the legend from the map's layers (LoadLegend); may be empty.
    std::function<void()> loadLegend;
    // Redraws the map (Refresh); may be empty.
    std::function<void()> refreshMap;
    // The program's own database holding the land-use colour table Mdsd2003
    // (cnData), not owned; null when the program has no land-use colouring.
    db::Connection* landUseData = nullptr;
    // The program folder, whose bitmaps/ holds the dialog's picture.
    QString programFolder;

    // A host whose layer is the legend's active layer of `map` and whose Apply
    // reloads `legend` and refreshes `map`; once either is gone the host gives
    // no layer and Apply refreshes nothing.
    static LayerSymbolHost forMap(map::Map& map, map::Legend& legend);
};

// A position in twips: left, top, width, height.
using TwipsRect = QRect;

// The dialog's texts and lists that the programs set apart.
struct LayerSymbolVariant {
    std::array<QString, 6> tabCaptions;
    // The "Land Use Map" button of the unique-values tab.
    bool landUseButton = true;
    QString uvFrameCaption;    // fraUVouter at design
    QString uvResetCaption;    // cmdUV
    QString uvOutlineCaption;  // chkUV
    TwipsRect uvOutlineBox;    // chkUV
    TwipsRect uvInnerFrame;    // fraUVinner (its top follows the scroll bar)
    TwipsRect picture;         // picLayerProp
    // Entries of the class-count box cboCB(1), each a whole number of classes.
    QStringList classCounts;
    // The entry of cboCB(1) that InitCBRenderer selects; -1 leaves the box as it is.
    int newClassCountEntry = -1;

    // Landdesk's dialog: English captions, "Land Use Map", 1 to 12 classes.
    static LayerSymbolVariant landdesk();
    // Plotlens's dialog: Vietnamese tab and unique-values captions, no
    // land-use button, 2 to 12 classes, five classes preset by InitCBRenderer.
    static LayerSymbolVariant plotlens();
};

}  // namespace land::symbology
