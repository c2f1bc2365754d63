#pragma once
// The database check (Check DATABASE): lists the parcels of the file opened
// last whose number occurs more than once within a map sheet, then those with
// parcel number 0 or an empty land-use symbol, in the report
// "SoHieuThuaTrung.txt" beside the file. The table is read through the .dbf
// connection cnDbf, blanks reading as 0 and the empty text.

#include <string>

#include "common/result.h"

namespace land::desk {

inline constexpr const char* kDatabaseCheckReport = "SoHieuThuaTrung.txt";

// The report text of the table at `dbfPath` (reachable under `table`): the
// header, then CR LF and one line for each duplicate group and each
// incomplete parcel, numbered from 0 across both parts. Opens cnDbf on the
// table and closes it again. Fails when the table or a field cannot be read.
Result<std::string> databaseCheckReport(const std::string& dbfPath, const std::string& table);

// The whole check of the parcel file `openFilePath` whose title (extension
// included) is `openFileTitle`, in folder `openFolder`: the report written
// beside the file. Gives the folder the report was written to; fails, writing
// nothing or naming the report that could not be written, otherwise.
Result<std::string> runDatabaseCheck(const std::string& openFilePath, const std::string& openFolder,
                                     const std::string& openFileTitle);

}  // namespace land::desk
