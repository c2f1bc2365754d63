// The CAD host stand-in: what Tidyline takes from the host, over the C library,
// with switches that let a test fail or move reallocations and read the texts
// the library displayed.
#include "tidyline/host/host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct HostState {
    unsigned char tcb[2048] = {};
    int failAt = 0; // reallocations left before the armed one fails; 0 none
    bool moves = false;
    bool failArc = false;
    std::vector<size_t> sizes; // of every reallocation asked for since the reset
    std::vector<std::string> errors;
    std::vector<void *> spoiled; // moved-from blocks, kept until reset so none is reused
};

HostState &state()
{
    static HostState s;
    return s;
}

void writeUnits(uint32_t f1, uint32_t f2)
{
    std::memcpy(state().tcb + HOST_TCB_UOR_PER_SUB, &f1, sizeof f1);
    std::memcpy(state().tcb + HOST_TCB_SUB_PER_MASTER, &f2, sizeof f2);
}

struct UnitsAtLoad {
    UnitsAtLoad()
    {
        writeUnits(1000, 1);
        tcbP = state().tcb;
    }
} unitsAtLoad;

bool fitsWord(double value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

void putWord(host_element *e, int offset, double value)
{
    uint32_t w = host_toScanFormat(static_cast<int32_t>(value));
    std::memcpy(e->bytes + offset, &w, sizeof w);
}

// Whether angle a lies on the sweep from start over sweep (either direction).
bool onSweep(double a, double start, double sweep)
{
    const double turn = 2 * std::numbers::pi;
    double from = sweep >= 0 ? start : start + sweep;
    double len = std::fabs(sweep);
    if (len >= turn)
        return true;
    double rel = std::fmod(a - from, turn);
    if (rel < 0)
        rel += turn;
    return rel <= len;
}

} // namespace

extern "C" {

void *tcbP = nullptr;

void *dlmSystem_mdlRealloc(void *buffer, size_t size)
{
    HostState &s = state();
    s.sizes.push_back(size);
    if (s.failAt > 0 && --s.failAt == 0)
        return nullptr;
    if (size == 0)
        size = 1;
    if (!s.moves || !buffer)
        return std::realloc(buffer, size);
    void *moved = std::malloc(size);
    if (!moved)
        return nullptr;
    size_t old = malloc_usable_size(buffer);
    std::memcpy(moved, buffer, std::min(old, size));
    std::memset(buffer, 0xDD, old); // a stale pointer now reads garbage
    s.spoiled.push_back(buffer);
    return moved;
}

int dlmSystem_displayError(const char *text)
{
    state().errors.emplace_back(text ? text : "");
    return 0;
}

void mdlRMatrix_fromAngle(host_rmatrix *matrix, double angle)
{
    const double c = std::cos(angle), sn = std::sin(angle);
    *matrix = host_rmatrix{{{c, -sn, 0}, {sn, c, 0}, {0, 0, 1}}};
}

int mdlArc_create(host_element *out, const host_element *, const host_point3d *centre, double primary, double secondary,
                  const host_rmatrix *rotation, double start, double sweep)
{
    if (state().failArc)
        return -1;
    const auto &m = rotation->form;
    auto at = [&](double t, double &x, double &y) {
        const double u = primary * std::cos(t), v = secondary * std::sin(t);
        x = centre->x + m[0][0] * u + m[0][1] * v;
        y = centre->y + m[1][0] * u + m[1][1] * v;
    };
    double lx, ly, hx, hy;
    at(start, lx, ly);
    hx = lx;
    hy = ly;
    auto grow = [&](double t) {
        double x, y;
        at(t, x, y);
        lx = std::min(lx, x);
        hx = std::max(hx, x);
        ly = std::min(ly, y);
        hy = std::max(hy, y);
    };
    grow(start + sweep);
    // Parameters where x or y of the ellipse turns, taken when on the sweep.
    const double tx = std::atan2(m[0][1] * secondary, m[0][0] * primary);
    const double ty = std::atan2(m[1][1] * secondary, m[1][0] * primary);
    for (double t : {tx, tx + std::numbers::pi, ty, ty + std::numbers::pi})
        if (onSweep(t, start, sweep))
            grow(t);
    // The range words hold whole UORs in 32 bits: an arc reaching beyond them
    // (about 2.1e6 master units at 1000 UORs each), or not at a number, has no
    // range to give and is refused.
    const int offsets[6] = {HOST_RANGE_LOW_X,  HOST_RANGE_LOW_Y,  HOST_RANGE_LOW_Z,
                            HOST_RANGE_HIGH_X, HOST_RANGE_HIGH_Y, HOST_RANGE_HIGH_Z};
    const double words[6] = {std::floor(lx), std::floor(ly), std::floor(centre->z),
                             std::ceil(hx),  std::ceil(hy),  std::ceil(centre->z)};
    if (!std::all_of(std::begin(words), std::end(words), fitsWord))
        return -1;
    std::memset(out->bytes, 0, sizeof out->bytes);
    for (int i = 0; i < 6; ++i)
        putWord(out, offsets[i], words[i]);
    return 0;
}

int32_t mdlCnv_fromScanFormat(uint32_t word)
{
    return static_cast<int32_t>(word ^ 0x80000000u);
}

uint32_t host_toScanFormat(int32_t value)
{
    return static_cast<uint32_t>(value) ^ 0x80000000u;
}

void host_set_working_units(uint32_t uor_per_sub, uint32_t sub_per_master)
{
    writeUnits(uor_per_sub, sub_per_master);
}

void host_fail_realloc(int k)
{
    state().failAt = k > 0 ? k : 0;
}

void host_set_realloc_moves(int on)
{
    state().moves = on != 0;
}

int host_realloc_count(void)
{
    return static_cast<int>(state().sizes.size());
}

size_t host_realloc_size(int i)
{
    const auto &sizes = state().sizes;
    return i >= 0 && i < static_cast<int>(sizes.size()) ? sizes[static_cast<size_t>(i)] : 0;
}

void host_fail_arc_create(int on)
{
    state().failArc = on != 0;
}

int host_error_count(void)
{
    return static_cast<int>(state().errors.size());
}

const char *host_error_text(int i)
{
    const auto &e = state().errors;
    return i >= 0 && i < static_cast<int>(e.size()) ? e[static_cast<size_t>(i)].c_str() : nullptr;
}

void host_reset(void)
{
    HostState &s = state();
    writeUnits(1000, 1);
    s.failAt = 0;
    s.moves = false;
    s.failArc = false;
    s.sizes.clear();
    s.errors.clear();
    for (void *block : s.spoiled)
        std::free(block);
    s.spoiled.clear();
}

} // extern "C"
