#pragma once
// Settings of the data-access layer that a site may change: the database
// password of the KORAD Access files. The program carries no password of its
// own: the value comes from the settings file installed with the programs
// (data/landsuite.ini, from common/db/landsuite.ini) or the environment.

#include <filesystem>
#include <string>

#include "common/result.h"

namespace land::db {

class DatabaseSettings {
public:
    // The environment variable that overrides the KORAD database password.
    static constexpr const char* kKoradPasswordVariable = "LANDSUITE_KORAD_DB_PASSWORD";

    // The lines "key=value" of file ("#" starts a comment line; the key
    // KoradDatabasePassword), then the environment. A missing file or key
    // leaves the value unset (empty). Fails only on a file that exists and
    // cannot be read.
    static Result<DatabaseSettings> load(const std::filesystem::path& file);

    const std::string& koradDatabasePassword() const { return m_koradDatabasePassword; }
    bool hasKoradDatabasePassword() const { return m_hasKoradDatabasePassword; }
    void setKoradDatabasePassword(std::string password) {
        m_koradDatabasePassword = std::move(password);
        m_hasKoradDatabasePassword = true;
    }

private:
    DatabaseSettings();
    std::string m_koradDatabasePassword;
    bool m_hasKoradDatabasePassword = false;
};

}  // namespace land::db
