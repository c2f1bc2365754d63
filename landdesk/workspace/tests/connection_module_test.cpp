/*
 * Tests how OpenMdbConnection and OpenDbfConnection fill the shared Connection() object's cnData
 * and cnDbf members, and then query through them. Each open is called twice in a row to check that
 * opening an already open connection still succeeds. The lock test works on a copy in a temporary
 * folder, so the program's own database is never locked, switched to write-ahead logging or made
 * read-only.
 */
#include "landdesk/checks/connection_module.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>

#include "common/db/recordset.h"
#include "common/testing/fault_files.h"
#include "common/testing/file_bytes.h"
#include "landdesk/workspace/tests/shapefile_fixture.h"
#include "landdesk/workspace/tests/test_app.h"

namespace land::desk {
namespace {

TEST(ConnectionModule, OpensTheProgramsDatabaseAndReopensIt) {
    const std::string path = std::string(LANDDESK_PROGRAM_FOLDER) + "/data/Data.mdb";
    ASSERT_TRUE(OpenMdbConnection(path).ok());
    ASSERT_TRUE(OpenMdbConnection(path).ok());  // closed first, then opened again
    EXPECT_EQ(Connection().cnData.CursorLocation(), db::adUseClient);
    auto rows = Connection().cnData.Execute("SELECT r, g, b FROM Mdsd2003 WHERE KhMDSD = ?", {std::string("ONT")});
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_FALSE(rows->Eof());
}

// The program's database is read at the start and for the land-use colours:
// neither waits for another program writing to it, nor changes the file's
// bytes or time. A copy left in write-ahead logging on read-only storage
// (copied without its log) opens too.
TEST(ConnectionModule, ReadingTheProgramsDatabaseWaitsForNobodyAndChangesNothing) {
    QTemporaryDir dir;
    const std::string path = test::str(dir) + "/Data.mdb";
    std::filesystem::copy_file(std::string(LANDDESK_PROGRAM_FOLDER) + "/data/Data.mdb", path);
    const auto before = land::testing::fileState(path);
    sqlite3* other = nullptr;
    // A second SQLite handle starts a write transaction on the copy and keeps it open through the
    // whole read, so a reader that waited on writers would stall until its time-out.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(OpenMdbConnection(path).ok());
    db::Recordset colours;
    ASSERT_TRUE(colours.Open(" Select * From Mdsd2003", Connection().cnData, db::adOpenDynamic, db::adLockOptimistic));
    EXPECT_GT(colours.RecordCount(), 10);
    colours.Close();
    Connection().cnData.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // the time-out is 30 s
    // The transaction is rolled back only after the timing check, so it covers the whole
    // open-read-close sequence.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // fileState is compared against the state taken before any handle was opened, so reading must
    // not change the file.
    EXPECT_TRUE(land::testing::fileState(path) == before);

    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Closing the only handle afterwards checkpoints and removes the log, leaving the file marked
    // for write-ahead logging without one.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // With only read and execute on the folder, SQLite cannot create the log or shared-memory
    // files beside the database.
    std::filesystem::permissions(test::str(dir),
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
    // Write access is restored so QTemporaryDir can delete the folder.
    std::filesystem::permissions(test::str(dir), std::filesystem::perms::owner_all);
}

TEST(ConnectionModule, FailuresReachTheCaller) {
    QTemporaryDir dir;
    EXPECT_FALSE(OpenMdbConnection(test::str(dir) + "/none.mdb").ok());
    // A failed open must leave cnData closed.
    EXPECT_EQ(Connection().cnData.State(), db::adStateClosed);
    EXPECT_FALSE(OpenDbfConnection(test::str(dir) + "/none.dbf").ok());
}

TEST(ConnectionModule, ReopensTheDbfConnectionOnTheTableToQuery) {
    QTemporaryDir dir;
    // The thua.dbf opened below comes from this shapefile write.
    test::writeParcels(test::str(dir) + "/thua.shp", test::blockOfFour());
    ASSERT_TRUE(OpenDbfConnection(test::str(dir) + "/thua.dbf").ok());
    ASSERT_TRUE(OpenDbfConnection(test::str(dir) + "/thua.dbf").ok());  // closed first
    db::Connection& cn = Connection().cnDbf;
    // A count query always returns one row, so a row here shows the quoted table name resolved and
    // the query ran.
    auto rows = cn.Execute("SELECT count(SHTHUA) AS n FROM " + cn.QuoteName("thua") + " WHERE SHTHUA = 0");
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_FALSE(rows->Eof());
}

}  // namespace
}  // namespace land::desk
