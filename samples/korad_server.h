#pragma once
// The KORAD land database on a MariaDB (MySQL) server, made from a KORAD
// SQLite file of land_databases.h: the same tables, columns and indexes, text
// columns latin1 with a binary collation so that TCVN3 bytes are stored and
// compared byte for byte, and the same rows.

#include <filesystem>

#include "common/db/connection.h"
#include "common/result.h"

namespace land::samples {

// Creates on server (an open connection to a MariaDB database) every table of
// the KORAD file at korad, replacing tables of the same names, and copies its
// rows.
Status copyKoradToServer(const std::filesystem::path& korad, db::Connection& server);

}  // namespace land::samples
