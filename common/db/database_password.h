#pragma once
// The database password of an "Access" file: a salted PBKDF2-SHA256 hash kept
// in a table of the file itself, never the clear text. It is an access check
// enforced by our open routines (Connection, DBEngine), not encryption.

#include <string_view>

#include "common/result.h"

struct sqlite3;

namespace land::db {

class DatabasePassword {
public:
    // Opening: succeeds when the file has no password or when password is it;
    // fails with "Not a valid password." otherwise.
    static Status checkOpen(sqlite3* db, std::string_view password);

    // Whether password is the file's current one (the empty text when it has none).
    static Result<bool> matches(sqlite3* db, std::string_view password);

    // Replaces the stored password; the empty text removes it. The caller
    // holds the transaction.
    static Status store(sqlite3* db, std::string_view password);
};

}  // namespace land::db
