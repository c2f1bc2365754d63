/*
 * Wraps a SQLite handle opened by DBEngine and replaces its database password inside one
 * savepoint. A unique_ptr with a Closer that calls sqlite3_close_v2 owns the handle, so moving a
 * Database moves ownership and Close or destruction releases it.
 */
#include "common/db/database.h"

#include <sqlite3.h>

#include "common/db/database_password.h"
#include "common/db/sqlite_session.h"

namespace land::db {

void Database::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Database::Database(sqlite3* db, bool readOnly) : m_db(db), m_readOnly(readOnly) {}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

void Database::Close() { m_db.reset(); }

Status Database::NewPassword(std::string_view oldPassword, std::string_view newPassword) {
    if (!m_db) return Status::failure("Object invalid or no longer set.");
    if (m_readOnly) return Status::failure("Cannot update. Database or object is read-only.");
    sqlite3* db = m_db.get();
    const WithoutTriggers guard(db);
    if (sqlite3_exec(db, "SAVEPOINT new_password", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Status::failure(sqlite3_errmsg(db));
    // Every failure after the savepoint passes through this, which rolls back to the savepoint and
    // releases it, so a wrong old password or a failed store leaves the file's password as it was.
    auto rollback = [db](Status failure) {
        sqlite3_exec(db, "ROLLBACK TO new_password; RELEASE new_password", nullptr, nullptr, nullptr);
        return failure;
    };
    auto matches = DatabasePassword::matches(db, oldPassword);
    if (!matches) return rollback(matches.status());
    // matches gives a value and a separate failure status: a status failure is a read error, false
    // is a password mismatch.
    if (!matches.value()) return rollback(Status::failure("Not a valid password."));
    if (Status stored = DatabasePassword::store(db, newPassword); !stored) return rollback(stored);
    if (sqlite3_exec(db, "RELEASE new_password", nullptr, nullptr, nullptr) != SQLITE_OK)
        return rollback(Status::failure(sqlite3_errmsg(db)));
    return Status::success();
}

}  // namespace land::db
