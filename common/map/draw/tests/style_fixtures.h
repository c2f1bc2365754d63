#pragma once
// Small feature tables built in code for the drawing tests.

#include <geos_c.h>

#include <memory>
#include <string>
#include <vector>

#include "common/map/data/feature_table.h"

namespace land::map::testing {

inline GeosGeometryPtr wkt(const std::string& text) {
    auto* ctx = geosContext();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(ctx);
    GeosGeometryPtr g(GEOSWKTReader_read_r(ctx, reader, text.c_str()));
    GEOSWKTReader_destroy_r(ctx, reader);
    return g;
}

// An axis-aligned square polygon with its lower left corner at (x, y).
inline GeosGeometryPtr square(double x, double y, double size) {
    return GeosGeometryPtr(GEOSGeom_createRectangle_r(geosContext(), x, y, x + size, y + size));
}

inline Envelope box(double minX, double minY, double maxX, double maxY) {
    Envelope e;
    e.minX = minX;
    e.minY = minY;
    e.maxX = maxX;
    e.maxY = maxY;
    return e;
}

// A polygon table with one text field KH2003, one text field SHTHUA and one
// numeric field DIENTICH.
inline std::unique_ptr<FeatureTable> parcelTable() {
    return std::make_unique<FeatureTable>(
        moShapeTypePolygon, false,
        std::vector<FieldDef>{{"KH2003", moString, 10, 0}, {"SHTHUA", moString, 10, 0}, {"DIENTICH", moDouble, 12, 2}});
}

}  // namespace land::map::testing
