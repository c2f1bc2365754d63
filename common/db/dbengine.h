#pragma once
// The database engine of the "Access" files, for what only it does: opening
// a file exclusively to change its database password.

#include <string>
#include <string_view>

#include "common/db/database.h"
#include "common/result.h"

namespace land::db {

class DBEngine {
public:
    // Opens the Access file at path. exclusive fails while another connection
    // is reading or writing the file, and keeps it from others until Close. Fails when the
    // file is missing (it is never created), not a database, or has a
    // database password other than password (the password that the
    // original's connect text ";pwd=" carried, given as a value of its own).
    Result<Database> OpenDatabase(const std::string& path, bool exclusive, bool readOnly, std::string_view password);
};

}  // namespace land::db
