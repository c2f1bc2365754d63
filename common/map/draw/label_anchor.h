#pragma once
// Where a feature's label stands: a point inside a polygon, the middle of a
// line (with the line's direction there), the point itself.

#include <cstddef>
#include <optional>

#include "common/map/data/geos.h"

namespace land::map {

class FeatureTable;

struct LabelAnchor {
    double x = 0;
    double y = 0;
    double angle = 0;  // degrees, counter-clockwise: the direction of a line at the anchor
    bool onLine = false;
};

// Nothing for a null or empty geometry. Polygons use a point on their surface
// (inside even for a concave parcel); multi-part lines their longest part.
std::optional<LabelAnchor> labelAnchor(const GEOSGeometry* geometry);
// The anchor of a feature as the map draws it (Shape::geosAsDrawn): a parcel
// nothing has built is labelled by its stored rings, never repaired for it.
std::optional<LabelAnchor> featureAnchor(const FeatureTable& table, size_t feature);

// The line a label of `geometry` follows: the line itself, or the longest
// part of a multi-part line; null for other geometries.
const GEOSGeometry* labelledLine(const GEOSGeometry* geometry);

// An angle turned by 180 degrees when text at it would read upside down
// (between 90 and 270), in [0, 360) otherwise unchanged.
double uprightAngle(double degrees);

}  // namespace land::map
