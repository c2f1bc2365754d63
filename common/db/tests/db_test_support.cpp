/*
 * Helpers behind the data-access tests. createSqliteFile and journalModeOnDisk work on SQLite
 * files through their own raw sqlite3 connections, apart from the program's Connection.
 * mariaDbFromEnvironment turns the LANDSUITE_MARIADB_* variables into server settings.
 * BackendTest's SetUp gives each test either a fresh SQLite file in its own temporary folder or a
 * uniquely named scratch database on the server, and TearDown drops that database. rowsOf flattens
 * a query's result into texts so whole results can be compared at once.
 */
#include "db_test_support.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <regex>

namespace land::db::test {

namespace {

// An unset variable and one set to an empty text both count as absent, so an empty
// LANDSUITE_MARIADB_PASSWORD later becomes "".
const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

void createSqliteFile(const std::string& path, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    // A failed ASSERT returns only from this helper: the test is marked failed, and the caller
    // goes on.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    for (const std::string& statement : statements) {
        char* error = nullptr;
        // Each statement runs on its own. A failing one is recorded as a non-fatal failure with
        // SQLite's message, and the ones after it still run.
        const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << statement << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    // An empty file is a valid database too, but give it a page so it is one on disk.
    sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

std::string journalModeOnDisk(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // A first read finds the mode the file's header holds.
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    std::string mode;
    sqlite3_exec(
        db, "PRAGMA journal_mode",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] ? values[0] : "";
            return 0;
        },
        &mode, nullptr);
    sqlite3_close(db);
    return mode;
}

std::optional<MariaDbServer> mariaDbFromEnvironment() {
    const char* user = env("LANDSUITE_MARIADB_USER");
    const char* database = env("LANDSUITE_MARIADB_DATABASE");
    // Both a user and a database are needed, and also a socket or a host. With only USER and
    // DATABASE set, no server is returned.
    if (!user || !database || (!env("LANDSUITE_MARIADB_SOCKET") && !env("LANDSUITE_MARIADB_HOST"))) return {};
    MariaDbServer server;
    // With a socket the client library needs "localhost" to use it.
    server.host =
        env("LANDSUITE_MARIADB_SOCKET") || !env("LANDSUITE_MARIADB_HOST") ? "localhost" : env("LANDSUITE_MARIADB_HOST");
    // An unset port is 0. atoi also gives 0 for text that is not a number.
    server.port = env("LANDSUITE_MARIADB_PORT") ? static_cast<unsigned>(std::atoi(env("LANDSUITE_MARIADB_PORT"))) : 0;
    server.socket = env("LANDSUITE_MARIADB_SOCKET") ? env("LANDSUITE_MARIADB_SOCKET") : "";
    server.user = user;
    server.password = env("LANDSUITE_MARIADB_PASSWORD") ? env("LANDSUITE_MARIADB_PASSWORD") : "";
    server.database = database;
    return server;
}

bool mariaDbRequired() { return land::testing::setUpRequired("LANDSUITE_REQUIRE_MARIADB"); }

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "MariaDb";
}

void BackendTest::SetUp() {
    if (GetParam() == Backend::Sqlite) {
        m_dir.emplace();
        const std::string path = m_dir->file("test.mdb");
        createSqliteFile(path);
        ASSERT_TRUE(m_cn.Open(AccessFile{path, ""}).ok());
        return;
    }
    auto server = mariaDbFromEnvironment();
    // Whether this fails or skips the test follows mariaDbRequired.
    if (!server) LAND_FAIL_OR_SKIP(mariaDbRequired(), kNoMariaDb);
    // The static counter numbers the tests within this process and the pid keeps processes apart,
    // giving e.g. landdb_4242_0, then landdb_4242_1.
    static std::atomic<int> counter{0};
    m_database = "landdb_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    // This first connects to the database the environment names, creates the scratch one, and then
    // reconnects to it. m_server is set only once creation succeeded, so TearDown drops only a
    // database this test made.
    Status opened = m_cn.Open(*server);
    ASSERT_TRUE(opened.ok()) << opened.error();
    exec("CREATE DATABASE " + m_cn.QuoteName(m_database));
    m_cn.Close();
    server->database = m_database;
    m_server = server;
    opened = m_cn.Open(*server);
    ASSERT_TRUE(opened.ok()) << opened.error();
}

void BackendTest::TearDown() {
    if (m_server) {
        // A test may have closed the connection, so it is reopened to drop the database. Failures
        // here are ignored.
        if (m_cn.State() != adStateOpen) (void)m_cn.Open(*m_server);
        (void)m_cn.Execute("DROP DATABASE " + m_cn.QuoteName(m_database));
    }
    m_cn.Close();
}

std::string BackendTest::ddl(const std::string& statement) const {
    if (GetParam() == Backend::Sqlite) return statement;
    // \b keeps whole words only. "SoTo Text(10), ThuaMax Long" becomes "SoTo VARCHAR(10), ThuaMax
    // INT", while "Longer" is left as it is.
    std::string out = std::regex_replace(statement, std::regex(R"(\bLong\b)"), "INT");
    out = std::regex_replace(out, std::regex(R"(\bByte\b)"), "TINYINT UNSIGNED");
    out = std::regex_replace(out, std::regex(R"(\bText\()"), "VARCHAR(");
    return std::regex_replace(out, std::regex(R"(\bMemo\b)"), "TEXT");
}

void BackendTest::exec(const std::string& statement, const Params& params) {
    auto done = m_cn.Execute(statement, params);
    ASSERT_TRUE(done.ok()) << statement << ": " << done.error();
}

Rows rowsOf(Connection& cn, const std::string& query, const Params& params) {
    Rows out;
    auto rs = cn.Execute(query, params);
    EXPECT_TRUE(rs.ok()) << query << ": " << rs.error();
    if (!rs) return out;
    for (; !rs->Eof(); (void)rs->MoveNext()) {
        std::vector<std::string> row;
        for (size_t i = 0; i < rs->Fields().Count(); ++i) {
            // Fields are read by position. Null becomes "<null>" so that it differs from empty
            // text.
            const Variant value = rs->Fields().Item(i).value().Value().value();
            row.push_back(value.isNull() ? "<null>" : value.toString());
        }
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace land::db::test
