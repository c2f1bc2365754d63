// Segments and cells: crossings, undershoots and overshoots within tolerance,
// exact mode, short vectors, and the chains of texts a failed append shows.
#include "tidyline/tests/support.h"

#include <cmath>
#include <functional>

namespace tidyline::test {
namespace {

using TidylineSegments = HostTest;

// Passes count, capacity and buffer by address, so the library can append to r and, through
// &r.buf, hand back a different buffer.
int pair(int mode, int option, int level, const vec_info &a, const vec_info &b, Records &r)
{
    return fuzzy_int(mode, option, level, &a, &b, &r.count, &r.capacity, &r.buf);
}

::testing::AssertionResult hasRecord(const Records &r, int element, int kind, tl_point p, double displacement = -1)
{
    // Looks only at the first count records; the point must match exactly, and displacement is
    // compared within 1e-12 only when one is given, since the default -1 turns that check off.
    for (int i = 0; i < r.count; ++i) {
        const int_info &x = r.buf[i];
        if (x.element == element && x.kind == kind && x.point.x == p.x && x.point.y == p.y &&
            (displacement < 0 || std::fabs(x.displacement - displacement) < 1e-12))
            return ::testing::AssertionSuccess();
    }
    // The message names what was sought and the record count, which shows when a record came out
    // with another kind, point or element.
    return ::testing::AssertionFailure() << "no kind-" << kind << " record on element " << element << " at (" << p.x
                                         << ", " << p.y << ") among " << r.count;
}

TEST_F(TidylineSegments, CalcIntPoint)
{
    host_set_working_units(1000, 1); // 1 UOR = 0.001
    struct Case {
        const char *name;
        vec_info a, b;
        bool found;
        tl_point p;
    };
    // Crossings count only inside both segments; a touch at either one's end is none. Within one
    // UOR of an endpoint the point snaps to it, A's start tried first, so in the second snap case
    // A's start (0.0005 away) beats B's start (0.0003 away). At 0.0011 the crossing is beyond a
    // UOR and kept as computed.
    const Case cases[] = {
        {"interiors cross", segment(0, 0, 10, 0), segment(4, -2, 4, 3), true, {4, 0}},
        {"parallel", segment(0, 0, 10, 0), segment(0, 1, 10, 1), false, {}},
        {"collinear", segment(0, 0, 10, 0), segment(5, 0, 15, 0), false, {}},
        {"crossing on an end", segment(0, 0, 10, 0), segment(10, -1, 10, 1), false, {}},
        {"crossing on the other's end", segment(0, 0, 10, 0), segment(3, 0, 3, 4), false, {}},
        {"snapped onto A's start", segment(0, 0, 10, 0), segment(0.0004, -1, 0.0004, 1), true, {0, 0}},
        // Nearer to B's start, but A's start is tried first.
        {"A's start first", segment(0, 0, 10, 0), segment(0.0005, -0.0003, 0.0005, 5), true, {0, 0}},
        {"snapped onto B's end", segment(0, 0, 10, 0), segment(6, -3, 6, 0.0002), true, {6, 0.0002}},
        {"just over a UOR away", segment(0, 0, 10, 0), segment(0.0011, -1, 0.0011, 1), true, {0.0011, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded with a value no case expects, so a found point left unwritten would fail; on
        // failure the point is not checked.
        tl_point p{-7, -7};
        EXPECT_EQ(calc_int_point(&c.a, &c.b, &p), c.found ? TIDYLINE_OK : TIDYLINE_FAIL);
        if (c.found) {
            EXPECT_DOUBLE_EQ(p.x, c.p.x);
            EXPECT_DOUBLE_EQ(p.y, c.p.y);
        }
    }
}

TEST_F(TidylineSegments, CrossingsByModeOptionAndLevel)
{
    // They cross at (4,0) inside both: 4 along A from (0,0) and 3 along B from (4,-3).
    const vec_info a = segment(0, 0, 10, 0, 0.5, 1), b = segment(4, -3, 4, 5, 0.5, 2);
    struct Case {
        int mode, option, level, records;
    };
    // Each case is mode, option, level and record count: mode 0 at option and level 0 reports the
    // crossing, mode 1 at 0 and 0 does not, raising option or level to 1 brings it back, and
    // option 2 at level 5 gives none.
    const Case cases[] = {{0, 0, 0, 2}, {1, 0, 0, 0}, {1, 1, 0, 2}, {1, 0, 1, 2}, {1, 2, 5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " option " << c.option << " level " << c.level);
        Records r;
        ASSERT_EQ(pair(c.mode, c.option, c.level, a, b, r), TIDYLINE_OK);
        ASSERT_EQ(r.count, c.records);
        // The first record measures along A and the second along B.
        if (c.records == 2) {
            EXPECT_TRUE(hasRecord(r, 1, TIDYLINE_TRUE_INT, {4, 0}));
            EXPECT_TRUE(hasRecord(r, 2, TIDYLINE_TRUE_INT, {4, 0}));
            EXPECT_EQ(r[0].along, 4); // distance from each one's start
            EXPECT_EQ(r[1].along, 3);
        }
    }
}

TEST_F(TidylineSegments, UndershootAndOvershootWithinTolerance)
{
    const vec_info street = segment(0, 0, 10, 0, 0.5, 1);
    {
        SCOPED_TRACE("stops 0.4 short");
        Records r;
        // The start sits 0.4 above the street's inside: it keeps its start-node kind with
        // displacement 0, and the street gets a projected foot at (5,0) carrying the 0.4 gap.
        ASSERT_EQ(pair(1, 0, 0, segment(5, 0.4, 5, 8, 0.5, 2), street, r), TIDYLINE_OK);
        ASSERT_EQ(r.count, 2);
        EXPECT_TRUE(hasRecord(r, 2, TIDYLINE_START_NODE, {5, 0.4}, 0));
        EXPECT_TRUE(hasRecord(r, 1, TIDYLINE_PROJECTED, {5, 0}, 0.4));
    }
    {
        SCOPED_TRACE("runs 0.3 past");
        Records r;
        // The end is 0.3 past the street; the foot is again (5,0), its displacement unchecked.
        ASSERT_EQ(pair(1, 0, 0, segment(5, 8, 5, -0.3, 0.5, 2), street, r), TIDYLINE_OK);
        ASSERT_EQ(r.count, 2);
        EXPECT_TRUE(hasRecord(r, 2, TIDYLINE_END_NODE, {5, -0.3}, 0));
        EXPECT_TRUE(hasRecord(r, 1, TIDYLINE_PROJECTED, {5, 0}));
    }
    {
        SCOPED_TRACE("beside the extension, within tolerance of the end");
        Records r;
        // (10.2,0.3) lies beyond the street's end, about 0.36 from (10,0), inside 0.5, so the
        // street's record is its end node rather than a projection.
        ASSERT_EQ(pair(1, 0, 0, segment(10.2, 0.3, 10.2, 8, 0.5, 2), street, r), TIDYLINE_OK);
        EXPECT_TRUE(hasRecord(r, 2, TIDYLINE_START_NODE, {10.2, 0.3}));
        EXPECT_TRUE(hasRecord(r, 1, TIDYLINE_END_NODE, {10, 0}));
        EXPECT_EQ(r.count, 2);
    }
    {
        SCOPED_TRACE("just beyond the tolerance");
        Records r;
        // 0.5000001 exceeds the 0.5 tolerance by 1e-7, and neither side gets a record.
        ASSERT_EQ(pair(1, 0, 0, segment(5, 0.5000001, 5, 8, 0.5, 2), street, r), TIDYLINE_OK);
        EXPECT_EQ(r.count, 0);
    }
    {
        SCOPED_TRACE("tolerance of 1e-7 or less");
        Records r;
        // The vectors touch at (5,0), yet with both tolerances at 1e-7 mode 1 reports nothing.
        ASSERT_EQ(pair(1, 0, 0, segment(5, 0, 5, 8, 1e-7, 2), segment(0, 0, 10, 0, 1e-7, 1), r), TIDYLINE_OK);
        EXPECT_EQ(r.count, 0);
    }
}

TEST_F(TidylineSegments, CheckPointInExactMode)
{
    host_set_working_units(1000, 1);
    const vec_info street = segment(0, 0, 10, 0, 0.5, 1);
    Records r;
    // near is 0.0005 from the street, inside one UOR of 0.001; far is 0.002 away, still well
    // inside its own 0.5 tolerance.
    const vec_info near = segment(5, 0.0005, 5, 8, 0.5, 2), far = segment(5, 0.002, 5, 8, 0.5, 3);
    // Both calls append to the same r, so the count checked below is their total and far adds
    // nothing.
    ASSERT_EQ(check_point(0, 0, &near, &street, 0, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
    ASSERT_EQ(check_point(0, 0, &far, &street, 0, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
    ASSERT_EQ(r.count, 2); // the tolerance is one UOR at most
    // In exact mode near's start comes back as a true intersection, not a start node, and the
    // street gets a projected foot.
    EXPECT_TRUE(hasRecord(r, 2, TIDYLINE_TRUE_INT, {5, 0.0005}));
    EXPECT_TRUE(hasRecord(r, 1, TIDYLINE_PROJECTED, {5, 0}));

    Records p;
    // A zero-length segment at (5,0), the foot of near.
    const vec_info dot = segment(5, 0, 5, 0, 0.5, 4);
    ASSERT_EQ(check_point(0, 0, &near, &dot, 0, &p.count, &p.capacity, &p.buf), TIDYLINE_OK);
    ASSERT_EQ(p.count, 1); // against a point the node keeps its kind
    EXPECT_TRUE(hasRecord(p, 2, TIDYLINE_START_NODE, {5, 0.0005}));
    // With 2 as the fifth argument the call fails, yet shows no text, unlike the append failures
    // in the chains below.
    EXPECT_EQ(check_point(0, 0, &near, &dot, 2, &p.count, &p.capacity, &p.buf), TIDYLINE_FAIL);
    EXPECT_TRUE(shownTexts().empty());
}

TEST_F(TidylineSegments, AdjacentSegmentsSkipTheirCommonVertex)
{
    // Both belong to element 1: segment 0 ends at (10,0), where segment 1 starts and runs back to
    // (1,0.3), 0.3 above segment 0's inside.
    const vec_info first = segment(0, 0, 10, 0, 0.5, 1, 0), bentBack = segment(10, 0, 1, 0.3, 0.5, 1, 1);
    // Either order yields the same records in the same order, segment 1's end node and then its
    // foot on segment 0 at x=1; nothing is recorded at the shared vertex (10,0).
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        Records r;
        ASSERT_EQ(order == 0 ? pair(1, 1, 1, first, bentBack, r) : pair(1, 1, 1, bentBack, first, r), TIDYLINE_OK);
        ASSERT_EQ(r.count, 2);
        EXPECT_EQ(r[0].segment, 1);
        EXPECT_EQ(r[0].kind, TIDYLINE_END_NODE);
        EXPECT_EQ(r[1].segment, 0);
        EXPECT_EQ(r[1].kind, TIDYLINE_PROJECTED);
        EXPECT_EQ(r[1].point.x, 1);
    }
    Records exact;
    // Exact mode reports neither the shared vertex nor the 0.3 gap.
    ASSERT_EQ(pair(0, 0, 0, first, bentBack, exact), TIDYLINE_OK);
    EXPECT_EQ(exact.count, 0);
}

TEST_F(TidylineSegments, ShortVectors)
{
    struct Case {
        const char *name;
        vec_info v;
        int records;
    };
    // The first segment is 0.5 long (a 0.3-0.4-0.5 triangle), equal to its tolerance, and gives
    // none; at 0.39 it is shorter and gives two. The radius-1 arcs span 0.4 and 0.6 radians,
    // either side of 0.5.
    const Case cases[] = {
        {"exactly as long as its tolerance", segment(0, 0, 0.3, 0.4, 0.5), 0},
        {"shorter", segment(0, 0, 0.3, 0.39, 0.5), 2},
        {"short arc", arc(0, 0, 1, 0, 0.4, 0.5), 2},
        {"long arc", arc(0, 0, 1, 0, 0.6, 0.5), 0},
        {"cell: its end node is a duplicate of its start node", cell(2, 2, 0.5), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Records r;
        ASSERT_EQ(short_vec(&c.v, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
        ASSERT_EQ(r.count, c.records);
        // Cells, which cell() builds as kind 7, give one record, so the start-then-end order is
        // checked only for segments and arcs.
        if (c.records == 2 && c.v.kind != 7) {
            EXPECT_EQ(r[0].kind, TIDYLINE_START_NODE);
            EXPECT_EQ(r[1].kind, TIDYLINE_END_NODE);
            EXPECT_EQ(r[1].point.x, c.v.end.x);
        }
    }
}

TEST_F(TidylineSegments, Cells)
{
    const vec_info road = segment(0, 0, 5, 0, 0.5, 1);
    {
        SCOPED_TRACE("cell on the segment's start, fuzzy");
        Records r;
        // The cell sits 0.1 above the road's start: it keeps its start-node kind, and the road's
        // record is its own start node, not a projection.
        ASSERT_EQ(pair(1, 0, 0, cell(0, 0.1), road, r), TIDYLINE_OK);
        ASSERT_EQ(r.count, 2); // check_point adds no duplicate
        EXPECT_TRUE(hasRecord(r, 20, TIDYLINE_START_NODE, {0, 0.1}));
        EXPECT_TRUE(hasRecord(r, 1, TIDYLINE_START_NODE, {0, 0}));
    }
    {
        SCOPED_TRACE("cell on the segment's end, segment first");
        Records r;
        // With the segment passed first, a cell 0.2 past the road's end still yields the road's
        // end node.
        ASSERT_EQ(pair(1, 0, 0, road, cell(5.2, 0), r), TIDYLINE_OK);
        EXPECT_TRUE(hasRecord(r, 1, TIDYLINE_END_NODE, {5, 0}));
    }
    {
        SCOPED_TRACE("cell beside the inside");
        Records r;
        // At 0.3 above x=2 the road gets a projected foot (2,0) carrying 0.3 as displacement.
        ASSERT_EQ(pair(1, 0, 0, cell(2, 0.3), road, r), TIDYLINE_OK);
        ASSERT_EQ(r.count, 2);
        EXPECT_TRUE(hasRecord(r, 1, TIDYLINE_PROJECTED, {2, 0}, 0.3));
    }
    {
        SCOPED_TRACE("exact mode");
        // The setting lasts to the end of the test, so the mode-0 table cases below also measure
        // against one UOR of 0.001.
        host_set_working_units(1000, 1);
        Records r;
        // 0.0005 lies inside one UOR, so both the cell and the road's start get true-intersection
        // records.
        ASSERT_EQ(pair(0, 0, 0, cell(0, 0.0005), road, r), TIDYLINE_OK);
        EXPECT_TRUE(hasRecord(r, 20, TIDYLINE_TRUE_INT, {0, 0.0005}));
        EXPECT_TRUE(hasRecord(r, 1, TIDYLINE_TRUE_INT, {0, 0}));
    }
    struct Case {
        int mode;
        double dx;
        int records, kind;
    };
    // Each case is mode, spacing, record count and the second record's kind: in mode 1, cells 0.4
    // apart meet and cells exactly 0.5 apart do not; in mode 0, 0.0009 is inside a UOR and 0.4 is
    // not.
    const Case cases[] = {
        {1, 0.4, 2, TIDYLINE_START_NODE}, {1, 0.5, 0, 0}, {0, 0.0009, 2, TIDYLINE_TRUE_INT}, {0, 0.4, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "two cells " << c.dx << " apart, mode " << c.mode);
        Records r;
        ASSERT_EQ(pair(c.mode, 0, 0, cell(1, 1, 0.5, 20), cell(1 + c.dx, 1, 0.5, 21), r), TIDYLINE_OK);
        ASSERT_EQ(r.count, c.records);
        if (c.records) {
            EXPECT_EQ(r[1].kind, c.kind);
        }
    }
}

// Runs call on a buffer whose k-th growth fails; the buffer starts full with
// `filled` unrelated records.
std::vector<std::string> chain(const std::function<int(Records &)> &call, int filled = 1, int capacity = 1)
{
    // Resets the host first so shownTexts returns only what this call shows.
    host_reset();
    Records r(capacity);
    // The unrelated records lie at (-100-i,-100), far from every vector in the cases, so none can
    // be taken for a result.
    for (int i = 0; i < filled; ++i)
        r[i] = record(-100 - i, -100);
    r.count = filled;
    // Only the first growth fails; with the buffer full, that is the call's first need for more
    // room.
    host_fail_realloc(1);
    EXPECT_EQ(call(r), TIDYLINE_FAIL);
    return shownTexts();
}

TEST_F(TidylineSegments, FailureChainsShowEachLevelsTextInnermostFirst)
{
    // Texts are compared exactly, spaces and full stops included, and they differ from level to
    // level.
    const std::string realloc = "dlmSystem_mdlRealloc failed.";
    const vec_info street = segment(0, 0, 10, 0, 0.5, 1), shortOf = segment(5, 0.4, 5, 8, 0.5, 2);
    const vec_info crossing = segment(4, -3, 4, 5, 0.5, 2), dot = segment(5, 0.3, 5, 0.3, 0.5, 3);
    const vec_info c1 = cell(0, 0.1, 0.5, 20), c2 = cell(0.1, 0, 0.5, 21);
    struct Case {
        const char *name;
        std::function<int(Records &)> call;
        int filled, capacity;
        std::vector<std::string> texts;
    };
    // In the candidate case one slot is free, so the first record fits and the failing growth
    // comes later, on a path through check_candidate that adds its own text.
    const std::vector<Case> cases = {
        {"end record",
         [&](Records &r) { return pair(1, 0, 0, shortOf, street, r); },
         1,
         1,
         {realloc, " add_int_buf1_info failed ", "check_point failed", "fuzzy_int_vec_vec() failed"}},
        {"candidate",
         [&](Records &r) { return pair(1, 0, 0, shortOf, street, r); },
         1,
         2,
         {realloc, " add_int_buf1_info failed ", "check_candidate failed", "check_point failed",
          "fuzzy_int_vec_vec() failed"}},
        {"crossing",
         [&](Records &r) { return pair(0, 0, 0, street, crossing, r); },
         1,
         1,
         {realloc, " add_int_buf1_info failed. ", "exact_intersect failed", "fuzzy_int_vec_vec() failed"}},
        {"against a point",
         [&](Records &r) { return pair(1, 0, 0, shortOf, dot, r); },
         1,
         1,
         {realloc, " add_to_buf1failed ", "check_point failed", "fuzzy_int_vec_vec() failed"}},
        {"segment and cell",
         [&](Records &r) { return pair(1, 0, 0, street, c1, r); },
         1,
         1,
         {realloc, "add_int_buf1_info failed", "fuzzy_int_cell_vec() failed"}},
        {"cell and segment, inside",
         [&](Records &r) { return pair(1, 0, 0, cell(3, 0.2), street, r); },
         1,
         1,
         {realloc, " add_int_buf1_info failed ", "check_point failed", "fuzzy_int_cell_vec() failed"}},
        {"two cells",
         [&](Records &r) { return pair(1, 0, 0, c1, c2, r); },
         1,
         1,
         {realloc, "add_int_buf1_info() failed", "fuzzy_int_cell_cell() failed"}},
        {"short vector",
         [&](Records &r) { return short_vec(&dot, &r.count, &r.capacity, &r.buf); },
         1,
         1,
         {realloc, " add_int_buf1_info failed "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chain(c.call, c.filled, c.capacity), c.texts);
    }
}

} // namespace
} // namespace tidyline::test
