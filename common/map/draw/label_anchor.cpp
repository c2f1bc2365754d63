/*
 * Finds where a label stands using GEOS. Points give their coordinates and multipoints their first
 * point. Lines give their midpoint and the direction there, and multi-part lines use the longest
 * part that labelledLine picks. Anything else uses GEOSPointOnSurface. Every call goes through the
 * context from geosContext, and uprightAngle normalises angles for callers that turn labels
 * upright.
 */
#include "common/map/draw/label_anchor.h"

#include <cmath>
#include <numbers>

#include "common/map/data/feature_table.h"

namespace land::map {

namespace {

bool pointXY(GEOSContextHandle_t ctx, const GEOSGeometry* point, double& x, double& y) {
    // The GEOS _r getters return 1 on success; a null point from a failed interpolation gives
    // false.
    return point && GEOSGeomGetX_r(ctx, point, &x) == 1 && GEOSGeomGetY_r(ctx, point, &y) == 1;
}

std::optional<LabelAnchor> lineAnchor(GEOSContextHandle_t ctx, const GEOSGeometry* line) {
    double length = 0;
    if (GEOSLength_r(ctx, line, &length) != 1) return std::nullopt;
    LabelAnchor a;
    a.onLine = true;
    GeosGeometryPtr mid(GEOSInterpolate_r(ctx, line, length / 2));
    if (!pointXY(ctx, mid.get(), a.x, a.y)) return std::nullopt;
    // Direction over a short stretch round the middle.
    const double d = length / 100;
    GeosGeometryPtr p0(GEOSInterpolate_r(ctx, line, std::max(0.0, length / 2 - d)));
    GeosGeometryPtr p1(GEOSInterpolate_r(ctx, line, std::min(length, length / 2 + d)));
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // When both samples coincide, as on a zero-length line, the angle stays 0.
    if (pointXY(ctx, p0.get(), x0, y0) && pointXY(ctx, p1.get(), x1, y1) && (x0 != x1 || y0 != y1))
        a.angle = std::atan2(y1 - y0, x1 - x0) * 180.0 / std::numbers::pi;
    return a;
}

}  // namespace

std::optional<LabelAnchor> featureAnchor(const FeatureTable& table, size_t feature) {
    // `stored` can hold a geometry that geosAsDrawn builds, and it lives until this function
    // returns.
    GeosGeometryPtr stored;
    return labelAnchor(table.shape(feature).geosAsDrawn(stored));
}

std::optional<LabelAnchor> labelAnchor(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    if (!geometry || GEOSisEmpty_r(ctx, geometry) != 0) return std::nullopt;
    switch (GEOSGeomTypeId_r(ctx, geometry)) {
    case GEOS_POINT: {
        LabelAnchor a;
        if (!pointXY(ctx, geometry, a.x, a.y)) return std::nullopt;
        return a;
    }
    // Only the first point of a multipoint is used.
    case GEOS_MULTIPOINT: return labelAnchor(GEOSGetGeometryN_r(ctx, geometry, 0));
    case GEOS_LINESTRING:
    case GEOS_LINEARRING: return lineAnchor(ctx, geometry);
    case GEOS_MULTILINESTRING: {
        // A multi-part line with no measurable part gives no anchor.
        const GEOSGeometry* longest = labelledLine(geometry);
        return longest ? lineAnchor(ctx, longest) : std::nullopt;
    }
    default: {
        // Polygons, multipolygons and collections all land here.
        GeosGeometryPtr inside(GEOSPointOnSurface_r(ctx, geometry));
        LabelAnchor a;
        if (!pointXY(ctx, inside.get(), a.x, a.y)) return std::nullopt;
        return a;
    }
    }
}

const GEOSGeometry* labelledLine(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    if (!geometry) return nullptr;
    switch (GEOSGeomTypeId_r(ctx, geometry)) {
    case GEOS_LINESTRING:
    case GEOS_LINEARRING: return geometry;
    case GEOS_MULTILINESTRING: {
        const GEOSGeometry* longest = nullptr;
        // best starts at -1 so that a zero-length part can still be chosen; on equal lengths the
        // earlier part wins.
        double best = -1;
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx, geometry); ++i) {
            const GEOSGeometry* part = GEOSGetGeometryN_r(ctx, geometry, i);
            double length = 0;
            if (GEOSLength_r(ctx, part, &length) == 1 && length > best) {
                best = length;
                longest = part;
            }
        }
        return longest;
    }
    default: return nullptr;
    }
}

double uprightAngle(double degrees) {
    // fmod keeps the sign, so -90 becomes 270 after the next line. Then 135 turns to 315 and 270
    // turns to 90, while 90 and 330 stay as they are.
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360.0;
    if (a > 90.0 && a <= 270.0) a = std::fmod(a + 180.0, 360.0);
    return a;
}

}  // namespace land::map
