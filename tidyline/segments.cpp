// Fuzzy intersection of line segments and cells: true crossings, ends that lie
// on or near the other vector within tolerance, and the matching points.
#include "tidyline/internal.h"

#include <initializer_list>

using namespace tidyline;

namespace {

// Squared distance; callers compare it with a squared tolerance, so no square root is needed.
double squaredDistance(const tl_point &a, const tl_point &b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

} // namespace

extern "C" {

// Picks the routine by the two kinds: line and arc pairs go to their own routines, and anything
// that is neither a line nor an arc is handled as a cell. Mixed pairs are reordered so the callee
// gets a segment before an arc, and a cell before a segment or an arc. Each failure calls fail
// with its own text and returns what that gives, so one failing call leaves a chain of texts with
// the innermost first.
int fuzzy_int(int mode, int option, int level, const vec_info *a, const vec_info *b, int *count1, int *capacity1,
              int_info **buf1)
{
    if (a->kind == TIDYLINE_LINE && b->kind == TIDYLINE_LINE) {
        if (fuzzy_int_vec_vec(mode, option, level, a, b, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail("fuzzy_int_vec_vec() failed");
    } else if (a->kind == TIDYLINE_LINE && b->kind == TIDYLINE_ARC) {
        if (fuzzy_int_vec_arc(mode, option, level, a, b, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail("fuzzy_int_vec_arc() failed");
    } else if (a->kind == TIDYLINE_LINE) {
        if (fuzzy_int_cell_vec(mode, option, b, a, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail("fuzzy_int_cell_vec() failed");
    } else if (a->kind == TIDYLINE_ARC && b->kind == TIDYLINE_LINE) {
        // Arc then segment: the two are swapped for fuzzy_int_vec_arc, but the failure text keeps
        // the arc-first name.
        if (fuzzy_int_vec_arc(mode, option, level, b, a, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail("fuzzy_int_arc_vec() failed");
    } else if (a->kind == TIDYLINE_ARC && b->kind == TIDYLINE_ARC) {
        if (fuzzy_int_arc_arc(mode, option, level, a, b, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail("fuzzy_int_arc_arc() failed");
    } else if (a->kind == TIDYLINE_ARC) {
        // The cell is tested as a point, and the 0 selects its start.
        if (fuzzy_int_point_arc(mode, b, a, 0, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail("fuzzy_int_point_arc() failed");
    } else if (b->kind == TIDYLINE_LINE) {
        if (fuzzy_int_cell_vec(mode, option, a, b, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail("fuzzy_int_cell_vec() failed");
    } else if (b->kind == TIDYLINE_ARC) {
        if (fuzzy_int_point_arc(mode, a, b, 0, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail("fuzzy_int_point_arc() failed");
    } else if (fuzzy_int_cell_cell(mode, a, b, count1, capacity1, buf1) != TIDYLINE_OK) {
        return fail("fuzzy_int_cell_cell() failed");
    }
    return TIDYLINE_OK;
}

int fuzzy_int_vec_vec(int mode, int option, int level, const vec_info *a, const vec_info *b, int *count1,
                      int *capacity1, int_info **buf1)
{
    // Adjacent means the same element and segment numbers exactly one apart, in either order, e.g.
    // segments 4 and 5 of one element. The difference is taken in long long before it is compared.
    const long long step = static_cast<long long>(a->segment) - b->segment;
    const bool adjacent = a->element == b->element && (step == 1 || step == -1);
    if (mode == 1 && adjacent) {
        // The vertex the two share is theirs by construction: only the far
        // ends are tested, each against the other segment.
        const vec_info *earlier = step < 0 ? a : b;
        // The earlier one has the lower segment number, so its start and the later one's end are
        // the far ends. E.g. a.segment 5 and b.segment 4 give step 1, so earlier is b: b's start
        // is tested against a, then a's end against b.
        const vec_info *later = step < 0 ? b : a;
        if (check_point(mode, option, earlier, later, 0, count1, capacity1, buf1) != TIDYLINE_OK ||
            check_point(mode, option, later, earlier, 1, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail("check_point failed");
        return TIDYLINE_OK;
    }
    if (mode == 1) {
        // In fuzzy mode, for segments that are not adjacent, each of the four ends is tested
        // against the other segment, a's two ends first. A true crossing is then sought only if
        // crossingsWanted allows it for this option and level.
        if (check_point(mode, option, a, b, 0, count1, capacity1, buf1) != TIDYLINE_OK ||
            check_point(mode, option, a, b, 1, count1, capacity1, buf1) != TIDYLINE_OK ||
            check_point(mode, option, b, a, 0, count1, capacity1, buf1) != TIDYLINE_OK ||
            check_point(mode, option, b, a, 1, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail("check_point failed");
        if (!crossingsWanted(option, level))
            return TIDYLINE_OK;
    } else if (adjacent) {
        // Outside fuzzy mode, adjacent segments give no records at all, not even a crossing.
        return TIDYLINE_OK;
    }
    // Reached outside fuzzy mode for pairs that are not adjacent, or in fuzzy mode when crossings
    // are wanted. Finding no crossing is not a failure.
    if (exact_intersect(a, b, count1, capacity1, buf1) != TIDYLINE_OK)
        return fail("exact_intersect failed");
    return TIDYLINE_OK;
}

int check_point(int mode, int /*option*/, const vec_info *a, const vec_info *b, int end, int *count1, int *capacity1,
                int_info **buf1)
{
    // The larger of the two tolerances applies; outside fuzzy mode it is capped at one UOR.
    double tol = largerTolerance(a->tolerance, b->tolerance);
    if (mode != 1 && tol > uor())
        tol = uor();
    // A tolerance of 1e-7 or less turns the test off: no record is added and OK is returned.
    if (tol <= 1e-7)
        return TIDYLINE_OK;
    if (end != 0 && end != 1)
        return TIDYLINE_FAIL;
    const tl_point P = end == 0 ? a->start : a->end;
    int kind = end == 0 ? TIDYLINE_START_NODE : TIDYLINE_END_NODE;
    const tl_point s = b->start, e = b->end;
    const double L2 = squaredDistance(e, s);
    // If b has zero length, P counts only when it lies strictly within tol of b's start. Only P's
    // record is added then, with no matching point on b.
    if (L2 == 0) {
        if (tol * tol > squaredDistance(P, s) &&
            add_int_buf1_info(&P, &P, a, kind, count1, capacity1, buf1) != TIDYLINE_OK)
            return fail(" add_to_buf1failed ");
        return TIDYLINE_OK;
    }
    // r is the signed distance of P from b's line in units of tol, t is P's projection along b (0
    // at b's start, 1 at its end), and tt is tol as a fraction of b's length. E.g. b (0,0)-(10,0),
    // tol 0.5 and P (4,0.3) give L 10, tt 0.05, r -3/5 = -0.6 and t 0.4, so P is accepted.
    const double L = std::sqrt(L2);
    const double tt = tol / L;
    const double r = ((P.x - s.x) * (e.y - s.y) - (P.y - s.y) * (e.x - s.x)) / (L * tol);
    const double t = ((P.x - s.x) * (e.x - s.x) + (P.y - s.y) * (e.y - s.y)) / L2;
    // Accepts a rectangle with square corners: within tol of b's line, and up to tol past either
    // end along it. Because the test is negated, a NaN in r or t rejects the point.
    if (!(r >= -1 && r <= 1 && t >= -tt && t <= 1 + tt))
        return TIDYLINE_OK;
    // Only fuzzy mode keeps the node kinds; in other modes the end is recorded as a true
    // intersection.
    if (mode != 1)
        kind = TIDYLINE_TRUE_INT;
    // Records come in pairs: P for a first, then the matching point on b from check_candidate.
    if (add_int_buf1_info(&P, &P, a, kind, count1, capacity1, buf1) != TIDYLINE_OK)
        return fail(" add_int_buf1_info failed ");
    if (check_candidate(&P, b, t, tt, count1, capacity1, buf1) != TIDYLINE_OK)
        return fail("check_candidate failed");
    return TIDYLINE_OK;
}

// Turns the parameter t from check_point into a point on v. Strictly inside (0,1) the foot is
// projected; from -tt up to 0 it is v's start; from 1 up to 1+tt it is v's end; anything else adds
// nothing. A t of exactly 0 or 1 goes to the node, not the foot. E.g. t 0.4 on (0,0)-(10,0) gives
// (4,0), and t -0.03 with tt 0.05 gives (0,0).
int check_candidate(const tl_point *base, const vec_info *v, double t, double tt, int *count1, int *capacity1,
                    int_info **buf1)
{
    tl_point p;
    int kind;
    if (t > 0 && t < 1) {
        p = {v->start.x + t * (v->end.x - v->start.x), v->start.y + t * (v->end.y - v->start.y)};
        kind = TIDYLINE_PROJECTED;
    } else if (t >= -tt && t <= 0) {
        p = v->start;
        kind = TIDYLINE_START_NODE;
    } else if (t >= 1 && t <= 1 + tt) {
        p = v->end;
        kind = TIDYLINE_END_NODE;
    } else {
        return TIDYLINE_OK;
    }
    if (add_int_buf1_info(&p, base, v, kind, count1, capacity1, buf1) != TIDYLINE_OK)
        return fail(" add_int_buf1_info failed ");
    return TIDYLINE_OK;
}

int calc_int_point(const vec_info *a, const vec_info *b, tl_point *point)
{
    const tl_point dA{a->end.x - a->start.x, a->end.y - a->start.y};
    const tl_point dB{b->end.x - b->start.x, b->end.y - b->start.y};
    const tl_point s{b->start.x - a->start.x, b->start.y - a->start.y};
    // Solves a.start + ta*dA = b.start + tb*dB by Cramer's rule. den is the cross product of the
    // two directions, so parallel or zero-length segments fail. E.g. a (0,0)-(2,0) and b
    // (1,-1)-(1,1) give den -4, ta and tb both 0.5, and the point (1,0).
    const double den = dA.y * dB.x - dB.y * dA.x;
    if (std::fabs(den) < 1e-50)
        return TIDYLINE_FAIL;
    const double ta = (s.y * dB.x - s.x * dB.y) / den;
    const double tb = (s.y * dA.x - s.x * dA.y) / den;
    // Only a crossing strictly inside both segments counts.
    if (!(ta > 0 && ta < 1 && tb > 0 && tb < 1))
        return TIDYLINE_FAIL;
    tl_point p{a->start.x + ta * dA.x, a->start.y + ta * dA.y};
    // Segments that share any end point, as judged by pointsEqual, give no crossing even though
    // the solve succeeded.
    if (pointsEqual(b->start, a->start) || pointsEqual(b->end, a->start) || pointsEqual(a->end, b->start) ||
        pointsEqual(b->end, a->end))
        return TIDYLINE_FAIL;
    // A crossing within a UOR of an end is that end, so that nodes meet exactly.
    const double unit = uor();
    // Ends are tried in the order a.start, a.end, b.start, b.end, and the first one within a UOR
    // wins.
    for (const tl_point &end : {a->start, a->end, b->start, b->end}) {
        if (pointDistance(end, p) < unit) {
            p = end;
            break;
        }
    }
    *point = p;
    return TIDYLINE_OK;
}

int exact_intersect(const vec_info *a, const vec_info *b, int *count1, int *capacity1, int_info **buf1)
{
    tl_point p;
    // No crossing is not an error: OK is returned with nothing added. A crossing adds the same
    // point twice, for a and then for b, both as true intersections.
    if (calc_int_point(a, b, &p) != TIDYLINE_OK)
        return TIDYLINE_OK;
    if (add_int_buf1_info(&p, &p, a, TIDYLINE_TRUE_INT, count1, capacity1, buf1) != TIDYLINE_OK ||
        add_int_buf1_info(&p, &p, b, TIDYLINE_TRUE_INT, count1, capacity1, buf1) != TIDYLINE_OK)
        return fail(" add_int_buf1_info failed. ");
    return TIDYLINE_OK;
}

int short_vec(const vec_info *v, int *count1, int *capacity1, int_info **buf1)
{
    const bool shorter = v->kind == TIDYLINE_LINE ? v->tolerance * v->tolerance > squaredDistance(v->end, v->start)
                                                  : v->sweep * v->radius < v->tolerance;
    if (!shorter)
        return TIDYLINE_OK;
    if (add_int_buf1_info(&v->start, &v->start, v, TIDYLINE_START_NODE, count1, capacity1, buf1) != TIDYLINE_OK ||
        add_int_buf1_info(&v->end, &v->end, v, TIDYLINE_END_NODE, count1, capacity1, buf1) != TIDYLINE_OK)
        return fail(" add_int_buf1_info failed ");
    return TIDYLINE_OK;
}

int fuzzy_int_cell_vec(int mode, int option, const vec_info *cell, const vec_info *segment, int *count1, int *capacity1,
                       int_info **buf1)
{
    // The cell is its start point. Outside fuzzy mode the tolerance is one UOR and every record is
    // a true intersection.
    const bool exact = mode != 1;
    const double tol = exact ? uor() : largerTolerance(cell->tolerance, segment->tolerance);
    const tl_point &P = cell->start;
    const int nodeKind = exact ? TIDYLINE_TRUE_INT : TIDYLINE_START_NODE;
    const struct {
        const tl_point &end;
        int kind;
    } ends[] = {{segment->start, exact ? TIDYLINE_TRUE_INT : TIDYLINE_START_NODE},
                {segment->end, exact ? TIDYLINE_TRUE_INT : TIDYLINE_END_NODE}};
    // Each segment end strictly within tol of the cell adds a pair, the cell first and then that
    // end, so both ends of a short segment can match. The body test after the loop can add a
    // further pair, so one cell may yield several.
    for (const auto &end : ends) {
        if (squaredDistance(P, end.end) < tol * tol &&
            (add_int_buf1_info(&P, &P, cell, nodeKind, count1, capacity1, buf1) != TIDYLINE_OK ||
             add_int_buf1_info(&end.end, &end.end, segment, end.kind, count1, capacity1, buf1) != TIDYLINE_OK))
            return fail("add_int_buf1_info failed");
    }
    if (check_point(mode, option, cell, segment, 0, count1, capacity1, buf1) != TIDYLINE_OK)
        return fail("check_point failed");
    return TIDYLINE_OK;
}

int fuzzy_int_cell_cell(int mode, const vec_info *a, const vec_info *b, int *count1, int *capacity1, int_info **buf1)
{
    const bool exact = mode != 1;
    const double tol = exact ? uor() : largerTolerance(a->tolerance, b->tolerance);
    const int kind = exact ? TIDYLINE_TRUE_INT : TIDYLINE_START_NODE;
    // The two starts add a pair, a's first, only when they lie strictly within tol of each other;
    // otherwise nothing is added.
    if (squaredDistance(a->start, b->start) < tol * tol &&
        (add_int_buf1_info(&a->start, &a->start, a, kind, count1, capacity1, buf1) != TIDYLINE_OK ||
         add_int_buf1_info(&b->start, &b->start, b, kind, count1, capacity1, buf1) != TIDYLINE_OK))
        return fail("add_int_buf1_info() failed");
    return TIDYLINE_OK;
}

} // extern "C"
