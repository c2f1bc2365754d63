// The SQLite files that stand in for the Access files: opening, the value
// functions, the Access statements that only run on the source files, and
// the journal settings.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "common/db/sqlite_session.h"
#include "common/testing/required.h"
#include "common/testing/fault_files.h"
#include "common/testing/file_bytes.h"
#include "db_test_support.h"

namespace land::db::test {
namespace {

TEST(SqliteFileTest, MissingOrForeignFilesAreRefusedAndNeverCreated) {
    TempDir dir;
    Connection cn;
    const std::string missing = dir.file("missing.mdb");
    Status opened = cn.Open(AccessFile{missing, ""});
    EXPECT_FALSE(opened.ok());
    EXPECT_NE(opened.error().find("missing.mdb"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(cn.State(), adStateClosed);

    const std::string text = dir.file("notes.mdb");
    std::ofstream(text) << "this is not a database, just some text that is long enough to fill a header";
    EXPECT_FALSE(cn.Open(AccessFile{text, ""}).ok());
    EXPECT_EQ(cn.State(), adStateClosed);
}

TEST(SqliteFileTest, OpenTwiceNeedsCloseFirst) {
    TempDir dir;
    createSqliteFile(dir.file("a.mdb"));
    Connection cn;
    ASSERT_TRUE(cn.Open(AccessFile{dir.file("a.mdb"), ""}).ok());
    EXPECT_FALSE(cn.Open(AccessFile{dir.file("a.mdb"), ""}).ok());
    cn.Close();
    EXPECT_TRUE(cn.Open(AccessFile{dir.file("a.mdb"), ""}).ok());
}

TEST(SqliteFileTest, ValAndIsNumericFollowTheValueRules) {
    TempDir dir;
    createSqliteFile(dir.file("v.mdb"));
    Connection cn;
    ASSERT_TRUE(cn.Open(AccessFile{dir.file("v.mdb"), ""}).ok());
    struct Case {
        Variant input;
        const char* val;
        const char* isNumeric;
    };
    const std::vector<Case> cases = {
        {"12", "12", "1"},
        {" 12 ", "12", "1"},
        {"12a", "12", "0"},
        {"a12", "0", "0"},
        {"", "0", "0"},
        {"-3.5", "-3.5", "1"},
        {"1e3", "1000", "1"},
        {"  7.25kg", "7.25", "0"},
        {Variant(), "<null>", "0"},
        {42, "42", "1"},
        {2.5, "2.5", "1"},
        {".", "0", "0"},
        {"1e400", "Inf", "1"},
        {"-1e400", "-Inf", "1"},
        {"1e-400", "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toString());
        EXPECT_EQ(rowsOf(cn, "SELECT Val(?), IsNumeric(?)", {c.input, c.input}), (Rows{{c.val, c.isNumeric}}));
    }
}

TEST(SqliteFileTest, SheetMaximaStatementsOfTheSourceRun) {
    TempDir dir;
    createSqliteFile(
        dir.file("moren.mdb"),
        {"CREATE TABLE DM_TOBD (ToBD_ID Long PRIMARY KEY, SoTo Text(10))",
         "CREATE TABLE THUADAT (Thuadat_id Long PRIMARY KEY, ToBD_ID Long, Sothua Text(10))",
         "INSERT INTO DM_TOBD VALUES (1, '5'), (2, '6')",
         "INSERT INTO THUADAT VALUES (1, 1, '12'), (2, 1, '7'), (3, 1, '12a'), (4, 2, 'x'), (5, 1, ' 9 ')"});
    Connection cn;
    ASSERT_TRUE(cn.Open(AccessFile{dir.file("moren.mdb"), ""}).ok());

    ASSERT_TRUE(cn.Execute("alter table  DM_TOBD add column ThuaMax  Long Null").ok());
    // Adding it again fails, and the caller goes on with the column it has.
    EXPECT_FALSE(cn.Execute("alter table  DM_TOBD add column ThuaMax  Long Null").ok());

    const std::string maximum =
        "Select Max(Val(THUADAT.Sothua)) as ThuaMax From THUADAT inner join DM_TOBD on THUADAT.ToBD_ID = "
        "DM_TOBD.ToBD_ID Where IsNumeric(THUADAT.Sothua) and DM_TOBD.SoTo = ?";
    EXPECT_EQ(rowsOf(cn, maximum, {"5"}), (Rows{{"12"}}));
    EXPECT_EQ(rowsOf(cn, maximum, {"6"}), (Rows{{"<null>"}}));  // no numeric parcel number

    ASSERT_TRUE(cn.Execute("Update DM_TOBD Set ThuaMax = ? Where SoTo = ?", {12, "5"}).ok());
    // The added column is a Long: a written fraction rounds, text that is no number is refused.
    Recordset rs;
    ASSERT_TRUE(rs.Open("Select * from DM_TOBD where 0=1", cn, adOpenDynamic, adLockOptimistic).ok());
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(rs.Fields().Item("ToBD_ID")->setValue(3).ok());
    ASSERT_TRUE(rs.Fields().Item("ThuaMax")->setValue(40.5).ok());
    EXPECT_FALSE(rs.Fields().Item("ThuaMax")->setValue("12a").ok());
    ASSERT_TRUE(rs.Update().ok());
    EXPECT_EQ(rowsOf(cn, "Select ToBD_ID, ThuaMax from DM_TOBD order by ToBD_ID"),
              (Rows{{"1", "12"}, {"2", "<null>"}, {"3", "40"}}));
}

TEST(SqliteFileTest, OneStatementPerCall) {
    TempDir dir;
    createSqliteFile(dir.file("a.mdb"), {"CREATE TABLE T (A Long)"});
    Connection cn;
    ASSERT_TRUE(cn.Open(AccessFile{dir.file("a.mdb"), ""}).ok());
    EXPECT_FALSE(cn.Execute("INSERT INTO T VALUES (1); DROP TABLE T").ok());
    EXPECT_TRUE(cn.Execute("INSERT INTO T VALUES (1);").ok());
    EXPECT_EQ(rowsOf(cn, "SELECT count(*) FROM T"), (Rows{{"1"}}));
    // A value count that does not match the placeholders is refused.
    EXPECT_FALSE(cn.Execute("INSERT INTO T VALUES (?)").ok());
    EXPECT_FALSE(cn.Execute("INSERT INTO T VALUES (?)", {1, 2}).ok());
}

// The file goes into write-ahead logging when the program first writes to it,
// by a statement or by a transaction.
TEST(SqliteFileTest, CommittedRowsGoToTheWriteAheadLog) {
    TempDir dir;
    createSqliteFile(dir.file("a.mdb"), {"CREATE TABLE T (A Long)"});
    Connection cn;
    ASSERT_TRUE(cn.Open(AccessFile{dir.file("a.mdb"), ""}).ok());
    EXPECT_EQ(rowsOf(cn, "SELECT count(*) FROM T"), (Rows{{"0"}}));
    EXPECT_EQ(journalModeOnDisk(dir.file("a.mdb")), "delete");
    EXPECT_TRUE(cn.Execute("INSERT INTO T VALUES (1)").ok());
    EXPECT_EQ(rowsOf(cn, "PRAGMA journal_mode"), (Rows{{"wal"}}));
    cn.Close();
    ASSERT_TRUE(cn.Open(AccessFile{dir.file("a.mdb"), ""}).ok());
    ASSERT_TRUE(cn.BeginTrans().ok());
    EXPECT_TRUE(cn.Execute("INSERT INTO T VALUES (2)").ok());
    ASSERT_TRUE(cn.CommitTrans().ok());
    EXPECT_EQ(rowsOf(cn, "PRAGMA journal_mode"), (Rows{{"wal"}}));
    EXPECT_EQ(rowsOf(cn, "PRAGMA synchronous"), (Rows{{"0"}}));  // OFF: safe against a crash of the program
}

// The file gets its own journal mode back when the program's last connection
// to it closes, however many were open and whichever of them wrote.
TEST(SqliteFileTest, TheFileKeepsItsOwnJournalModeOnceClosed) {
    TempDir dir;
    const std::string path = dir.file("a.mdb");
    createSqliteFile(path, {"CREATE TABLE T (A Long)"});
    const auto mode = [&path] { return journalModeOnDisk(path); };
    ASSERT_EQ(mode(), "delete");
    {
        Connection reader, first, second;
        ASSERT_TRUE(reader.Open(AccessFile{path, ""}).ok());
        ASSERT_TRUE(first.Open(AccessFile{path, ""}).ok());
        ASSERT_TRUE(second.Open(AccessFile{path, ""}).ok());
        EXPECT_TRUE(first.Execute("INSERT INTO T VALUES (1)").ok());
        EXPECT_EQ(mode(), "wal");
        first.Close();
        EXPECT_TRUE(second.Execute("INSERT INTO T VALUES (2)").ok());
        EXPECT_EQ(mode(), "wal");
        second.Close();
        EXPECT_EQ(rowsOf(reader, "SELECT count(*) FROM T"), (Rows{{"2"}}));
    }
    EXPECT_EQ(mode(), "delete");
    Connection again;
    ASSERT_TRUE(again.Open(AccessFile{path, ""}).ok());
    EXPECT_EQ(rowsOf(again, "SELECT count(*) FROM T"), (Rows{{"2"}}));
}

// Sessions of the program on several threads, each reading or writing the
// same file and closing it again, leave it with every row and its own mode.
TEST(SqliteFileTest, SessionsOnSeveralThreadsGiveTheFileItsModeBack) {
    TempDir dir;
    const std::string path = dir.file("a.mdb");
    createSqliteFile(path, {"CREATE TABLE T (A Long)"});
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&path, t] {
            for (int round = 0; round < 10; ++round) {
                // An opening waits about two seconds for the lock and then
                // names the file in use: on a loaded machine the other
                // threads' sessions can hold it that long, so it opens again.
                Connection cn;
                Status opened = cn.Open(AccessFile{path, ""});
                for (int again = 0; again < 30 && opened.kind() == ErrorKind::InUse; ++again)
                    opened = cn.Open(AccessFile{path, ""});
                ASSERT_TRUE(opened.ok()) << opened.error();
                if (t % 2 == 0)
                    EXPECT_TRUE(cn.Execute("INSERT INTO T VALUES (?)", {t * 100 + round}).ok());
                else
                    EXPECT_TRUE(cn.Rows("SELECT count(*) FROM T").ok());
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(journalModeOnDisk(path), "delete");
    Connection cn;
    ASSERT_TRUE(cn.Open(AccessFile{path, ""}).ok());
    EXPECT_EQ(rowsOf(cn, "SELECT count(*) FROM T"), (Rows{{"30"}}));
}

// Opening and reading a file take no write lock and change nothing in it:
// another program's write transaction does not hold them up, and the file
// keeps its bytes and its time. A write meets that program's lock as before.
TEST(SqliteFileTest, ReadingNeitherWaitsForAnotherProgramsWriteNorChangesTheFile) {
    for (const char* own : {"delete", "wal"}) {
        SCOPED_TRACE(own);
        TempDir dir;
        const std::string path = dir.file("a.mdb");
        createSqliteFile(
            path, {"CREATE TABLE T (A Long)", "INSERT INTO T VALUES (1)", std::string("PRAGMA journal_mode=") + own});
        const auto before = land::testing::fileState(path);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO T VALUES (2)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        const auto start = std::chrono::steady_clock::now();
        {
            Connection cn;  // the usual 30 s time-out
            ASSERT_TRUE(cn.Open(AccessFile{path, ""}).ok());
            EXPECT_EQ(rowsOf(cn, "SELECT count(*) FROM T"), (Rows{{"1"}}));
            cn.Close();
            // a reading that waited for the lock would take the whole time-out
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(cn.CommandTimeout()) / 2);

            ASSERT_TRUE(cn.Open(AccessFile{path, ""}).ok());
            cn.setCommandTimeout(1);
            EXPECT_FALSE(cn.Execute("INSERT INTO T VALUES (3)").ok());
            EXPECT_EQ(cn.LastFailure(), FailureKind::Busy);
        }
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_TRUE(land::testing::fileState(path) == before);
        EXPECT_EQ(journalModeOnDisk(path), own);
    }
}

// Another program holding a file exclusively (a write under way in the
// rollback journal, or EXCLUSIVE) keeps every reader out. Opening says so at
// once, naming the lock, instead of waiting out the command time-out and
// taking the file for one that is not a database.
TEST(SqliteFileTest, AFileHeldExclusivelyByAnotherProgramIsRefusedAtOnceAsInUse) {
    TempDir dir;
    const std::string path = dir.file("a.mdb");
    createSqliteFile(path, {"CREATE TABLE T (A Long)", "INSERT INTO T VALUES (1)"});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    Connection cn;  // the usual 30 s time-out
    const Status opened = cn.Open(AccessFile{path, ""});
    // an opening that waited for the lock would take the whole time-out
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(cn.CommandTimeout()) / 2);
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().find("in use by another program"), std::string::npos) << opened.error();
    EXPECT_EQ(opened.error().find("Unrecognized"), std::string::npos) << opened.error();
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(cn.Open(AccessFile{path, ""}).ok());
}

// A file the program left in write-ahead logging, copied without its -wal and
// -shm files where it cannot be written, is read whole and as it stands:
// nothing is made beside it, and a write fails as on a read-only file.
TEST(SqliteFileTest, AFileLeftInWriteAheadLoggingIsReadFromReadOnlyStorage) {
    TempDir dir;
    const std::string original = dir.file("số liệu #1 ?100%.mdb");  // a name an SQLite URI must escape
    createSqliteFile(original, {"CREATE TABLE T (A Long)", "INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (2)",
                                "CREATE TABLE landsuite_journal_mode (mode TEXT NOT NULL)",
                                "INSERT INTO landsuite_journal_mode VALUES ('delete')", "PRAGMA journal_mode=WAL"});
    ASSERT_EQ(journalModeOnDisk(original), "wal");
    using land::testing::ReadOnlyCopy;
    for (ReadOnlyCopy::Storage storage : ReadOnlyCopy::kStorages) {
        SCOPED_TRACE(ReadOnlyCopy::name(storage));
        const ReadOnlyCopy copy(storage, original, dir.path());
        if (!copy.whyUnavailable().empty()) {
            LAND_CANNOT_SET_UP_CASE(std::string(ReadOnlyCopy::name(storage)) +
                                    " not available here: " + copy.whyUnavailable());
            continue;
        }
        const std::string path = copy.path().string();
        const std::filesystem::path folder = copy.folder();
        const auto before = land::testing::fileState(path);
        const auto names = land::testing::folderNames(folder);
        {
            const land::testing::WithoutRootOverride asAUser;
            Connection cn;
            Status opened = cn.Open(AccessFile{path, ""});
            ASSERT_TRUE(opened.ok()) << opened.error();
            EXPECT_EQ(rowsOf(cn, "SELECT count(*) FROM T"), (Rows{{"2"}}));
            EXPECT_FALSE(cn.Execute("INSERT INTO T VALUES (3)").ok());
            EXPECT_EQ(cn.LastFailure(), FailureKind::Unwritable);
        }
        EXPECT_TRUE(land::testing::fileState(path) == before);
        EXPECT_EQ(land::testing::folderNames(folder), names);
    }
}

// Where the file truly cannot be read, the refusal says why: rows still in a
// write-ahead log beside the file, in a folder where the log's index cannot
// be made.
TEST(SqliteFileTest, AWriteAheadLogThatCannotBeReadIsSaid) {
    TempDir dir;
    const std::filesystem::path folder = dir.path() / "cd";
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "a.mdb").string();
    createSqliteFile(path, {"CREATE TABLE T (A Long)", "PRAGMA journal_mode=WAL"});
    {
        // A program stopped with rows in the log: its connection is never closed.
        sqlite3* stopped = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &stopped, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(stopped, "INSERT INTO T VALUES (1)", nullptr, nullptr, nullptr), SQLITE_OK);
        std::filesystem::copy_file(path, dir.file("a.mdb"));
        std::filesystem::copy_file(path + "-wal", dir.file("a.mdb-wal"));
        sqlite3_close(stopped);
    }
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    std::filesystem::copy_file(dir.file("a.mdb"), path);
    std::filesystem::copy_file(dir.file("a.mdb-wal"), path + "-wal");
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        const land::testing::WithoutRootOverride asAUser;
        Connection cn;
        Status opened = cn.Open(AccessFile{path, ""});
        EXPECT_FALSE(opened.ok());
        EXPECT_NE(opened.error().find("a.mdb-wal"), std::string::npos) << opened.error();
    }
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

// What the file brings runs neither when it is opened and read nor with the
// program's own bookkeeping in it: a trigger on the table that keeps the
// file's journal mode leaves the file's rows alone.
TEST(SqliteFileTest, OpeningRunsNothingTheFileBrings) {
    TempDir dir;
    const std::string path = dir.file("a.mdb");
    createSqliteFile(
        path, {"CREATE TABLE ChuSD (Chusd_id Long)", "INSERT INTO ChuSD VALUES (1)", "INSERT INTO ChuSD VALUES (2)",
               "CREATE TABLE T (A Long)", "CREATE TABLE landsuite_journal_mode (mode TEXT NOT NULL)",
               "CREATE TRIGGER wipe AFTER INSERT ON landsuite_journal_mode BEGIN DELETE FROM ChuSD; END",
               "CREATE TRIGGER wipeToo AFTER DELETE ON landsuite_journal_mode BEGIN DELETE FROM ChuSD; "
               "END"});
    {
        Connection cn;
        ASSERT_TRUE(cn.Open(AccessFile{path, ""}).ok());
        EXPECT_EQ(rowsOf(cn, "SELECT count(*) FROM ChuSD"), (Rows{{"2"}}));
    }
    {
        Connection cn;
        ASSERT_TRUE(cn.Open(AccessFile{path, ""}).ok());
        EXPECT_TRUE(cn.Execute("INSERT INTO T VALUES (1)").ok());
        EXPECT_EQ(rowsOf(cn, "SELECT count(*) FROM ChuSD"), (Rows{{"2"}}));
    }
    Connection check;
    ASSERT_TRUE(check.Open(AccessFile{path, ""}).ok());
    EXPECT_EQ(rowsOf(check, "SELECT count(*) FROM ChuSD"), (Rows{{"2"}}));
    EXPECT_EQ(journalModeOnDisk(path), "delete");
}

// A statement the session keeps, run again after the schema changed, gives
// the table's columns as they are now.
TEST(SqliteFileTest, AKeptStatementGivesTheColumnsOfAChangedTable) {
    TempDir dir;
    const std::string path = dir.file("a.mdb");
    createSqliteFile(path, {"CREATE TABLE T (A Long)", "INSERT INTO T VALUES (1)"});
    Connection cn;
    ASSERT_TRUE(cn.Open(AccessFile{path, ""}).ok());
    EXPECT_EQ(rowsOf(cn, "SELECT * FROM T"), (Rows{{"1"}}));
    ASSERT_TRUE(cn.Execute("ALTER TABLE T ADD COLUMN B Long").ok());
    ASSERT_TRUE(cn.Execute("UPDATE T SET B = 2").ok());
    EXPECT_EQ(rowsOf(cn, "SELECT * FROM T"), (Rows{{"1", "2"}}));
}

// Every connection runs with SQLite's defensive mode and the file's schema
// untrusted: the schema cannot be rewritten through a statement, and what the
// file's views and triggers may call is limited to functions without side effects.
TEST(SqliteFileTest, EveryConnectionRunsDefensiveWithTheSchemaUntrusted) {
    TempDir dir;
    const std::string path = dir.file("a.mdb");
    createSqliteFile(path, {"CREATE TABLE T (A Long)"});
    auto session = SqliteSession::openFile(path, "");
    ASSERT_TRUE(session.ok()) << session.error();
    int defensive = -1, trusted = -1;
    sqlite3_db_config(session.value()->handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(session.value()->handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
    EXPECT_EQ(defensive, 1);
    EXPECT_EQ(trusted, 0);
    session.value()->close();
    Connection cn;
    ASSERT_TRUE(cn.Open(AccessFile{path, ""}).ok());
    ASSERT_TRUE(cn.Execute("PRAGMA writable_schema=ON").ok());
    EXPECT_FALSE(cn.Execute("UPDATE sqlite_master SET sql = 'CREATE TABLE T (B Long)' WHERE name = 'T'").ok());
}

// A file the program left in write-ahead logging (its mode could not be given
// back) gets its own mode back when the program next writes to it; what
// the file says of its own mode is read as outside input. A file in
// write-ahead logging of its own stays so.
TEST(SqliteFileTest, AFileLeftInWriteAheadLoggingGetsItsOwnModeBackWhenNextWritten) {
    const struct {
        const char* what;
        const char* kept;  // the row the file holds of its own mode; nullptr: none
        const char* mode;  // the file's mode once the program has closed it
    } cases[] = {
        {"left by the program", "delete", "delete"},
        {"a mode the file may not name", "wal", "delete"},
        {"a statement in place of a mode", "delete; DROP TABLE T", "delete"},
        {"in write-ahead logging of its own", nullptr, "wal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("a.mdb");
        createSqliteFile(path, {"CREATE TABLE T (A Long)", "INSERT INTO T VALUES (1)", "PRAGMA journal_mode=WAL"});
        if (c.kept) {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            sqlite3_exec(raw, "CREATE TABLE landsuite_journal_mode (mode TEXT NOT NULL)", nullptr, nullptr, nullptr);
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(raw, "INSERT INTO landsuite_journal_mode VALUES (?)", -1, &insert, nullptr);
            sqlite3_bind_text(insert, 1, c.kept, -1, SQLITE_STATIC);
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_finalize(insert);
            sqlite3_close(raw);
        }
        {
            Connection cn;
            ASSERT_TRUE(cn.Open(AccessFile{path, ""}).ok());
            EXPECT_EQ(rowsOf(cn, "SELECT count(*) FROM T"), (Rows{{"1"}}));
        }
        EXPECT_EQ(journalModeOnDisk(path), "wal") << "reading gives nothing back";
        {
            Connection cn;
            ASSERT_TRUE(cn.Open(AccessFile{path, ""}).ok());
            EXPECT_TRUE(cn.Execute("INSERT INTO T VALUES (2)").ok());
            EXPECT_EQ(rowsOf(cn, "PRAGMA journal_mode"), (Rows{{"wal"}}));
        }
        Connection check;
        ASSERT_TRUE(check.Open(AccessFile{path, ""}).ok());
        EXPECT_EQ(rowsOf(check, "SELECT count(*) FROM T"), (Rows{{"2"}}));
        check.Close();
        EXPECT_EQ(journalModeOnDisk(path), c.mode);
    }
}

}  // namespace
}  // namespace land::db::test
