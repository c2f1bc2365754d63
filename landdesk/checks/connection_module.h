#pragma once
// The two shared database connections of the map workspace (module
// Connection): cnData on the program's own database data/Data.mdb, opened when
// the main window loads and read by the land-use colouring, and cnDbf on the
// one .dbf table that the database check or the KORAD export queries.

#include <string>

#include "common/db/connection.h"
#include "common/result.h"

namespace land::desk {

struct ConnectionModule {
    db::Connection cnData;
    db::Connection cnDbf;
};

// The program's connections, created on first use.
ConnectionModule& Connection();

// (Re)opens cnData on the "Access" file at `path`, client-side cursors, no
// password. A failure comes back to the caller.
Status OpenMdbConnection(const std::string& path);

// (Re)opens cnDbf on the .dbf table at `source`. Our .dbf tables are always
// opened read-only and shared, so the exclusive open and its shared retry are
// one open here; a failure comes back to the caller.
Status OpenDbfConnection(const std::string& source);

// Closes cnDbf when it goes: the database check and the KORAD export close it
// after each run, whichever way the run ends.
struct CloseDbfAtEnd {
    CloseDbfAtEnd() = default;
    CloseDbfAtEnd(const CloseDbfAtEnd&) = delete;
    CloseDbfAtEnd& operator=(const CloseDbfAtEnd&) = delete;
    ~CloseDbfAtEnd() { Connection().cnDbf.Close(); }
};

}  // namespace land::desk
