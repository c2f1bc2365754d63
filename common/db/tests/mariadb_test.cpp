// The MariaDB connection itself: its values reach the server as they stand,
// the connection speaks latin1, and the password shows nowhere.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "common/other_program_wait.h"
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

// Another client holding a lock on the test's table, and the calling thread's
// wait hook: it counts the rounds of a wait, lets the other client go at round
// `letGoAt` and ends the wait (as a window closed) at round `cancelAt`.
class LockTest : public MariaDbTest {
protected:
    void SetUp() override {
        MariaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* table : {"lock_rows", "lock_seen"}) {
            exec(std::string("DROP TABLE IF EXISTS ") + table);
            exec(std::string("CREATE TABLE ") + table + " (id INT PRIMARY KEY, v INT) ENGINE=InnoDB");
        }
        exec("INSERT INTO lock_rows VALUES (1, 10)");
        ASSERT_TRUE(m_other.Open(m_server).ok());
        ASSERT_TRUE(m_cn.Open(m_server).ok());
        setOtherProgramWaitHook([this](std::string_view file) {
            if (file.empty()) return true;
            ++m_rounds;
            m_names.insert(std::string(file));
            if (m_rounds == m_letGoAt) letGo();
            return m_rounds != m_cancelAt;
        });
    }
    void TearDown() override {
        setOtherProgramWaitHook({});
        setOtherProgramWaitBound({});
        letGo();
        m_cn.Close();
        m_other.Close();
    }
    void hold(const std::vector<std::string>& statements, std::string letGoBy) {
        for (const std::string& statement : statements) ASSERT_TRUE(m_other.Execute(statement).ok()) << statement;
        m_letGoBy = std::move(letGoBy);
    }
    void letGo() {
        if (!m_letGoBy.empty()) (void)m_other.Execute(m_letGoBy);
        m_letGoBy.clear();
    }

    Connection m_other;
    Connection m_cn;
    std::string m_letGoBy;
    int m_rounds = 0;
    int m_letGoAt = 0;
    int m_cancelAt = 0;
    std::set<std::string> m_names;
};

// A row, a table another client locked (LOCK TABLES ... WRITE), or a key it
// is writing, let go during the wait: the statement waits through the one
// wait for another program (the hook runs, naming the database), then runs
// once, and what the transaction wrote before it stands.
TEST_F(LockTest, ALockLetGoDuringTheWaitIsWaitedForAndTheStatementRunsOnce) {
    const struct {
        const char* what;
        std::vector<std::string> hold;
        const char* letGo;
        std::function<Status(Connection&)> statement;
        Rows after;
    } cases[] = {
        {"a row",
         {"BEGIN", "UPDATE lock_rows SET v = 0 WHERE id = 1"},
         "ROLLBACK",
         [](Connection& cn) { return cn.Execute("UPDATE lock_rows SET v = v + 1 WHERE id = 1").status(); },
         {{"1", "11"}}},
        {"a table, read",
         {"LOCK TABLES lock_rows WRITE"},
         "UNLOCK TABLES",
         [](Connection& cn) { return cn.Execute("SELECT v FROM lock_rows WHERE id = 1").status(); },
         {{"1", "10"}}},
        {"a table, written",
         {"LOCK TABLES lock_rows WRITE"},
         "UNLOCK TABLES",
         [](Connection& cn) { return cn.Execute("INSERT INTO lock_rows VALUES (2, 20)").status(); },
         {{"1", "10"}, {"2", "20"}}},
        {"a key, in an array of rows",
         {"BEGIN", "INSERT INTO lock_rows VALUES (12, 0)"},
         "ROLLBACK",
         [](Connection& cn) {
             return cn.ExecuteRows("INSERT INTO lock_rows (id, v) VALUES (?, ?)", 3,
                                   {Variant(11), Variant(1), Variant(12), Variant(2), Variant(13), Variant(3)});
         },
         {{"1", "10"}, {"11", "1"}, {"12", "2"}, {"13", "3"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM lock_rows WHERE id <> 1");
        exec("UPDATE lock_rows SET v = 10");
        exec("DELETE FROM lock_seen");
        m_rounds = 0;
        m_letGoAt = 10;
        m_names.clear();
        ASSERT_TRUE(m_cn.BeginTrans().ok());
        ASSERT_TRUE(m_cn.Execute("INSERT INTO lock_seen VALUES (1, 1)").ok());
        hold(c.hold, c.letGo);
        const Status done = c.statement(m_cn);
        EXPECT_TRUE(done.ok()) << done.error();
        EXPECT_TRUE(m_cn.CommitTrans().ok());
        EXPECT_GE(m_rounds, m_letGoAt) << "the statement did not wait through the hook";
        EXPECT_EQ(m_names, std::set<std::string>{m_server.database});
        EXPECT_EQ(rowsOf(m_admin, "SELECT id, v FROM lock_rows ORDER BY id"), c.after);
        EXPECT_EQ(rowsOf(m_admin, "SELECT id, v FROM lock_seen"), (Rows{{"1", "1"}}));
    }
}

// A statement prepared while another client alters its table (the alteration
// waiting for a third client's reading to end): the preparation waits through
// the one wait too, and the statement runs once the table is free.
TEST_F(LockTest, ATableBeingAlteredIsWaitedForBeforeAStatementIsPrepared) {
    hold({"BEGIN", "SELECT v FROM lock_rows"}, "ROLLBACK");
    Connection altering;
    ASSERT_TRUE(altering.Open(m_server).ok());
    ASSERT_TRUE(altering.Execute("SET SESSION lock_wait_timeout = 20").ok());
    Status altered = Status::success();
    std::thread alter([&] { altered = altering.Execute("ALTER TABLE lock_rows ADD COLUMN w INT NULL").status(); });
    // the alteration waits for the reading's lock on the table
    for (int i = 0; i < 500 && rowsOf(m_admin,
                                      "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE LIKE "
                                      "'Waiting for table metadata lock'") != Rows{{"1"}};
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m_letGoAt = 10;
    const Status done = m_cn.Execute("SELECT v FROM lock_rows WHERE id = 1 AND v > 0").status();
    alter.join();
    EXPECT_TRUE(done.ok()) << done.error();
    EXPECT_TRUE(altered.ok()) << altered.error();
    EXPECT_GE(m_rounds, m_letGoAt) << "the preparation did not wait through the hook";
}

// A lock held past the bound of the wait, or a wait whose window was closed:
// the statement fails as a database held (well before the server's own wait
// of 29 s would have ended), and writes nothing.
TEST_F(LockTest, ALockHeldPastTheBoundOrAClosedWindowEndTheWaitAsHeld) {
    const struct {
        const char* what;
        std::chrono::milliseconds bound;
        int cancelAt;
        const char* said;
    } cases[] = {
        {"past the bound", std::chrono::milliseconds(300), 0, "still held it"},
        {"the window closed", std::chrono::milliseconds(0), 3, "was closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setOtherProgramWaitBound(c.bound);
        m_rounds = 0;
        m_cancelAt = c.cancelAt;
        hold({"BEGIN", "UPDATE lock_rows SET v = 0 WHERE id = 1"}, "ROLLBACK");
        const auto start = std::chrono::steady_clock::now();
        const Status done = m_cn.Execute("UPDATE lock_rows SET v = v + 1 WHERE id = 1").status();
        const auto waited = std::chrono::steady_clock::now() - start;
        letGo();
        EXPECT_FALSE(done.ok());
        EXPECT_EQ(m_cn.LastFailure(), FailureKind::Busy);
        EXPECT_NE(done.error().find(c.said), std::string::npos) << done.error();
        EXPECT_LT(waited, std::chrono::seconds(10));
        EXPECT_GE(m_rounds, 2);
        if (c.cancelAt > 0) {
            EXPECT_EQ(m_rounds, c.cancelAt) << "tried again after the window was closed";
        }
        EXPECT_EQ(rowsOf(m_admin, "SELECT v FROM lock_rows WHERE id = 1"), (Rows{{"10"}}));
    }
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
