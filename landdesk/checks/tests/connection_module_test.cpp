/*
 * Checks the two openers of the shared connections reached through Connection(): OpenMdbConnection
 * for cnData and OpenDbfConnection for cnDbf. A small SQLite file named Data.mdb serves as the
 * program database and holds the colour table Mdsd2003. The tests open it twice in a row and query
 * it. They also read it while another connection holds a write lock, and open a
 * write-ahead-logging copy in a read-only folder. A failed open must return a non-ok status, and a
 * failed database open must leave cnData closed.
 */
#include "landdesk/checks/connection_module.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/db/recordset.h"
#include "common/testing/fault_files.h"
#include "common/testing/file_bytes.h"
#include "common/testing/temp_dir.h"
#include "landdesk/checks/tests/check_files.h"

namespace land::desk {
namespace {

// A program database at `path` as the build writes data/Data.mdb: the land-use
// colour table Mdsd2003, a dozen codes with their colours.
void writeProgramDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    // ASSERT_EQ here returns from this helper only, not from the calling test; gtest allows it
    // because the helper returns void.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string sql = "CREATE TABLE Mdsd2003 (KhMDSD TEXT, TenMDSD TEXT, r INTEGER, g INTEGER, b INTEGER);";
    // Twelve codes, each stored with itself as its name and the colour 255, 255, 100; the tests
    // look up ONT and expect more than ten rows.
    for (const char* code : {"LUC", "LUK", "LUN", "BHK", "NHK", "CLN", "LNP", "NTS", "ONT", "ODT", "TSC", "DGD"})
        sql += std::string("INSERT INTO Mdsd2003 VALUES ('") + code + "', '" + code + "', 255, 255, 100);";
    // The whole CREATE and INSERT script runs in one sqlite3_exec call, and on failure the SQLite
    // message is printed with the check.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(ConnectionModule, OpensTheProgramsDatabaseAndReopensIt) {
    const land::testing::TempDir dir;
    const std::string path = dir.file("Data.mdb");
    writeProgramDatabase(path);
    ASSERT_TRUE(OpenMdbConnection(path).ok());
    ASSERT_TRUE(OpenMdbConnection(path).ok());  // closed first, then opened again
    EXPECT_EQ(Connection().cnData.CursorLocation(), db::adUseClient);
    // The code is bound to the ? placeholder, so a row back shows that the reopened connection
    // reads the table written above.
    auto rows = Connection().cnData.Execute("SELECT r, g, b FROM Mdsd2003 WHERE KhMDSD = ?", {std::string("ONT")});
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_FALSE(rows->Eof());
}

// The program's database is read at the start and for the land-use colours:
// neither waits for another program writing to it, nor changes the file's
// bytes or time. A copy left in write-ahead logging on read-only storage
// (copied without its log) opens too.
TEST(ConnectionModule, ReadingTheProgramsDatabaseWaitsForNobodyAndChangesNothing) {
    const land::testing::TempDir dir;
    const std::string path = dir.file("Data.mdb");
    writeProgramDatabase(path);
    const auto before = land::testing::fileState(path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE makes the other connection take the write lock and keep it through the open
    // and the read below; it is rolled back only after the timing check.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Timing starts before the open, so a wait while opening counts as well as a wait while
    // reading.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(OpenMdbConnection(path).ok());
    db::Recordset colours;
    // Even when asked for a dynamic cursor and optimistic locking, the read must not need the lock
    // held above.
    ASSERT_TRUE(colours.Open(" Select * From Mdsd2003", Connection().cnData, db::adOpenDynamic, db::adLockOptimistic));
    EXPECT_GT(colours.RecordCount(), 10);
    colours.Close();
    Connection().cnData.Close();
    // a reading that waited for the lock would take the whole time-out
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(Connection().cnData.CommandTimeout()) / 2);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // fileState was taken before the other connection opened, so neither the lock holder nor the
    // reads may change it.
    EXPECT_TRUE(land::testing::fileState(path) == before);

    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // journal_mode=WAL is stored in the file itself, so later opens find the database in
    // write-ahead logging.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // With the folder readable but not writable, no log or shared-memory file can be made beside
    // the database, as on read-only storage.
    std::filesystem::permissions(dir.path().string(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        const land::testing::WithoutRootOverride asAUser;
        Status opened = OpenMdbConnection(path);
        EXPECT_TRUE(opened.ok()) << opened.error();
        auto rows = Connection().cnData.Execute("SELECT r, g, b FROM Mdsd2003 WHERE KhMDSD = ?", {std::string("ONT")});
        ASSERT_TRUE(rows.ok()) << rows.error();
        EXPECT_FALSE(rows->Eof());
        Connection().cnData.Close();
    }
    // Write permission is given back before the test ends, so the temporary folder is not left
    // read-only.
    std::filesystem::permissions(dir.path().string(), std::filesystem::perms::owner_all);
}

TEST(ConnectionModule, FailuresReachTheCaller) {
    const land::testing::TempDir dir;
    EXPECT_FALSE(OpenMdbConnection(dir.path().string() + "/none.mdb").ok());
    // A failed open leaves cnData closed rather than half open.
    EXPECT_EQ(Connection().cnData.State(), db::adStateClosed);
    EXPECT_FALSE(OpenDbfConnection(dir.path().string() + "/none.dbf").ok());
}

TEST(ConnectionModule, ReopensTheDbfConnectionOnTheTableToQuery) {
    const land::testing::TempDir dir;
    test::writeParcelTable(dir.file("thua.shp"), {{7, 1, 100.0, "LUC"}, {7, 2, 100.0, "ONT"}, {7, 0, 100.0, "CLN"}});
    ASSERT_TRUE(OpenDbfConnection(dir.path().string() + "/thua.dbf").ok());
    ASSERT_TRUE(OpenDbfConnection(dir.path().string() + "/thua.dbf").ok());  // closed first
    db::Connection& cn = Connection().cnDbf;
    // The table is named after the file stem and quoted by the connection. A count returns one row
    // even when no parcel matches, so a row back shows that the query ran.
    auto rows = cn.Execute("SELECT count(SHTHUA) AS n FROM " + cn.QuoteName("thua") + " WHERE SHTHUA = 0");
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_FALSE(rows->Eof());
}

}  // namespace
}  // namespace land::desk
