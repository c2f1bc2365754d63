// The outside application, as far as it drives the library: it gathers the
// vectors of a drawing into processing cells, ties each cell's pairs and short
// vectors, propagates critical points into its list, clusters the list on the
// library's grid, resolves merge chains, rounds, and marks common points.
#pragma once

#include "tidyline/tidyline"

#include <memory>
#include <span>
#include <vector>

namespace tidyline::test {

struct DriverSettings {
    double cellSize = 100;  // processing cell width
    int mode = 1;           // 1 fuzzy
    int option = 1;         // crossing option
    int level = 0;          // crossing level
    double margin = 1;      // around the clustering grid
    double farValue = 1e6;  // stored for pairs beyond tolerance
    double threshold = 0.5; // clustering merges below this
};

struct DriverResult {
    bool ok = false;
    int moved = 0;           // records clustering moved by more than a UOR
    int processingCells = 0; // processing cells with vectors
    // The caller's list itself (malloc'd, grown by the library), in the order
    // of the last pass.
    std::shared_ptr<int_info> list;
    int count = 0;

    std::span<const int_info> records() const { return {list.get(), static_cast<size_t>(count)}; }
};

class Driver {
public:
    Driver(const std::vector<vec_info> &drawing, const DriverSettings &settings);

    // Runs every step over the gathered drawing; the drawing itself is kept, so
    // run() may be called again.
    DriverResult run() const;

    // The steps after the cells are tied, over the caller's list of n records:
    // clustering on the library's grid, merge chains, rounding, common points.
    // False when a step fails.
    static bool finish(int_info *list, int n, const DriverSettings &settings, int &moved);

    // The vectors as gathered: one copy per processing cell it reaches, with
    // that cell's number, the copies of one cell together.
    const std::vector<vec_info> &gathered() const { return m_gathered; }

private:
    bool tieCells(int_context &context, int &listCount, int &listCapacity, int &cells) const;
    static bool cluster(int_info *list, int n, double margin, double farValue, double threshold, int &moved);

    DriverSettings m_settings;
    std::vector<vec_info> m_gathered;
    tl_point m_origin{};
    int m_nx = 0;
};

} // namespace tidyline::test
