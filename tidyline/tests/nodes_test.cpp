// Final positions: merge chains, rounding to whole UORs, common points.
#include "tidyline/tests/support.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tidyline::test {
namespace {

using TidylineNodes = HostTest;

// Takes the records by value and sets each index to its position, so replaced_by values in a test
// name positions.
std::vector<int_info> numbered(std::vector<int_info> records)
{
    for (size_t i = 0; i < records.size(); ++i)
        records[i].index = static_cast<int>(i);
    return records;
}

// set_replaced_by follows each replaced_by chain and gives the record the point of the record
// where the chain ends: 3 goes to 1 and then to 0, so it takes (0, 0).
TEST_F(TidylineNodes, ChainsCarryEachRecordToTheirLastPoint)
{
    std::vector<int_info> rs =
        numbered({record(0, 0), record(1, 1), record(2, 2), record(3, 3), record(4, 4), record(5, 5), record(6, 6)});
    rs[3].replaced_by = 1;
    rs[1].replaced_by = 0;
    rs[2].replaced_by = 0;
    rs[4].replaced_by = 5; // a cycle: 4 -> 5 -> 4
    rs[5].replaced_by = 4;
    rs[6].replaced_by = 70; // outside the list
    set_replaced_by(rs.data(), static_cast<int>(rs.size()));
    // The 4-5 cycle, and 6, whose target lies past the list, keep their own points.
    const double xs[] = {0, 0, 0, 0, 4, 5, 6};
    for (size_t i = 0; i < rs.size(); ++i) {
        EXPECT_EQ(rs[i].point.x, xs[i]) << i;
        EXPECT_EQ(rs[i].point.y, xs[i]) << i;
    }
}

// k is the value times f1 times f2, rounded half away from zero, then divided by f2 and then by
// f1: 0.25 at 10 x 1 is 2.5, so 3, so 0.3; 2147483647.6 at 1 x 1 rounds past the 32-bit range and
// stays as it was.
TEST_F(TidylineNodes, RoundingToWholeUors)
{
    struct Case {
        uint32_t f1, f2;
        double in, out;
    };
    const double huge = 3e6, nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {10, 1, 0.25, 0.3},
        {10, 1, -0.25, -0.3}, // halves go away from zero
        {10, 1, 0.24, 0.2},
        {2, 5, 0.35, 0.4},
        {1000, 1, -0.0004, 0.0}, // k is 0: the sign goes
        {1000, 1, 2e6, 2e6},
        {1000, 1, huge, huge}, // 3e9 UORs do not fit 32 bits: left as it is
        {1000, 1, -huge, -huge},
        {1, 1, 2147483647.2, 2147483647},
        {1, 1, 2147483647.6, 2147483647.6},
        // k / f2 / f1, in that order: 3 / 10 / 3 is 0.09999999999999999,
        // where 3 / 30 would give 0.1.
        {3, 10, 0.1, 3.0 / 10 / 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " at " << c.f1 << " x " << c.f2);
        host_set_working_units(c.f1, c.f2);
        int_info r = record(c.in, c.in);
        round_off_int_info(&r, 1);
        // memcmp compares the bytes, so -0.0 cannot pass for the expected +0.0 as it would with
        // ==.
        EXPECT_EQ(std::memcmp(&r.point.x, &c.out, sizeof(double)), 0) << r.point.x;
        EXPECT_EQ(r.point.y, r.point.x);
    }
    ASSERT_NE(3.0 / 10 / 3, 3.0 / 30);
    host_set_working_units(1000, 1);
    // Each coordinate is rounded on its own: a NaN x stays NaN while y, 1000.4 UORs, becomes 1.0.
    int_info r = record(nan, 1.0004);
    round_off_int_info(&r, 1);
    EXPECT_TRUE(std::isnan(r.point.x));
    EXPECT_EQ(r.point.y, 1.0);
}

// Only adjacent equal points group: the three at (1, 1) are marked and point to the first one's
// index, 10 and not its position 0, while the two (2, 2) records, split by (3, 3), stay unmarked.
TEST_F(TidylineNodes, CommonPointsAreMarked)
{
    std::vector<int_info> rs =
        numbered({record(1, 1), record(1, 1), record(1, 1), record(2, 2), record(3, 3), record(2, 2)});
    for (auto &r : rs)
        r.index += 10;
    find_common_points(rs.data(), static_cast<int>(rs.size()));
    const int merged[] = {1, 1, 1, 0, 0, 0};
    const int replaced[] = {TIDYLINE_NOT_REPLACED, 10, 10, TIDYLINE_NOT_REPLACED, TIDYLINE_NOT_REPLACED,
                            TIDYLINE_NOT_REPLACED};
    for (size_t i = 0; i < rs.size(); ++i) {
        EXPECT_EQ(rs[i].merged, merged[i]) << i;
        EXPECT_EQ(rs[i].replaced_by, replaced[i]) << i;
    }
}

// All records sit at one point, so each case is one run; in these cases kinds 4 and 5 count as
// nodes and kinds 1, 2 and 3 do not.
TEST_F(TidylineNodes, PostEliminationKeepsOneMarkPerPlaceANodeFirst)
{
    struct Mark {
        int merged, kind;
    };
    struct Case {
        const char *name;
        std::vector<Mark> run;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"a node wins", {{1, 2}, {1, 5}, {0, 2}}, {0, 1, 0}},
        {"the first node", {{1, 4}, {1, 5}, {1, 1}}, {1, 0, 0}},
        {"no node: the first marked", {{0, 2}, {1, 2}, {1, 1}}, {0, 1, 0}},
        {"a node that is not marked does not count", {{0, 4}, {1, 2}, {1, 3}}, {0, 1, 0}},
        {"none marked", {{0, 4}, {0, 2}}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int_info> rs;
        for (const Mark &m : c.run) {
            rs.push_back(record(1, 1, m.kind));
            rs.back().merged = m.merged;
        }
        post_eliminate_points(rs.data(), static_cast<int>(rs.size()));
        for (size_t i = 0; i < rs.size(); ++i)
            EXPECT_EQ(rs[i].merged, c.after[i]) << i;
    }
}

// Runs share element, segment, along and point: in records 0 and 1 the kind-4 record keeps the
// mark, in 4 and 5 the kind-5 record does, and 2 and 3 each stand alone and stay marked.
TEST_F(TidylineNodes, PostRemovalRunsShareElementSegmentAlongAndPoint)
{
    auto on = [](int element, int segment, double along, double x, int kind) {
        int_info r = record(x, 0, kind);
        r.element = element;
        r.segment = segment;
        r.along = along;
        r.merged = 1;
        return r;
    };
    std::vector<int_info> rs = {on(1, 0, 2, 2, 2),   on(1, 0, 2, 2, 4),   on(1, 0, 2.5, 2, 2),
                                on(1, 1, 2.5, 2, 2), on(2, 1, 2.5, 2, 5), on(2, 1, 2.5, 2, 1)};
    post_remove_common_points(rs.data(), static_cast<int>(rs.size()));
    const int merged[] = {0, 1, 1, 1, 1, 0};
    for (size_t i = 0; i < rs.size(); ++i)
        EXPECT_EQ(rs[i].merged, merged[i]) << i;
    // Record 0 was unmarked just above, so merged going back to 1 shows that the run of one is
    // marked again.
    eliminate_points(rs.data(), 1); // a run of one: only marks it
    EXPECT_EQ(rs[0].merged, 1);
    EXPECT_EQ(rs[0].replaced_by, TIDYLINE_NOT_REPLACED);
}

} // namespace
} // namespace tidyline::test
