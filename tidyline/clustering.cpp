// The clustering grid over the caller's list and the complete-linkage
// clustering of each grid cell with its forward neighbours.
#include "tidyline/internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace tidyline;

namespace {

// Where row i of the strict upper triangle of n records would hold column 0:
// entry (i, j), i < j, lies at rowBase(i, n) + j. In 64 bits so that no count
// of records can overflow it.
long long rowBase(int i, int n)
{
    const long long a = i;
    return a * n - (a + 1) * (a + 2) / 2;
}

size_t entry(int i, int j, int n)
{
    return static_cast<size_t>(rowBase(i, n) + j);
}

size_t entryOf(int i, int j, int n)
{
    return i < j ? entry(i, j, n) : entry(j, i, n);
}

// Column or row of an offset of the given number of cell widths, kept within
// the grid's count. Past the last: the row was too wide to count and the count
// kept the largest int, so the last column takes the rest. Before the first or
// not a number: a point outside the box (a negative margin) or a coordinate
// that is not one (NaN) goes to the nearest edge, column or row 0.
long long clampedIndex(double widths, int count)
{
    const long long i = truncSaturated(widths);
    return i < 0 ? 0 : i > count - 1 ? count - 1 : i;
}

int cellOf(const tl_point &p, const double *box, double w, int nx, int ny)
{
    const long long column = clampedIndex((p.x - box[0]) / w, nx);
    const long long row = clampedIndex((p.y - box[1]) / w, ny);
    const long long cell = static_cast<long long>(nx) * row + column;
    return cell > INT32_MAX ? INT32_MAX : static_cast<int>(cell);
}

// Columns or rows for an extent of the given number of cell widths: at least
// one, also for an extent that is negative (a negative margin larger than the
// spread of the points) or not a number (NaN coordinates, or extents beyond
// the range of doubles); a grid too wide for an int keeps the largest count.
int gridSize(double widths)
{
    if (!(widths >= 0))
        return 1;
    const long long size = static_cast<long long>(truncSaturated(widths)) + 1;
    return size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
}

long long cellCount(double width, double height, double w)
{
    return static_cast<long long>(gridSize(width / w)) * gridSize(height / w);
}

// The grid of about one record per cell has a floor under its cell width
// (sqrt(1e-7)), so points on one line with no margin make a grid of billions of
// cells, and a caller that visits every cell never ends. Past this many cells a
// record the cell width grows until the grid fits; a sane grid keeps its width.
constexpr long long kMaxCellsPerRecord = 64;
constexpr long long kMinCellBound = 4096;

double boundedCellWidth(double width, double height, double w, int n)
{
    const long long bound = std::max(kMaxCellsPerRecord * n, kMinCellBound);
    if (!(w > 0) || !std::isfinite(w) || !std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0 ||
        cellCount(width, height, w) <= bound)
        return w;
    // (width t + 1)(height t + 1) <= bound for t = 1 / w: the larger root.
    const double area = width * height, sum = width + height;
    const double room = static_cast<double>(bound - 1);
    const double t = area > 0 ? (std::sqrt(sum * sum + 4 * area * room) - sum) / (2 * area) : room / sum;
    double wider = std::max(w, 1 / t);
    while (cellCount(width, height, wider) > bound)
        wider *= 1.0 + 1e-9 + 1.0 / static_cast<double>(bound);
    return wider;
}

int compareRecords(const void *a, const void *b)
{
    return int_info_sort_func(static_cast<const int_info *>(a), static_cast<const int_info *>(b));
}

int comparePointers(const void *a, const void *b)
{
    return set_up_matrix_func(static_cast<int_info *const *>(a), static_cast<int_info *const *>(b));
}

template <class T>
int order(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// The pair find_min would pick, found from row minima that are kept across
// merges instead of rescanning the whole triangle after each one: a group of m
// records then costs about m * m instead of m * m * m. The minima live on the
// stack, for groups of up to kRows records; larger groups use find_min itself.
class PairSearch {
public:
    static constexpr int kRows = 96;

    PairSearch(const double *matrix, int n, double start) : m_matrix(matrix), m_n(n), m_start(start)
    {
        for (int r = 0; r < n; ++r)
            m_active[r] = true;
        for (int r = 0; r < n; ++r)
            rescan(r);
    }

    // The least entry below the start value, the first in find_min's scan
    // order (rows, then columns, upwards) on ties; false when there is none.
    bool least(int &row, int &column) const
    {
        double best = m_start;
        row = -1;
        for (int r = 0; r < m_n; ++r) {
            if (m_active[r] && m_column[r] >= 0 && m_value[r] < best) {
                best = m_value[r];
                row = r;
            }
        }
        if (row < 0)
            return false;
        column = m_column[row];
        return true;
    }

    // After absorbed joined survivor and the survivor's entries took the larger
    // of the two (entries only grow): the rows that may have changed.
    void merged(int survivor, int absorbed)
    {
        m_active[absorbed] = false;
        rescan(survivor);
        for (int r = 0; r < absorbed; ++r)
            if (m_active[r] && r != survivor && (m_column[r] == survivor || m_column[r] == absorbed))
                rescan(r);
    }

private:
    void rescan(int r)
    {
        const double *row = m_matrix + rowBase(r, m_n);
        double best = m_start;
        int column = -1;
        for (int s = r + 1; s < m_n; ++s) {
            if (m_active[s] && row[s] < best) {
                best = row[s];
                column = s;
            }
        }
        m_value[r] = best;
        m_column[r] = column;
    }

    const double *m_matrix;
    int m_n;
    double m_start;
    bool m_active[kRows];
    double m_value[kRows];
    int m_column[kRows];
};

// The positions of records a < b among the active ones.
void positionsOf(const int *pos, int active, int a, int b, int &pa, int &pb)
{
    for (int i = 0; i < active; ++i) {
        if (pos[i] == a)
            pa = i;
        if (pos[i] == b) {
            pb = i;
            return;
        }
    }
}

} // namespace

extern "C" {

void map_int(int n, double *box, int_info *records, double margin, double *cell_width, int *nx, int *ny)
{
    *nx = 0;
    *ny = 0;
    *cell_width = margin;
    if (n > 0) {
        box[0] = box[2] = records[0].point.x;
        box[1] = box[3] = records[0].point.y;
        for (int i = 1; i < n; ++i) {
            const tl_point &p = records[i].point;
            box[0] = std::fmin(box[0], p.x);
            box[1] = std::fmin(box[1], p.y);
            box[2] = std::fmax(box[2], p.x);
            box[3] = std::fmax(box[3], p.y);
        }
    }
    box[0] -= margin;
    box[1] -= margin;
    box[2] += margin;
    box[3] += margin;
    if (n <= 0)
        return;
    // About one record per cell.
    double w = std::sqrt((box[3] - box[1]) * (box[2] - box[0]) / n + 1e-7);
    w = boundedCellWidth(box[2] - box[0], box[3] - box[1], w, n);
    *cell_width = w;
    *nx = gridSize((box[2] - box[0]) / w);
    *ny = gridSize((box[3] - box[1]) / w);
    for (int i = 0; i < n; ++i)
        records[i].cell = cellOf(records[i].point, box, w, *nx, *ny);
    std::qsort(records, static_cast<size_t>(n), sizeof(int_info), compareRecords);
    for (int i = 0; i < n; ++i)
        records[i].index = i;
}

int int_info_sort_func(const int_info *a, const int_info *b)
{
    if (int c = order(a->cell, b->cell))
        return c;
    if (int c = order(a->point.x, b->point.x))
        return c;
    if (int c = order(a->point.y, b->point.y))
        return c;
    return order(a->tolerance, b->tolerance);
}

void determine_ptr_num_int(int n, grid_info *cell, int_info *start)
{
    const int wanted = cell->cell;
    const long long last = static_cast<long long>(n) - 1 - start->index; // offset of record n - 1
    if (last < 0) {
        cell->count = 0;
        return;
    }
    // The records are in cell order: gallop, then halve, to the first record
    // not below the wanted cell instead of walking every record before it.
    long long found = 0;
    if (start[0].cell < wanted) {
        long long below = 0, above = -1, step = 1;
        while (above < 0) {
            const long long probe = below + step;
            if (probe >= last) {
                if (start[last].cell < wanted) {
                    cell->count = 0;
                    return;
                }
                above = last;
            } else if (start[probe].cell >= wanted) {
                above = probe;
            } else {
                below = probe;
                step *= 2;
            }
        }
        while (above - below > 1) {
            const long long mid = below + (above - below) / 2;
            (start[mid].cell >= wanted ? above : below) = mid;
        }
        found = above;
    }
    cell->first = start + found;
    int count = 0;
    for (long long i = found; i <= last && start[i].cell == wanted; ++i)
        if (start[i].replaced_by == TIDYLINE_NOT_REPLACED)
            ++count;
    cell->count = count;
}

void determine_grids(int n, int nx, int ny, grid_info *current, grid_info *north_west, grid_info *north,
                     grid_info *north_east, grid_info *east)
{
    determine_ptr_num_int(n, current, current->first);
    // A grid without columns or rows (map_int never makes one) has no
    // neighbours, and its width is no divisor.
    const bool grid = nx >= 1 && ny >= 1;
    const int row = grid ? current->cell / nx : 0, column = grid ? current->cell % nx : 0;
    // Neighbour numbers in 64 bits: past the edge of the widest grid they
    // would overflow an int, and there they are not used.
    const long long at = current->cell;
    auto fill = [&](grid_info *g, bool none, long long cell) {
        if (none) {
            g->cell = TIDYLINE_NO_CELL;
            g->count = 0;
            return;
        }
        g->cell = static_cast<int>(cell);
        determine_ptr_num_int(n, g, current->first);
    };
    const bool top = !grid || row == ny - 1, left = !grid || column == 0, right = !grid || column == nx - 1;
    fill(east, right, at + 1);
    fill(north_west, top || left, at + nx - 1);
    fill(north, top, at + nx);
    fill(north_east, top || right, at + nx + 1);
}

int set_up_matrix(grid_info *current, grid_info *north_west, grid_info *north, grid_info *north_east, grid_info *east,
                  int *capacity, double **matrix, int **cluster, int_info ***pointers, int **positions, int *gathered,
                  const double *far_value)
{
    grid_info *const cells[5] = {current, north_west, north, north_east, east};
    long long total = 0;
    for (const grid_info *g : cells)
        total += g->count > 0 ? g->count : 0;
    if (*capacity <= total) {
        long long next = *capacity < 1 ? 1 : *capacity;
        while (next > 0 && next < total)
            next = doubled(next);
        // The four arrays are tried apart; one that cannot grow keeps its buffer.
        bool grown = next > 0;
        if (grown) {
            const bool m = reallocTo(matrix, next * (next - 1) / 2);
            const bool c = reallocTo(cluster, next);
            const bool p = reallocTo(pointers, next);
            const bool q = reallocTo(positions, next);
            grown = m && c && p && q;
        }
        if (!grown)
            return fail("realloc failed");
        *capacity = static_cast<int>(next);
    }
    int n = 0;
    for (const grid_info *g : cells) {
        const int_info *p = g->first;
        for (int taken = 0; taken < g->count; ++p) {
            if (p->replaced_by == TIDYLINE_NOT_REPLACED) {
                (*pointers)[n++] = const_cast<int_info *>(p);
                ++taken;
            }
        }
    }
    *gathered = n;
    std::qsort(*pointers, static_cast<size_t>(n), sizeof(int_info *), comparePointers);
    for (int i = 0; i < n; ++i) {
        (*cluster)[i] = TIDYLINE_CLUSTER_ROOT;
        (*positions)[i] = i;
    }
    int_info *const *recs = *pointers;
    for (int i = 0; i < n; ++i) {
        double *row = *matrix + rowBase(i, n);
        for (int j = i + 1; j < n; ++j) {
            const double d = pointDistance(recs[i]->point, recs[j]->point);
            row[j] = d <= recs[j]->tolerance ? d : *far_value;
        }
    }
    return TIDYLINE_OK;
}

int set_up_matrix_func(int_info *const *a, int_info *const *b)
{
    if (int c = order((*a)->tolerance, (*b)->tolerance))
        return c;
    return order((*a)->kind, (*b)->kind);
}

void find_min(const double *matrix, int gathered, int removed, int *a, int *b, const int *positions, double far_value)
{
    const int active = gathered - removed;
    double least = far_value + 1.0;
    for (int i = 0; i < active; ++i) {
        const double *row = matrix + rowBase(positions[i], gathered);
        for (int j = i + 1; j < active; ++j) {
            const double d = row[positions[j]];
            if (d < least) {
                least = d;
                *a = i;
                *b = j;
            }
        }
    }
}

int do_clustering(int *moved, grid_info *current, grid_info *north_west, grid_info *north, grid_info *north_east,
                  grid_info *east, int *capacity, double **matrix, int **cluster, int_info ***pointers, int **positions,
                  int *gathered, const double *far_value, const double *threshold)
{
    if (set_up_matrix(current, north_west, north, north_east, east, capacity, matrix, cluster, pointers, positions,
                      gathered, far_value) != TIDYLINE_OK)
        return fail("set_up_matrix failed");
    const int n = *gathered;
    double *m = *matrix;
    int *joined = *cluster;
    int *pos = *positions;
    for (int i = 0; i < n; ++i)
        joined[i] = TIDYLINE_CLUSTER_ROOT;
    int removed = 0;
    // The search starts where find_min starts.
    const bool onStack = n <= PairSearch::kRows;
    PairSearch search(m, onStack ? n : 0, *far_value + 1.0);
    for (;;) {
        // find_min writes nothing when no entry lies below its start value
        // (a far value so large that adding 1 does not change it): then there
        // is no pair to merge.
        int a = -1, b = -1;
        if (onStack) {
            int ra, rb;
            if (n - removed >= 2 && search.least(ra, rb))
                positionsOf(pos, n - removed, ra, rb, a, b);
        } else {
            find_min(m, n, removed, &a, &b, pos, *far_value);
        }
        if (n - removed < 2 || a < 0 || !(m[entry(pos[a], pos[b], n)] < *threshold))
            break;
        const int survivor = pos[a], absorbed = pos[b];
        joined[absorbed] = survivor;
        for (int c = 0; c < n - removed; ++c) {
            if (c == a || c == b)
                continue;
            double &keep = m[entryOf(survivor, pos[c], n)];
            const double other = m[entryOf(absorbed, pos[c], n)];
            if (other > keep)
                keep = other;
        }
        for (int c = b; c + 1 < n - removed; ++c)
            pos[c] = pos[c + 1];
        ++removed;
        if (onStack)
            search.merged(survivor, absorbed);
    }
    const double unit = uor();
    for (int p = n - 1; p >= 1; --p) {
        if (joined[p] == TIDYLINE_CLUSTER_ROOT)
            continue;
        int r = p;
        while (joined[r] != TIDYLINE_CLUSTER_ROOT)
            r = joined[r]; // members always point to a lower number
        int_info &R = *(*pointers)[r];
        int_info &X = *(*pointers)[p];
        if (R.cell == current->cell) {
            if (pointDistance(X.point, R.point) > unit)
                ++*moved;
        } else if (X.cell == current->cell) {
            const double d = pointDistance(R.point, X.point);
            if (X.tolerance - d < R.tolerance)
                R.tolerance = X.tolerance - d;
            if (d > unit)
                ++*moved;
        } else {
            continue;
        }
        X.replaced_by = R.index;
        X.point = R.point;
        X.merged = 1;
        R.merged = 1;
    }
    return TIDYLINE_OK;
}

} // extern "C"
