// The library as the outside application drives it, over small drawings:
// every pair of a processing cell tied, short vectors, propagation, the
// clustering grid, merge chains, rounding and common points.
#include "tidyline/tests/driver.h"
#include "tidyline/tests/support.h"

#include <numbers>

namespace tidyline::test {
namespace {

using TidylineDriver = HostTest;

const int_info *find(const DriverResult &r, int element, int kind)
{
    for (const int_info &x : r.records())
        if (x.element == element && x.kind == kind)
            return &x;
    return nullptr;
}

TEST_F(TidylineDriver, UndershootIsClosed)
{
    // The side street stops 0.3 short of the main street.
    const std::vector<vec_info> drawing = {segment(0, 0, 10, 0, 0.5, 1), segment(5, 0.3, 5, 8, 0.5, 2)};
    for (double cellSize : {100.0, 3.0}) {
        SCOPED_TRACE(cellSize);
        const DriverResult r = Driver(drawing, {.cellSize = cellSize}).run();
        ASSERT_TRUE(r.ok);
        const int_info *node = find(r, 2, TIDYLINE_START_NODE);
        const int_info *foot = find(r, 1, TIDYLINE_PROJECTED);
        ASSERT_TRUE(node && foot);
        EXPECT_EQ(node->point.x, 5);
        EXPECT_EQ(node->point.y, 0);
        EXPECT_EQ(foot->point.y, 0);
        EXPECT_EQ(node->replaced_by, foot->index);
        EXPECT_EQ(r.moved, 1);
        EXPECT_EQ(r.records().size(), 2u); // each record once, whatever the cells
    }
}

TEST_F(TidylineDriver, OvershootIsTrimmed)
{
    const std::vector<vec_info> drawing = {segment(0, 0, 10, 0, 0.5, 1), segment(5, -0.3, 5, 8, 0.5, 2)};
    for (int option : {0, 1}) {
        SCOPED_TRACE(option);
        const DriverResult r = Driver(drawing, {.option = option}).run();
        ASSERT_TRUE(r.ok);
        const int_info *node = find(r, 2, TIDYLINE_START_NODE);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->point.x, 5);
        EXPECT_EQ(node->point.y, 0);
        // Without crossings the main street's foot propagates onto the side
        // street (kind 3); with them, the crossing on the side street stands
        // in its place.
        EXPECT_EQ(r.records().size(), option == 1 ? 4u : 3u);
        EXPECT_EQ(find(r, 2, TIDYLINE_PROPAGATED) != nullptr, option == 0);
        int marked = 0;
        for (const int_info &x : r.records()) {
            EXPECT_EQ(x.point.y, 0);
            marked += x.merged;
        }
        EXPECT_EQ(marked, 3); // one mark per place and vector
        EXPECT_EQ(node->merged, 1);
    }
}

TEST_F(TidylineDriver, GapBetweenTwoArcsIsClosed)
{
    const std::vector<vec_info> drawing = {arc(0, 0, 5, 1.0, 1.2, 0.5, 10), arc(0, 10.2, 5, 4.0, 1.4, 0.5, 11)};
    const DriverResult r = Driver(drawing, {}).run();
    ASSERT_TRUE(r.ok);
    const int_info *a = find(r, 10, TIDYLINE_PROJECTED);
    const int_info *b = find(r, 11, TIDYLINE_PROJECTED);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->point.x, b->point.x);
    EXPECT_EQ(a->point.y, b->point.y);
    EXPECT_TRUE(a->point.y == 5 || a->point.y == 5.2) << a->point.y; // rounded onto one of the two
}

TEST_F(TidylineDriver, RoundedToWholeUors)
{
    host_set_working_units(100, 1);
    const std::vector<vec_info> drawing = {segment(0, 0, 10, 0, 0.5, 1), segment(5.004, -0.3, 5.004, 8, 0.5, 2)};
    const DriverResult r = Driver(drawing, {.option = 0}).run();
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.records().size(), 3u);
    for (const int_info &x : r.records()) {
        EXPECT_EQ(x.point.x, 5) << x.element << " " << x.kind;
        EXPECT_EQ(x.point.y, 0) << x.element << " " << x.kind;
    }
}

} // namespace
} // namespace tidyline::test
