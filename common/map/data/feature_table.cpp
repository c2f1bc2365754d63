#include "common/map/data/feature_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/values.h"

namespace land::map {

// A packed R-tree over feature envelopes, built once by sort-tile-recursive
// packing: nodes of up to 16 boxes, leaves holding feature numbers.
class FeatureTable::BoxTree {
public:
    explicit BoxTree(const std::vector<Envelope>& boxes) {
        std::vector<Entry> level;
        level.reserve(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            if (!boxes[i].isEmpty()) level.push_back({boxes[i], i});
        while (true) {
            pack(level);
            m_levels.push_back(std::move(level));  // moved, not copied: a level of a district is tens of MB
            const std::vector<Entry>& packed = m_levels.back();
            if (packed.size() <= kFanout) break;
            std::vector<Entry> parents;
            parents.reserve((packed.size() + kFanout - 1) / kFanout);
            for (size_t i = 0; i < packed.size(); i += kFanout) {
                Envelope box;
                for (size_t j = i; j < std::min(packed.size(), i + kFanout); ++j) box.expand(packed[j].box);
                parents.push_back({box, i});
            }
            level = std::move(parents);
        }
    }

    void query(const Envelope& box, std::vector<size_t>& found) const {
        if (m_levels.empty()) return;
        // (level, first entry) pairs still to look at; the top level is looked at whole
        std::vector<std::pair<size_t, size_t>> stack{{m_levels.size() - 1, 0}};
        while (!stack.empty()) {
            const auto [level, first] = stack.back();
            stack.pop_back();
            const auto& entries = m_levels[level];
            const size_t end =
                level + 1 == m_levels.size() ? entries.size() : std::min(entries.size(), first + kFanout);
            for (size_t i = first; i < end; ++i) {
                if (!entries[i].box.intersects(box)) continue;
                if (level == 0)
                    found.push_back(entries[i].item);
                else
                    stack.push_back({level - 1, entries[i].item});
            }
        }
    }

private:
    static constexpr size_t kFanout = 16;
    struct Entry {
        Envelope box;
        size_t item;  // a feature number in the leaves, the first child entry above them
    };
    static double centerX(const Entry& e) { return e.box.minX + e.box.maxX; }
    static double centerY(const Entry& e) { return e.box.minY + e.box.maxY; }

    // Orders a level so that each run of kFanout entries is a tile: slices by
    // x, then by y within a slice.
    static void pack(std::vector<Entry>& entries) {
        const size_t nodes = (entries.size() + kFanout - 1) / kFanout;
        const auto slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
        const size_t perSlice = std::max<size_t>(1, slices) * kFanout;
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return centerX(a) < centerX(b); });
        for (size_t i = 0; i < entries.size(); i += perSlice)
            std::sort(entries.begin() + static_cast<std::ptrdiff_t>(i),
                      entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), i + perSlice)),
                      [](const Entry& a, const Entry& b) { return centerY(a) < centerY(b); });
    }

    std::vector<std::vector<Entry>> m_levels;  // leaves first
};

FeatureTable::FeatureTable(int shapeType, bool hasZ, std::vector<FieldDef> fields)
    : m_shapeType(shapeType),
      m_hasZ(hasZ),
      m_fields(std::move(fields)),
      m_columns(m_fields.size()),
      m_decoded(m_fields.size(), true) {}

FeatureTable::FeatureTable(int shapeType, bool hasZ, std::vector<FieldDef> fields,
                           std::shared_ptr<const FeatureSource> source, std::vector<Envelope> boxes)
    : m_shapeType(shapeType),
      m_hasZ(hasZ),
      m_fields(std::move(fields)),
      m_source(std::move(source)),
      m_columns(m_fields.size()),
      m_decoded(m_fields.size(), false),
      m_shapes(boxes.size()),
      m_envelopes(std::move(boxes)) {
    for (const auto& e : m_envelopes) m_extent.expand(e);
    m_changedFlags.assign(m_envelopes.size(), false);
    m_replaced.assign(m_envelopes.size(), false);
}

FeatureTable::~FeatureTable() = default;

std::optional<int> FeatureTable::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (EqualsNoCase(m_fields[i].name, name)) return static_cast<int>(i);
    return std::nullopt;
}

void FeatureTable::reserve(size_t features) {
    for (size_t f = 0; f < m_fields.size(); ++f)
        if (m_decoded[f]) m_columns[f].reserve(features);
    m_shapes.reserve(features);
    m_replaced.reserve(features);
    m_envelopes.reserve(features);
}

const std::vector<Value>& FeatureTable::column(int field) const {
    const auto f = static_cast<size_t>(field);
    if (!m_decoded[f]) {
        std::vector<Value> stored = m_source->column(field);
        stored.resize(m_envelopes.size());
        m_columns[f] = std::move(stored);
        m_decoded[f] = true;
    }
    return m_columns[f];
}

const Shape& FeatureTable::shape(size_t feature) const {
    // A feature whose shape was replaced holds the new one, or an empty box
    // when it was removed: only a stored shape is made here.
    Shape& s = m_shapes[feature];
    if (s.isNull() && m_source && !m_envelopes[feature].isEmpty())
        s = Shape::deferred(m_source, feature, m_envelopes[feature]);
    return s;
}

size_t FeatureTable::append(GeosGeometryPtr geometry, std::vector<Value> values) {
    values.resize(m_fields.size());
    for (size_t f = 0; f < m_fields.size(); ++f) decodedColumn(static_cast<int>(f)).push_back(std::move(values[f]));
    Shape shape = Shape::adopt(std::move(geometry), true);
    const Envelope box = shape.bounds();
    m_extent.expand(box);
    m_envelopes.push_back(box);
    m_shapes.push_back(std::move(shape));
    m_changedFlags.push_back(false);
    m_replaced.push_back(true);
    markChanged(m_envelopes.size() - 1);
    return m_envelopes.size() - 1;
}

void FeatureTable::markChanged(size_t feature) {
    if (!m_tree || m_changedFlags[feature]) return;  // without a tree the next search builds it whole
    m_changedFlags[feature] = true;
    m_changed.push_back(feature);
}

void FeatureTable::setValue(size_t feature, int field, Value value) {
    decodedColumn(field)[feature] = std::move(value);
}

void FeatureTable::setShape(size_t feature, Shape shape) {
    const Envelope old = m_envelopes[feature];
    const Envelope box = shape.bounds();
    m_envelopes[feature] = box;
    m_shapes[feature] = std::move(shape);
    m_replaced[feature] = true;
    // The extent only shrinks when the old shape reached its edge.
    const bool onEdge = !old.isEmpty() && (old.minX <= m_extent.minX || old.minY <= m_extent.minY ||
                                           old.maxX >= m_extent.maxX || old.maxY >= m_extent.maxY);
    if (onEdge) {
        m_extent = Envelope();
        for (const auto& e : m_envelopes) m_extent.expand(e);
    } else {
        m_extent.expand(box);
    }
    markChanged(feature);
}

std::vector<size_t> FeatureTable::candidates(const Envelope& box) const {
    std::vector<size_t> found;
    if (box.isEmpty() || m_extent.isEmpty() || !box.intersects(m_extent)) return found;
    // A packed tree takes no inserts: changed features are scanned beside it,
    // and the tree is rebuilt once they are many enough for the scan to cost
    // more than a rebuild.
    const size_t rebuildAt = std::max<size_t>(256, m_envelopes.size() / 32);
    if (!m_tree || m_changed.size() > rebuildAt) {
        for (const size_t i : m_changed) m_changedFlags[i] = false;
        m_changed.clear();
        m_tree = std::make_unique<BoxTree>(m_envelopes);
    }
    m_tree->query(box, found);
    if (!m_changed.empty()) {
        // The tree's entries for changed features are stale: drop them, then
        // test the changed features' present envelopes.
        std::erase_if(found, [this](size_t i) { return m_changedFlags[i]; });
        for (const size_t i : m_changed)
            if (m_envelopes[i].intersects(box)) found.push_back(i);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace land::map
