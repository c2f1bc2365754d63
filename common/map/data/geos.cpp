#include "common/map/data/geos.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace land::map {

namespace {
// GEOS reports notices and errors through these; the component reports
// failures through its own results, so the texts are dropped here.
void quietHandler(const char*, void*) {}

struct Context {
    GEOSContextHandle_t handle = GEOS_init_r();
    Context() {
        GEOSContext_setNoticeMessageHandler_r(handle, quietHandler, nullptr);
        GEOSContext_setErrorMessageHandler_r(handle, quietHandler, nullptr);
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
