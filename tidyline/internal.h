// Shared helpers of the library: the host's working units, the three geometric
// routines every routine uses, failure reporting and the growth of the caller's
// arrays. Nothing here is exported.
#pragma once

#include "tidyline/host/host.h"
#include "tidyline/tidyline"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tidyline {

// The decimal turns the library compares and adds (not the mathematical pi).
inline constexpr double kFullTurn = 6.283185308;
inline constexpr double kHalfTurn = 3.141592654;
inline constexpr double kQuarterTurn = 1.570796327;
inline constexpr double kThreeQuarterTurn = 4.712388981;

// f1 * f2: UORs per master unit, read afresh from the host at each use.
inline double uorsPerMaster()
{
    uint32_t f1 = 0, f2 = 0;
    const auto *tcb = static_cast<const unsigned char *>(tcbP);
    std::memcpy(&f1, tcb + HOST_TCB_UOR_PER_SUB, sizeof f1);
    std::memcpy(&f2, tcb + HOST_TCB_SUB_PER_MASTER, sizeof f2);
    return static_cast<double>(f1) * static_cast<double>(f2);
}

// The two factors apart, for the rounding that divides by each in turn.
inline void workingUnits(double &f1, double &f2)
{
    uint32_t a = 0, b = 0;
    const auto *tcb = static_cast<const unsigned char *>(tcbP);
    std::memcpy(&a, tcb + HOST_TCB_UOR_PER_SUB, sizeof a);
    std::memcpy(&b, tcb + HOST_TCB_SUB_PER_MASTER, sizeof b);
    f1 = a;
    f2 = b;
}

// One UOR in master units.
inline double uor()
{
    return 1.0 / uorsPerMaster();
}

inline double pointDistance(const tl_point &a, const tl_point &b)
{
    return std::sqrt((b.y - a.y) * (b.y - a.y) + (b.x - a.x) * (b.x - a.x));
}

// Angle of p about centre in [0, full turn); straight above is a quarter turn,
// straight below (or on the centre) three quarters.
inline double pointAngle(const tl_point &centre, const tl_point &p)
{
    if (p.x == centre.x)
        return p.y > centre.y ? kQuarterTurn : kThreeQuarterTurn;
    double a = std::atan2(p.y - centre.y, p.x - centre.x);
    if (a < 0)
        a += kFullTurn;
    return a;
}

inline bool pointsEqual(const tl_point &a, const tl_point &b)
{
    return a.x == b.x && a.y == b.y;
}

inline tl_point arcPoint(const vec_info &arc, double angle)
{
    return {arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle)};
}

inline double largerTolerance(double a, double b)
{
    return a > b ? a : b;
}

// Whether two segment numbers differ by less than 2 (same or adjacent segment).
inline bool nearSegment(int a, int b)
{
    const long long d = static_cast<long long>(a) - b;
    return d > -2 && d < 2;
}

// True crossings are wanted in fuzzy mode when the option is 1, or it is 0 and
// the level is above 0.
inline bool crossingsWanted(int option, int level)
{
    return option == 1 || (option == 0 && level > 0);
}

// Shows text through the host and gives the failure status.
inline int fail(const char *text)
{
    dlmSystem_displayError(text);
    return TIDYLINE_FAIL;
}

// Reallocates *buffer to hold elements (at least one) through the host. A size
// that the platform cannot express is a failure like any other: the buffer
// then stays as it was and false is returned.
template <class T>
bool reallocTo(T **buffer, long long elements)
{
    if (elements < 1)
        elements = 1;
    if (static_cast<unsigned long long>(elements) > SIZE_MAX / sizeof(T))
        return false;
    const size_t bytes = static_cast<size_t>(elements) * sizeof(T);
    void *moved = dlmSystem_mdlRealloc(*buffer, bytes);
    if (!moved)
        return false;
    *buffer = static_cast<T *>(moved);
    return true;
}

// The next capacity when an array must grow: doubled, and grown from 1 when the
// caller passed 0 (doubling alone could never grow it). -1 past INT_MAX.
inline long long doubled(long long capacity)
{
    const long long next = capacity < 1 ? 1 : capacity * 2;
    return next > INT32_MAX ? -1 : next;
}

// Makes room for one more record before an append, doubling the capacity when
// count has reached it. On failure shows text and leaves everything as it was.
inline bool roomForOne(int count, int *capacity, int_info **buffer, const char *text)
{
    if (count < *capacity)
        return true;
    long long next = doubled(*capacity);
    while (next > 0 && next <= count)
        next = doubled(next);
    if (next < 0 || !reallocTo(buffer, next)) {
        dlmSystem_displayError(text);
        return false;
    }
    *capacity = static_cast<int>(next);
    return true;
}

// Truncation toward zero into a 32-bit int; false when the value does not fit.
inline bool truncToInt(double v, int &out)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;
    out = static_cast<int>(v);
    return true;
}

// Truncation toward zero that saturates instead of overflowing.
inline int truncSaturated(double v)
{
    int out = 0;
    if (truncToInt(v, out))
        return out;
    return v > 0 ? INT32_MAX : INT32_MIN;
}

// Fills a fresh record on vector v field by field (padding is left alone), with
// the along rule of arcs; kind may become a start node near an arc's start.
void makeRecord(int_info &r, const tl_point &p, const vec_info &v, int kind, double displacement);

} // namespace tidyline
