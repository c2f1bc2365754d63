#pragma once
// The map's layers.
//
// Layer order: Add inserts the new layer at index 0, the top. The map draws
// from the last index to index 0, so index 0 is drawn last, over the others.
// Lists of layers (the legend, Landdesk's layer box) show index 0 first. So the
// layer added last is drawn on top and listed first.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "common/map/data/map_layer.h"

namespace land::map {

class Layers {
public:
    using List = std::vector<std::shared_ptr<MapLayer>>;

    Layers() = default;
    // One collection per map: a copy would carry the map's change handler.
    Layers(const Layers&) = delete;
    Layers& operator=(const Layers&) = delete;

    // Inserts `layer` at index 0 (see the order above). A null layer is ignored.
    // A polygon layer that still has the fill it was made with gets the first
    // of defaultFills() that no polygon layer of the collection shows (when all
    // are shown, the next in turn by the number of layers), so that files
    // opened together can be told apart, in the same colours every time.
    void Add(std::shared_ptr<MapLayer> layer);
    int Count() const { return static_cast<int>(m_layers.size()); }
    // The layer at `index` (0 = top), or null out of range.
    std::shared_ptr<MapLayer> Item(int index) const;
    // The first layer (from index 0) whose Name equals `name` without regard to
    // letter case, or null.
    std::shared_ptr<MapLayer> Item(std::string_view name) const;
    // The index of `layer`, or -1.
    int indexOf(const MapLayer* layer) const;
    // False when `index` is out of range.
    bool Remove(int index);
    void Clear();

    // Grows at every change of the collection, so that a view can tell when to
    // rebuild what it drew or listed.
    unsigned revision() const { return m_revision; }
    // The revision at which the collection was last left without layers by
    // Remove or Clear (0 when never): a map forgets what it showed then.
    unsigned emptiedRevision() const { return m_emptied; }
    // Called after every Add, Remove and Clear (a new order is a Clear and
    // Adds): the map redraws itself, so that no caller can forget to.
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }

    List::const_iterator begin() const { return m_layers.begin(); }
    List::const_iterator end() const { return m_layers.end(); }

private:
    void giveOwnFill(MapLayer& layer) const;
    void changed();

    List m_layers;
    unsigned m_revision = 0;
    unsigned m_emptied = 0;
    std::function<void()> m_changed;
};

}  // namespace land::map
