/*
 * Builds the inputs the tests hand to the library: caller-owned record arrays, segments, arcs and
 * cells made from coordinates and a tolerance, single records, and the list of texts shown through
 * the host. Triple's members are defined here and instantiated explicitly for the four element
 * types the tests use.
 */
#include "tidyline/tests/support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tidyline::test {

template <class T>
Triple<T>::Triple(int capacity_) : capacity(capacity_)
{
    // Allocates at least one element even for a capacity of zero or less, while capacity keeps the
    // value given; the memory is zeroed so untouched slots read as zero.
    buf = static_cast<T *>(std::malloc(sizeof(T) * static_cast<size_t>(capacity_ > 0 ? capacity_ : 1)));
    std::memset(static_cast<void *>(buf), 0, sizeof(T) * static_cast<size_t>(capacity_ > 0 ? capacity_ : 1));
}

template <class T>
Triple<T>::~Triple()
{
    std::free(buf);
}

template struct Triple<int_info>;
template struct Triple<double>;
template struct Triple<int>;
template struct Triple<int_info *>;

namespace {

// Sets the fields every built vector shares; tag is element plus 1000, so element 2 gets tag 1002.
vec_info vector(int kind, double tolerance, int element, int segmentNumber)
{
    vec_info v{};
    v.kind = kind;
    v.tag = 1000 + element;
    v.element = element;
    v.segment = segmentNumber;
    v.tolerance = tolerance;
    return v;
}

} // namespace

vec_info segment(double x1, double y1, double x2, double y2, double tolerance, int element, int segmentNumber)
{
    vec_info v = vector(TIDYLINE_LINE, tolerance, element, segmentNumber);
    v.start = {x1, y1};
    v.end = {x2, y2};
    return v;
}

vec_info arc(double cx, double cy, double radius, double startAngle, double sweep, double tolerance, int element,
             int segmentNumber)
{
    vec_info v = vector(TIDYLINE_ARC, tolerance, element, segmentNumber);
    v.centre = {cx, cy};
    v.radius = radius;
    v.start_angle = startAngle;
    v.sweep = sweep;
    // Endpoints follow from centre, radius and angles: an arc at (0,0) of radius 1 from angle 0
    // over 0.4 starts at (1,0) and ends at (cos 0.4, sin 0.4).
    v.start = {cx + radius * std::cos(startAngle), cy + radius * std::sin(startAngle)};
    v.end = {cx + radius * std::cos(startAngle + sweep), cy + radius * std::sin(startAngle + sweep)};
    return v;
}

vec_info cell(double x, double y, double tolerance, int element)
{
    // A cell is kind 7, with start and end at the same point and segment number 0.
    vec_info v = vector(7, tolerance, element, 0);
    v.start = {x, y};
    v.end = {x, y};
    return v;
}

int_info record(double x, double y, int kind, double tolerance)
{
    int_info r{};
    r.point = {x, y};
    r.kind = kind;
    r.tolerance = tolerance;
    r.replaced_by = TIDYLINE_NOT_REPLACED;
    return r;
}

std::vector<std::string> shownTexts()
{
    std::vector<std::string> texts;
    // Reads the texts by index up to the host's current count, oldest first.
    for (int i = 0; i < host_error_count(); ++i)
        texts.emplace_back(host_error_text(i));
    return texts;
}

} // namespace tidyline::test
