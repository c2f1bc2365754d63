// Arcs: the sweep and tolerance tests, the host-built range box, segment and
// arc crossings, ends near an arc, arcs passing close, and failure chains.
#include "tidyline/tests/support.h"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace tidyline::test {
namespace {

using TidylineArcs = HostTest;
constexpr double kPi = std::numbers::pi;

// Goes through the dispatcher with level 0 and collects the records into r.
int pair(int mode, int option, const vec_info &a, const vec_info &b, Records &r)
{
    return fuzzy_int(mode, option, 0, &a, &b, &r.count, &r.capacity, &r.buf);
}

TEST_F(TidylineArcs, SweepTests)
{
    // The arc starts at 5.5 and ends at 7.0, past a full turn of about 6.283. 0.3 + 2π, about
    // 6.583, lies inside the arc, but 0.3 itself does not.
    const vec_info wrapping = arc(0, 0, 1, 5.5, 1.5);
    const tl_point at03{std::cos(0.3), std::sin(0.3)};
    EXPECT_EQ(on_arc(&at03, &wrapping), TIDYLINE_OK); // tried again a full turn on
    const double angle = 0.3;
    EXPECT_EQ(arc_cover_angle(&wrapping, &angle), TIDYLINE_FAIL); // no second try

    const vec_info upper = arc(0, 0, 1, 0, kPi);
    struct Case {
        const char *name;
        tl_point p;
        int onArc;
    };
    // on_arc judges the direction from the centre, not the radius: (0,2) lies twice the radius out
    // yet counts. The start angle and the centre do not count.
    const Case cases[] = {
        {"inside the sweep", {0, 2}, TIDYLINE_OK},
        {"on the start angle", {3, 0}, TIDYLINE_FAIL},
        {"below", {0, -1}, TIDYLINE_FAIL},
        {"on the centre", {0, 0}, TIDYLINE_FAIL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(on_arc(&c.p, &upper), c.onArc);
    }
    // Both end angles are outside the cover; an angle of 1.0 is inside.
    for (double a : {0.0, kPi})
        EXPECT_EQ(arc_cover_angle(&upper, &a), TIDYLINE_FAIL);
    const double inside = 1.0;
    EXPECT_EQ(arc_cover_angle(&upper, &inside), TIDYLINE_OK);
}

TEST_F(TidylineArcs, ToleranceBoxAndIntervalTests)
{
    struct Case {
        tl_point p, q;
        double tol;
        int within;
    };
    // Distances are compared inclusively and as a circle: the 3-4-5 case is exactly 0.5 and
    // passes, while (0.4,0.4) is about 0.566 away even though each axis is within 0.5. Both forms
    // must agree.
    const Case cases[] = {
        {{0, 0}, {0.3, 0.4}, 0.5, TIDYLINE_OK},   // exactly at the tolerance
        {{0, 0}, {0.4, 0.4}, 0.5, TIDYLINE_FAIL}, // inside the square, outside the circle
        {{0, 0}, {0.6, 0}, 0.5, TIDYLINE_FAIL},
        {{1, 1}, {1, 1}, 0, TIDYLINE_OK},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pp_within_tol(&c.p, &c.q, &c.tol), c.within);
        EXPECT_EQ(ppxy_within_tol(&c.p.x, &c.p.y, &c.q.x, &c.q.y, &c.tol), c.within);
    }
    const double a0 = 0, a1 = 1, a2 = 2, a3 = 3, a15 = 1.5;
    EXPECT_EQ(axis_cover(&a0, &a1, &a1, &a2), TIDYLINE_OK); // closed intervals touch
    EXPECT_EQ(axis_cover(&a0, &a1, &a2, &a3), TIDYLINE_FAIL);
    EXPECT_EQ(axis_cover(&a0, &a3, &a1, &a2), TIDYLINE_OK);
    // The boxes read as xmin, ymin, xmax, ymax, twice. (0,0)-(1,1) and (1.5,0)-(2,1) are apart in
    // x; (0,0)-(2,2) and (1,1)-(3,3) overlap.
    EXPECT_EQ(box_int(&a0, &a0, &a1, &a1, &a15, &a0, &a2, &a1), TIDYLINE_FAIL);
    EXPECT_EQ(box_int(&a0, &a0, &a2, &a2, &a1, &a1, &a3, &a3), TIDYLINE_OK);
    EXPECT_EQ(box_int(&a0, &a0, &a2, &a1, &a1, &a2, &a3, &a3), TIDYLINE_FAIL); // x overlaps, y not
}

TEST_F(TidylineArcs, PointProjection)
{
    // A foot inside the segment writes both the distance and the foot: (4,3) over (0,0)-(10,0) has
    // its foot at (4,0), at distance 3.
    const vec_info s = segment(0, 0, 10, 0);
    int inside = 7;
    double distance = -1;
    tl_point foot{-1, -1};
    const tl_point above{4, 3};
    point_proj_vec(&above, &s, &inside, &distance, &foot);
    EXPECT_EQ(inside, TIDYLINE_OK);
    EXPECT_EQ(distance, 3);
    EXPECT_EQ(foot.x, 4);
    EXPECT_EQ(foot.y, 0);

    distance = -1;
    foot = {-1, -1};
    const tl_point beyond{12, 3};
    // Past the end the call reports failure and leaves both outputs as they were.
    point_proj_vec(&beyond, &s, &inside, &distance, &foot);
    EXPECT_EQ(inside, TIDYLINE_FAIL);
    EXPECT_EQ(distance, -1); // left unwritten
    EXPECT_EQ(foot.x, -1);

    // For a segment 0.0001 long the answer is its start (1,1). It is reported as inside, at
    // distance sqrt(13) from (4,3), although that point projects far past the end.
    const vec_info tiny = segment(1, 1, 1.0001, 1);
    point_proj_vec(&above, &tiny, &inside, &distance, &foot);
    EXPECT_EQ(inside, TIDYLINE_OK);
    EXPECT_DOUBLE_EQ(distance, std::sqrt(9 + 4));
    EXPECT_EQ(foot.x, 1);
}

TEST_F(TidylineArcs, RangeBoxComesFromTheHostInUors)
{
    host_set_working_units(100, 10); // 1000 UORs per master unit
    struct Case {
        const char *name;
        vec_info a;
        double box[4];
    };
    // Boxes are xmin, ymin, xmax, ymax in master units on the 0.001 grid. The quarter of radius 5
    // about (10,20) spans 10..15 and 20..25. The small circle spans 0.0001..0.0007 and is widened
    // to 0..0.001.
    const Case cases[] = {
        {"first quarter", arc(10, 20, 5, 0, kPi / 2), {10, 20, 15, 25}},
        {"upper half", arc(0, 0, 2, 0, kPi), {-2, 0, 2, 2}},
        // cos(1.5 pi) is a hair below 0: the box is rounded outwards to the next UOR.
        {"across the start of the turn", arc(0, 0, 1, 1.5 * kPi, kPi), {-0.001, -1, 1, 1}},
        {"small, rounded outwards", arc(0.0004, 0.0004, 0.0003, 0, 2 * kPi), {0, 0, 0.001, 0.001}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double box[4];
        ASSERT_EQ(get_arc_mer1(&c.a, box), TIDYLINE_OK);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], c.box[i], 1e-12) << i;
    }
    // With the host's arc creation failing, the box call fails and shows that one text only.
    host_fail_arc_create(1);
    double box[4];
    EXPECT_EQ(get_arc_mer1(&cases[0].a, box), TIDYLINE_FAIL);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"mdlArc_create failed"});
}

// Range words hold 32-bit UORs: 2^31 UORs are 2147483.648 master units at 1000
// UORs each. An arc reaching past them, or at no number, has no range box.
TEST_F(TidylineArcs, ArcBeyondTheRangeWordsHasNoBox)
{
    host_set_working_units(100, 10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        vec_info a;
        bool fits;
    };
    // The first arc's right end is 2147482.647 + 1 = 2147483.647, the top of the range. The second
    // sweeps the left half about -2147482.648 and reaches -2147483.648 at the bottom.
    const Case cases[] = {
        {"touching the highest word", arc(2147483.647 - 1, 0, 1, 0, kPi), true},
        {"touching the lowest word", arc(-2147483.648 + 1, 0, 1, kPi / 2, kPi), true},
        {"far east", arc(3e6, 0, 1, 0, kPi), false},
        {"far south", arc(0, -2.2e6, 1, 0, 2 * kPi), false},
        {"radius past the plane", arc(0, 0, 2.2e6, 0, kPi), false},
        {"huge", arc(1e300, 1e300, 1, 0, kPi), false},
        {"centre not a number", arc(nan, 0, 1, 0, kPi), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a fresh host, so the texts checked are its own; the working units
        // are set again after the reset.
        host_reset();
        host_set_working_units(100, 10);
        double box[4] = {};
        if (c.fits) {
            EXPECT_EQ(get_arc_mer1(&c.a, box), TIDYLINE_OK);
            EXPECT_TRUE(shownTexts().empty());
        } else {
            EXPECT_EQ(get_arc_mer1(&c.a, box), TIDYLINE_FAIL);
            EXPECT_EQ(shownTexts(), std::vector<std::string>{"mdlArc_create failed"});
        }
    }
}

TEST_F(TidylineArcs, SegmentAgainstArcCrossings)
{
    // The arc is the upper half of radius 5. Records carry element 10 for it and element 1 for the
    // segment.
    const vec_info upper = arc(0, 0, 5, 0, kPi, 0.5, 10);
    {
        SCOPED_TRACE("crossing twice, nearer the segment's start first");
        Records r;
        // y = 3 meets the circle at x = ±4. Each crossing adds the arc's record and then the
        // segment's, the one at x = -4 first.
        const vec_info s = segment(-6, 3, 6, 3, 0.5, 1);
        ASSERT_EQ(vec_arc_true_int(&s, &upper, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
        ASSERT_EQ(r.count, 4);
        const int elements[4] = {10, 1, 10, 1};
        const double xs[4] = {-4, -4, 4, 4};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r[i].element, elements[i]);
            EXPECT_EQ(r[i].kind, TIDYLINE_TRUE_INT);
            EXPECT_NEAR(r[i].point.x, xs[i], 1e-12);
            EXPECT_NEAR(r[i].point.y, 3, 1e-12);
        }
    }
    struct Case {
        const char *name;
        vec_info s;
        vec_info a;
        int records;
    };
    // Tangency at (0,5) gives one pair. A crossing at the segment's end, a touch at the arc's
    // start angle (5,0), and crossings at (±4,-3) outside a quarter arc all give none.
    const Case cases[] = {
        {"tangent", segment(-6, 5, 6, 5, 0.5, 1), upper, 2},
        {"crossing exactly at the segment's end", segment(-6, 3, -4, 3, 0.5, 1), upper, 0},
        {"touching at the arc's start angle", segment(5, -1, 5, 1, 0.5, 1), upper, 0},
        {"crossing the circle below the arc's box", segment(-6, -3, 6, -3, 0.5, 1), arc(0, 0, 5, 0, kPi / 2), 0},
        {"too short", segment(4.9999, 0, 5.0001, 0, 0.5, 1), upper, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Records r;
        ASSERT_EQ(vec_arc_true_int(&c.s, &c.a, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
        EXPECT_EQ(r.count, c.records);
    }
    {
        // The discriminant is L^2 times r^2: with (L^2 * r) * r the crossing
        // nearer the start lands a bit further along here.
        SCOPED_TRACE("bit for bit");
        const vec_info s = segment(0, 0, 10, 2.19, 0.5, 1), a = arc(6.853, -0.498, 1.956, 0, 3.1, 0.5, 10);
        // The segment starts at the origin, so ex, ey is the centre relative to it. cr is the
        // cross product, disc the discriminant, and t the smaller root, which is the crossing
        // nearer the start. The first record must equal t times the direction bit for bit.
        const double dx = 10, dy = 2.19, L2 = dx * dx + dy * dy, ex = 6.853, ey = -0.498;
        const double cr = ey * dx - ex * dy, disc = L2 * (1.956 * 1.956) - cr * cr;
        const double t = (ex * dx + ey * dy - std::sqrt(disc)) / L2;
        Records r;
        ASSERT_EQ(vec_arc_true_int(&s, &a, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
        ASSERT_GE(r.count, 2);
        EXPECT_EQ(r[0].point.x, t * dx);
        EXPECT_EQ(r[0].point.y, t * dy);
    }
}

TEST_F(TidylineArcs, EndsNearAnArc)
{
    // The cases below need a UOR wider than 0.0004 and narrower than 0.002.
    host_set_working_units(1000, 1);
    const vec_info upper = arc(0, 0, 5, 0, kPi, 0.5, 10);
    {
        SCOPED_TRACE("exact mode, within a UOR radially");
        Records r;
        // The start lies 0.0004 radially outside the top of the arc. The segment's record comes
        // first, then the arc's at (0,5), which carries that 0.0004 as its displacement.
        const vec_info s = segment(0, 5.0004, 0, 8, 0.5, 1);
        ASSERT_EQ(fuzzy_int_point_arc(0, &s, &upper, 0, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
        ASSERT_EQ(r.count, 2);
        EXPECT_EQ(r[0].element, 1);
        EXPECT_EQ(r[0].kind, TIDYLINE_TRUE_INT);
        EXPECT_EQ(r[1].element, 10);
        EXPECT_EQ(r[1].kind, TIDYLINE_TRUE_INT);
        EXPECT_NEAR(r[1].point.y, 5, 1e-12);
        EXPECT_NEAR(r[1].displacement, 0.0004, 1e-12);
    }
    {
        SCOPED_TRACE("exact mode, beyond a UOR");
        Records r;
        const vec_info s = segment(0, 5.002, 0, 8, 0.5, 1);
        ASSERT_EQ(fuzzy_int_point_arc(0, &s, &upper, 0, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
        EXPECT_EQ(r.count, 0);
    }
    {
        SCOPED_TRACE("fuzzy mode, on the sweep");
        Records r;
        // End index 1 picks the segment's end (0,5.3), 0.3 above the arc and within tol 0.5. This
        // gives an end node, then the projected point on the arc.
        const vec_info s = segment(0, 8, 0, 5.3, 0.5, 1);
        ASSERT_EQ(fuzzy_int_point_arc(1, &s, &upper, 1, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
        ASSERT_EQ(r.count, 2);
        EXPECT_EQ(r[0].kind, TIDYLINE_END_NODE);
        EXPECT_EQ(r[1].kind, TIDYLINE_PROJECTED);
        EXPECT_NEAR(r[1].displacement, 0.3, 1e-12);
    }
    {
        SCOPED_TRACE("fuzzy mode, near the arc's start outside the sweep");
        Records r;
        // (5.2,-0.2) lies below the sweep but about 0.283 from the arc's start (5,0). Here the
        // arc's record comes first, and both are start nodes.
        const vec_info s = segment(5.2, -0.2, 5.2, -4, 0.5, 1);
        ASSERT_EQ(fuzzy_int_point_arc(1, &s, &upper, 0, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
        ASSERT_EQ(r.count, 2);
        EXPECT_EQ(r[0].element, 10);
        EXPECT_EQ(r[0].kind, TIDYLINE_START_NODE);
        EXPECT_EQ(r[1].element, 1);
        EXPECT_EQ(r[1].kind, TIDYLINE_START_NODE);
    }
    Records none;
    const vec_info s = segment(0, 5.3, 0, 8, 0.5, 1);
    // Mode 2 finds nothing 0.3 away and still returns OK; end index 3 fails. Neither call adds a
    // record.
    EXPECT_EQ(fuzzy_int_point_arc(2, &s, &upper, 0, &none.count, &none.capacity, &none.buf), TIDYLINE_OK);
    EXPECT_EQ(fuzzy_int_point_arc(1, &s, &upper, 3, &none.count, &none.capacity, &none.buf), TIDYLINE_FAIL);
    EXPECT_EQ(none.count, 0);
}

TEST_F(TidylineArcs, SegmentPassingCloseByAnArc)
{
    // The sweep 0.5..2.5 contains the top (0,5), which lies 0.3 under the segment. The arc's
    // projected point comes first, then the segment's own point, exactly (0,5.3).
    const vec_info top = arc(0, 0, 5, 0.5, 2, 0.5, 10);
    const vec_info s = segment(-3, 5.3, 3, 5.3, 0.5, 1);
    Records r;
    ASSERT_EQ(pair(1, 0, s, top, r), TIDYLINE_OK);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[0].element, 10);
    EXPECT_EQ(r[0].kind, TIDYLINE_PROJECTED);
    EXPECT_NEAR(r[0].point.y, 5, 1e-9);
    EXPECT_EQ(r[1].element, 1);
    EXPECT_EQ(r[1].kind, TIDYLINE_PROJECTED);
    EXPECT_EQ(r[1].point.x, 0);
    EXPECT_EQ(r[1].point.y, 5.3);
}

TEST_F(TidylineArcs, TwoArcs)
{
    // q is π/2 to nine decimals.
    const double q = 1.570796327;
    {
        SCOPED_TRACE("a gap of 0.2 between the facing points");
        Records r;
        // a's sweep 1.0..2.2 holds its top (0,5). b's sweep 4.0..5.4 holds its bottom (0,5.2),
        // which faces a across a gap of 0.2.
        const vec_info a = arc(0, 0, 5, 1.0, 1.2, 0.5, 10), b = arc(0, 10.2, 5, 4.0, 1.4, 0.5, 11);
        ASSERT_EQ(pair(1, 1, a, b, r), TIDYLINE_OK);
        ASSERT_EQ(r.count, 2);
        EXPECT_EQ(r[0].element, 10);
        EXPECT_EQ(r[0].kind, TIDYLINE_PROJECTED);
        EXPECT_NEAR(r[0].point.y, 5, 1e-9);
        EXPECT_EQ(r[1].element, 11);
        EXPECT_NEAR(r[1].point.y, 5.2, 1e-9);
    }
    {
        SCOPED_TRACE("B also covers its far side: the first pair is passed over");
        Records r;
        // b starts at q - 0.5 and sweeps 6.0, so it covers both its bottom, which faces a, and its
        // top on the far side.
        const vec_info a = arc(0, 0, 5, 1.0, 1.2, 0.5, 10), b = arc(0, 10.2, 5, q - 0.5, 6.0, 0.5, 11);
        ASSERT_EQ(arc_fuzzy_int(&a, &b, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
        ASSERT_EQ(r.count, 2);
        EXPECT_NEAR(r[1].point.y, 5.2, 1e-9);
    }
    {
        SCOPED_TRACE("only A's far side");
        Records r;
        // a now covers only its bottom (0,-5), away from b, so no pair is found.
        const vec_info a = arc(0, 0, 5, 4.0, 1.4, 0.5, 10), b = arc(0, 10.2, 5, 4.0, 1.4, 0.5, 11);
        ASSERT_EQ(arc_fuzzy_int(&a, &b, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
        EXPECT_EQ(r.count, 0);
    }
    {
        SCOPED_TRACE("crossing circles");
        Records r;
        // Circles of radius 5 about (0,0) and (6,0) cross at (3,±4); only (3,4) lies in both upper
        // sweeps.
        const vec_info a = arc(0, 0, 5, 0, kPi, 0.5, 10), b = arc(6, 0, 5, 0, kPi, 0.5, 11);
        ASSERT_EQ(arc_true_int(&a, &b, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
        ASSERT_EQ(r.count, 2); // the lower crossing lies outside both sweeps
        EXPECT_NEAR(r[0].point.x, 3, 1e-12);
        EXPECT_NEAR(r[0].point.y, 4, 1e-12);
        Records exactAdjacent;
        // b2 becomes a neighbour of a in the same element, and exact mode skips such pairs.
        vec_info b2 = b;
        b2.element = 10;
        b2.segment = 1;
        ASSERT_EQ(pair(0, 1, a, b2, exactAdjacent), TIDYLINE_OK);
        EXPECT_EQ(exactAdjacent.count, 0);
        Records exactOption0;
        ASSERT_EQ(pair(0, 0, a, b, exactOption0), TIDYLINE_OK);
        EXPECT_EQ(exactOption0.count, 0); // arcs cross in exact mode only when asked
    }
    {
        SCOPED_TRACE("concentric");
        Records r;
        // Concentric circles never meet, so radii 5 and 5.1 give nothing.
        const vec_info a = arc(0, 0, 5, 0, 6, 0.5, 10), b = arc(0, 0, 5.1, 0, 6, 0.5, 11);
        ASSERT_EQ(arc_true_int(&a, &b, &r.count, &r.capacity, &r.buf), TIDYLINE_OK);
        EXPECT_EQ(r.count, 0);
    }
}

// Starts a fresh host with a one-slot buffer that is already full, so the next record must grow
// it, and that growth is made to fail. The call must fail, and the texts shown are returned with
// the innermost first.
std::vector<std::string> chain(const std::function<int(Records &)> &call)
{
    host_reset();
    Records r(1);
    r[0] = record(-100, -100);
    r.count = 1;
    host_fail_realloc(1);
    EXPECT_EQ(call(r), TIDYLINE_FAIL);
    return shownTexts();
}

TEST_F(TidylineArcs, FailureChains)
{
    const std::string realloc = "dlmSystem_mdlRealloc failed.";
    const vec_info upper = arc(0, 0, 5, 0, kPi, 0.5, 10), quarter = arc(0, 0, 5, 0, kPi / 2, 0.5, 10);
    const vec_info endOn = segment(0, 8, 0, 5.3, 0.5, 1), besideStart = segment(5.3, -3, 5.3, 3, 0.5, 1);
    const vec_info close = segment(-3, 5.3, 3, 5.3, 0.5, 1), crossing = segment(-6, 3, 6, 3, 0.5, 1);
    const vec_info gapA = arc(0, 0, 5, 1.0, 1.2, 0.5, 10), gapB = arc(0, 10.2, 5, 4.0, 1.4, 0.5, 11);
    const vec_info crossA = arc(0, 0, 5, 0, kPi, 0.5, 10), crossB = arc(6, 0, 5, 0, kPi, 0.5, 11);
    const vec_info onArc = cell(0, 5.2, 0.5, 20);
    struct Case {
        const char *name;
        std::function<int(Records &)> call;
        std::vector<std::string> texts;
    };
    // Each chain starts with the host's realloc text and ends with the dispatcher's text. Texts
    // must match to the character, spaces included.
    const std::vector<Case> cases = {
        {"segment end on the arc",
         [&](Records &r) { return pair(1, 0, endOn, upper, r); },
         {realloc, "add_int_buf1_info() failed", "fuzzy_int_vec_arc() failed"}},
        {"arc end beside the segment",
         [&](Records &r) { return pair(1, 0, quarter, besideStart, r); },
         {realloc, " add_int_buf1_info failed ", "check_point() failed", "fuzzy_int_arc_vec() failed"}},
        {"segment passing close",
         [&](Records &r) { return pair(1, 0, close, arc(0, 0, 5, 0.5, 2, 0.5), r); },
         {realloc, "add_int_buf1_info() failed", "fuzzy_int_vec_arc() failed"}},
        {"true crossing",
         [&](Records &r) { return pair(0, 0, crossing, upper, r); },
         {realloc, "add_int_buf1_info() failed", "test_and_add() failed", "vec_arc_ture_int() failed.",
          "fuzzy_int_vec_arc() failed"}},
        {"two arcs with a gap",
         [&](Records &r) { return pair(1, 0, gapA, gapB, r); },
         {realloc, "add_int_buf1_info() failed", "add_two() failed", "fuzzy_int_arc_arc() failed"}},
        {"two arcs crossing",
         [&](Records &r) { return pair(0, 1, crossA, crossB, r); },
         {realloc, "add_int_buf1_info() failed", " check_arc_add() failed", "fuzzy_int_arc_arc() failed"}},
        {"cell on an arc",
         [&](Records &r) { return pair(1, 0, onArc, upper, r); },
         {realloc, "add_int_buf1_info() failed", "fuzzy_int_point_arc() failed"}},
        {"arc and a cell",
         [&](Records &r) { return pair(1, 0, upper, onArc, r); },
         {realloc, "add_int_buf1_info() failed", "fuzzy_int_point_arc() failed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chain(c.call), c.texts);
    }
    // A failing arc creation in the true-crossing path shows no realloc text, only that failure
    // and the callers above it.
    host_reset();
    host_fail_arc_create(1);
    Records r;
    EXPECT_EQ(pair(0, 0, crossing, upper, r), TIDYLINE_FAIL);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"mdlArc_create failed", "vec_arc_ture_int() failed.",
                                                      "fuzzy_int_vec_arc() failed"}));
}

} // namespace
} // namespace tidyline::test
