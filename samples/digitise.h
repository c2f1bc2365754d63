#pragma once

#include "samples/commune.h"
#include "common/result.h"

#include <cstdint>

namespace land::samples {

// The bounds of a digitised parcel's vertex count (all its rings, closing
// points and repeated points included).
inline constexpr int kMinDigitisedVertices = 30;
inline constexpr int kMaxDigitisedVertices = 200;

// Redraws both surveys of the commune as a surveyor digitises them: every
// boundary between two corners becomes a line of many vertices that wanders
// into bays and bulges or runs nearly straight with millimetre noise, some
// points repeated; each parcel ends with kMinDigitisedVertices to
// kMaxDigitisedVertices vertices. A boundary is drawn the same for both
// parcels it divides (from its two corners and the seed alone), so the
// parcels still tile the commune and a parcel the later survey left
// unchanged stays the same in both files. Every parcel stays valid; areas
// (and the legal areas that repeat them) are measured anew; a house that the
// new boundaries leave outside its parcel is moved towards the parcel's core.
Status digitiseCommune(Commune& commune, std::uint64_t seed);

}  // namespace land::samples
