/*
 * Holds the map's layers, index 0 on top. Add, Remove and Clear each end in changed(), which
 * raises the revision, records it as the emptied revision when no layer is left, and calls the
 * map's handler. Add first gives a polygon layer its own default fill.
 */
#include "common/map/data/layers.h"

#include <algorithm>

#include "common/values.h"

namespace land::map {

void Layers::Add(std::shared_ptr<MapLayer> layer) {
    if (!layer) return;
    giveOwnFill(*layer);
    // appended then rotated to the front: the same as an insert at 0
    m_layers.push_back(std::move(layer));
    // Rotating the reversed range by one moves the last element, the new layer, to index 0.
    std::rotate(m_layers.rbegin(), m_layers.rbegin() + 1, m_layers.rend());
    changed();
}

void Layers::changed() {
    ++m_revision;
    // A Clear of a collection that is already empty also counts as emptying it.
    if (m_layers.empty()) m_emptied = m_revision;
    if (m_changed) m_changed();
}

void Layers::giveOwnFill(MapLayer& layer) const {
    map::Symbol& symbol = *layer.Symbol();
    const auto fills = defaultFills();
    // Only a polygon layer with a fill symbol, still at the first default fill and with no
    // renderer, is recoloured.
    if (layer.shapeType() != moShapeTypePolygon || symbol.SymbolType != moFillSymbol || symbol.Color != fills[0] ||
        layer.Renderer())
        return;
    const auto taken = [this](int32_t color) {
        return std::any_of(m_layers.begin(), m_layers.end(), [color](const auto& other) {
            return other->shapeType() == moShapeTypePolygon && !other->Renderer() && other->Symbol()->Color == color;
        });
    };
    // The new layer is not yet in m_layers, so its own colour does not count as taken.
    for (const int32_t color : fills)
        if (!taken(color)) {
            symbol.Color = color;
            return;
        }
    // For example, eight layers that already show all eight fills give fills[8 % 8], the first.
    symbol.Color = fills[m_layers.size() % fills.size()];
}

std::shared_ptr<MapLayer> Layers::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return m_layers[static_cast<size_t>(index)];
}

std::shared_ptr<MapLayer> Layers::Item(std::string_view name) const {
    for (const auto& layer : m_layers)
        if (EqualsNoCase(layer->Name, name)) return layer;
    return nullptr;
}

int Layers::indexOf(const MapLayer* layer) const {
    for (size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i].get() == layer) return static_cast<int>(i);
    return -1;
}

bool Layers::Remove(int index) {
    if (index < 0 || index >= Count()) return false;
    m_layers.erase(m_layers.begin() + index);
    changed();
    return true;
}

void Layers::Clear() {
    m_layers.clear();
    changed();
}

}  // namespace land::map
