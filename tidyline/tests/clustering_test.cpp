// The clustering grid and the complete-linkage clustering of a cell with its
// forward neighbours.
#include "tidyline/tests/support.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

namespace tidyline::test {
namespace {

using TidylineClustering = HostTest;

// The four arrays of the pair-distance matrix, sized for capacity records.
struct Matrix {
    explicit Matrix(int c) : capacity(c), matrix(std::max(1, c * (c - 1) / 2)), cluster(c), pointers(c), positions(c) {}
    int setUp(grid_info *g, double far)
    {
        return set_up_matrix(&g[0], &g[1], &g[2], &g[3], &g[4], &capacity, &matrix.buf, &cluster.buf, &pointers.buf,
                             &positions.buf, &gathered, &far);
    }
    int run(int &moved, grid_info *g, double far, double threshold)
    {
        return do_clustering(&moved, &g[0], &g[1], &g[2], &g[3], &g[4], &capacity, &matrix.buf, &cluster.buf,
                             &pointers.buf, &positions.buf, &gathered, &far, &threshold);
    }
    // Entry (i, j) of the gathered records, either order.
    double &at(int i, int j)
    {
        const int lo = std::min(i, j), hi = std::max(i, j);
        return matrix.buf[lo * gathered + hi - (lo + 1) * (lo + 2) / 2];
    }
    double entry(int i, int j) { return at(i, j); }

    int capacity;
    Triple<double> matrix;
    Triple<int> cluster;
    Triple<int_info *> pointers;
    Triple<int> positions;
    int gathered = 0;
};

// The current cell holding records[0..n) and four empty neighbours.
void oneCell(grid_info *g, int_info *records, int n, int cell = 0)
{
    g[0] = {cell, records, n};
    for (int i = 1; i < 5; ++i)
        g[i] = {TIDYLINE_NO_CELL, records, 0};
}

// Records in the list order of map_int: index equal to position.
std::vector<int_info> numbered(std::vector<int_info> records)
{
    for (size_t i = 0; i < records.size(); ++i)
        records[i].index = static_cast<int>(i);
    return records;
}

// The records a caller finds by visiting every cell of map_int's grid in turn.
int recordsFoundByWalking(std::vector<int_info> &records, int nx, int ny)
{
    const int n = static_cast<int>(records.size());
    int found = 0;
    grid_info g[5] = {{0, records.data(), 0}, {}, {}, {}, {}};
    for (long long cell = 0; cell < static_cast<long long>(nx) * ny; ++cell) {
        g[0].cell = static_cast<int>(cell);
        determine_grids(n, nx, ny, &g[0], &g[1], &g[2], &g[3], &g[4]);
        found += g[0].count;
    }
    return found;
}

TEST_F(TidylineClustering, MapIntWithNoRecordsOnlyWidensTheBox)
{
    double box[4] = {1, 2, 3, 4}, w = 0;
    int nx = 9, ny = 9;
    map_int(0, box, nullptr, 0.5, &w, &nx, &ny);
    EXPECT_EQ(nx, 0);
    EXPECT_EQ(ny, 0);
    EXPECT_EQ(w, 0.5);
    EXPECT_EQ(box[0], 0.5);
    EXPECT_EQ(box[1], 1.5);
    EXPECT_EQ(box[2], 3.5);
    EXPECT_EQ(box[3], 4.5);
}

TEST_F(TidylineClustering, MapIntSizesTheGridAndSortsTheRecords)
{
    {
        SCOPED_TRACE("one record, no margin");
        int_info r = record(7, 8);
        r.cell = 99;
        double box[4], w;
        int nx, ny;
        map_int(1, box, &r, 0, &w, &nx, &ny);
        EXPECT_EQ(w, std::sqrt(1e-7));
        EXPECT_EQ(nx, 1);
        EXPECT_EQ(ny, 1);
        EXPECT_EQ(r.cell, 0);
        EXPECT_EQ(r.index, 0);
    }
    std::vector<int_info> rs = {record(10, 10, 1, 0.5), record(0, 10),        record(10, 0),
                                record(0, 0, 1, 0.7),   record(0, 0, 1, 0.2), record(0, 0.5)};
    double box[4], w;
    int nx, ny;
    map_int(static_cast<int>(rs.size()), box, rs.data(), 1, &w, &nx, &ny);
    EXPECT_EQ(box[0], -1);
    EXPECT_EQ(box[3], 11);
    EXPECT_EQ(w, std::sqrt(12.0 * 12.0 / 6 + 1e-7));
    EXPECT_EQ(nx, 3);
    EXPECT_EQ(ny, 3);
    struct Want {
        int cell;
        double x, y, tol;
    };
    const Want want[] = {{0, 0, 0, 0.2},  {0, 0, 0, 0.7},  {0, 0, 0.5, 0.5},
                         {2, 10, 0, 0.5}, {6, 0, 10, 0.5}, {8, 10, 10, 0.5}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const int_info &r = rs[static_cast<size_t>(i)];
        EXPECT_EQ(r.index, i);
        EXPECT_EQ(r.cell, want[i].cell);
        EXPECT_EQ(r.point.x, want[i].x);
        EXPECT_EQ(r.point.y, want[i].y);
        EXPECT_EQ(r.tolerance, want[i].tol);
    }
}

// Points on one line with no margin: the formula's cell width bottoms out at
// sqrt(1e-7), which would make billions of cells for a caller to visit. The
// grid is bounded by the record count instead, and every record still lies in
// a cell that a walk over the grid finds.
TEST_F(TidylineClustering, MapIntGridOnOneLineIsBoundedByTheRecords)
{
    struct Case {
        const char *name;
        std::vector<int_info> records;
    };
    std::vector<int_info> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(record(i * 997.0, 5));
    const Case cases[] = {
        {"two records 1e6 apart on a row", {record(1e6, 0), record(0, 0)}},
        {"two records on a column", {record(3, -2e5), record(3, 4e5)}},
        {"a thousand records on a row", many},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int_info> rs = c.records;
        const int n = static_cast<int>(rs.size());
        double box[4], w;
        int nx = 0, ny = 0;
        map_int(n, box, rs.data(), 0, &w, &nx, &ny);
        const long long cells = static_cast<long long>(nx) * ny;
        EXPECT_LE(cells, std::max(64LL * n, 4096LL));
        EXPECT_GE(cells, 1);
        EXPECT_EQ(recordsFoundByWalking(rs, nx, ny), n);
    }
    // A grid the formula sizes sanely keeps the formula's width: a thin strip
    // of records (5 by 1000 map units, 500 records) has 1,000 cells or so.
    std::vector<int_info> strip;
    for (int i = 0; i < 500; ++i)
        strip.push_back(record(i * 2.0, (i % 5) * 0.25));
    double box[4], w;
    int nx = 0, ny = 0;
    map_int(500, box, strip.data(), 0, &w, &nx, &ny);
    EXPECT_EQ(w, std::sqrt((box[3] - box[1]) * (box[2] - box[0]) / 500 + 1e-7));
}

// Whatever the points and the margin, a grid over records has a column and a
// row at least, every record's cell lies in it, and every cell can be visited.
TEST_F(TidylineClustering, MapIntGridIsNeverEmpty)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        std::vector<int_info> records;
        double margin;
    };
    const Case cases[] = {
        {"rows beyond the range of doubles", {record(0, 1e308), record(0, -1e308)}, 0},
        {"columns beyond the range of doubles", {record(1e308, 0), record(-1e308, 0)}, 1},
        {"no coordinate a number", {record(nan, nan), record(nan, nan)}, 0.5},
        {"the first coordinate not a number", {record(nan, nan), record(1, 1), record(2, 2)}, 0.5},
        {"infinite coordinates", {record(inf, 0), record(0, -inf)}, 0},
        {"negative margin over close points", {record(0, 0), record(0.5, 0.5)}, -1},
        {"negative margin over spread points", {record(0, 0), record(10, 0), record(0, 10), record(10, 10)}, -1},
        {"margin not a number", {record(0, 0), record(3, 4)}, nan},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int_info> rs = c.records;
        const int n = static_cast<int>(rs.size());
        double box[4], w;
        int nx = 0, ny = 0;
        map_int(n, box, rs.data(), c.margin, &w, &nx, &ny);
        ASSERT_GE(nx, 1);
        ASSERT_GE(ny, 1);
        const long long cells = static_cast<long long>(nx) * ny;
        ASSERT_LE(cells, 1000);
        for (const int_info &r : rs) {
            EXPECT_GE(r.cell, 0);
            EXPECT_LT(r.cell, cells);
        }
        // Every record is found in its cell by walking the grid.
        EXPECT_EQ(recordsFoundByWalking(rs, nx, ny), n);
    }
}

TEST_F(TidylineClustering, DetermineGridsWithoutColumnsOrRowsHasNoNeighbours)
{
    std::vector<int_info> rs = numbered({record(0, 0), record(1, 1)});
    for (const auto &[nx, ny] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{0, 0}, std::pair{-1, 3}}) {
        SCOPED_TRACE(testing::Message() << nx << " x " << ny);
        grid_info g[5] = {{0, rs.data(), 0}, {}, {}, {}, {}};
        determine_grids(2, nx, ny, &g[0], &g[1], &g[2], &g[3], &g[4]);
        EXPECT_EQ(g[0].count, 2);
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(g[i].cell, TIDYLINE_NO_CELL) << i;
    }
    // INT_MIN / -1 would trap as well.
    grid_info g[5] = {{std::numeric_limits<int>::min(), rs.data(), 0}, {}, {}, {}, {}};
    determine_grids(2, -1, 1, &g[0], &g[1], &g[2], &g[3], &g[4]);
    EXPECT_EQ(g[0].count, 0);
}

TEST_F(TidylineClustering, SortOrders)
{
    int_info a = record(1, 1, 4, 0.5), b = a;
    EXPECT_EQ(int_info_sort_func(&a, &b), 0);
    b.cell = 1;
    EXPECT_EQ(int_info_sort_func(&a, &b), -1);
    b = a;
    b.point.x = 0;
    EXPECT_EQ(int_info_sort_func(&a, &b), 1);
    b = a;
    b.point.y = 2;
    EXPECT_EQ(int_info_sort_func(&a, &b), -1);
    b = a;
    b.tolerance = 0.4;
    EXPECT_EQ(int_info_sort_func(&a, &b), 1);
    b = a;
    b.kind = 1; // not part of the grid order
    EXPECT_EQ(int_info_sort_func(&a, &b), 0);

    int_info c = record(0, 0, 4, 0.5), d = record(9, 9, 1, 0.5);
    int_info *pc = &c, *pd = &d;
    EXPECT_EQ(set_up_matrix_func(&pc, &pd), 1); // same tolerance: kind decides
    d.tolerance = 0.6;
    EXPECT_EQ(set_up_matrix_func(&pc, &pd), -1);
    d = c;
    EXPECT_EQ(set_up_matrix_func(&pc, &pd), 0);
}

TEST_F(TidylineClustering, GridCellsAndNeighbours)
{
    // A 3 x 3 grid; records of cells 4 (one replaced), 5, 7 and 7.
    std::vector<int_info> rs =
        numbered({record(0, 0), record(0, 0), record(0, 0), record(0, 0), record(0, 0), record(0, 0)});
    const int cells[] = {1, 4, 4, 5, 7, 7};
    for (size_t i = 0; i < rs.size(); ++i)
        rs[i].cell = cells[i];
    rs[2].replaced_by = 0;
    const int n = static_cast<int>(rs.size());
    struct Case {
        int current;
        int east, northWest, north, northEast;
        int counts[5];
    };
    const Case cases[] = {
        {4, 5, 6, 7, 8, {1, 0, 2, 0, 1}},
        {7, 8, TIDYLINE_NO_CELL, TIDYLINE_NO_CELL, TIDYLINE_NO_CELL, {2, 0, 0, 0, 0}},
        {5, TIDYLINE_NO_CELL, 7, 8, TIDYLINE_NO_CELL, {1, 2, 0, 0, 0}},
        {3, 4, TIDYLINE_NO_CELL, 6, 7, {0, 0, 0, 2, 1}},
        {8, TIDYLINE_NO_CELL, TIDYLINE_NO_CELL, TIDYLINE_NO_CELL, TIDYLINE_NO_CELL, {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current);
        grid_info g[5] = {{c.current, rs.data(), -1}, {}, {}, {}, {}};
        determine_grids(n, 3, 3, &g[0], &g[1], &g[2], &g[3], &g[4]);
        EXPECT_EQ(g[4].cell, c.east);
        EXPECT_EQ(g[1].cell, c.northWest);
        EXPECT_EQ(g[2].cell, c.north);
        EXPECT_EQ(g[3].cell, c.northEast);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(g[i].count, c.counts[i]) << i;
        if (c.current == 4) {
            EXPECT_EQ(g[0].first, &rs[1]);
            EXPECT_EQ(g[4].first, &rs[3]);
            EXPECT_EQ(g[2].first, &rs[4]);
            EXPECT_EQ(g[1].first, &rs[4]); // cell 6 is empty: first is the next cell's record
        }
        if (c.current == 8) {
            EXPECT_EQ(g[0].first, rs.data()); // past the last record: first stays
        }
    }
}

TEST_F(TidylineClustering, MatrixOfTheGatheredRecords)
{
    std::vector<int_info> rs = numbered({record(0, 0, 4, 0.5), record(0.4, 0, 1, 0.5), record(0.8, 0, 5, 0.5),
                                         record(5, 0, 2, 0.3), record(0, 0.1, 2, 0.5)});
    rs[4].replaced_by = 0; // not gathered
    grid_info g[5];
    oneCell(g, rs.data(), 4);
    g[0].count = 3;
    g[1] = {1, &rs[3], 1};
    Matrix m(2);
    ASSERT_EQ(m.setUp(g, 99), TIDYLINE_OK);
    EXPECT_EQ(m.capacity, 4);
    EXPECT_EQ(m.gathered, 4);
    // Ascending tolerance, then kind.
    const int_info *order[] = {&rs[3], &rs[1], &rs[0], &rs[2]};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.pointers[i], order[i]) << i;
        EXPECT_EQ(m.cluster[i], TIDYLINE_CLUSTER_ROOT);
        EXPECT_EQ(m.positions[i], i);
    }
    EXPECT_EQ(m.entry(0, 1), 99); // 4.6 apart
    EXPECT_DOUBLE_EQ(m.entry(1, 2), 0.4);
    EXPECT_DOUBLE_EQ(m.entry(1, 3), 0.4);
    EXPECT_EQ(m.entry(2, 3), 99); // 0.8 apart
    EXPECT_EQ(host_realloc_count(), 4);

    host_reset();
    Matrix more(8);
    ASSERT_EQ(more.setUp(g, 99), TIDYLINE_OK);
    EXPECT_EQ(more.capacity, 8);
    EXPECT_EQ(host_realloc_count(), 0); // room enough: nothing reallocated
}

TEST_F(TidylineClustering, MatrixCapacityOfZeroGrows)
{
    std::vector<int_info> rs = numbered({record(0, 0), record(0.1, 0), record(0.2, 0)});
    grid_info g[5];
    oneCell(g, rs.data(), 3);
    Matrix m(0);
    ASSERT_EQ(m.setUp(g, 99), TIDYLINE_OK);
    EXPECT_EQ(m.capacity, 4);
    EXPECT_EQ(m.gathered, 3);
}

TEST_F(TidylineClustering, MatrixGrowthFailures)
{
    std::vector<int_info> rs = numbered({record(0, 0), record(1, 0), record(2, 0)});
    grid_info g[5];
    oneCell(g, rs.data(), 3);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        host_reset();
        Matrix m(2);
        host_fail_realloc(k);
        int moved = 0;
        EXPECT_EQ(m.run(moved, g, 99, 0.5), TIDYLINE_FAIL);
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(m.capacity, 2);
        EXPECT_EQ(shownTexts(), (std::vector<std::string>{"realloc failed", "set_up_matrix failed"}));
        for (const int_info &r : rs)
            EXPECT_EQ(r.replaced_by, TIDYLINE_NOT_REPLACED);
    }
}

TEST_F(TidylineClustering, MatrixSizeBeyondThirtyTwoBitsIsAFailureNotAnOverflow)
{
    // 40,000 records would need a capacity of 65,536 and a matrix of
    // 65,536 x 65,535 / 2 doubles: 17,179,607,040 bytes.
    int_info dummy = record(0, 0);
    grid_info g[5] = {{0, &dummy, 10000}, {1, &dummy, 10000}, {2, &dummy, 10000}, {3, &dummy, 10000}, {4, &dummy, 0}};
    Matrix m(1);
    if (sizeof(void *) > 4)
        host_fail_realloc(1); // do not really ask for 17 GB
    EXPECT_EQ(m.setUp(g, 99), TIDYLINE_FAIL);
    EXPECT_EQ(m.capacity, 1);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"realloc failed"});
    if (sizeof(void *) > 4) {
        EXPECT_EQ(static_cast<unsigned long long>(host_realloc_size(0)), 17179607040ULL);
    } else {
        for (int i = 0; i < host_realloc_count(); ++i)
            EXPECT_EQ(host_realloc_size(i), 65536u * 4u); // the matrix is never asked for
    }
}

TEST_F(TidylineClustering, CompleteLinkageInOneCell)
{
    // Three records 0.4 apart: the true intersection sorts first, the start
    // node joins it, the end node stays alone (0.8 from the start node).
    std::vector<int_info> rs = numbered({record(0, 0, 4, 0.5), record(0.4, 0, 1, 0.5), record(0.8, 0, 5, 0.5)});
    grid_info g[5];
    oneCell(g, rs.data(), 3);
    Matrix m(4);
    int moved = 0;
    ASSERT_EQ(m.run(moved, g, 99, 0.5), TIDYLINE_OK);
    EXPECT_EQ(rs[0].replaced_by, 1);
    EXPECT_EQ(rs[0].point.x, 0.4);
    EXPECT_EQ(rs[0].merged, 1);
    EXPECT_EQ(rs[1].replaced_by, TIDYLINE_NOT_REPLACED);
    EXPECT_EQ(rs[1].merged, 1);
    EXPECT_EQ(rs[2].replaced_by, TIDYLINE_NOT_REPLACED);
    EXPECT_EQ(rs[2].merged, 0);
    EXPECT_EQ(rs[2].point.x, 0.8);
    EXPECT_EQ(moved, 1);
}

TEST_F(TidylineClustering, JoiningARootInANeighbourCell)
{
    host_set_working_units(1000, 1);
    struct Case {
        const char *name;
        double memberTolerance, distance, rootToleranceAfter;
        int moved;
    };
    const Case cases[] = {
        {"tolerance lowered", 0.4, 0.2, 0.4 - 0.2, 1},
        {"tolerance kept", 0.45, 0.1, 0.3, 1},
        {"a move of one UOR is not counted", 0.4, 0.001, 0.3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int_info> rs = numbered({record(0, 0, 4, c.memberTolerance), record(c.distance, 0, 1, 0.3)});
        rs[1].cell = 1;
        grid_info g[5];
        oneCell(g, rs.data(), 1);
        g[4] = {1, &rs[1], 1};
        Matrix m(4);
        int moved = 0;
        ASSERT_EQ(m.run(moved, g, 99, 0.5), TIDYLINE_OK);
        EXPECT_EQ(rs[0].replaced_by, 1);
        EXPECT_EQ(rs[0].point.x, c.distance);
        EXPECT_EQ(rs[0].merged, 1);
        EXPECT_EQ(rs[1].merged, 1);
        EXPECT_DOUBLE_EQ(rs[1].tolerance, c.rootToleranceAfter);
        EXPECT_EQ(moved, c.moved);
    }
    // Root and member both outside the current cell: nothing is written.
    std::vector<int_info> rs = numbered({record(0, 0, 4, 0.4), record(0.2, 0, 1, 0.3)});
    rs[0].cell = 2;
    rs[1].cell = 1;
    grid_info g[5];
    oneCell(g, rs.data(), 0);
    g[4] = {1, &rs[1], 1};
    g[2] = {2, &rs[0], 1};
    Matrix m(4);
    int moved = 0;
    ASSERT_EQ(m.run(moved, g, 99, 0.5), TIDYLINE_OK);
    EXPECT_EQ(rs[0].replaced_by, TIDYLINE_NOT_REPLACED);
    EXPECT_EQ(rs[0].merged, 0);
}

TEST_F(TidylineClustering, FindMin)
{
    // Positions 0..3 over a 4-record triangle: entries (0,1)=3 (0,2)=1 (0,3)=2
    // (1,2)=1 (1,3)=5 (2,3)=4.
    const double matrix[6] = {3, 1, 2, 1, 5, 4};
    const int positions[4] = {0, 1, 2, 3};
    int a = -1, b = -1;
    find_min(matrix, 4, 0, &a, &b, positions, 10);
    EXPECT_EQ(a, 0); // the first of the two smallest
    EXPECT_EQ(b, 2);
    const int fewer[4] = {1, 3, 0, 0};
    find_min(matrix, 4, 2, &a, &b, fewer, 10);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    a = b = -7;
    find_min(matrix, 4, 3, &a, &b, positions, 10);
    EXPECT_EQ(a, -7); // one position left: nothing written
    find_min(matrix, 4, 0, &a, &b, positions, -0.5);
    EXPECT_EQ(a, -7); // nothing below the far value + 1
}

TEST_F(TidylineClustering, NoPairFoundStopsTheClustering)
{
    // After the first merge only a far pair is left; with a far value so large
    // that adding 1 does not change it, find_min finds nothing. The records
    // must not be merged on the indexes of the merge before.
    const double far = 1e300;
    std::vector<int_info> rs = numbered({record(0, 0, 1, 0.5), record(0.1, 0, 2, 0.5), record(3, 0, 4, 0.5)});
    grid_info g[5];
    oneCell(g, rs.data(), 3);
    Matrix m(4);
    int moved = 0;
    ASSERT_EQ(m.run(moved, g, far, std::numeric_limits<double>::infinity()), TIDYLINE_OK);
    EXPECT_EQ(rs[1].replaced_by, 0);
    EXPECT_EQ(rs[2].replaced_by, TIDYLINE_NOT_REPLACED);
    EXPECT_EQ(rs[2].point.x, 3);
    EXPECT_EQ(rs[2].merged, 0);
}

// The merge loop as written, with find_min rescanning after every merge: the
// clusters it builds are what do_clustering must build.
std::vector<int> clustersByFindMin(std::vector<int_info> records, double far, double threshold)
{
    grid_info g[5];
    oneCell(g, records.data(), static_cast<int>(records.size()));
    Matrix m(2);
    EXPECT_EQ(m.setUp(g, far), TIDYLINE_OK);
    const int n = m.gathered;
    int removed = 0;
    for (;;) {
        int a = -1, b = -1;
        find_min(m.matrix.buf, n, removed, &a, &b, m.positions.buf, far);
        if (n - removed < 2 || a < 0 || !(m.entry(m.positions[a], m.positions[b]) < threshold))
            break;
        const int s = m.positions[a], x = m.positions[b];
        m.cluster[x] = s;
        for (int c = 0; c < n - removed; ++c) {
            const int o = m.positions[c];
            if (c == a || c == b)
                continue;
            m.at(s, o) = std::max(m.at(s, o), m.at(x, o));
        }
        std::copy(m.positions.buf + b + 1, m.positions.buf + n - removed, m.positions.buf + b);
        ++removed;
    }
    return std::vector<int>(m.cluster.buf, m.cluster.buf + n);
}

TEST_F(TidylineClustering, MergesAsFindMinWouldPickThem)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> lattice(0, 6), kind(1, 5), pick(0, 2);
    const double tolerances[3] = {0.2, 0.3, 0.5};
    for (int n : {2, 3, 5, 8, 13, 21, 34, 60, 96, 97, 130}) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(testing::Message() << n << " records, round " << round);
            std::vector<int_info> rs;
            for (int i = 0; i < n; ++i)
                rs.push_back(record(0.1 * lattice(rng), 0.1 * lattice(rng), kind(rng), tolerances[pick(rng)]));
            rs = numbered(rs);
            const double threshold = round % 2 ? 0.35 : std::numeric_limits<double>::infinity();
            const std::vector<int> expected = clustersByFindMin(rs, 99, threshold);
            grid_info g[5];
            oneCell(g, rs.data(), n);
            Matrix m(2);
            int moved = 0;
            ASSERT_EQ(m.run(moved, g, 99, threshold), TIDYLINE_OK);
            EXPECT_EQ(std::vector<int>(m.cluster.buf, m.cluster.buf + n), expected);
        }
    }
}

} // namespace
} // namespace tidyline::test
