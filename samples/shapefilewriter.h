#pragma once

#include "samples/commune.h"
#include "common/result.h"

#include <filesystem>
#include <vector>

namespace land::samples {

// Writes the parcels as a polygon shapefile (.shp, .shx, .dbf) with the parcel
// fields SHBANDO, SHTHUA, DIENTICH, KH2003, DIENTICHPL, XAID, THUAID, TENCHU,
// DIACHI and DIADANH, replacing any shapefile of that name. Texts are stored as
// the TCVN3 bytes they are: no .cpg and no code-page mark, so that no reader
// recodes them. Fails with GDAL's error text.
Status writeParcelShapefile(const std::vector<Parcel>& parcels, int xaId, const std::filesystem::path& shp);

// Writes the parcels as a MOREN parcel file: BdID (the feature number, 1 up),
// SoTo and SoThua (sheet and parcel number as texts), DienTich and LoaiDat.
Status writeMorenParcelShapefile(const std::vector<Parcel>& parcels, const std::filesystem::path& shp);

// Writes the houses as a point shapefile with the fields SHBANDO and SHTHUA,
// both 0 until a tool gives each house the numbers of its parcel, and LOAINHA,
// the house grade.
Status writeHouseShapefile(const std::vector<House>& houses, const std::filesystem::path& shp);

}  // namespace land::samples
