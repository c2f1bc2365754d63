#include "common/db/dbengine.h"

#include <sqlite3.h>

#include <chrono>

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
    // Another program's lock is waited for as briefly as an opening waits (a
    // commit under way), the window answering, then named as such: a file
    // held is not a bad file. Once open, its statements wait as SQLite does.
    const SqliteBusyWait busy(raw, std::chrono::seconds(kOpenWaitSeconds));
    struct Plain {
        sqlite3* db;
        ~Plain() { sqlite3_busy_timeout(db, kOpenWaitSeconds * 1000); }
    } const plain{raw};
    const auto inUse = [raw] {
        const int code = sqlite3_extended_errcode(raw);
        return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
    };
    const auto heldFailure = [&path, raw] {
        return Status::failure(ErrorKind::InUse, path, "Could not use '" + path + "'; file already in use.",
                               sqlite3_errmsg(raw));
    };
    if (sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return inUse() ? heldFailure() : Status::failure("Unrecognized database format '" + path + "'.");
    if (Status checked = DatabasePassword::checkOpen(raw, password); !checked) return inUse() ? heldFailure() : checked;
    if (exclusive) {
        // Once taken the lock is held until Close.
        sqlite3_exec(raw, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
        if (sqlite3_exec(raw, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            if (inUse()) return heldFailure();
            return Status::failure("Could not use '" + path + "'; file already in use.");
        }
    }
    return database;
}

}  // namespace land::db
