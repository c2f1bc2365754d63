// Fuzzy intersection with arcs: segment against arc, a vector end or a cell
// against an arc, and two arcs against each other; with the geometric tests
// that propagation shares.
#include "tidyline/internal.h"

using namespace tidyline;

namespace {

// Passes p and base by address to add_int_buf1_info so that the callers here can hand in
// temporaries and struct members. The stored displacement is the distance from base to p, so it is
// zero whenever base is p.
int add(const tl_point &p, const tl_point &base, const vec_info *v, int kind, int *count1, int *capacity1,
        int_info **buf1)
{
    return add_int_buf1_info(&p, &base, v, kind, count1, capacity1, buf1);
}

} // namespace

extern "C" {

// Tests only the direction of p from the centre, not its distance, and leaves out both ends of the
// sweep. When the end angle passes a full turn, the test is also run on the angle plus a full
// turn. For example, an arc starting at 0.9 of a turn with a sweep of 0.2 ends at 1.1, and a point
// at 0.05 of a turn is tested again as 1.05 and counts as on the arc.
int on_arc(const tl_point *p, const vec_info *arc)
{
    const double a = pointAngle(arc->centre, *p);
    const double e = arc->start_angle + arc->sweep;
    const double a2 = e > kFullTurn ? a + kFullTurn : a;
    if ((arc->start_angle < a && a < e) || (arc->start_angle < a2 && a2 < e))
        return TIDYLINE_OK;
    return TIDYLINE_FAIL;
}

// Open at both ends like on_arc, but the angle is compared as given, without on_arc's second test
// one full turn up.
int arc_cover_angle(const vec_info *arc, const double *angle)
{
    return arc->start_angle < *angle && *angle < arc->start_angle + arc->sweep ? TIDYLINE_OK : TIDYLINE_FAIL;
}

int pp_within_tol(const tl_point *p, const tl_point *q, const double *tolerance)
{
    return ppxy_within_tol(&p->x, &p->y, &q->x, &q->y, tolerance);
}

// The per-axis checks turn away distant points before the squared distance is tested. The test is
// inclusive: with tol 1 and dx = dy = 0.8, both axis checks pass, but 1.28 > 1 fails.
int ppxy_within_tol(const double *x1, const double *y1, const double *x2, const double *y2, const double *tolerance)
{
    const double dx = *x1 - *x2, dy = *y1 - *y2, tol = *tolerance;
    if (std::fabs(dx) <= tol && std::fabs(dy) <= tol && dx * dx + dy * dy <= tol * tol)
        return TIDYLINE_OK;
    return TIDYLINE_FAIL;
}

// Closed intervals, so ends that only touch overlap: [0,1] and [1,2] pass.
int axis_cover(const double *lo1, const double *hi1, const double *lo2, const double *hi2)
{
    return *lo1 <= *hi2 && *lo2 <= *hi1 ? TIDYLINE_OK : TIDYLINE_FAIL;
}

int box_int(const double *xl1, const double *yl1, const double *xh1, const double *yh1, const double *xl2,
            const double *yl2, const double *xh2, const double *yh2)
{
    if (axis_cover(xl1, xh1, xl2, xh2) == TIDYLINE_OK && axis_cover(yl1, yh1, yl2, yh2) == TIDYLINE_OK)
        return TIDYLINE_OK;
    return TIDYLINE_FAIL;
}

// Projects p onto the segment's line at t = (p - start)·d / |d|². For segment (0,0)-(10,0) and p
// (4,3), t is 0.4, the foot is (4,0) and the distance is 3. When t falls outside the open range
// (0,1), distance and foot are not written, so callers must set them first.
void point_proj_vec(const tl_point *p, const vec_info *segment, int *inside, double *distance, tl_point *foot)
{
    *inside = TIDYLINE_FAIL;
    const tl_point d{segment->end.x - segment->start.x, segment->end.y - segment->start.y};
    const double L2 = d.x * d.x + d.y * d.y;
    // A segment of squared length under 1e-6 counts its start as the foot, and always counts as
    // inside.
    if (L2 < 1e-6) {
        *inside = TIDYLINE_OK;
        *distance = pointDistance(segment->start, *p);
        *foot = segment->start;
        return;
    }
    const double t = ((p->x - segment->start.x) * d.x + (p->y - segment->start.y) * d.y) / L2;
    if (t > 0 && t < 1) {
        *inside = TIDYLINE_OK;
        *foot = {segment->start.x + t * d.x, segment->start.y + t * d.y};
        *distance = pointDistance(*foot, *p);
    }
}

// Builds the arc as a host element in host units (scaled by uorsPerMaster). Its rotation comes
// from the start angle and its sweep runs from 0. The element's stored range is then read back and
// scaled to master units. box is filled as low x, low y, high x, high y, the order
// vec_arc_true_int passes to box_int.
int get_arc_mer1(const vec_info *arc, double *box)
{
    const double scale = uorsPerMaster();
    host_rmatrix rotation;
    mdlRMatrix_fromAngle(&rotation, arc->start_angle);
    const host_point3d centre{arc->centre.x * scale, arc->centre.y * scale, 0};
    const double axis = arc->radius * scale;
    host_element element;
    if (mdlArc_create(&element, nullptr, &centre, axis, axis, &rotation, 0, arc->sweep) != 0)
        return fail("mdlArc_create failed");
    const int offsets[4] = {HOST_RANGE_LOW_X, HOST_RANGE_LOW_Y, HOST_RANGE_HIGH_X, HOST_RANGE_HIGH_Y};
    for (int i = 0; i < 4; ++i) {
        uint32_t word;
        // Copying the word out avoids an unaligned read from the element's bytes.
        std::memcpy(&word, element.bytes + offsets[i], sizeof word);
        box[i] = mdlCnv_fromScanFormat(word) / scale;
    }
    return TIDYLINE_OK;
}

// Intersects the segment's line with the arc's circle at parameters t = (dot ± √disc) / L², where
// disc = L²(r² − squared distance from the centre to the line). For s (0,0), e (10,0), centre
// (5,0) and r 3: L² is 100, cr is 0, disc is 900 and dot is 50. That gives t = 0.2 and 0.8, the
// points (2,0) and (8,0). test_and_add then keeps only the hits inside the segment and the sweep.
int vec_arc_true_int(const vec_info *segment, const vec_info *arc, int *count1, int *capacity1, int_info **buf1)
{
    const tl_point &s = segment->start, &e = segment->end;
    const double sxl = std::fmin(s.x, e.x), syl = std::fmin(s.y, e.y);
    const double sxh = std::fmax(s.x, e.x), syh = std::fmax(s.y, e.y);
    double range[4];
    if (get_arc_mer1(arc, range) != TIDYLINE_OK)
        return TIDYLINE_FAIL;
    // Disjoint boxes mean no crossing, which is a success with nothing recorded, not a failure.
    if (box_int(&sxl, &syl, &sxh, &syh, &range[0], &range[1], &range[2], &range[3]) != TIDYLINE_OK)
        return TIDYLINE_OK;
    const tl_point d{e.x - s.x, e.y - s.y};
    const double L2 = d.x * d.x + d.y * d.y;
    if (L2 <= 1e-6)
        return TIDYLINE_OK;
    const tl_point c{arc->centre.x - s.x, arc->centre.y - s.y};
    const double cr = c.y * d.x - c.x * d.y;
    const double disc = L2 * (arc->radius * arc->radius) - cr * cr;
    if (disc < -1e-6)
        return TIDYLINE_OK;
    const double dot = c.x * d.x + c.y * d.y;
    auto test = [&](double t) {
        return test_and_add(segment, arc, t, s.x + t * d.x, s.y + t * d.y, count1, capacity1, buf1);
    };
    // A disc within ±1e-6 counts as a tangent and yields one point. The band is absolute, so it
    // scales with L² and the radius.
    if (disc < 1e-6) {
        if (test(dot / L2) != TIDYLINE_OK)
            return fail("test_and_add() failed");
        return TIDYLINE_OK;
    }
    const double root = std::sqrt(disc);
    if (test((dot - root) / L2) != TIDYLINE_OK || test((dot + root) / L2) != TIDYLINE_OK)
        return fail("test_and_add() failed");
    return TIDYLINE_OK;
}

// Every kept crossing is stored twice with the TRUE_INT kind, once on the arc and once on the
// segment. Because base is p, the displacement of both is zero.
int test_and_add(const vec_info *segment, const vec_info *arc, double t, double x, double y, int *count1,
                 int *capacity1, int_info **buf1)
{
    const tl_point p{x, y};
    if (!(t > 0 && t < 1) || on_arc(&p, arc) != TIDYLINE_OK)
        return TIDYLINE_OK;
    if (add(p, p, arc, TIDYLINE_TRUE_INT, count1, capacity1, buf1) != TIDYLINE_OK ||
        add(p, p, segment, TIDYLINE_TRUE_INT, count1, capacity1, buf1) != TIDYLINE_OK)
        return fail("add_int_buf1_info() failed");
    return TIDYLINE_OK;
}

// Measures how far endpoint `end` of v lies radially from the arc's circle. In mode 0, an endpoint
// under one UOR off the circle and within the sweep becomes a true crossing, and its foot Q on the
// arc records the distance from P. In mode 1, the larger tolerance applies: P is recorded as v's
// start or end node, Q as projected, and any arc end within tolerance of P as that arc node. Other
// modes record nothing. An `end` other than 0 or 1 fails.
int fuzzy_int_point_arc(int mode, const vec_info *v, const vec_info *arc, int end, int *count1, int *capacity1,
                        int_info **buf1)
{
    if (end != 0 && end != 1)
        return TIDYLINE_FAIL;
    const tl_point P = end == 0 ? v->start : v->end;
    const int kind = end == 0 ? TIDYLINE_START_NODE : TIDYLINE_END_NODE;
    const double off = std::fabs(pointDistance(P, arc->centre) - arc->radius);
    const bool onSweep = on_arc(&P, arc) == TIDYLINE_OK;
    if (mode == 0) {
        if (off < uor() && onSweep) {
            const tl_point Q = arcPoint(*arc, pointAngle(arc->centre, P));
            if (add(P, P, v, TIDYLINE_TRUE_INT, count1, capacity1, buf1) != TIDYLINE_OK ||
                add(Q, P, arc, TIDYLINE_TRUE_INT, count1, capacity1, buf1) != TIDYLINE_OK)
                return fail("add_int_buf1_info() failed");
        }
        return TIDYLINE_OK;
    }
    if (mode != 1)
        return TIDYLINE_OK;
    const double tol = largerTolerance(v->tolerance, arc->tolerance);
    if (!(off <= tol))
        return TIDYLINE_OK;
    // Keeps v's endpoint to one record when both the sweep test and an arc node match it.
    bool recorded = false;
    if (onSweep) {
        const tl_point Q = arcPoint(*arc, pointAngle(arc->centre, P));
        if (add(P, P, v, kind, count1, capacity1, buf1) != TIDYLINE_OK ||
            add(Q, P, arc, TIDYLINE_PROJECTED, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail("add_int_buf1_info() failed");
        recorded = true;
    }
    const struct {
        const tl_point &node;
        int kind;
    } nodes[] = {{arc->start, TIDYLINE_START_NODE}, {arc->end, TIDYLINE_END_NODE}};
    for (const auto &node : nodes) {
        if (pp_within_tol(&P, &node.node, &tol) != TIDYLINE_OK)
            continue;
        if (add(node.node, node.node, arc, node.kind, count1, capacity1, buf1) != TIDYLINE_OK ||
            (!recorded && add(P, P, v, kind, count1, capacity1, buf1) != TIDYLINE_OK))
            return fail("add_int_buf1_info() failed");
        recorded = true;
    }
    return TIDYLINE_OK;
}

// Mode 1 adds three near-miss tests before the true crossings: the segment's ends against the arc,
// the arc's ends against the segment (check_point), and the point where the segment passes closest
// to the centre. Every mode then runs vec_arc_true_int.
int fuzzy_int_vec_arc(int mode, int option, int /*level*/, const vec_info *segment, const vec_info *arc, int *count1,
                      int *capacity1, int_info **buf1)
{
    if (mode == 1) {
        if (fuzzy_int_point_arc(mode, segment, arc, 0, count1, capacity1, buf1) != TIDYLINE_OK ||
            fuzzy_int_point_arc(mode, segment, arc, 1, count1, capacity1, buf1) != TIDYLINE_OK)
            return TIDYLINE_FAIL;
        if (check_point(mode, option, arc, segment, 0, count1, capacity1, buf1) != TIDYLINE_OK ||
            check_point(mode, option, arc, segment, 1, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail("check_point() failed");
        // The segment passing close by the arc without touching it: the two
        // facing points.
        int inside;
        // These must be set because point_proj_vec leaves them unwritten when the foot falls
        // outside the segment.
        double distance = 0;
        tl_point foot{};
        point_proj_vec(&arc->centre, segment, &inside, &distance, &foot);
        const double tol = largerTolerance(segment->tolerance, arc->tolerance);
        // The foot and Q share one direction from the centre, so testing the foot's angle decides
        // whether Q lies in the sweep.
        if (inside == TIDYLINE_OK && on_arc(&foot, arc) == TIDYLINE_OK && std::fabs(distance - arc->radius) < tol) {
            const tl_point Q = arcPoint(*arc, pointAngle(arc->centre, foot));
            if (add(Q, Q, arc, TIDYLINE_PROJECTED, count1, capacity1, buf1) != TIDYLINE_OK ||
                add(foot, foot, segment, TIDYLINE_PROJECTED, count1, capacity1, buf1) != TIDYLINE_OK)
                return fail("add_int_buf1_info() failed");
        }
    }
    if (vec_arc_true_int(segment, arc, count1, capacity1, buf1) != TIDYLINE_OK)
        return fail("vec_arc_ture_int() failed.");
    return TIDYLINE_OK;
}

// Arcs whose circles stand apart by a gap of at least the larger tolerance are skipped. In mode 1,
// each arc's ends are tested against the other arc, then the near miss between the two arcs. In
// other modes, two arcs of one element whose segment numbers differ by one are skipped.
// crossingsWanted then decides whether true crossings are computed.
int fuzzy_int_arc_arc(int mode, int option, int level, const vec_info *a, const vec_info *b, int *count1,
                      int *capacity1, int_info **buf1)
{
    const double tol = largerTolerance(a->tolerance, b->tolerance);
    if (!(pointDistance(a->centre, b->centre) - a->radius - b->radius < tol))
        return TIDYLINE_OK;
    if (mode == 1) {
        if (fuzzy_int_point_arc(mode, a, b, 0, count1, capacity1, buf1) != TIDYLINE_OK ||
            fuzzy_int_point_arc(mode, a, b, 1, count1, capacity1, buf1) != TIDYLINE_OK ||
            fuzzy_int_point_arc(mode, b, a, 0, count1, capacity1, buf1) != TIDYLINE_OK ||
            fuzzy_int_point_arc(mode, b, a, 1, count1, capacity1, buf1) != TIDYLINE_OK ||
            arc_fuzzy_int(a, b, count1, capacity1, buf1) != TIDYLINE_OK)
            return TIDYLINE_FAIL;
    } else {
        // The difference is taken in 64 bits so that extreme segment numbers cannot overflow it.
        const long long step = static_cast<long long>(a->segment) - b->segment;
        if (a->element == b->element && (step == 1 || step == -1))
            return TIDYLINE_OK;
    }
    if (crossingsWanted(option, level))
        return arc_true_int(a, b, count1, capacity1, buf1);
    return TIDYLINE_OK;
}

// Intersects the two circles. M is the foot of their common chord on the line between the centres,
// at fraction f of that line, and the points lie h·|d| either side of it. For centres (0,0) and
// (8,0) with both radii 5: disc is 2304, k is 1/128 and f is 0.5, so M is (4,0) and h is 0.375.
// That gives P1 (4,3) and P2 (4,−3). Centres closer than 1e-6 squared give nothing.
int arc_true_int(const vec_info *a, const vec_info *b, int *count1, int *capacity1, int_info **buf1)
{
    const tl_point d{b->centre.x - a->centre.x, b->centre.y - a->centre.y};
    const double D2 = d.x * d.x + d.y * d.y;
    if (D2 < 1e-6)
        return TIDYLINE_OK;
    const double rA2 = a->radius * a->radius, rB2 = b->radius * b->radius;
    const double diff = rB2 - rA2, sum = rB2 + rA2;
    const double disc = 2 * sum * D2 - D2 * D2 - diff * diff;
    if (disc < -1e-6)
        return TIDYLINE_OK;
    const double k = 0.5 / D2;
    const double f = 0.5 - k * diff;
    const tl_point M{a->centre.x + f * d.x, a->centre.y + f * d.y};
    if (disc < 1e-6) {
        if (check_arc_add(a, b, &M.x, &M.y, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail(" check_arc_add() failed");
        return TIDYLINE_OK;
    }
    const double h = std::sqrt(disc) * k;
    const tl_point P1{M.x - h * d.y, M.y + h * d.x};
    const tl_point P2{M.x + h * d.y, M.y - h * d.x};
    if (check_arc_add(a, b, &P1.x, &P1.y, count1, capacity1, buf1) != TIDYLINE_OK ||
        check_arc_add(a, b, &P2.x, &P2.y, count1, capacity1, buf1) != TIDYLINE_OK)
        return fail(" check_arc_add() failed");
    return TIDYLINE_OK;
}

// A circle crossing is recorded only when it lies within both sweeps, as a TRUE_INT on each arc.
int check_arc_add(const vec_info *a, const vec_info *b, const double *x, const double *y, int *count1, int *capacity1,
                  int_info **buf1)
{
    const tl_point p{*x, *y};
    if (on_arc(&p, a) != TIDYLINE_OK || on_arc(&p, b) != TIDYLINE_OK)
        return TIDYLINE_OK;
    if (add(p, p, a, TIDYLINE_TRUE_INT, count1, capacity1, buf1) != TIDYLINE_OK ||
        add(p, p, b, TIDYLINE_TRUE_INT, count1, capacity1, buf1) != TIDYLINE_OK)
        return fail("add_int_buf1_info() failed");
    return TIDYLINE_OK;
}

// Handles two circles that stand apart by a gap between 0 and the tolerance. For example, radii 5
// and 5 with centres 10.5 apart pass for tol 1, since 10 ≤ 10.5 ≤ 11. Both arcs are probed at the
// same two angles: the one from a's centre toward b's, and its opposite. A probe exists only where
// its arc covers that angle. The first pair found within tolerance is recorded.
int arc_fuzzy_int(const vec_info *a, const vec_info *b, int *count1, int *capacity1, int_info **buf1)
{
    const double tol = largerTolerance(a->tolerance, b->tolerance);
    const double D = pointDistance(b->centre, a->centre);
    const double reach = a->radius + b->radius;
    if (!(reach <= D && D <= reach + tol))
        return TIDYLINE_OK;
    const double facing = pointAngle(a->centre, b->centre);
    double away = facing + kHalfTurn;
    // Brings the opposite angle back below a full turn with a single subtraction.
    if (away >= kFullTurn)
        away -= kFullTurn;
    struct Candidate {
        tl_point p;
        bool exists;
    };
    auto candidate = [](const vec_info *arc, double angle) {
        return Candidate{arcPoint(*arc, angle), arc_cover_angle(arc, &angle) == TIDYLINE_OK};
    };
    const Candidate pa1 = candidate(a, facing), pa2 = candidate(a, away);
    const Candidate pb1 = candidate(b, facing), pb2 = candidate(b, away);
    const Candidate *pairs[4][2] = {{&pa1, &pb1}, {&pa1, &pb2}, {&pa2, &pb1}, {&pa2, &pb2}};
    for (int i = 0; i < 4; ++i) {
        const Candidate &pa = *pairs[i][0], &pb = *pairs[i][1];
        if (!pa.exists || !pb.exists)
            continue;
        if (ppxy_within_tol(&pa.p.x, &pa.p.y, &pb.p.x, &pb.p.y, &tol) == TIDYLINE_OK) {
            if (add_two(a, b, &pa.p.x, &pa.p.y, &pb.p.x, &pb.p.y, count1, capacity1, buf1) != TIDYLINE_OK)
                return fail("add_two() failed");
            return TIDYLINE_OK;
        }
        // Past the first pair, the first pair that exists but is out of tolerance ends the search.
        if (i != 0)
            return TIDYLINE_OK;
    }
    return TIDYLINE_OK;
}

// Stores each point as PROJECTED on its own arc. Because base is the point itself, the
// displacement is zero.
int add_two(const vec_info *a, const vec_info *b, const double *xa, const double *ya, const double *xb,
            const double *yb, int *count1, int *capacity1, int_info **buf1)
{
    const tl_point pa{*xa, *ya}, pb{*xb, *yb};
    if (add(pa, pa, a, TIDYLINE_PROJECTED, count1, capacity1, buf1) != TIDYLINE_OK ||
        add(pb, pb, b, TIDYLINE_PROJECTED, count1, capacity1, buf1) != TIDYLINE_OK)
        return fail("add_int_buf1_info() failed");
    return TIDYLINE_OK;
}

} // extern "C"
