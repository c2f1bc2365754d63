#pragma once
// The GEOS context of the map component and RAII holders for GEOS objects.
// The programs draw and search on one user-interface thread; every GEOS call of
// the map component goes through geosContext().

#include <geos_c.h>

#include <limits>
#include <memory>

namespace land::map {

// The process's GEOS context, created on first use; never null.
GEOSContextHandle_t geosContext();

// While one lives on a thread, GEOS calls made on that thread stop, and give
// their failure (a null result), once the thread has spent `seconds` of
// processor time since it was made. Calls on other threads go on: GEOS asks
// each thread's own budget at its interruption points. Budgets do not nest.
class GeosTimeBudget {
public:
    explicit GeosTimeBudget(double seconds);
    ~GeosTimeBudget();
    GeosTimeBudget(const GeosTimeBudget&) = delete;
    GeosTimeBudget& operator=(const GeosTimeBudget&) = delete;
    // Whether a GEOS call was stopped for want of time.
    bool spent() const { return m_spent; }
    // The interruption points GEOS's work on this thread has passed since:
    // none when no GEOS operation that nodes or overlays ran.
    unsigned checks() const { return m_checks; }

private:
    friend void geosInterruptCheck();
    long long m_deadline;  // the thread's processor time, in nanoseconds
    unsigned m_checks = 0;
    bool m_spent = false;
};

struct GeosGeometryDeleter {
    void operator()(GEOSGeometry* g) const {
        if (g) GEOSGeom_destroy_r(geosContext(), g);
    }
};
using GeosGeometryPtr = std::unique_ptr<GEOSGeometry, GeosGeometryDeleter>;

struct GeosPreparedDeleter {
    void operator()(const GEOSPreparedGeometry* g) const {
        if (g) GEOSPreparedGeom_destroy_r(geosContext(), g);
    }
};
using GeosPreparedPtr = std::unique_ptr<const GEOSPreparedGeometry, GeosPreparedDeleter>;

struct GeosTreeDeleter {
    void operator()(GEOSSTRtree* t) const {
        if (t) GEOSSTRtree_destroy_r(geosContext(), t);
    }
};
using GeosTreePtr = std::unique_ptr<GEOSSTRtree, GeosTreeDeleter>;

// An axis-aligned box in map units; empty (isEmpty) when it holds nothing.
struct Envelope {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    bool operator==(const Envelope&) const = default;
    bool isEmpty() const { return !(minX <= maxX && minY <= maxY); }
    double width() const { return isEmpty() ? 0.0 : maxX - minX; }
    double height() const { return isEmpty() ? 0.0 : maxY - minY; }
    bool intersects(const Envelope& o) const {
        return !isEmpty() && !o.isEmpty() && minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
    void expand(const Envelope& o);
    static Envelope of(const GEOSGeometry* geometry);  // empty for null or empty geometries
};

}  // namespace land::map
