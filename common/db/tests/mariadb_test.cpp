// The MariaDB connection itself: its values reach the server as they stand,
// the connection speaks latin1, and the password shows nowhere.

#include <gtest/gtest.h>

#include <unistd.h>

#include "db_test_support.h"

namespace land::db::test {
namespace {

// A string literal of the server's SQL, for the account statements that take
// no parameters; the fixture's names hold no backslash.
std::string literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

class MariaDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto server = mariaDbFromEnvironment();
        if (!server) LAND_FAIL_OR_SKIP(mariaDbRequired(), kNoMariaDb);
        m_server = *server;
        Status opened = m_admin.Open(m_server);
        ASSERT_TRUE(opened.ok()) << opened.error();
    }

    void exec(const std::string& statement) {
        auto done = m_admin.Execute(statement);
        ASSERT_TRUE(done.ok()) << statement << ": " << done.error();
    }

    MariaDbServer m_server;
    Connection m_admin;
};

TEST_F(MariaDbTest, HostileConnectionValuesReachTheServerUnchanged) {
    const std::string suffix = std::to_string(getpid());
    const std::string database = "la;nd'db\"x`" + suffix;
    const std::string user = "u;s'er\"x" + suffix;
    const std::string password = "p;w'd\"=x;pwd=y;UID=root";
    const std::string account = literal(user) + "@'localhost'";
    exec("CREATE DATABASE " + m_admin.QuoteName(database));
    exec("CREATE USER " + account + " IDENTIFIED BY " + literal(password));

    // The database name, with the server's own account.
    MariaDbServer target = m_server;
    target.database = database;
    Connection cn;
    Status opened = cn.Open(target);
    EXPECT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(rowsOf(cn, "SELECT DATABASE()"), (Rows{{database}}));
    cn.Close();

    // The user and password, on an account that may only log in.
    target.database.clear();
    target.user = user;
    target.password = password;
    opened = cn.Open(target);
    EXPECT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(rowsOf(cn, "SELECT SUBSTRING_INDEX(USER(), '@', 1)"), (Rows{{user}}));
    cn.Close();

    // A wrong password is refused, and the error names neither password.
    target.password = "p;w'd\"=x";
    opened = cn.Open(target);
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().find("p;w'd"), std::string::npos) << opened.error();
    EXPECT_EQ(cn.State(), adStateClosed);

    (void)m_admin.Execute("DROP USER " + account);
    (void)m_admin.Execute("DROP DATABASE " + m_admin.QuoteName(database));
}

TEST_F(MariaDbTest, ConnectionSpeaksLatin1) {
    EXPECT_EQ(rowsOf(m_admin, "SELECT @@character_set_connection, @@character_set_results, @@character_set_client"),
              (Rows{{"latin1", "latin1", "latin1"}}));
}

// Rows sent as one array land as the same rows one statement each would
// write: Nulls anywhere, TCVN3 bytes, a column of Nulls only, and a column
// whose values are of two kinds (sent one row at a time).
TEST_F(MariaDbTest, RowArraysWriteWhatSingleRowsWrite) {
    ASSERT_TRUE(m_admin.ExecutesRowArrays());
    for (const char* table : {"rows_array", "rows_single"}) {
        exec(std::string("DROP TABLE IF EXISTS ") + table);
        exec(std::string("CREATE TABLE ") + table +
             " (id INT PRIMARY KEY, n SMALLINT NULL, x DOUBLE NULL, t VARCHAR(20) NULL, z INT NULL)");
    }
    const std::string tcvn = "Nguy\xd5n \xae\xb8";
    // clang-format off
    const Params rows = {
        Variant(1), Variant(7),       Variant(1.5),      Variant(tcvn),         Variant(),
        Variant(2), Variant(),        Variant(-2.25),    Variant(std::string()), Variant(),
        Variant(3), Variant(-32768),  Variant(),         Variant(),              Variant(),
    };
    // clang-format on
    for (const char* table : {"rows_array", "rows_single"}) {
        const std::string insert = std::string("INSERT INTO ") + table + " (id, n, x, t, z) VALUES (?, ?, ?, ?, ?)";
        if (std::string(table) == "rows_array") {
            Status done = m_admin.ExecuteRows(insert, 3, rows);
            ASSERT_TRUE(done.ok()) << done.error();
        } else {
            for (size_t r = 0; r < 3; ++r) {
                auto done = m_admin.Execute(insert, Params(rows.begin() + r * 5, rows.begin() + r * 5 + 5));
                ASSERT_TRUE(done.ok()) << done.error();
            }
        }
    }
    const std::string select = " ORDER BY id";
    const Rows written = rowsOf(m_admin, "SELECT id, n, x, t, z, t IS NULL, HEX(t) FROM rows_array" + select);
    EXPECT_EQ(written, rowsOf(m_admin, "SELECT id, n, x, t, z, t IS NULL, HEX(t) FROM rows_single" + select));
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0][6], "4E677579D56E20AEB8");

    // A column of numbers and texts.
    Status mixed = m_admin.ExecuteRows("INSERT INTO rows_array (id, t) VALUES (?, ?)", 2,
                                       {Variant(4), Variant(5), Variant(5), Variant("five")});
    ASSERT_TRUE(mixed.ok()) << mixed.error();
    EXPECT_EQ(rowsOf(m_admin, "SELECT id, t FROM rows_array WHERE id > 3 ORDER BY id"),
              (Rows{{"4", "5"}, {"5", "five"}}));

    // A refused row fails the whole call as a refused row.
    Status refused = m_admin.ExecuteRows("INSERT INTO rows_array (id) VALUES (?)", 2, {Variant(6), Variant(1)});
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(m_admin.LastFailure(), FailureKind::RowRefused);

    for (const char* table : {"rows_array", "rows_single"}) exec(std::string("DROP TABLE ") + table);
}

TEST_F(MariaDbTest, UnreachableServerIsAnError) {
    MariaDbServer nowhere = m_server;
    nowhere.socket = "/nonexistent/mysqld.sock";
    nowhere.host = "localhost";
    Connection cn;
    EXPECT_FALSE(cn.Open(nowhere).ok());
    EXPECT_EQ(cn.State(), adStateClosed);
}

}  // namespace
}  // namespace land::db::test
