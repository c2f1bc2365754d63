// Appends to the caller's arrays: duplicates, growth, the fields of a new
// record, and the along rule on arcs.
#include "tidyline/tests/support.h"

#include <cmath>
#include <cstring>

namespace tidyline::test {
namespace {

using TidylineBuffers = HostTest;

// Wraps add_int_buf1_info, passing the record's count, capacity and buffer by pointer so the
// library can grow them; base defaults to the origin.
int append(Records &r, tl_point p, const vec_info &v, int kind, tl_point base = {0, 0})
{
    return add_int_buf1_info(&p, &base, &v, kind, &r.count, &r.capacity, &r.buf);
}

TEST_F(TidylineBuffers, DuplicatesBySegmentPointAndProjectedKind)
{
    struct Case {
        const char *name;
        int existingKind;
        int kind;
        int vectorKind;
        int element;
        int segment;
        double dx;
        bool added;
    };
    // Read together, the rows show that a new record is dropped only when its point is exactly
    // equal to the old one. Its element and vector kind must also match, and its segment must be
    // within one of the old one. Finally, both records must be projected (kind 2) or neither:
    // 1e-12 away, two segments on, or kind 2 beside kind 4 all add.
    const Case cases[] = {
        {"same place and segment", 4, 4, TIDYLINE_LINE, 1, 5, 0, false},
        {"next segment", 4, 5, TIDYLINE_LINE, 1, 6, 0, false},
        {"previous segment", 1, 4, TIDYLINE_LINE, 1, 4, 0, false},
        {"two segments on", 4, 4, TIDYLINE_LINE, 1, 7, 0, true},
        {"1e-12 away", 4, 4, TIDYLINE_LINE, 1, 5, 1e-12, true},
        {"projected beside a node", 4, 2, TIDYLINE_LINE, 1, 5, 0, true},
        {"node beside a projected point", 2, 5, TIDYLINE_LINE, 1, 5, 0, true},
        {"two projected points", 2, 2, TIDYLINE_LINE, 1, 5, 0, false},
        {"other element", 4, 4, TIDYLINE_LINE, 2, 5, 0, true},
        {"other vector kind", 4, 4, 7, 1, 5, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Capacity 4 keeps growth out of these cases, so the count alone shows whether the second
        // record was added.
        Records r(4);
        ASSERT_EQ(append(r, {1, 1}, segment(0, 1, 5, 1, 0.5, 1, 5), c.existingKind), TIDYLINE_OK);
        vec_info v = segment(0, 1, 5, 1, 0.5, c.element, c.segment);
        v.kind = c.vectorKind;
        EXPECT_EQ(append(r, {1 + c.dx, 1}, v, c.kind), TIDYLINE_OK);
        EXPECT_EQ(r.count, c.added ? 2 : 1);
    }
}

TEST_F(TidylineBuffers, FullBufferDoublesEvenForADuplicate)
{
    Records r(1);
    const vec_info v = segment(0, 0, 4, 0);
    ASSERT_EQ(append(r, {1, 0}, v, 4), TIDYLINE_OK);
    EXPECT_EQ(host_realloc_count(), 0);
    // A duplicate at count 1 in capacity 1 still doubles the buffer to 2 before it is dropped, so
    // the test expects the growth to be checked before the duplicate.
    ASSERT_EQ(append(r, {1, 0}, v, 4), TIDYLINE_OK);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.capacity, 2);
    EXPECT_EQ(host_realloc_count(), 1);
}

TEST_F(TidylineBuffers, NewRecordTakesTheVectorsFieldsAndLeavesPaddingAlone)
{
    Records r(2);
    // Both records are filled with 0xAB first, so any byte the call leaves unwritten keeps that
    // value for the check below.
    std::memset(static_cast<void *>(r.buf), 0xAB, 2 * sizeof(int_info));
    vec_info v = segment(0, 0, 3, 4, 0.25, 17, 9);
    v.tag = 4242;
    v.cell = 31;
    // Point (3,4) on the segment from (0,0) to (3,4) gives along 5, its distance from the start.
    // The displacement 3 is its distance from base (0,4).
    ASSERT_EQ(append(r, {3, 4}, v, 5, {0, 4}), TIDYLINE_OK);
    const int_info &n = r[0];
    EXPECT_EQ(n.cell, 31);
    EXPECT_EQ(n.vector_kind, TIDYLINE_LINE);
    EXPECT_EQ(n.tag, 4242);
    EXPECT_EQ(n.element, 17);
    EXPECT_EQ(n.segment, 9);
    EXPECT_EQ(n.tolerance, 0.25);
    EXPECT_EQ(n.displacement, 3);
    EXPECT_EQ(n.along, 5);
    EXPECT_EQ(n.kind, 5);
    // A fresh record starts unreplaced and unmerged, whatever the buffer held before.
    EXPECT_EQ(n.replaced_by, TIDYLINE_NOT_REPLACED);
    EXPECT_EQ(n.merged, 0);
    const auto *bytes = reinterpret_cast<const unsigned char *>(&n);
    for (size_t at : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{44}, size_t{68}, size_t{84}, size_t{87}})
        EXPECT_EQ(bytes[at], 0xAB) << "byte " << at; // index and padding untouched
}

TEST_F(TidylineBuffers, AlongOnArcs)
{
    // The snap cases below take half a UOR as 0.0005 under these working units.
    host_set_working_units(1000, 1);
    const vec_info quarter = arc(0, 0, 10, 0, 1.5, 0.5);
    const vec_info wrapping = arc(0, 0, 10, 1.0, 6.0, 0.5);
    const vec_info lower = arc(0, 0, 10, 0, 6.0, 0.5);
    struct Case {
        const char *name;
        const vec_info *v;
        tl_point p;
        int kind;
        int kindAfter;
        double along;
    };
    // A point on the circle at angle 0.003 is about 0.03 from the start. Its squared distance,
    // about 0.0009, is above 0.0005, so it stays projected (kind 2) with along equal to angle
    // times radius.
    const tl_point at003{10 * std::cos(0.003), 10 * std::sin(0.003)};
    const Case cases[] = {
        {"start node at the start", &quarter, quarter.start, 4, 4, 0},
        {"end node at the end", &quarter, quarter.end, 5, 5, 15},
        // 0.02 from the start: squared 0.0004, not above half a UOR (0.0005).
        {"0.02 from the start", &quarter, {10, 0.02}, 2, 4, 0},
        {"0.03 from the start", &quarter, at003, 2, 2, std::fabs((std::atan2(at003.y, at003.x)) * 10)},
        {"straight above the centre", &quarter, {0, 10}, 2, 2, 1.570796327 * 10},
        {"straight below the centre", &lower, {0, -10}, 2, 2, 4.712388981 * 10},
        {"below the start angle",
         &wrapping,
         {10 * std::cos(0.5), 10 * std::sin(0.5)},
         2,
         2,
         std::fabs((0.5 + 6.283185308 - 1.0) * 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Records r(1);
        ASSERT_EQ(append(r, c.p, *c.v, c.kind), TIDYLINE_OK);
        EXPECT_EQ(r[0].kind, c.kindAfter);
        EXPECT_NEAR(r[0].along, c.along, 1e-9);
    }
    // point_angle's decimal quarter turns, compared bit for bit.
    Records r(2);
    ASSERT_EQ(append(r, {0, 10}, quarter, 2), TIDYLINE_OK);
    EXPECT_EQ(r[0].along, std::fabs(1.570796327 * 10));
    ASSERT_EQ(append(r, {0, 0}, lower, 2), TIDYLINE_OK); // on the centre: three quarters
    EXPECT_EQ(r[1].along, std::fabs(4.712388981 * 10));
}

TEST_F(TidylineBuffers, FailedGrowthLeavesTheTripleAndShowsItsText)
{
    Records r(1);
    const vec_info v = segment(0, 0, 4, 0);
    ASSERT_EQ(append(r, {1, 0}, v, 4), TIDYLINE_OK);
    int_info *before = r.buf;
    // The next realloc fails. The buffer pointer, count and capacity must all be left as they
    // were, and the failure text is shown once.
    host_fail_realloc(1);
    EXPECT_EQ(append(r, {2, 0}, v, 4), TIDYLINE_FAIL);
    EXPECT_EQ(r.buf, before);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.capacity, 1);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"dlmSystem_mdlRealloc failed."});
}

TEST_F(TidylineBuffers, ZeroCapacityGrowsInsteadOfLooping)
{
    Records r(1);
    // Doubling a capacity of zero would never make room, so the append must still reach capacity
    // 1.
    r.capacity = 0;
    ASSERT_EQ(append(r, {1, 0}, segment(0, 0, 4, 0), 4), TIDYLINE_OK);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.capacity, 1);

    Records to(1), from(3);
    to.capacity = 0;
    from[0] = from[1] = from[2] = record(1, 1);
    ASSERT_EQ(add_buf2_to_buf1(&to.count, 3, &to.capacity, &to.buf, from.buf), TIDYLINE_OK);
    EXPECT_EQ(to.count, 3);
    // From zero the capacity goes to 1 and then doubles to 2 and 4, stopping at the first value
    // above the 3 records.
    EXPECT_EQ(to.capacity, 4);

    Records list(1);
    list.capacity = 0;
    int_info rec = record(2, 2);
    int next = 0;
    ASSERT_EQ(add_int_info(&list.buf, &rec, &list.count, &list.capacity, &next), TIDYLINE_OK);
    EXPECT_EQ(list.capacity, 1);
}

TEST_F(TidylineBuffers, AddIntInfoNumbersTheSourceAndCopiesAllBytes)
{
    Records list(1);
    int next = 40;
    int_info a = record(1, 2, 4);
    int_info b = record(3, 4, 5);
    // Bytes 84 to 87 of b are marked so the memcmp below shows that every byte is copied, not just
    // the named fields.
    std::memset(reinterpret_cast<unsigned char *>(&b) + 84, 0x5A, 4);
    ASSERT_EQ(add_int_info(&list.buf, &a, &list.count, &list.capacity, &next), TIDYLINE_OK);
    ASSERT_EQ(add_int_info(&list.buf, &b, &list.count, &list.capacity, &next), TIDYLINE_OK);
    // Each added source record gets the running number in its own index field, and next moves on
    // by one.
    EXPECT_EQ(a.index, 40);
    EXPECT_EQ(b.index, 41);
    EXPECT_EQ(next, 42);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.capacity, 2);
    EXPECT_EQ(std::memcmp(&list[1], &b, sizeof b), 0);

    // When growth fails, the source's index, next and count all stay as they were, and this call
    // shows its own failure text.
    host_fail_realloc(1);
    int_info c = record(5, 6);
    c.index = 7;
    EXPECT_EQ(add_int_info(&list.buf, &c, &list.count, &list.capacity, &next), TIDYLINE_FAIL);
    EXPECT_EQ(c.index, 7);
    EXPECT_EQ(next, 42);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"realloc failed."});
}

TEST_F(TidylineBuffers, AddBuf2ToBuf1GrowsStrictlyAboveTheSum)
{
    struct Case {
        int count1, count2, capacity1, capacityAfter, reallocs;
    };
    const Case cases[] = {
        {2, 2, 4, 8, 1},  // the sum equal to the capacity still grows
        {1, 0, 4, 4, 0},  // nothing to add, room to spare: nothing changes
        {3, 6, 4, 16, 1}, // doubled until above the sum, reallocated once
        {0, 3, 4, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count1 << "+" << c.count2 << " in " << c.capacity1);
        host_reset();
        // from keeps room for at least one record, even in the row that adds none.
        Records to(c.capacity1), from(c.count2 > 0 ? c.count2 : 1);
        for (int i = 0; i < c.count1; ++i)
            to[i] = record(i, 0);
        for (int i = 0; i < c.count2; ++i)
            from[i] = record(i, 9);
        to.count = c.count1;
        ASSERT_EQ(add_buf2_to_buf1(&to.count, c.count2, &to.capacity, &to.buf, from.buf), TIDYLINE_OK);
        EXPECT_EQ(to.count, c.count1 + c.count2);
        EXPECT_EQ(to.capacity, c.capacityAfter);
        EXPECT_EQ(host_realloc_count(), c.reallocs);
        for (int i = 0; i < c.count2; ++i)
            EXPECT_EQ(to[c.count1 + i].point.y, 9);
    }
    Records to(2), from(2);
    to.count = 1;
    // Count 1 plus 2 is 3, which is not below the capacity of 2, so growth is needed. The failed
    // realloc must leave count 1 and capacity 2.
    host_fail_realloc(1);
    EXPECT_EQ(add_buf2_to_buf1(&to.count, 2, &to.capacity, &to.buf, from.buf), TIDYLINE_FAIL);
    EXPECT_EQ(to.count, 1);
    EXPECT_EQ(to.capacity, 2);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"dlmSystem_mdlRealloc failed."});
}

TEST_F(TidylineBuffers, VecProcessedAndFindNum)
{
    int_info own = record(0, 0, 2);
    own.vector_kind = TIDYLINE_LINE;
    own.element = 3;
    own.segment = 1;
    Records done(2);
    done[0] = record(0, 0, 3);
    done[0].vector_kind = TIDYLINE_LINE;
    done[0].element = 5;
    done[0].segment = 2;
    done.count = 1;
    const vec_info ownVector = segment(0, 0, 1, 0, 0.5, 3, 1), recorded = segment(0, 0, 1, 0, 0.5, 5, 2),
                   fresh = segment(0, 0, 1, 0, 0.5, 5, 3), arcOnIt = arc(0, 0, 1, 0, 1, 0.5, 5, 2);
    // The results show OK when the vector is own's own element and segment, or when it matches a
    // done record of the same vector kind. A new segment, or an arc on a recorded element and
    // segment, gives FAIL.
    EXPECT_EQ(vec_processed(&own, &ownVector, done.count, done.buf), TIDYLINE_OK);
    EXPECT_EQ(vec_processed(&own, &recorded, done.count, done.buf), TIDYLINE_OK);
    EXPECT_EQ(vec_processed(&own, &fresh, done.count, done.buf), TIDYLINE_FAIL);
    EXPECT_EQ(vec_processed(&own, &arcOnIt, done.count, done.buf), TIDYLINE_FAIL);

    vec_info vecs[4] = {segment(0, 0, 1, 0), segment(0, 0, 1, 0), segment(0, 0, 1, 0), segment(0, 0, 1, 0)};
    vecs[0].cell = vecs[1].cell = vecs[2].cell = 7;
    vecs[3].cell = 8;
    int length = -1;
    // find_num counts the consecutive vectors that share the first one's cell. The results give
    // three from vecs[0] (cells 7, 7, 7), one from vecs[3], and two from vecs[1].
    find_num(4, &vecs[0], &length, 0);
    EXPECT_EQ(length, 3);
    find_num(4, &vecs[3], &length, 3);
    EXPECT_EQ(length, 1);
    find_num(4, &vecs[1], &length, 1);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(initialize(), 0);
}

} // namespace
} // namespace tidyline::test
