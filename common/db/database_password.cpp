/*
 * Keeps a file's password as one row holding a salt, a PBKDF2-SHA256 hash and a round count, in a
 * table inside the SQLite file, and checks passwords against that row. readStored looks up the
 * table and reads its first row; it reports no password when either the table or the row is
 * missing. checkOpen and matches re-derive a hash from the given password using the stored salt
 * and round count. store drops the table for an empty password; otherwise it writes a fresh random
 * salt and hash, and it opens no transaction of its own.
 */
#include "common/db/database_password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace land::db {

namespace {

constexpr const char* kTable = "landsuite_database_password";
constexpr const char* kNotValid = "Not a valid password.";
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Each open pays for this many rounds; stored per file so it can be raised later.
constexpr int kIterations = 100000;

struct StatementCloser {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

struct StoredHash {
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
    int iterations = 0;
};

Status sqliteFailure(sqlite3* db) { return Status::failure(sqlite3_errmsg(db)); }

Result<Statement> prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return sqliteFailure(db);
    return Statement(raw);
}

Result<bool> tableExists(sqlite3* db) {
    auto stmt = prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    if (!stmt) return stmt.status();
    sqlite3_bind_text(stmt->get(), 1, kTable, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(stmt->get());
    // SQLITE_DONE means no such table; any other code is a read error.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqliteFailure(db);
    return rc == SQLITE_ROW;
}

// A NULL or zero-length cell gives an empty vector, because sqlite3_column_bytes is then 0.
std::vector<unsigned char> blob(sqlite3_stmt* stmt, int column) {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
    return std::vector<unsigned char>(data, data + sqlite3_column_bytes(stmt, column));
}

// The stored hash, or nothing when the file has no password.
Result<std::optional<StoredHash>> readStored(sqlite3* db) {
    auto exists = tableExists(db);
    if (!exists) return exists.status();
    if (!exists.value()) return std::optional<StoredHash>();
    // Only the first row counts; store deletes every row before inserting its own, so there is
    // normally just one.
    auto stmt = prepare(db, std::string("SELECT salt, hash, iterations FROM ") + kTable + " LIMIT 1");
    if (!stmt) return stmt.status();
    const int rc = sqlite3_step(stmt->get());
    // A table that exists but holds no row reads as no password.
    if (rc == SQLITE_DONE) return std::optional<StoredHash>();
    if (rc != SQLITE_ROW) return sqliteFailure(db);
    StoredHash stored{blob(stmt->get(), 0), blob(stmt->get(), 1), sqlite3_column_int(stmt->get(), 2)};
    return std::optional<StoredHash>(std::move(stored));
}

std::array<unsigned char, kHashBytes> derive(std::string_view password, const std::vector<unsigned char>& salt,
                                             int iterations) {
    std::array<unsigned char, kHashBytes> out{};
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                      iterations, EVP_sha256(), kHashBytes, out.data());
    return out;
}

bool sameHash(const StoredHash& stored, std::string_view password) {
    // A damaged row, with a hash that is not 32 bytes or a round count of zero or less, matches no
    // password at all, not even the empty one, so checkOpen then refuses every password.
    if (stored.hash.size() != kHashBytes || stored.iterations <= 0) return false;
    const auto hash = derive(password, stored.salt, stored.iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(hash.data(), stored.hash.data(), kHashBytes) == 0;
}

}  // namespace

Status DatabasePassword::checkOpen(sqlite3* db, std::string_view password) {
    auto stored = readStored(db);
    if (!stored) return stored.status();
    // With no stored hash, any password opens the file.
    if (!stored.value() || sameHash(*stored.value(), password)) return Status::success();
    return Status::failure(kNotValid);
}

Result<bool> DatabasePassword::matches(sqlite3* db, std::string_view password) {
    auto stored = readStored(db);
    if (!stored) return stored.status();
    // Unlike checkOpen, with no stored hash only the empty text matches, so changing the password
    // of a file without one needs "" as the old password.
    if (!stored.value()) return password.empty();
    return sameHash(*stored.value(), password);
}

Status DatabasePassword::store(sqlite3* db, std::string_view password) {
    const std::string table(kTable);
    if (password.empty()) {
        // An empty password removes the table, which readStored then reports as no password.
        if (sqlite3_exec(db, ("DROP TABLE IF EXISTS " + table).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return sqliteFailure(db);
        return Status::success();
    }
    std::vector<unsigned char> salt(kSaltBytes);
    // RAND_bytes returns 1 only on success; a salt without a random source is refused.
    if (RAND_bytes(salt.data(), kSaltBytes) != 1) return Status::failure("No random source for the password salt.");
    const auto hash = derive(password, salt, kIterations);

    const std::string create = "CREATE TABLE IF NOT EXISTS " + table +
                               " (salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL)";
    // DELETE clears any earlier row so that only the new one remains.
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, ("DELETE FROM " + table).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqliteFailure(db);
    auto stmt = prepare(db, "INSERT INTO " + table + " (salt, hash, iterations) VALUES (?, ?, ?)");
    if (!stmt) return stmt.status();
    // SQLITE_TRANSIENT makes SQLite copy the salt and hash before these local buffers go away.
    sqlite3_bind_blob(stmt->get(), 1, salt.data(), kSaltBytes, SQLITE_TRANSIENT);
    sqlite3_bind_blob(stmt->get(), 2, hash.data(), kHashBytes, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt->get(), 3, kIterations);
    if (sqlite3_step(stmt->get()) != SQLITE_DONE) return sqliteFailure(db);
    return Status::success();
}

}  // namespace land::db
