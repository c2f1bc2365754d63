/*
 * Runs a drawing of vectors through the whole intersection pipeline for tests. The constructor
 * lays a grid over the tolerance-widened reach of every vector and copies each vector into every
 * cell its reach touches, grouping the copies by cell. run() then works cell by cell: pairwise
 * fuzzy_int and short_vec fill one cell's records, and propogate_critical_int carries them into a
 * list held by int_context. finish() then clusters that list over map_int's own grid, applies
 * replacements, rounds, and sorts twice around find_common_points and post_remove_common_points.
 * The list must be taken back from the context after tieCells, since the library may replace it as
 * it grows.
 */
#include "tidyline/tests/driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

namespace tidyline::test {

namespace {

// A malloc'd buffer of the caller's, grown by the library through the host.
template <class T>
struct Buffer {
    explicit Buffer(int capacity_) : capacity(capacity_), data(static_cast<T *>(std::malloc(sizeof(T) * capacity_))) {}
    ~Buffer() { std::free(data); }
    // Not copyable, so each malloc'd block is freed exactly once.
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    int count = 0;
    int capacity;
    T *data;
};

struct Box {
    double xl, yl, xh, yh;
};

Box reach(const vec_info &v)
{
    const double t = v.tolerance;
    if (v.kind == TIDYLINE_ARC)
        return {v.centre.x - v.radius - t, v.centre.y - v.radius - t, v.centre.x + v.radius + t,
                v.centre.y + v.radius + t};
    return {std::min(v.start.x, v.end.x) - t, std::min(v.start.y, v.end.y) - t, std::max(v.start.x, v.end.x) + t,
            std::max(v.start.y, v.end.y) + t};
}

} // namespace

Driver::Driver(const std::vector<vec_info> &drawing, const DriverSettings &settings) : m_settings(settings)
{
    // An empty drawing gathers nothing, so run() ties no cells and clusters an empty list.
    if (drawing.empty())
        return;
    Box all = reach(drawing.front());
    for (const vec_info &v : drawing) {
        const Box b = reach(v);
        all = {std::min(all.xl, b.xl), std::min(all.yl, b.yl), std::max(all.xh, b.xh), std::max(all.yh, b.yh)};
    }
    const double w = m_settings.cellSize;
    m_origin = {all.xl, all.yl};
    // Columns are the truncated width over the cell size plus one. A width of 10 with cells of 4
    // gives 3 columns. No row count is kept; cells are numbered r * m_nx + c.
    m_nx = static_cast<int>((all.xh - all.xl) / w) + 1;
    std::map<int, std::vector<vec_info>> byCell;
    for (const vec_info &v : drawing) {
        const Box b = reach(v);
        // Every box lies at or past the origin, so these quotients are never negative and
        // truncation rounds them down.
        const int c0 = static_cast<int>((b.xl - m_origin.x) / w), c1 = static_cast<int>((b.xh - m_origin.x) / w);
        const int r0 = static_cast<int>((b.yl - m_origin.y) / w), r1 = static_cast<int>((b.yh - m_origin.y) / w);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                // A vector whose reach spans several cells is copied once per cell, each copy
                // carrying that cell's number.
                vec_info copy = v;
                copy.cell = r * m_nx + c;
                byCell[copy.cell].push_back(copy);
            }
        }
    }
    // The map visits cells in ascending order, so copies of one cell sit together, which the
    // find_num runs in tieCells rely on.
    for (auto &[cell, vecs] : byCell)
        m_gathered.insert(m_gathered.end(), vecs.begin(), vecs.end());
}

bool Driver::tieCells(int_context &context, int &listCount, int &listCapacity, int &cells) const
{
    Buffer<int_info> buf1(64), buf2(16);
    // nextId is never reset, so numbers keep rising from one cell to the next.
    int nextId = 0;
    const int n = static_cast<int>(m_gathered.size());
    const int option = m_settings.option, level = m_settings.level, mode = m_settings.mode;
    for (int first = 0; first < n;) {
        int length = 0;
        find_num(n, &m_gathered[first], &length, first);
        const vec_info *run = &m_gathered[first];
        buf1.count = 0;
        // Each unordered pair of the cell's vectors is tried once, with i below j.
        for (int i = 0; i < length; ++i)
            for (int j = i + 1; j < length; ++j)
                if (fuzzy_int(mode, option, level, &run[i], &run[j], &buf1.count, &buf1.capacity, &buf1.data) !=
                    TIDYLINE_OK)
                    return false;
        for (int i = 0; i < length; ++i)
            if (short_vec(&run[i], &buf1.count, &buf1.capacity, &buf1.data) != TIDYLINE_OK)
                return false;
        // scan holds the count of records gathered so far, taken before the call, which also
        // receives buf1.count by pointer.
        const int scan = buf1.count;
        if (propogate_critical_int(&context, length, run, &scan, &buf1.count, &buf1.capacity, &buf1.data, &buf2.count,
                                   &buf2.capacity, &buf2.data, &listCount, &listCapacity, &nextId) != TIDYLINE_OK)
            return false;
        ++cells;
        first += length;
    }
    return true;
}

bool Driver::cluster(int_info *list, int n, double margin, double farValue, double threshold, int &moved)
{
    double box[4] = {0, 0, 0, 0};
    double w = 0;
    int nx = 0, ny = 0;
    // map_int is called even for an empty list, where it only widens the box.
    map_int(n, box, list, margin, &w, &nx, &ny);
    if (n == 0)
        return true;
    // The four work arrays start sized for 8 records, 28 matrix entries, and do_clustering grows
    // them all through capacity.
    int capacity = 8;
    Buffer<double> matrix(capacity * (capacity - 1) / 2);
    Buffer<int> clusters(capacity), positions(capacity);
    Buffer<int_info *> pointers(capacity);
    grid_info current{}, northWest{}, north{}, northEast{}, east{};
    // The descriptors start at the list's head, and determine_grids moves them along the records
    // as the cell number rises.
    current.first = list;
    int gathered = 0;
    // The product is taken in long long, so a large grid cannot overflow the loop bound.
    const long long cells = static_cast<long long>(nx) * ny;
    for (long long c = 0; c < cells; ++c) {
        current.cell = static_cast<int>(c);
        determine_grids(n, nx, ny, &current, &northWest, &north, &northEast, &east);
        // Clustering writes only to records of the current cell or to roots
        // that a record of it joins: an empty cell has nothing to do.
        if (current.count == 0)
            continue;
        if (do_clustering(&moved, &current, &northWest, &north, &northEast, &east, &capacity, &matrix.data,
                          &clusters.data, &pointers.data, &positions.data, &gathered, &farValue,
                          &threshold) != TIDYLINE_OK)
            return false;
    }
    return true;
}

bool Driver::finish(int_info *list, int n, const DriverSettings &settings, int &moved)
{
    if (!cluster(list, n, settings.margin, settings.farValue, settings.threshold, moved))
        return false;
    set_replaced_by(list, n);
    round_off_int_info(list, n);
    // Equal points together for the common points, then each vector's places.
    std::sort(list, list + n, [](const int_info &a, const int_info &b) {
        return std::tie(a.point.x, a.point.y, a.index) < std::tie(b.point.x, b.point.y, b.index);
    });
    find_common_points(list, n);
    std::sort(list, list + n, [](const int_info &a, const int_info &b) {
        return std::tie(a.element, a.segment, a.along, a.point.x, a.point.y, a.index) <
               std::tie(b.element, b.segment, b.along, b.point.x, b.point.y, b.index);
    });
    post_remove_common_points(list, n);
    return true;
}

DriverResult Driver::run() const
{
    DriverResult result;
    // Room for a few records per vector, as the list of a street drawing
    // needs; the library grows it when that is not enough.
    Buffer<int_info> list(static_cast<int>(std::min<size_t>(4 * m_gathered.size() + 16, 1u << 26)));
    int_context context;
    // Zeroing the context leaves every field not set below at zero.
    std::memset(&context, 0, sizeof context);
    context.mode = m_settings.mode;
    context.nx = m_nx;
    context.cell_size = m_settings.cellSize;
    context.origin = m_origin;
    context.list = list.data;
    const bool tied = tieCells(context, list.count, list.capacity, result.processingCells);
    list.data = context.list; // the library replaced it as the list grew
    // On failure the Buffer already holds the grown block, so its destructor frees it.
    if (!tied)
        return result;
    const int n = list.count;
    if (!finish(list.data, n, m_settings, result.moved))
        return result;
    result.list.reset(list.data, std::free);
    // Ownership passes to result.list with std::free as its deleter, and nulling the pointer keeps
    // the Buffer from freeing it too.
    list.data = nullptr;
    result.count = n;
    result.ok = true;
    return result;
}

} // namespace tidyline::test
