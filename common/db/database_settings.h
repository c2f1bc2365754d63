#pragma once
// Settings of the data-access layer that a site may change: the database
// password of the KORAD Access files. Each value is its built-in default
// unless the settings file or the environment gives another.

#include <filesystem>
#include <string>

#include "common/result.h"

namespace land::db {

class DatabaseSettings {
public:
    // The environment variable that overrides the KORAD database password.
    static constexpr const char* kKoradPasswordVariable = "LANDSUITE_KORAD_DB_PASSWORD";

    // The defaults, then the lines "key=value" of file (a missing file gives
    // the defaults; "#" starts a comment line; the key KoradDatabasePassword),
    // then the environment. Fails only on a file that exists and cannot be read.
    static Result<DatabaseSettings> load(const std::filesystem::path& file);

    const std::string& koradDatabasePassword() const { return m_koradDatabasePassword; }
    void setKoradDatabasePassword(std::string password) { m_koradDatabasePassword = std::move(password); }

private:
    DatabaseSettings();
    std::string m_koradDatabasePassword;
};

}  // namespace land::db
