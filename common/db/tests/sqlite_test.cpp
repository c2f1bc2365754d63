// The SQLite files that stand in for the Access files: opening, the value
// functions, the Access statements that only run on the source files, and
// the journal settings.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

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

TEST(SqliteFileTest, CommittedRowsGoToTheWriteAheadLog) {
    TempDir dir;
    createSqliteFile(dir.file("a.mdb"), {"CREATE TABLE T (A Long)"});
    Connection cn;
    ASSERT_TRUE(cn.Open(AccessFile{dir.file("a.mdb"), ""}).ok());
    EXPECT_EQ(rowsOf(cn, "PRAGMA journal_mode"), (Rows{{"wal"}}));
    EXPECT_EQ(rowsOf(cn, "PRAGMA synchronous"), (Rows{{"0"}}));  // OFF: safe against a crash of the program
}

// The file gets its own journal mode back when the program's last connection
// to it closes, however many were open.
TEST(SqliteFileTest, TheFileKeepsItsOwnJournalModeOnceClosed) {
    TempDir dir;
    const std::string path = dir.file("a.mdb");
    createSqliteFile(path, {"CREATE TABLE T (A Long)"});
    const auto mode = [&path] {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        std::string found;
        sqlite3_exec(
            raw, "PRAGMA journal_mode",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                return 0;
            },
            &found, nullptr);
        sqlite3_close(raw);
        return found;
    };
    ASSERT_EQ(mode(), "delete");
    {
        Connection first, second;
        ASSERT_TRUE(first.Open(AccessFile{path, ""}).ok());
        ASSERT_TRUE(second.Open(AccessFile{path, ""}).ok());
        EXPECT_EQ(rowsOf(second, "PRAGMA journal_mode"), (Rows{{"wal"}}));
        first.Close();
        EXPECT_EQ(rowsOf(second, "PRAGMA journal_mode"), (Rows{{"wal"}}));
        EXPECT_TRUE(second.Execute("INSERT INTO T VALUES (1)").ok());
    }
    EXPECT_EQ(mode(), "delete");
    Connection again;
    ASSERT_TRUE(again.Open(AccessFile{path, ""}).ok());
    EXPECT_EQ(rowsOf(again, "SELECT count(*) FROM T"), (Rows{{"1"}}));
}

}  // namespace
}  // namespace land::db::test
