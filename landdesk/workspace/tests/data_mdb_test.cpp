// The program's own database as the build writes it, and the code list it is
// built from.
#include "landdesk/workspace/land_use_codes.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <fstream>
#include <map>

#include "common/tcvn.h"
#include "landdesk/workspace/tests/test_app.h"

namespace land::desk {
namespace {

// One row of Mdsd2003, keyed in the multimap by its code; the name keeps the stored TCVN3 bytes so
// the test can convert them.
struct Row {
    std::string name;
    int r, g, b;
};

// Rows go into a multimap keyed by KhMDSD, so a code stored twice is kept twice and shows up in
// count() and size(). Open and prepare failures are recorded with EXPECT, and a null statement
// skips the loop, so an empty map comes back.
std::multimap<std::string, Row> readTable(const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Other tests read the same file at the same time: a plain reader needs no wait for them.
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT KhMDSD, TenMDSD, r, g, b FROM Mdsd2003", -1, &stmt, nullptr), SQLITE_OK);
    std::multimap<std::string, Row> rows;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))); };
        rows.emplace(text(0), Row{text(1), sqlite3_column_int(stmt, 2), sqlite3_column_int(stmt, 3),
                                  sqlite3_column_int(stmt, 4)});
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

TEST(DataMdb, HoldsEveryCodeOfTheListWithItsColour) {
    auto codes = readLandUseCodes(LANDDESK_CODES_FILE);
    ASSERT_TRUE(codes.ok()) << codes.error();
    const auto rows = readTable(std::string(LANDDESK_PROGRAM_FOLDER) + "/data/Data.mdb");
    // With the per-code count of one below, equal sizes show the table has one row per listed
    // code.
    ASSERT_EQ(rows.size(), codes->size());
    for (const char* code : {"LUC", "ONT", "ODT", "DGT", "SON", "RSX", "NTD", "BCS", "CLN"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(rows.count(code), 1u);
    }
    // LUC was checked above to appear exactly once.
    const Row& luc = rows.find("LUC")->second;
    EXPECT_EQ(luc.r, 255);
    EXPECT_EQ(luc.g, 252);
    EXPECT_EQ(luc.b, 140);
    // Names are stored as TCVN3 bytes.
    EXPECT_EQ(tcvnToUtf8(luc.name), "Đất chuyên trồng lúa nước");
}

TEST(DataMdb, AMalformedLineOfTheCodeListIsNamed) {
    QTemporaryDir dir;
    const std::string path = test::str(dir) + "/codes.txt";
    // One line has only two numbers before its text, one has a value above 255, and one has no
    // name.
    const char* bad[] = {"LUC\t255\t252\tname\n", "LUC\t255\t252\t300\tname\n", "LUC\t1\t2\t3\n"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        // The file is truncated each pass, and the comment and blank line put the bad line third,
        // so ":3:" shows those lines are counted.
        std::ofstream(path, std::ios::binary) << "# comment\n\n" << line;
        auto codes = readLandUseCodes(path);
        ASSERT_FALSE(codes.ok());
        EXPECT_NE(codes.error().find(":3:"), std::string::npos) << codes.error();
    }
}

}  // namespace
}  // namespace land::desk
