#pragma once
// The map tip: the value of one field of the feature under the pointer.

#include <optional>
#include <string>
#include <string_view>

#include "common/map/data/map_layer.h"

namespace land::lens {

// The text (TCVN3 bytes) of field `field` of the feature of `layer` under the
// map point `at`: for polygons the first polygon holding the point, for
// points and lines the first feature within `tolerance` map units. Nothing
// when no feature is there or the layer lacks the field.
std::optional<std::string> mapTipValue(const map::MapLayer& layer, std::string_view field, const map::Point& at,
                                       double tolerance);

}  // namespace land::lens
