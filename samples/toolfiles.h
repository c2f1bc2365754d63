#pragma once
#include "samples/commune.h"
#include "common/result.h"
#include <filesystem>

namespace land::samples {

// The files of the parcel batch tools, with the fields they read besides the
// parcel fields (ID, MALOAIDAT, KHLOAIDAT, DTSD):
inline constexpr const char* kAgriculturalFile = "nongnghiep.shp";  // the parcels that are not residential
inline constexpr const char* kResidentialFile = "thocu.shp";        // the residential parcels, drawn a little
                                                                    // larger, so that they overlap their neighbours
inline constexpr const char* kCommune1File = "xa1.shp";             // the commune's parcels
inline constexpr const char* kCommune2File = "xa2.shp";             // a neighbouring commune overlapping the first
                                                                    // along its eastern border

// Writes the four files into dir, replacing files of the same names.
Status writeToolFiles(const Commune& commune, const std::filesystem::path& dir);

}  // namespace land::samples
