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
        if (!server) {
            if (mariaDbRequired())
                FAIL() << "no MariaDB server: LANDSUITE_MARIADB_* are not set (run through scripts/test)";
            GTEST_SKIP() << "no MariaDB server (LANDSUITE_MARIADB_* not set)";
        }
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
