// The records shared with the caller, their appends and the growth of the
// caller's arrays.
#include "tidyline/internal.h"

#include <cstddef>

using namespace tidyline;

// The caller is compiled against these offsets: they hold on every build.
static_assert(sizeof(tl_point) == 16);
// A field moved or resized now fails the build here instead of shifting what the caller reads.
static_assert(offsetof(vec_info, kind) == 0 && offsetof(vec_info, tag) == 4 && offsetof(vec_info, element) == 8 &&
              offsetof(vec_info, segment) == 12 && offsetof(vec_info, centre) == 16 &&
              offsetof(vec_info, start) == 32 && offsetof(vec_info, end) == 48 && offsetof(vec_info, cell) == 64 &&
              offsetof(vec_info, tolerance) == 72 && offsetof(vec_info, start_angle) == 80 &&
              offsetof(vec_info, sweep) == 88 && offsetof(vec_info, radius) == 96 && sizeof(vec_info) == 104);
static_assert(offsetof(int_info, index) == 0 && offsetof(int_info, cell) == 4 && offsetof(int_info, vector_kind) == 8 &&
              offsetof(int_info, tag) == 12 && offsetof(int_info, element) == 16 && offsetof(int_info, segment) == 20 &&
              offsetof(int_info, along) == 24 && offsetof(int_info, displacement) == 32 &&
              offsetof(int_info, kind) == 40 && offsetof(int_info, point) == 48 &&
              offsetof(int_info, replaced_by) == 64 && offsetof(int_info, tolerance) == 72 &&
              offsetof(int_info, merged) == 80 && sizeof(int_info) == 88);
// Only these fields of int_context are pinned; its other fields may move.
static_assert(offsetof(int_context, mode) == 60 && offsetof(int_context, nx) == 124 &&
              offsetof(int_context, cell_size) == 184 && offsetof(int_context, origin) == 728 &&
              offsetof(int_context, list) == 3240);
// These offsets follow the pointer size, so they differ between 32-bit and 64-bit builds.
static_assert(offsetof(grid_info, cell) == 0 && offsetof(grid_info, first) == sizeof(void *) &&
              offsetof(grid_info, count) == 2 * sizeof(void *));
// The condition holds whenever pointers are not 4 bytes wide, so these sizes are checked on 32-bit
// builds only.
static_assert(sizeof(void *) != 4 || (sizeof(grid_info) == 12 && sizeof(int_context) == 3244), "the 32-bit interface");

namespace tidyline {

// Copies the vector's identity and tolerance into r and marks it as not replaced and not merged.
// along is the distance from the vector's start, or for an arc the arc length from its start
// angle. A point a quarter turn past the start of a radius-2 arc gets along = 2 × a quarter turn.
void makeRecord(int_info &r, const tl_point &p, const vec_info &v, int kind, double displacement)
{
    r.cell = v.cell;
    r.vector_kind = v.kind;
    r.tag = v.tag;
    r.element = v.element;
    r.segment = v.segment;
    r.tolerance = v.tolerance;
    r.displacement = displacement;
    r.point = p;
    r.replaced_by = TIDYLINE_NOT_REPLACED;
    r.merged = 0;
    if (v.kind != TIDYLINE_ARC) {
        r.along = pointDistance(v.start, p);
        r.kind = kind;
        return;
    }
    double angle;
    if (kind == TIDYLINE_START_NODE && pointsEqual(p, v.start)) {
        angle = v.start_angle;
    } else if (kind == TIDYLINE_END_NODE && pointsEqual(p, v.end)) {
        angle = v.start_angle + v.sweep;
    } else {
        const double dx = p.x - v.start.x, dy = p.y - v.start.y;
        // The squared distance is held against half a UOR itself, as the
        // drawings the caller tidies were made with.
        if (dx * dx + dy * dy <= 0.5 * uor()) {
            angle = v.start_angle;
            kind = TIDYLINE_START_NODE;
        } else {
            angle = pointAngle(v.centre, p);
        }
        // Lifting an angle below the start by a full turn keeps along measured forward through the
        // sweep.
        if (v.start_angle > angle)
            angle += kFullTurn;
    }
    r.kind = kind;
    r.along = std::fabs((angle - v.start_angle) * v.radius);
}

} // namespace tidyline

extern "C" {

// Nothing needs setting up, so this always reports success.
int initialize(void)
{
    return TIDYLINE_OK;
}

// Room for one more record is made before the duplicate scan, so a duplicate can still grow the
// buffer. A match needs the same vector kind and element, a segment that passes nearSegment, an
// equal point, and the same projected-or-not kind. A duplicate returns success without adding
// anything. The scan is linear in count1.
int add_int_buf1_info(const tl_point *p, const tl_point *base, const vec_info *v, int kind, int *count1, int *capacity1,
                      int_info **buf1)
{
    if (!roomForOne(*count1, capacity1, buf1, "dlmSystem_mdlRealloc failed."))
        return TIDYLINE_FAIL;
    const bool projected = kind == TIDYLINE_PROJECTED;
    for (int i = 0; i < *count1; ++i) {
        const int_info &r = (*buf1)[i];
        if (r.vector_kind == v->kind && r.element == v->element && nearSegment(r.segment, v->segment) &&
            pointsEqual(r.point, *p) && (r.kind == TIDYLINE_PROJECTED) == projected)
            return TIDYLINE_OK;
    }
    makeRecord((*buf1)[*count1], *p, *v, kind, pointDistance(*base, *p));
    ++*count1;
    return TIDYLINE_OK;
}

// Grows the buffer when the total reaches capacity, so at least one free slot stays after the
// copy. With capacity 8, count 6 and 5 to add, the total of 11 grows the capacity by doubling to
// 16. A negative result from doubled fails before any copy.
int add_buf2_to_buf1(int *count1, int count2, int *capacity1, int_info **buf1, const int_info *buf2)
{
    const long long total = static_cast<long long>(*count1) + count2;
    if (total >= *capacity1) {
        long long next = doubled(*capacity1);
        while (next > 0 && next <= total)
            next = doubled(next);
        if (next < 0 || !reallocTo(buf1, next))
            return fail("dlmSystem_mdlRealloc failed.");
        *capacity1 = static_cast<int>(next);
    }
    if (count2 > 0)
        std::memcpy(*buf1 + *count1, buf2, static_cast<size_t>(count2) * sizeof(int_info));
    *count1 += count2;
    return TIDYLINE_OK;
}

// Writes the next id into the caller's record before copying it, then advances next_id by one.
int add_int_info(int_info **list, int_info *record, int *count, int *capacity, int *next_id)
{
    if (!roomForOne(*count, capacity, list, "realloc failed."))
        return TIDYLINE_FAIL;
    record->index = (*next_id)++;
    std::memcpy(*list + *count, record, sizeof(int_info));
    ++*count;
    return TIDYLINE_OK;
}

// Unlike the duplicate check in add_int_buf1_info, segments must match exactly here.
int vec_processed(const int_info *record, const vec_info *v, int count, const int_info *buffer)
{
    auto on = [v](const int_info &r) {
        return r.vector_kind == v->kind && r.element == v->element && r.segment == v->segment;
    };
    if (on(*record))
        return TIDYLINE_OK;
    for (int i = 0; i < count; ++i)
        if (on(buffer[i]))
            return TIDYLINE_OK;
    return TIDYLINE_FAIL;
}

// Counts the run of vectors from `first` that share its cell. first is taken to be entry
// start_index of an n-long array, so the count stops at the array's end, and it is 0 when
// start_index ≥ n.
void find_num(int n, const vec_info *first, int *length, int start_index)
{
    int len = 0;
    while (static_cast<long long>(start_index) + len < n && first[len].cell == first[0].cell)
        ++len;
    *length = len;
}

} // extern "C"
