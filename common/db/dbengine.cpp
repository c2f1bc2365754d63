#include "common/db/dbengine.h"

#include <sqlite3.h>

#include "common/db/database_password.h"
#include "common/db/sqlite_session.h"

namespace land::db {

Result<Database> DBEngine::OpenDatabase(const std::string& path, bool exclusive, bool readOnly,
                                        std::string_view password) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &raw, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
    Database database(raw, readOnly);
    if (rc == SQLITE_CANTOPEN) return Status::failure("Could not find file '" + path + "'.");
    if (rc != SQLITE_OK) return Status::failure(sqlite3_errmsg(raw));
    distrustSchema(raw);
    if (sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Status::failure("Unrecognized database format '" + path + "'.");
    if (Status checked = DatabasePassword::checkOpen(raw, password); !checked) return checked;
    if (exclusive) {
        // Without a busy timeout the lock is refused at once while another
        // connection uses the file; once taken it is held until Close.
        sqlite3_exec(raw, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
        if (sqlite3_exec(raw, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return Status::failure("Could not use '" + path + "'; file already in use.");
    }
    return database;
}

}  // namespace land::db
