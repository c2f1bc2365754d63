#pragma once
// Labels every feature with the value of one field, drawn with one text
// symbol; labels may overlap (see LabelPlacer for labels that do not).

#include <string>
#include <vector>

#include "common/map/data/feature_table.h"
#include "common/map/draw/renderer.h"

namespace land::map {

// One label to draw: its text (TCVN3 bytes), anchor in map units, angle in
// degrees counter-clockwise; `path` tells that the text follows its line.
struct Label {
    size_t feature = 0;
    std::string text;
    double x = 0;
    double y = 0;
    double angle = 0;
    bool alongLine = false;
};

class LabelRenderer : public Renderer {
public:
    std::string Field;
    // Numeric fields whose values (map units) shift each label; empty for none.
    std::string XOffsetField;
    std::string YOffsetField;
    // Draw the layer's features under the labels with the layer's symbol.
    bool DrawBackground = true;
    // Label every feature, also when an earlier one carries the same text.
    bool AllowDuplicates = false;
    // Labels of lines follow the line's bends instead of a straight baseline.
    bool SplinedText = false;
    // Labels that would read upside down are turned the right way up.
    bool Flip = false;

    std::string_view TypeName() const override { return "LabelRenderer"; }

    int SymbolCount() const { return 1; }
    // The text symbol of every label (only index 0 exists).
    TextSymbol& Symbol(int i) { return m_symbols.at(static_cast<size_t>(i)); }
    const TextSymbol& Symbol(int i) const { return m_symbols.at(static_cast<size_t>(i)); }

    // The labels of the features that meet `visible`, in feature order. Texts
    // are the field values as text; empty texts get no label, an unknown field
    // none at all. Lines give their direction as the angle (the symbol's
    // rotation for other features).
    std::vector<Label> labels(const FeatureTable& table, const Envelope& visible) const;

private:
    std::vector<TextSymbol> m_symbols{TextSymbol{}};
};

}  // namespace land::map
