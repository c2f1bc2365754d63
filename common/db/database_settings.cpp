/*
 * Reads KoradDatabasePassword from a key=value file, then lets the environment variable override
 * it. A line is skipped when it has no "=", its key is blank, or its key starts with "#". The key
 * is compared with EqualsNoCase after TrimBlanks, and the value is kept as written; a later line
 * with the key replaces an earlier one.
 */
#include "common/db/database_settings.h"

#include <cstdlib>
#include <fstream>

#include "common/values.h"

namespace land::db {

namespace {

constexpr const char* kKoradPasswordKey = "KoradDatabasePassword";

}  // namespace

DatabaseSettings::DatabaseSettings() = default;

Result<DatabaseSettings> DatabaseSettings::load(const std::filesystem::path& file) {
    DatabaseSettings settings;
    std::error_code ignored;
    // An error while testing for the file counts as a missing file, leaving the password unset.
    if (std::filesystem::exists(file, ignored)) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return Status::failure("Cannot read the settings file " + file.string() + ".");
        std::string line;
        while (std::getline(in, line)) {
            // Removing a trailing carriage return keeps a CRLF file from adding it to the
            // password.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t equals = line.find('=');
            const std::string_view key = TrimBlanks(std::string_view(line).substr(0, equals));
            if (equals == std::string::npos || key.empty() || key.front() == '#') continue;
            // The value stands as written after "=": a password may hold blanks.
            if (EqualsNoCase(key, kKoradPasswordKey)) settings.setKoradDatabasePassword(line.substr(equals + 1));
        }
    }
    // A set variable wins even when it is empty, marking the password as set to the empty text.
    if (const char* password = std::getenv(kKoradPasswordVariable)) settings.setKoradDatabasePassword(password);
    return settings;
}

}  // namespace land::db
