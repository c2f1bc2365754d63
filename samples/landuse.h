#pragma once

#include "samples/random.h"

#include <string_view>

namespace land::samples {

// Who holds a parcel of a land use: a household, or the commune for public
// land, water and unused land.
enum class LandHolder { Household, Commune };

// A land-use symbol (KH2003) of the 2003 code list, as the parcel data holds it.
struct LandUse {
    std::string_view code;
    LandHolder holder;
    bool hasHouses;  // residential land, where the houses of the sample stand
};

// Draws the land use of a parcel: the mix of a hamlet (homesteads, gardens,
// public buildings) inside a village, the mix of the open land elsewhere
// (rice, crops, ponds, roads, canals, forest).
const LandUse& drawLandUse(Random& random, bool inVillage);

}  // namespace land::samples
