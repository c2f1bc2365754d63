#include "common/map/geos.h"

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

}  // namespace land::map
