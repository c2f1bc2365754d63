// Critical-point propagation, run with a host whose every reallocation moves
// the block, so that a pointer kept across a growth reads spoiled memory.
#include "tidyline/tests/support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace tidyline::test {
namespace {

// The caller's side of one processing cell: buf1, buf2, its list and context.
class TidylinePropagation : public HostTest {
protected:
    // Every reallocation moves the block; the context describes one cell 100 wide from (-50, -50),
    // so points from -50 to 50 on both axes lie in cell 0 and (60, 0) does not.
    void SetUp() override
    {
        HostTest::SetUp();
        host_set_realloc_moves(1);
        std::memset(&context, 0, sizeof context);
        context.mode = 1;
        context.nx = 1;
        context.cell_size = 100;
        context.origin = {-50, -50};
        // The library grows the list through context.list, so it starts at the fixture's block and
        // may be replaced by a new one.
        context.list = list.buf;
    }
    void TearDown() override
    {
        list.buf = context.list; // the library replaced it as the list grew
        HostTest::TearDown();
    }

    // Appends a projected record for point p on the 0.6-tolerance segment of element 1 along y =
    // 0, with p as its own base; displacement is set afterwards on the record just added.
    void addCritical(tl_point p, double displacement = 0, int vectorKind = TIDYLINE_LINE)
    {
        const tl_point base = p;
        vec_info on = segment(0, 0, 10, 0, 0.6, 1);
        on.kind = vectorKind;
        ASSERT_EQ(add_int_buf1_info(&p, &base, &on, TIDYLINE_PROJECTED, &buf1.count, &buf1.capacity, &buf1.buf),
                  TIDYLINE_OK);
        buf1[buf1.count - 1].displacement = displacement;
    }

    // The counts, capacities and buffers go by address because any of them may grow and move;
    // nextId hands out the ids of records added to the list.
    int propagate(const std::vector<vec_info> &vecs)
    {
        const int scan = buf1.count;
        return propogate_critical_int(&context, static_cast<int>(vecs.size()), vecs.data(), &scan, &buf1.count,
                                      &buf1.capacity, &buf1.buf, &buf2.count, &buf2.capacity, &buf2.buf, &listCount,
                                      &listCapacity, &nextId);
    }

    // Reads through context.list, not list.buf, since a growth during the call may have replaced
    // the block.
    std::vector<int_info> listed() const { return std::vector<int_info>(context.list, context.list + listCount); }

    Records buf1{1}, buf2{1}, list{1};
    int_context context;
    int listCount = 0, listCapacity = 1, nextId = 0;
};

// The street the critical point lies on, and more vectors 0.6 in tolerance:
// B 0.3 from the point; C and E reached only from B's new point (0.3 + 0.2,
// E's append moving buf2 while B's record is the source); D 0.4 from B's
// point, which would make 0.7.
std::vector<vec_info> chainDrawing()
{
    return {segment(0, 0, 10, 0, 0.6, 1), segment(5.3, -5, 5.3, 5, 0.6, 2), segment(5.2, 0.2, 6, 0.2, 0.6, 3),
            segment(5.2, 0.4, 6, 0.4, 0.6, 4), segment(5.2, -0.2, 6, -0.2, 0.6, 5)};
}

// From (5, 0) the foot on B is (5.3, 0), 0.3 away; from there C at y = 0.2 and E at y = -0.2 add
// 0.2 each, giving 0.5, while D at 0.4 would give 0.7, above the 0.6 tolerance, so buf1 ends with
// the critical point, B, C and E.
TEST_F(TidylinePropagation, LevelsAccumulateTheDistanceBelowTheTolerance)
{
    addCritical({5, 0});
    ASSERT_EQ(propagate(chainDrawing()), TIDYLINE_OK);
    ASSERT_EQ(buf1.count, 4);
    EXPECT_EQ(buf1[1].element, 2);
    EXPECT_EQ(buf1[1].kind, TIDYLINE_PROPAGATED);
    EXPECT_NEAR(buf1[1].point.x, 5.3, 1e-12);
    EXPECT_NEAR(buf1[1].point.y, 0, 1e-12);
    EXPECT_NEAR(buf1[1].displacement, 0.3, 1e-12);
    EXPECT_EQ(buf1[2].element, 3);
    EXPECT_NEAR(buf1[2].point.y, 0.2, 1e-12);
    EXPECT_NEAR(buf1[2].displacement, 0.5, 1e-12);
    EXPECT_EQ(buf1[3].element, 5);
    EXPECT_NEAR(buf1[3].point.y, -0.2, 1e-12);
    EXPECT_NEAR(buf1[3].displacement, 0.5, 1e-12);
    // Records of a further level pass through buf2 and are moved on to buf1, leaving buf2 empty.
    EXPECT_EQ(buf2.count, 0);
    // Every record lies in the processing cell: all go to the list, and buf1
    // carries the ids they got.
    const auto l = listed();
    ASSERT_EQ(l.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l[static_cast<size_t>(i)].index, i);
        EXPECT_EQ(buf1[i].index, i);
        EXPECT_EQ(l[static_cast<size_t>(i)].element, buf1[i].element);
    }
    EXPECT_EQ(nextId, 4);
    // More than three reallocations, each moving the block, show that the records were read after
    // growth.
    EXPECT_GT(host_realloc_count(), 3); // the buffers did move
}

// In mode 0 nothing is propagated: buf1 keeps both records, and only the one inside the cell
// reaches the list.
TEST_F(TidylinePropagation, ModeZeroOnlyCopiesTheRecordsOfTheCell)
{
    context.mode = 0;
    addCritical({5, 0});
    addCritical({60, 0}); // outside the processing cell: kept in buf1 only
    ASSERT_EQ(propagate(chainDrawing()), TIDYLINE_OK);
    EXPECT_EQ(buf1.count, 2);
    ASSERT_EQ(listCount, 1);
    EXPECT_EQ(context.list[0].point.x, 5);
}

TEST_F(TidylinePropagation, WhatIsNotPropagated)
{
    struct Case {
        const char *name;
        std::vector<vec_info> vecs;
        int vectorKind;
        int records;
    };
    // No case adds anything beyond the critical point except the zero-length element at (5.2,
    // 0.1), whose distance from (5, 0), about 0.22, is under the tolerance.
    const Case cases[] = {
        {"a record on a vector of kind 1", chainDrawing(), 1, 1},
        {"foot exactly on the segment's start", {segment(5.3, 0, 5.3, 5, 0.6, 2)}, TIDYLINE_LINE, 1},
        {"foot exactly on the segment's end", {segment(5.3, -5, 5.3, 0, 0.6, 2)}, TIDYLINE_LINE, 1},
        {"a cell", {cell(5.1, 0, 0.6, 2)}, TIDYLINE_LINE, 1},
        {"its own vector", {segment(0, 0, 10, 0, 0.6, 1)}, TIDYLINE_LINE, 1},
        {"a point element of zero length", {segment(5.2, 0.1, 5.2, 0.1, 0.6, 2)}, TIDYLINE_LINE, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        buf1.count = 0;
        listCount = 0;
        addCritical({5, 0}, 0, c.vectorKind);
        ASSERT_EQ(propagate(c.vecs), TIDYLINE_OK);
        EXPECT_EQ(buf1.count, c.records);
    }
}

// The start node of element 2 at (5.3, 0) is already in buf1, so the foot that B's segment 0 would
// add at the same point is dropped and the count stays 2.
TEST_F(TidylinePropagation, DuplicatesOfBuf1AreNotAdded)
{
    addCritical({5, 0});
    // A node of the same element, adjacent segment, where B's point would go.
    const tl_point at{5.3, 0};
    const vec_info b1 = segment(5.3, 0, 5.3, -5, 0.6, 2, 1);
    ASSERT_EQ(add_int_buf1_info(&at, &at, &b1, TIDYLINE_START_NODE, &buf1.count, &buf1.capacity, &buf1.buf),
              TIDYLINE_OK);
    ASSERT_EQ(propagate({segment(0, 0, 10, 0, 0.6, 1), segment(5.3, -5, 5.3, 5, 0.6, 2, 0)}), TIDYLINE_OK);
    EXPECT_EQ(buf1.count, 2);
}

// The circle around (5, 5) of radius 4.7 comes nearest to (5, 0) at (5, 0.3), at angle 3π/2, so
// the displacement is 0.3 and along is 4.7 times the angle past the start at π.
TEST_F(TidylinePropagation, OntoAnArc)
{
    addCritical({5, 0});
    const vec_info bowl = arc(5, 5, 4.7, std::numbers::pi, std::numbers::pi, 0.6, 7);
    ASSERT_EQ(propagate({segment(0, 0, 10, 0, 0.6, 1), bowl}), TIDYLINE_OK);
    ASSERT_EQ(buf1.count, 2);
    EXPECT_EQ(buf1[1].element, 7);
    EXPECT_EQ(buf1[1].kind, TIDYLINE_PROPAGATED);
    EXPECT_NEAR(buf1[1].point.y, 0.3, 1e-9);
    EXPECT_NEAR(buf1[1].displacement, 0.3, 1e-9);
    EXPECT_NEAR(buf1[1].along, 4.7 * (4.712388981 - std::numbers::pi), 1e-6);
}

// With 3 columns of width 10, (15, 25) is column 1, row 2, so cell 2 x 3 + 1 = 7; -0.4 truncates
// to column 0; a huge coordinate fails, and so does naming the wrong cell.
TEST_F(TidylinePropagation, PointInGridTruncatesTowardZero)
{
    const tl_point origin{0, 0};
    struct Case {
        tl_point p;
        int cell, result;
    };
    const Case cases[] = {{{-4, 5}, 0, TIDYLINE_OK},
                          {{15, 5}, 1, TIDYLINE_OK},
                          {{15, 25}, 7, TIDYLINE_OK},
                          {{15, 25}, 1, TIDYLINE_FAIL},
                          {{1e300, 5}, 0, TIDYLINE_FAIL}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
        EXPECT_EQ(point_in_grid(3, 10, &origin, &c.p, c.cell), c.result);
    }
}

// Gives a caller's buffer room for `room` records and the capacity `capacity`.
void reserve(int_info **buffer, int &capacity, int room, int capacityTo)
{
    // The block gets room for room records, but capacity is set to capacityTo, which can be
    // smaller, so the library sees the array as full and must reallocate.
    auto *grown = static_cast<int_info *>(std::realloc(*buffer, sizeof(int_info) * static_cast<size_t>(room)));
    ASSERT_NE(grown, nullptr);
    *buffer = grown;
    capacity = capacityTo;
}

TEST_F(TidylinePropagation, FailureChains)
{
    const std::string realloc = "dlmSystem_mdlRealloc failed.";
    const vec_info b = segment(5.3, -5, 5.3, 5, 0.6, 2), left = segment(4.7, -5, 4.7, 5, 0.6, 5);
    const vec_info c = segment(5.2, 0.2, 6, 0.2, 0.6, 3);
    const vec_info bowl = arc(5, 5, 4.7, std::numbers::pi, std::numbers::pi, 0.6, 7);
    const vec_info dot = segment(5.2, 0.1, 5.2, 0.1, 0.6, 6);
    struct Case {
        const char *name;
        std::vector<vec_info> vecs;
        int buf1Capacity, buf2Capacity, listCapacity;
        std::vector<std::string> texts;
    };
    // Each case leaves exactly one array without room for what comes.
    const std::vector<Case> cases = {
        {"first level",
         {b, left},
         8,
         1,
         8,
         {realloc, " add_int_buf2_info failed ", "check_point2() failed", "check_critical_point() failed"}},
        {"onto an arc",
         {b, bowl},
         8,
         1,
         8,
         {realloc, " add_int_buf2_info failed ", "check_point2_arc() failed", "check_critical_point() failed"}},
        {"point element",
         {b, dot},
         8,
         1,
         8,
         {realloc, "add_int_buf2_info failed", "check_point2() failed", "check_critical_point() failed"}},
        {"further level",
         {b, c},
         8,
         1,
         8,
         {realloc, " add_int_buf2_info failed ", "check_point2() failed", "check_critical_point2() failed",
          "check_critical_point() failed"}},
        {"into buf1", {b}, 1, 8, 8, {realloc, "add_buf2_to_buf1() failed", "check_critical_point() failed"}},
        {"into the list", {b}, 8, 8, 1, {"realloc failed.", "add_int_info() failed"}},
    };
    // Each case starts empty, adds the critical point while buf1 has room for 8, and then declares
    // the case's capacities.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        buf1.count = buf2.count = listCount = 0;
        reserve(&buf1.buf, buf1.capacity, 8, 8);
        addCritical({5, 0});
        buf1.capacity = k.buf1Capacity;
        reserve(&buf2.buf, buf2.capacity, 8, k.buf2Capacity);
        reserve(&context.list, listCapacity, 8, k.listCapacity);
        std::vector<vec_info> vecs{segment(0, 0, 10, 0, 0.6, 1)};
        vecs.insert(vecs.end(), k.vecs.begin(), k.vecs.end());
        // With reallocation set to fail, the array without room cannot grow, and the texts are the
        // messages shown as the failure passes up through the callers, innermost first.
        host_reset();
        host_set_realloc_moves(1);
        host_fail_realloc(1);
        EXPECT_EQ(propagate(vecs), TIDYLINE_FAIL);
        EXPECT_EQ(shownTexts(), k.texts);
    }
}

} // namespace
} // namespace tidyline::test
