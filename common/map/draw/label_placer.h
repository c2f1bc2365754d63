#pragma once
// Labels features with the value of one field so that no two labels overlap:
// each label takes the first free place of those allowed (on, above, below
// its feature) and is dropped when none is free.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/map/data/feature_table.h"
#include "common/map/draw/renderer.h"

namespace land::map {

// Where a placed label stands relative to its feature.
enum LabelPosition : int { moPlaceOn = 0, moPlaceAbove = 1, moPlaceBelow = 2 };

// A placed label: its text (TCVN3 bytes), its box in map units and the centre
// of that box, where the text is drawn centred.
struct PlacedLabel {
    size_t feature = 0;
    std::string text;
    Envelope box;
    double x = 0;
    double y = 0;
    int position = moPlaceOn;
};

// The width and height, in map units, that a text takes when drawn.
using TextExtent = std::function<std::pair<double, double>(const std::string& text)>;

class LabelPlacer : public Renderer {
public:
    std::string Field;
    // The symbol of every label; its Height is in map units.
    TextSymbol DefaultSymbol;
    bool PlaceAbove = false;
    bool PlaceBelow = false;
    bool PlaceOn = true;
    // Draw the layer's features under the labels with the layer's symbol.
    bool DrawBackground = true;
    bool AllowDuplicates = false;
    // Draw a halo of MaskColor round each label's letters.
    bool MaskLabels = false;
    int32_t MaskColor = moWhite;

    std::string_view TypeName() const override { return "LabelPlacer"; }

    // Places the labels of the features that meet `visible`, in feature
    // order: each tries the places allowed, in the order on, above, below (on
    // alone when none is allowed), and takes the first whose box overlaps no
    // label placed before; with no free place the label is dropped. Without
    // AllowDuplicates a text is placed once only (a later feature with the same
    // text still gets it when the earlier found no room). Boxes that only touch
    // do not overlap. Empty texts and an unknown field give no labels.
    std::vector<PlacedLabel> place(const FeatureTable& table, const Envelope& visible, const TextExtent& extent) const;
};

}  // namespace land::map
