#pragma once
// The map's tracking layer: shapes (events) drawn over the layers with a few
// symbols of their own, refreshed without redrawing the layers beneath.

#include <vector>

#include "common/map/data/shape.h"
#include "common/map/draw/symbol.h"

namespace land::map {

class Map;

class TrackingLayer {
public:
    explicit TrackingLayer(Map& map);

    // Number of symbols (at least 1). New symbols are red circle markers of 7
    // pixels with a black outline; polygons drawn with one are filled red.
    int SymbolCount() const { return static_cast<int>(m_symbols.size()); }
    void setSymbolCount(int count);
    // Symbol i, 0 <= i < SymbolCount(); out of range is an error (std::out_of_range).
    map::Symbol& Symbol(int i) { return m_symbols.at(static_cast<size_t>(i)); }
    const map::Symbol& Symbol(int i) const { return m_symbols.at(static_cast<size_t>(i)); }

    struct Event {
        Shape shape;
        int symbolIndex = 0;
    };
    // Adds a shape drawn with symbol `symbolIndex` (an index without a symbol
    // draws nothing) from the next refresh on.
    void AddEvent(const Shape& shape, int symbolIndex);
    void ClearEvents() { m_events.clear(); }
    int EventCount() const { return static_cast<int>(m_events.size()); }
    const std::vector<Event>& events() const { return m_events; }

    // Redraws the tracking layer over the cached picture of the layers (which
    // are not redrawn) and raises the map's AfterTrackingLayerDraw. `erase` is
    // accepted for the callers; the layer is always drawn afresh.
    void Refresh(bool erase = true);

private:
    Map& m_map;
    std::vector<map::Symbol> m_symbols;
    std::vector<Event> m_events;
};

}  // namespace land::map
