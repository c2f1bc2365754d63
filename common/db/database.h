#pragma once
// An "Access" file opened through DBEngine, for changing its database password.

#include <memory>
#include <string_view>

#include "common/result.h"

struct sqlite3;

namespace land::db {

class Database {
public:
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    // Replaces the database password. Fails and changes nothing when
    // oldPassword is not the file's present one (the empty text for a file
    // without one) or the database is read-only or closed. An empty
    // newPassword removes the password.
    Status NewPassword(std::string_view oldPassword, std::string_view newPassword);
    void Close();
    bool isOpen() const { return m_db != nullptr; }

private:
    friend class DBEngine;
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    Database(sqlite3* db, bool readOnly);

    std::unique_ptr<sqlite3, Closer> m_db;
    bool m_readOnly = false;
};

}  // namespace land::db
