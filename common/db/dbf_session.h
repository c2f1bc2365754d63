#pragma once
// The .dbf back end: one table read through GDAL with recoding off, its
// numeric cells read from their bytes by the value rules (readDbfNumber, as
// the map's store reads them), loaded into an in-memory SQLite database that
// runs the statements with bound values (GDAL's own SQL over a .dbf takes no
// parameters and reads a blank number as Null, where the original driver
// gave 0).

#include <memory>
#include <string>

#include "common/db/sqlite_session.h"

namespace land::db {

class DbfSession : public SqliteSession {
public:
    // The table at path, reachable under its file title and under path itself.
    // Blank numeric fields read as 0, blank text fields as the empty text; a
    // numeric cell that holds no number ("12x", "1e400") as the text it holds.
    static Result<std::shared_ptr<DbfSession>> open(const std::string& path);

    // The table is read only: adding a row fails.
    Status insert(const std::string& table, const std::vector<std::string>& columns,
                  const std::vector<Variant>& values) override;

private:
    explicit DbfSession(sqlite3* db) : SqliteSession(db) {}
    Status load(const std::string& path);
};

}  // namespace land::db
