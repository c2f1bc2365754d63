#include "common/map/data/geos.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <exception>

namespace land::map {

namespace {

thread_local GeosTimeBudget* t_budget = nullptr;
GEOSInterruptCallback* g_earlierCallback = nullptr;

long long threadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Thrown at a GEOS interruption point: GEOS unwinds from there as from its own
// interruption, and its C interface turns it into the call's failure.
struct OutOfTime : std::exception {
    const char* what() const noexcept override { return "The operation ran out of its time."; }
};

}  // namespace

// GEOS's interruption hook is one for the process; it is asked on the thread
// doing the work, so each thread's budget stops only that thread's calls
// (GEOS_interruptRequest would stop whichever thread looked first).
void geosInterruptCheck() {
    if (g_earlierCallback) g_earlierCallback();
    GeosTimeBudget* budget = t_budget;
    if (!budget) return;
    ++budget->m_checks;
    // the clock costs a system call: read it at every 16th point
    if (!budget->m_spent && (budget->m_checks & 15U) != 0) return;
    if (!budget->m_spent && threadNanoseconds() < budget->m_deadline) return;
    budget->m_spent = true;
    throw OutOfTime();
}

GeosTimeBudget::GeosTimeBudget(double seconds)
    : m_deadline(threadNanoseconds() + static_cast<long long>(seconds * 1e9)) {
    geosContext();  // the hook is in place once the context is
    t_budget = this;
}

GeosTimeBudget::~GeosTimeBudget() { t_budget = nullptr; }

namespace {
// GEOS reports notices and errors through these; the component reports
// failures through its own results, so the texts are dropped here.
void quietHandler(const char*, void*) {}

struct Context {
    GEOSContextHandle_t handle = GEOS_init_r();
    Context() {
        GEOSContext_setNoticeMessageHandler_r(handle, quietHandler, nullptr);
        GEOSContext_setErrorMessageHandler_r(handle, quietHandler, nullptr);
        g_earlierCallback = GEOS_interruptRegisterCallback(geosInterruptCheck);
    }
    ~Context() { GEOS_finish_r(handle); }
};
}  // namespace

GEOSContextHandle_t geosContext() {
    static Context context;
    return context.handle;
}

void Envelope::expand(const Envelope& o) {
    if (o.isEmpty()) return;
    minX = std::min(minX, o.minX);
    minY = std::min(minY, o.minY);
    maxX = std::max(maxX, o.maxX);
    maxY = std::max(maxY, o.maxY);
}

Envelope Envelope::of(const GEOSGeometry* geometry) {
    Envelope e;
    auto* ctx = geosContext();
    if (!geometry || GEOSisEmpty_r(ctx, geometry) != 0) return e;
    GEOSGeom_getXMin_r(ctx, geometry, &e.minX);
    GEOSGeom_getYMin_r(ctx, geometry, &e.minY);
    GEOSGeom_getXMax_r(ctx, geometry, &e.maxX);
    GEOSGeom_getYMax_r(ctx, geometry, &e.maxY);
    return e;
}

}  // namespace land::map
