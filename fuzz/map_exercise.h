#pragma once
// What the map-component targets do with a dataset that opened: read every
// record as a record set does (each field as text, each shape's measures), sum
// its numeric fields, and overlay each shape with a box over its centre and
// search the dataset's layer with that box and centre, as the programs do. A number whose text does not
// read back as itself is a failure (checks.h).

#include <memory>

#include "common/map/data/geo_dataset.h"

namespace land::fuzz {

void exerciseDataset(const std::shared_ptr<map::GeoDataset>& dataset);

}  // namespace land::fuzz
