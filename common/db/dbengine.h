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
    // Opens the Access file at path. exclusive waits as briefly as an opening
    // does for another connection reading or writing the file, then fails
    // with ErrorKind::InUse; once taken it keeps the file from others until
    // Close. A file another program holds so that it cannot be read at all
    // fails InUse too, never as a wrong format or password. Fails when the
    // file is missing (it is never created), not a database, or has a
    // database password other than password (the password that the
    // original's connect text ";pwd=" carried, given as a value of its own).
    Result<Database> OpenDatabase(const std::string& path, bool exclusive, bool readOnly, std::string_view password);
};

}  // namespace land::db
