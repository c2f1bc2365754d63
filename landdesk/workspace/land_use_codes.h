#pragma once
// The land-use code list that the program's database carries as the colour
// table Mdsd2003: each 2003 land-use code with its legend colour and name.
// The list is kept as a text file in the repository and written into
// data/Data.mdb when the program is built.

#include <string>
#include <vector>

#include "common/result.h"

namespace land::desk {

struct LandUseCode {
    std::string KhMDSD;  // the code, e.g. "LUC"
    int r = 0, g = 0, b = 0;
    std::string TenMDSD;  // the name, TCVN3 bytes
};

// Reads the code list: tab-separated lines "code r g b name" (name in UTF-8,
// returned as TCVN3), "#" comment lines and blank lines skipped. Fails on a
// missing file or a malformed line, naming the line.
Result<std::vector<LandUseCode>> readLandUseCodes(const std::string& path);

// Writes the table Mdsd2003 (KhMDSD, TenMDSD, r, g, b) into the SQLite file at
// `databasePath`, replacing the table if it exists.
Status writeMdsd2003(const std::string& databasePath, const std::vector<LandUseCode>& codes);

}  // namespace land::desk
