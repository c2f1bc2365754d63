// Critical-point propagation: from each projected point, further vectors that
// pass within tolerance get a propagated point, level after level, while the
// distance accumulated from the first place stays below the tolerance.
#include "tidyline/internal.h"

using namespace tidyline;

namespace {

// A record seeds propagation only when it is a projected point and its vector_kind is not 1.
bool isCritical(const int_info &r)
{
    return r.kind == TIDYLINE_PROJECTED && r.vector_kind != 1;
}

// Matches the vector a record lies on by kind, element and segment, so a critical point is never
// propagated back onto its own vector.
bool ownVector(const int_info &r, const vec_info &v)
{
    return v.kind == r.vector_kind && v.element == r.element && v.segment == r.segment;
}

// Hands a source record to the routine of the vector's kind; cells are skipped.
int propagateTo(const int_info *source, const vec_info *v, int *count2, int *capacity2, int_info **buf2, int count1,
                const int_info *buf1)
{
    if (v->kind == TIDYLINE_LINE) {
        if (check_point2(source, v, count2, capacity2, buf2, count1, buf1) != TIDYLINE_OK)
            return fail("check_point2() failed");
    } else if (v->kind == TIDYLINE_ARC) {
        if (check_point2_arc(source, v, count2, capacity2, buf2, count1, buf1) != TIDYLINE_OK)
            return fail("check_point2_arc() failed");
    }
    return TIDYLINE_OK;
}

} // namespace

extern "C" {

// Only the first nscan records are taken as sources in mode 1; records appended to buf1 meanwhile
// are not propagated again. Every record of buf1, propagated ones included, is then filed into the
// context list when its point falls in its own cell, and is silently left out otherwise.
int propogate_critical_int(int_context *context, int nvec, const vec_info *vecs, const int *nscan, int *count1,
                           int *capacity1, int_info **buf1, int *count2, int *capacity2, int_info **buf2,
                           int *list_count, int *list_capacity, int *next_id)
{
    *count1 = *nscan;
    if (context->mode == 1) {
        for (int i = 0; i < *nscan; ++i) {
            if (!isCritical((*buf1)[i]))
                continue;
            // The copy matters because check_critical_point can reallocate buf1 through
            // add_buf2_to_buf1, which would leave a reference into it dangling.
            const int_info critical = (*buf1)[i]; // buf1 may move below
            // After each critical point buf2 is emptied by setting count2 to 0, so every critical
            // point starts from an empty second buffer while its capacity is kept.
            if (check_critical_point(&critical, vecs, nvec, count2, capacity2, buf2, count1, buf1, capacity1) !=
                TIDYLINE_OK)
                return fail("check_critical_point() failed");
            *count2 = 0;
        }
    }
    for (int i = 0; i < *count1; ++i) {
        int_info &r = (*buf1)[i];
        // A point in another cell, or one whose column or row does not fit an int, gives a failure
        // here and is skipped.
        if (point_in_grid(context->nx, context->cell_size, &context->origin, &r.point, r.cell) != TIDYLINE_OK)
            continue;
        if (add_int_info(&context->list, &r, list_count, list_capacity, next_id) != TIDYLINE_OK)
            return fail("add_int_info() failed");
    }
    return TIDYLINE_OK;
}

// Propagation runs breadth first: one level onto every other vector, then from each record of that
// level, and finally everything gathered in buf2 is appended to buf1.
int check_critical_point(const int_info *critical, const vec_info *vecs, int nvec, int *count2, int *capacity2,
                         int_info **buf2, int *count1, int_info **buf1, int *capacity1)
{
    for (int i = 0; i < nvec; ++i) {
        if (ownVector(*critical, vecs[i]))
            continue;
        if (propagateTo(critical, &vecs[i], count2, capacity2, buf2, *count1, *buf1) != TIDYLINE_OK)
            return TIDYLINE_FAIL;
    }
    // buf2 grows while this runs: every record appended is taken in turn.
    for (int k = 0; k < *count2; ++k) {
        // The loop ends because duplicates are refused and each step adds its length to the
        // displacement, which must stay below the tolerance.
        if (check_critical_point2(critical, vecs, nvec, k, count2, capacity2, buf2, *count1, *buf1) != TIDYLINE_OK)
            return fail("check_critical_point2() failed");
    }
    if (add_buf2_to_buf1(count1, *count2, capacity1, buf1, *buf2) != TIDYLINE_OK)
        return fail("add_buf2_to_buf1() failed");
    return TIDYLINE_OK;
}

int check_critical_point2(const int_info *critical, const vec_info *vecs, int nvec, int k, int *count2, int *capacity2,
                          int_info **buf2, int count1, const int_info *buf1)
{
    for (int i = 0; i < nvec; ++i) {
        // Vectors for which vec_processed gives TIDYLINE_OK for the critical point and buf2 are
        // skipped.
        if (vec_processed(critical, &vecs[i], *count2, *buf2) == TIDYLINE_OK)
            continue;
        // Taken afresh for every vector: an append may have moved buf2.
        const int_info *source = *buf2 + k;
        if (propagateTo(source, &vecs[i], count2, capacity2, buf2, count1, buf1) != TIDYLINE_OK)
            return TIDYLINE_FAIL;
    }
    return TIDYLINE_OK;
}

int check_point2(const int_info *source, const vec_info *segment, int *count2, int *capacity2, int_info **buf2,
                 int count1, const int_info *buf1)
{
    const double tol = largerTolerance(source->tolerance, segment->tolerance);
    // A zero, negative or NaN tolerance yields no point.
    if (!(tol > 0))
        return TIDYLINE_OK;
    const tl_point P = source->point;
    const tl_point s = segment->start, e = segment->end;
    const double L2 = (e.x - s.x) * (e.x - s.x) + (e.y - s.y) * (e.y - s.y);
    // For a zero-length segment the start point is added when P lies strictly within tol of it.
    if (L2 == 0) {
        if (tol * tol > (P.x - s.x) * (P.x - s.x) + (P.y - s.y) * (P.y - s.y) &&
            add_int_buf2_info(&s, source, segment, TIDYLINE_PROPAGATED, count2, capacity2, buf2, count1, buf1) !=
                TIDYLINE_OK)
            return fail("add_int_buf2_info failed");
        return TIDYLINE_OK;
    }
    const double L = std::sqrt(L2);
    // r is the signed distance of P from the line divided by tol, and t is the position of P's
    // foot along the segment; the ends themselves are excluded. Example: s (0,0), e (10,0), P
    // (4,1), tol 2 give r = -10/20 = -0.5 and t = 0.4, so Q is (4,0).
    const double r = ((P.x - s.x) * (e.y - s.y) - (P.y - s.y) * (e.x - s.x)) / (L * tol);
    const double t = ((P.x - s.x) * (e.x - s.x) + (P.y - s.y) * (e.y - s.y)) / L2;
    if (!(r >= -1 && r <= 1 && t > 0 && t < 1))
        return TIDYLINE_OK;
    const tl_point Q{s.x + t * (e.x - s.x), s.y + t * (e.y - s.y)};
    // The step to Q plus the distance already carried must stay below tol; in the example, 1 plus
    // the displacement must be under 2.
    if (pointDistance(P, Q) + source->displacement < tol &&
        add_int_buf2_info(&Q, source, segment, TIDYLINE_PROPAGATED, count2, capacity2, buf2, count1, buf1) !=
            TIDYLINE_OK)
        return fail(" add_int_buf2_info failed ");
    return TIDYLINE_OK;
}

int check_point2_arc(const int_info *source, const vec_info *arc, int *count2, int *capacity2, int_info **buf2,
                     int count1, const int_info *buf1)
{
    const double tol = largerTolerance(source->tolerance, arc->tolerance);
    if (!(tol > 0))
        return TIDYLINE_OK;
    const tl_point P = source->point;
    // P must lie within tol of the circle radially and on the arc's sweep as judged by on_arc; Q
    // is the circle point at P's angle.
    if (!(std::fabs(pointDistance(P, arc->centre) - arc->radius) <= tol) || on_arc(&P, arc) != TIDYLINE_OK)
        return TIDYLINE_OK;
    const tl_point Q = arcPoint(*arc, pointAngle(arc->centre, P));
    if (pointDistance(P, Q) + source->displacement < tol &&
        add_int_buf2_info(&Q, source, arc, TIDYLINE_PROPAGATED, count2, capacity2, buf2, count1, buf1) != TIDYLINE_OK)
        return fail(" add_int_buf2_info failed ");
    return TIDYLINE_OK;
}

int add_int_buf2_info(const tl_point *p, const int_info *source, const vec_info *v, int kind, int *count2,
                      int *capacity2, int_info **buf2, int count1, const int_info *buf1)
{
    // Read before the growth: the source may lie in buf2.
    const tl_point from = source->point;
    const double displacement = source->displacement;
    const tl_point at = *p; // p may point into buf2 as well
    // Room is made before the duplicate check, so the buffer can grow even when nothing is then
    // added.
    if (!roomForOne(*count2, capacity2, buf2, "dlmSystem_mdlRealloc failed."))
        return TIDYLINE_FAIL;
    // A duplicate is an exactly equal point on the same kind and element with a segment number
    // differing by less than 2, looked for in buf2 and in the first count1 records of buf1.
    auto duplicate = [&](const int_info &r) {
        return r.vector_kind == v->kind && r.element == v->element && nearSegment(r.segment, v->segment) &&
               pointsEqual(r.point, at);
    };
    for (int i = 0; i < *count2; ++i)
        if (duplicate((*buf2)[i]))
            return TIDYLINE_OK;
    for (int i = 0; i < count1; ++i)
        if (duplicate(buf1[i]))
            return TIDYLINE_OK;
    // The new displacement is the source's plus this step, e.g. 0.5 + 1 = 1.5.
    makeRecord((*buf2)[*count2], at, *v, kind, displacement + pointDistance(at, from));
    ++*count2;
    return TIDYLINE_OK;
}

int point_in_grid(int nx, double cell_width, const tl_point *origin, const tl_point *p, int cell)
{
    int column, row;
    if (!truncToInt((p->x - origin->x) / cell_width, column) || !truncToInt((p->y - origin->y) / cell_width, row))
        return TIDYLINE_FAIL;
    // Cells are numbered row by row with truncation toward zero, and the product is taken in long
    // long. Example: origin (0,0), width 10, nx 4 and p (25,13) give column 2, row 1, cell 6.
    return static_cast<long long>(row) * nx + column == cell ? TIDYLINE_OK : TIDYLINE_FAIL;
}

} // extern "C"
