/*
 * Places labels greedily in feature order. Each candidate box is tested only against placed boxes
 * that share a grid cell with it, and the box is added to that grid once it is taken. A set of
 * placed texts skips duplicates. Text sizes come from the caller's TextExtent, so placement needs
 * no fonts.
 */
#include "common/map/draw/label_placer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "common/map/draw/label_anchor.h"

namespace land::map {

namespace {

bool overlaps(const Envelope& a, const Envelope& b) {
    // Strict comparisons let boxes that share an edge sit side by side.
    return a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY;
}

// Placed boxes bucketed in a grid of cells over the visible area; boxes beyond
// it fall into the edge cells, so the test stays exact everywhere.
class BoxGrid {
public:
    BoxGrid(const Envelope& area, double cell) : m_area(area) {
        const double span = std::max(area.width(), area.height());
        // The cell is at least 1/512 of the longer side, which caps the grid near 513 cells per
        // side. A zero or NaN size fails `> 0` and falls back to 1.
        m_cell = std::max(cell, span / 512.0);
        if (!(m_cell > 0)) m_cell = 1.0;
        // For example, a 1000-unit-wide area with a 10-unit cell gets 101 columns.
        m_nx = std::clamp(static_cast<int>(area.width() / m_cell) + 1, 1, 1024);
        m_ny = std::clamp(static_cast<int>(area.height() / m_cell) + 1, 1, 1024);
        m_cells.resize(static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny));
    }

    bool isFree(const Envelope& box) const {
        bool free = true;
        // The walk stops at the first overlap found. A box spanning several cells may be tested
        // more than once, which only repeats the same answer.
        forCells(box, [&](std::vector<size_t>& cell) {
            for (size_t i : cell)
                if (overlaps(m_boxes[i], box)) {
                    free = false;
                    return false;
                }
            return true;
        });
        return free;
    }

    void add(const Envelope& box) {
        const size_t id = m_boxes.size();
        m_boxes.push_back(box);
        // The box's index goes into every cell it covers, so any later box sharing one of those
        // cells finds it.
        forCells(box, [&](std::vector<size_t>& cell) {
            cell.push_back(id);
            return true;
        });
    }

private:
    int column(double x) const {
        // Floor and then clamp: coordinates left of the area fall into column 0 and those right of
        // it into the last column.
        return std::clamp(static_cast<int>(std::floor((x - m_area.minX) / m_cell)), 0, m_nx - 1);
    }
    int row(double y) const {
        return std::clamp(static_cast<int>(std::floor((y - m_area.minY) / m_cell)), 0, m_ny - 1);
    }

    template <class F>
    void forCells(const Envelope& box, F&& f) const {
        for (int r = row(box.minY); r <= row(box.maxY); ++r)
            for (int c = column(box.minX); c <= column(box.maxX); ++c)
                if (!f(m_cells[static_cast<size_t>(r) * static_cast<size_t>(m_nx) + static_cast<size_t>(c)])) return;
    }

    Envelope m_area;
    double m_cell = 1;
    int m_nx = 1;
    int m_ny = 1;
    // This is mutable because the const forCells hands the callback non-const cells, which add
    // fills.
    mutable std::vector<std::vector<size_t>> m_cells;
    std::vector<Envelope> m_boxes;
};

Envelope boxAt(double cx, double cy, double w, double h) {
    Envelope e;
    e.minX = cx - w / 2;
    e.maxX = cx + w / 2;
    e.minY = cy - h / 2;
    e.maxY = cy + h / 2;
    return e;
}

}  // namespace

std::vector<PlacedLabel> LabelPlacer::place(const FeatureTable& table, const Envelope& visible,
                                            const TextExtent& extent) const {
    std::vector<PlacedLabel> out;
    const std::optional<int> field = table.fieldIndex(Field);
    if (!field || visible.isEmpty()) return out;

    std::vector<int> positions;
    if (PlaceOn) positions.push_back(moPlaceOn);
    if (PlaceAbove) positions.push_back(moPlaceAbove);
    if (PlaceBelow) positions.push_back(moPlaceBelow);
    if (positions.empty()) positions.push_back(moPlaceOn);

    // Cells are twice the label height. A height of 0 leaves the cell size to the area-based
    // minimum.
    const double cellHint = DefaultSymbol.Height > 0 ? DefaultSymbol.Height * 2 : 0.0;
    BoxGrid grid(visible, cellHint);
    std::unordered_set<std::string> placedTexts;

    for (size_t f : table.candidates(visible)) {
        std::string text = table.value(f, *field).toString();
        if (text.empty()) continue;
        // A text is recorded only after it is placed, so a duplicate dropped for lack of room
        // still lets a later feature try.
        if (!AllowDuplicates && placedTexts.count(text)) continue;
        const auto anchor = featureAnchor(table, f);
        if (!anchor) continue;
        const auto [w, h] = extent(text);
        // Above and below stand clear of a label centred on the same point.
        const double shift = h;
        for (int position : positions) {
            const double cy = anchor->y + (position == moPlaceAbove ? shift : position == moPlaceBelow ? -shift : 0.0);
            const Envelope box = boxAt(anchor->x, cy, w, h);
            if (!grid.isFree(box)) continue;
            grid.add(box);
            if (!AllowDuplicates) placedTexts.insert(text);
            // Moving `text` is fine because the loop breaks right after.
            out.push_back(PlacedLabel{f, std::move(text), box, anchor->x, cy, position});
            break;
        }
    }
    return out;
}

}  // namespace land::map
