#pragma once

#include "samples/commune.h"
#include "common/result.h"

#include <string>

namespace land::samples {

// The files of a sample commune, as the demo, the tests and the benchmarks
// find them in its folder.
inline constexpr const char* kParcelsFile = "parcels.shp";
inline constexpr const char* kParcels2File = "parcels2.shp";
inline constexpr const char* kHousesFile = "houses.shp";
inline constexpr const char* kBoundariesFile = "boundaries.dgn";
// The map sheets as a land office draws them: parcel shapes and numbers.
inline constexpr const char* kSheetsFile = "sheets.dgn";
// The parcels of parcels.shp with the fields of a MOREN parcel file.
inline constexpr const char* kMorenParcelsFile = "moren-parcels.shp";

// The MOREN source and KORAD target databases of the commune (names in
// samples/land_databases.h); the KORAD file carries the site's KORAD database
// password (data/landsuite.ini of the build, or the environment).
Status writeLandDatabases(const Commune& commune, const std::string& dir);

// Builds the commune of the options and writes all its files into dir (created
// when missing), replacing files of the same names. The same options give the
// same bytes. A failure names the file or step that failed; files written
// before it stay.
Status writeCommune(const CommuneOptions& options, const std::string& dir);

}  // namespace land::samples
