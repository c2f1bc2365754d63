// Final node positions: merge chains resolved, points rounded to whole UORs,
// and runs of records that ended at one place marked.
#include "tidyline/internal.h"

using namespace tidyline;

namespace {

// Rounds one coordinate to whole UORs, halves away from zero. A coordinate
// whose UOR count does not fit 32 bits is left as it is.
double roundToUors(double c, double f1, double f2)
{
    const double v = c * f1 * f2;
    int k;
    if (!truncToInt(v < 0 ? v - 0.5 : v + 0.5, k))
        return c;
    return k / f2 / f1;
}

// Hands each run of consecutive records that belong together to eliminate.
template <class Same>
void forEachRun(int_info *records, int n, Same same, void (*eliminate)(int_info *, int))
{
    int i = 0;
    while (i < n) {
        int j = i + 1;
        while (j < n && same(records[i], records[j]))
            ++j;
        if (j - i >= 2)
            eliminate(records + i, j - i);
        i = j;
    }
}

} // namespace

extern "C" {

void set_replaced_by(int_info *records, int n)
{
    for (int i = 0; i < n; ++i) {
        int at = i;
        int links = 0;
        // A chain longer than the list comes back on itself, and a link that
        // leaves the list leads nowhere: either leaves the record as it is.
        while (records[at].replaced_by != TIDYLINE_NOT_REPLACED && links <= n) {
            const int next = records[at].replaced_by;
            if (next < 0 || next >= n) {
                links = n + 1;
                break;
            }
            at = next;
            ++links;
        }
        if (links >= 1 && links <= n)
            records[i].point = records[at].point;
    }
}

void round_off_int_info(int_info *records, int n)
{
    double f1, f2;
    workingUnits(f1, f2);
    for (int i = 0; i < n; ++i) {
        records[i].point.x = roundToUors(records[i].point.x, f1, f2);
        records[i].point.y = roundToUors(records[i].point.y, f1, f2);
    }
}

void find_common_points(int_info *records, int n)
{
    forEachRun(
        records, n, [](const int_info &first, const int_info &r) { return pointsEqual(first.point, r.point); },
        eliminate_points);
}

void eliminate_points(int_info *run, int k)
{
    for (int i = 0; i < k; ++i) {
        run[i].merged = 1;
        if (i > 0)
            run[i].replaced_by = run[0].index;
    }
}

void post_remove_common_points(int_info *records, int n)
{
    forEachRun(
        records, n,
        [](const int_info &first, const int_info &r) {
            return r.element == first.element && r.segment == first.segment && r.along == first.along &&
                   pointsEqual(first.point, r.point);
        },
        post_eliminate_points);
}

void post_eliminate_points(int_info *run, int k)
{
    int keep = -1;
    for (int i = 0; i < k && keep < 0; ++i)
        if (run[i].merged == 1 && (run[i].kind == TIDYLINE_START_NODE || run[i].kind == TIDYLINE_END_NODE))
            keep = i;
    if (keep >= 0) {
        for (int i = 0; i < k; ++i)
            if (i != keep)
                run[i].merged = 0;
        return;
    }
    for (int i = 0; i < k && keep < 0; ++i)
        if (run[i].merged == 1)
            keep = i;
    if (keep < 0)
        return;
    for (int i = keep + 1; i < k; ++i)
        run[i].merged = 0;
}

} // extern "C"
