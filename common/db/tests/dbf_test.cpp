// .dbf tables: written by GDAL as the field's tools write them, read back
// through a connection with blanks, TCVN3 bytes and awkward file names.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "common/testing/fixture_shapefile.h"
#include "db_test_support.h"

namespace land::db::test {
namespace {

// One parcel row; nullopt leaves the field blank.
struct Parcel {
    // Each field is optional, and an empty one is written as a blank field.
    std::optional<int> sheet;
    std::optional<int> number;
    std::optional<double> area;
    std::optional<std::string> use;
};

// A standalone .dbf with the parcel fields, its text bytes written unrecoded.
void writeParcels(const std::string& path, const std::vector<Parcel>& parcels) {
    using land::testing::FixtureCell;
    // Turns an engaged optional into a cell holding its value and an empty one into a blank cell.
    auto cell = [](const auto& value) { return value ? FixtureCell(*value) : FixtureCell(); };
    std::vector<land::testing::FixtureRow> rows;
    // The leading "" is the row's geometry text, which stays empty because the table is written
    // with wkbNone.
    for (const Parcel& p : parcels) rows.push_back({"", {cell(p.sheet), cell(p.number), cell(p.area), cell(p.use)}});
    // The field order matches Parcel: SHBANDO and SHTHUA are integers of width 6, DIENTICH is real
    // with width 12 and 2 decimals, and KH2003 is 200-byte text.
    const Status written = land::testing::writeShapefile(path, wkbNone,
                                                         {{"SHBANDO", OFTInteger, 6},
                                                          {"SHTHUA", OFTInteger, 6},
                                                          {"DIENTICH", OFTReal, 12, 2},
                                                          {"KH2003", OFTString, 200}},
                                                         rows);
    ASSERT_TRUE(written.ok()) << written.error();
}

class DbfTest : public ::testing::Test {
protected:
    // Every test writes into its own temporary folder and gets back the full path.
    std::string write(const std::string& name, const std::vector<Parcel>& parcels) {
        const std::string path = m_dir.file(name);
        writeParcels(path, parcels);
        return path;
    }

    TempDir m_dir;
    Connection m_cn;
};

TEST_F(DbfTest, DuplicateAndIncompleteParcelQueries) {
    const std::string path = write("parcels.dbf", {
                                                      {1, 5, 10.5, "LUC"},
                                                      {1, 5, 11.0, "ONT"},
                                                      {1, 6, 12.0, "LUC"},
                                                      {2, 5, 13.0, "LUC"},
                                                      {2, std::nullopt, 14.0, "CLN"},
                                                      {2, 7, std::nullopt, std::nullopt},
                                                      {2, 0, 3.0, ""},
                                                      {3, 9, 9.0, "LUC"},
                                                      {3, 9, 9.0, "   "},
                                                  });
    ASSERT_TRUE(m_cn.Open(DbfTable{path}).ok());
    // The table is named by the file's title, here "parcels".
    const std::string table = m_cn.QuoteName("parcels");
    // (1,5) and (3,9) repeat outright. The blank number in (2,blank) reads as 0 and pairs with
    // (2,0). In the second query, "   " reads as "" and a blank area as 0, and 3 sorts before 14
    // within (2,0).
    EXPECT_EQ(rowsOf(m_cn, "SELECT count(SHTHUA) AS Trung, SHBANDO, SHTHUA FROM " + table +
                               " GROUP BY SHBANDO, SHTHUA HAVING Trung > 1 ORDER BY SHBANDO, SHTHUA"),
              (Rows{{"2", "1", "5"}, {"2", "2", "0"}, {"2", "3", "9"}}));
    // A blank number is 0 and a blank text empty, so both are found as incomplete.
    EXPECT_EQ(rowsOf(m_cn, "SELECT SHBANDO, SHTHUA, DIENTICH, KH2003 FROM " + table +
                               " WHERE SHTHUA = 0 OR KH2003 = '' ORDER BY SHBANDO, SHTHUA, DIENTICH"),
              (Rows{{"2", "0", "3", ""}, {"2", "0", "14", "CLN"}, {"2", "7", "0", ""}, {"3", "9", "9", ""}}));
}

TEST_F(DbfTest, BlankFieldsReadAsZeroAndEmptyTextNeverNull) {
    // Every field of the single row is left blank.
    const std::string path = write("blank.dbf", {{std::nullopt, std::nullopt, std::nullopt, std::nullopt}});
    ASSERT_TRUE(m_cn.Open(DbfTable{path}).ok());
    auto rs = m_cn.Execute("SELECT * FROM " + m_cn.QuoteName("blank"));
    ASSERT_TRUE(rs.ok()) << rs.error();
    // The field names match whatever their case.
    EXPECT_EQ(rs->Fields().Item("shbando")->Value().value(), Variant(0));
    EXPECT_EQ(rs->Fields().Item("DienTich")->Value().value(), Variant(0.0));
    EXPECT_EQ(rs->Fields().Item("KH2003")->Value().value(), Variant(""));
}

TEST_F(DbfTest, Tcvn3BytesAndFiltersPassUnchanged) {
    std::string bytes;
    // All 128 bytes from 0x80 to 0xFF, which must come back byte for byte.
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    const std::string path = write("tcvn.dbf", {{1, 1, 1.0, bytes}, {1, 2, 2.0, "LUC"}, {1, 3, 3.0, "O'N;T"}});
    ASSERT_TRUE(m_cn.Open(DbfTable{path}).ok());
    const std::string table = m_cn.QuoteName("tcvn");
    // Bound values: the quote and the semicolon of "O'N;T" are data, not SQL.
    EXPECT_EQ(rowsOf(m_cn, "SELECT SHTHUA, KH2003 FROM " + table + " WHERE KH2003 = ?", {bytes}), (Rows{{"1", bytes}}));
    EXPECT_EQ(rowsOf(m_cn, "SELECT SHTHUA FROM " + table + " WHERE KH2003 = ?", {"O'N;T"}), (Rows{{"3"}}));

    Recordset rs;
    // The filter names its field in another case. Only the "LUC" row, SHTHUA 2, remains.
    ASSERT_TRUE(rs.Open("SELECT * FROM " + table, m_cn, adOpenDynamic, adLockOptimistic).ok());
    ASSERT_TRUE(rs.Filter("kh2003", "LUC").ok());
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields().Item("SHTHUA")->Value().value(), Variant(2));
}

TEST_F(DbfTest, TableNamedByItsTitleOrItsPathWhateverTheName) {
    // The title holds a single quote, a semicolon and double quotes, all of which QuoteName must
    // carry through.
    const std::string title = "th'u;a \"x\"";
    const std::string path = write(title + ".dbf", {{4, 2, 1.0, "LUC"}});
    ASSERT_TRUE(m_cn.Open(DbfTable{path}).ok());
    EXPECT_EQ(rowsOf(m_cn, "SELECT SHTHUA FROM " + m_cn.QuoteName(title)), (Rows{{"2"}}));
    // The same table can also be reached by its full path.
    EXPECT_EQ(rowsOf(m_cn, "SELECT SHTHUA FROM " + m_cn.QuoteName(path)), (Rows{{"2"}}));
}

TEST_F(DbfTest, MissingOrForeignFilesAreErrors) {
    // A failed open leaves the connection closed, both for a missing file and for a text file
    // named .dbf.
    EXPECT_FALSE(m_cn.Open(DbfTable{m_dir.file("none.dbf")}).ok());
    EXPECT_EQ(m_cn.State(), adStateClosed);
    std::ofstream(m_dir.file("junk.dbf")) << "not a table";
    EXPECT_FALSE(m_cn.Open(DbfTable{m_dir.file("junk.dbf")}).ok());
    EXPECT_EQ(m_cn.State(), adStateClosed);
}

TEST_F(DbfTest, TableIsReadOnly) {
    const std::string path = write("ro.dbf", {{1, 1, 1.0, "LUC"}});
    ASSERT_TRUE(m_cn.Open(DbfTable{path}).ok());
    const std::string table = m_cn.QuoteName("ro");
    // The table is read-only: statements that change it fail, and so does a recordset's Update,
    // even though AddNew and setValue succeed. The last check shows the row unchanged.
    EXPECT_FALSE(m_cn.Execute("UPDATE " + table + " SET SHTHUA = 2").ok());
    EXPECT_FALSE(m_cn.Execute("DELETE FROM " + table).ok());
    Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT * FROM " + table, m_cn, adOpenDynamic, adLockOptimistic).ok());
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(rs.Fields().Item("SHTHUA")->setValue(9).ok());
    EXPECT_FALSE(rs.Update().ok());
    EXPECT_EQ(rowsOf(m_cn, "SELECT SHTHUA FROM " + table), (Rows{{"1"}}));
}

}  // namespace
}  // namespace land::db::test
