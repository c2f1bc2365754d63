#pragma once
// Housetag's batches: each walks the features of one layer, finds for each the
// features of another layer that lie inside it (or that contain it) and copies
// values across, editing the features in place.

#include "common/map/data/map_layer.h"
#include "common/result.h"
#include "tools/shell/batch.h"

namespace land::housetag {

// "Housetag point": every house lying within a parcel gets the numeric values
// of the parcel's shbando and shthua; the last parcel in record order wins.
Status housetagPoint(const map::MapLayer& parcels, const map::MapLayer& houses, tools::BatchProgress& progress);

// "Gan Text": every parcel gets the values of the text points within it, by
// their LEVEL_SHOR (2 parcel number, 3 land type, 15 land user, 1 area);
// LAP1 and LAP2 count the parcel-number and land-type texts on top of their
// stored counts.
Status ganText(const map::MapLayer& parcels, const map::MapLayer& texts, tools::BatchProgress& progress);

// "Gan SHBD": every parcel within a map sheet gets the numeric value of the
// sheet's SHBD.
Status ganShbd(const map::MapLayer& sheets, const map::MapLayer& parcels, tools::BatchProgress& progress);

// "Housetag Polygon": every house polygon gets the numeric shbando and shthua
// of the first parcel containing its centroid.
Status housetagPolygon(const map::MapLayer& houses, const map::MapLayer& parcels, tools::BatchProgress& progress);

// "Housetag Text": every parcel gets the loainha of the first house within it.
Status housetagText(const map::MapLayer& parcels, const map::MapLayer& houses, tools::BatchProgress& progress);

}  // namespace land::housetag
