#pragma once
// The part that the class-breaks and elevation renderers share: ascending
// class limits, one symbol per class and a colour ramp over the symbols.

#include <optional>
#include <vector>

#include "common/map/draw/renderer.h"

namespace land::map {

class BreaksRenderer : public SymbolRenderer {
public:
    // Number of class limits; the renderer has BreakCount() + 1 classes and symbols.
    int BreakCount() const { return static_cast<int>(m_breaks.size()); }
    // Sets the number of limits (negative counts as 0); new limits are 0 and
    // new symbols black until RampColors or the caller colours them.
    void setBreakCount(int count);
    double Break(int i) const { return m_breaks.at(static_cast<size_t>(i)); }
    void setBreak(int i, double limit) { m_breaks.at(static_cast<size_t>(i)) = limit; }

    // Symbol 0 takes `start`, the last symbol `end`, those between colours
    // evenly between them (each of red, green and blue on a straight line).
    void RampColors(int32_t start, int32_t end);

    int symbolCount() const override { return static_cast<int>(m_symbols.size()); }
    map::Symbol& Symbol(int i) override { return m_symbols.at(static_cast<size_t>(i)); }
    const map::Symbol& Symbol(int i) const override { return m_symbols.at(static_cast<size_t>(i)); }

    // The class of a value: 0 below Break(0), i from Break(i - 1) up to below
    // Break(i), the last from the last limit up. A value on a limit goes to the
    // upper class. Limits that run downwards are read the other way round
    // (class 0 above Break(0)); limits in no order give the number of limits
    // at or below the value. Never out of range.
    int classOf(double value) const;

    // "Less than b0", "b0 - b1", ..., ">= bn", limits written "#0.00".
    std::vector<std::string> classLabels() const override;

protected:
    BreaksRenderer() { m_symbols.resize(1); }

private:
    std::vector<double> m_breaks;
    std::vector<map::Symbol> m_symbols;
};

}  // namespace land::map
