#pragma once
// Draws every feature with the symbol of its field value: one symbol for each
// value of a list (the unique values of a field).

#include <string>
#include <vector>

#include "common/map/draw/renderer.h"

namespace land::map {

class ValueMapRenderer : public SymbolRenderer {
public:
    // The field whose value picks the symbol; looked up without regard to case.
    std::string Field;

    std::string_view TypeName() const override { return "ValueMapRenderer"; }

    int ValueCount() const { return static_cast<int>(m_values.size()); }
    // Sets the number of values; each new symbol gets a colour of its own, the
    // symbols kept keep theirs.
    void setValueCount(int count);
    // Value i as text (TCVN3 bytes); a feature matches when its field value
    // shown as text is the same bytes.
    const std::string& Value(int i) const { return m_values.at(static_cast<size_t>(i)); }
    void setValue(int i, std::string value) { m_values.at(static_cast<size_t>(i)) = std::move(value); }

    int symbolCount() const override { return ValueCount(); }
    map::Symbol& Symbol(int i) override { return m_symbols.at(static_cast<size_t>(i)); }
    const map::Symbol& Symbol(int i) const override { return m_symbols.at(static_cast<size_t>(i)); }

    // A feature whose value is in the list takes the symbol of the first equal
    // value; others, and all features when the field is unknown, get -1. A
    // blank (Null) value is the empty text.
    std::vector<int> classify(const FeatureTable& table) const override;
    std::vector<std::string> classLabels() const override { return m_values; }

private:
    std::vector<std::string> m_values;
    std::vector<map::Symbol> m_symbols;
};

// The colour the renderer gives its i-th new symbol: hues spread round the
// colour wheel so that neighbouring values differ, light enough for black
// outlines and labels to read on them.
int32_t distinctColor(int i);

}  // namespace land::map
