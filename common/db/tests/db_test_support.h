#pragma once
// Fixtures of the data-access tests: temporary folders, SQLite files built by
// a few statements, the private MariaDB server of scripts/test, and one
// connection per back end for the tests that run on both.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/db/connection.h"
#include "common/db/recordset.h"
#include "common/testing/required.h"
#include "common/testing/temp_dir.h"

namespace land::db::test {

using land::testing::TempDir;

// A new SQLite file at path with the statements run on it.
void createSqliteFile(const std::string& path, const std::vector<std::string>& statements = {});

// The journal mode of a SQLite file as another program opening it finds it.
std::string journalModeOnDisk(const std::string& path);

using Rows = std::vector<std::vector<std::string>>;
// The rows of a query as texts (Null as "<null>"), for comparing.
Rows rowsOf(Connection& cn, const std::string& query, const Params& params = {});

// The private server that scripts/test starts (LANDSUITE_MARIADB_*), or
// nothing when it was not started.
std::optional<MariaDbServer> mariaDbFromEnvironment();
// Whether a missing server must fail the test (CI or LANDSUITE_REQUIRE_MARIADB),
// and what such a test says.
bool mariaDbRequired();
inline constexpr const char* kNoMariaDb =
    "no MariaDB server: LANDSUITE_MARIADB_* are not set (run through scripts/test)";

enum class Backend { Sqlite, MariaDb };
std::string backendName(const ::testing::TestParamInfo<Backend>& info);

// A test that runs on an empty database of each back end: a new SQLite file,
// or a new database on the MariaDB server, dropped at the end. Without a
// server the MariaDB case skips, or fails when the server is required.
class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;

    // The statement with the Access column types of the test tables ("Long",
    // "Byte", "Text(n)", "Memo") in the back end's own names.
    std::string ddl(const std::string& statement) const;
    // Runs a statement that must succeed.
    void exec(const std::string& statement, const Params& params = {});
    Rows rows(const std::string& query, const Params& params = {}) { return rowsOf(m_cn, query, params); }

    Connection m_cn;
    std::optional<TempDir> m_dir;
    std::string m_database;  // the scratch database on the server
    std::optional<MariaDbServer> m_server;
};

}  // namespace land::db::test
