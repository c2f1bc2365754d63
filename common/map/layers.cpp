/*
 * Keeps the map's layers in one vector, newest first: Add puts a layer at index 0 and moves the
 * others up by one. Each change bumps a revision count. Lookups by index give null when out of
 * range; lookups by name give the first case-insensitive match.
 */
#include "common/map/layers.h"

#include <algorithm>

#include "common/values.h"

namespace land::map {

void Layers::Add(std::shared_ptr<MapLayer> layer) {
    if (!layer) return;
    // appended then rotated to the front: the same as an insert at 0
    m_layers.push_back(std::move(layer));
    std::rotate(m_layers.rbegin(), m_layers.rbegin() + 1, m_layers.rend());
    ++m_revision;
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

// Compares addresses, not names, and gives -1 when the layer is not held.
int Layers::indexOf(const MapLayer* layer) const {
    for (size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i].get() == layer) return static_cast<int>(i);
    return -1;
}

bool Layers::Remove(int index) {
    if (index < 0 || index >= Count()) return false;
    m_layers.erase(m_layers.begin() + index);
    ++m_revision;
    return true;
}

void Layers::Clear() {
    m_layers.clear();
    ++m_revision;
}

}  // namespace land::map
