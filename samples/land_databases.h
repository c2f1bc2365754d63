#pragma once
// The cadastral databases of a sample commune, SQLite files standing in for
// the Access files: the MOREN source database (owners, registrations,
// certificates, parcels and map sheets) and the KORAD land database that a
// conversion fills (administrative units, catalogues, and a neighbouring
// commune's rows that a conversion must leave alone). Both are built from the
// same parcels and owners. Texts are TCVN3 bytes.

#include "samples/commune.h"
#include "common/result.h"

#include <filesystem>
#include <string>

namespace land::samples {

// The source database of the sample folder.
inline constexpr const char* kMorenFile = "moren.mdb";

// The KORAD file is named after its district, as the import window expects:
// the five characters before the first "." are the district code, whose first
// three are the province code.
std::string koradFileName(int xaId);
int provinceOf(int xaId);
int districtOf(int xaId);
// The neighbouring commune of the same district that the KORAD sample holds rows of.
int neighbourOf(int xaId);

// Empty databases with every table and column the conversion reads or writes,
// replacing a file of the same name. The KORAD one also holds its catalogues:
// owner types (DTSD2003: "GDC" person or household is 1, "UBS" commune council 2,
// "TCK" other organisation 3) and land-use purposes (MDSD2003).
Status createMorenDatabase(const std::filesystem::path& path);
Status createKoradDatabase(const std::filesystem::path& path);

// The sample commune's databases. The MOREN one holds one owner for about every
// two parcels (persons in mixed letter case, households, the commune council
// many times over under one name), registrations with and without certificates
// and batches, a few registrations held jointly, non-numeric parcel numbers such
// as "12a" and parcels without an area. The KORAD one holds the province,
// district and two communes (the sample's and its neighbour), and for the
// neighbour a few owners, parcels and registrations. When password is not empty
// the KORAD file carries it as its database password.
Status writeMorenDatabase(const Commune& commune, const std::filesystem::path& path);
Status writeKoradDatabase(const Commune& commune, const std::filesystem::path& path, const std::string& password);

}  // namespace land::samples
