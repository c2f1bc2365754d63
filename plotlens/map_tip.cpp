/*
 * Finds the first feature of a layer under a map point and returns one of its fields as a string,
 * or nothing.
 */
#include "plotlens/map_tip.h"

namespace land::lens {

std::optional<std::string> mapTipValue(const map::MapLayer& layer, std::string_view field, const map::Point& at,
                                       double tolerance) {
    // by the shapes as drawn: the tip never waits for a parcel's repair
    auto found = layer.shapeType() == map::moShapeTypePolygon
                     ? layer.SearchShape(map::Shape(at), map::moPointInPolygon, {}, map::SearchOf::AsDrawn)
                     : layer.SearchByDistance(at, tolerance, {}, map::SearchOf::AsDrawn);
    // An absent result and an empty record set both mean no feature, so no tip.
    if (!found || found.value()->Count() == 0) return std::nullopt;
    auto& records = *found.value();
    // Only the first record is read; any later matches are ignored.
    records.MoveFirst();
    const map::Field value = records.Fields().Item(field);
    if (!value.exists()) return std::nullopt;
    return value.ValueAsString();
}

}  // namespace land::lens
