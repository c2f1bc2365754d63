#pragma once
// What the map's after-draw event draws over a parcel layer: the labels of the
// parcels in view (land-use code, parcel number underlined, map-sheet number)
// and the outlines of the parcels whose data is incomplete. Computed apart
// from the widget so that a layer that cannot be labelled simply gives nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/map/data/map_layer.h"
#include "common/map/draw/symbol.h"

namespace land::desk {

struct ParcelLabel {
    std::string text;                               // the field's text, TCVN3 bytes
    map::Point at;                                  // the parcel's centroid
    std::shared_ptr<const map::TextSymbol> symbol;  // shared by the labels of a field
};

// The three text symbols of the labels (KH2003, SHTHUA, SHBANDO), in `font`
// with bold off, black, `height` map units high.
std::vector<map::TextSymbol> labelSymbols(const map::Font& font, double height);

// Labels of the parcels of a polygon layer that meet `extent`: for each, in
// order, its KH2003 text right-aligned, its SHTHUA text underlined above and
// its SHBANDO text below, left-aligned, all at its centroid as drawn (of its
// stored rings while nothing has built its shape: no parcel is built nor
// repaired for a label); the height is the extent's height / 70. Nothing for
// a layer that is not a polygon layer.
std::vector<ParcelLabel> parcelLabels(const map::MapLayer& layer, const map::Rectangle& extent, const map::Font& font);

// The same labels handed one by one to `sink`, without gathering them: what
// the map's after-draw event draws at every redraw. The text and symbol are
// valid during the call only.
using LabelSink = std::function<void(const std::string& text, const map::Point& at, const map::TextSymbol& symbol)>;
void forEachParcelLabel(const map::MapLayer& layer, const map::Rectangle& extent, const map::Font& font,
                        const LabelSink& sink);

// The shapes of all parcels of a polygon layer (not only those in view) whose
// SHTHUA text reads as 0 or whose KH2003 text is empty, as the table holds
// them (Map::DrawShape draws one not built yet as stored). Nothing for a layer
// that is not a polygon layer.
std::vector<map::Shape> errorParcels(const map::MapLayer& layer);

// The fill symbol that outlines a parcel in red: outline colour 255, fill
// symbol, transparent fill.
map::Symbol redOutline();

}  // namespace land::desk
