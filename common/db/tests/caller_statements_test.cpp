// The MOREN source statements of the conversion, each as its caller writes
// it (values bound), on the Access stand-in.

#include <gtest/gtest.h>

#include "db_test_support.h"

namespace land::db::test {
namespace {

struct Case {
    const char* statement;
    Params params;
    Rows expected;
};

// The MOREN source is an Access file: these run on its stand-in only.
class SourceStatementsTest : public BackendTest {
protected:
    void runAll(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.statement);
            EXPECT_EQ(rows(c.statement, c.params), c.expected);
        }
    }
};

TEST_P(SourceStatementsTest, StatementsOfTheConversion) {
    for (const char* table :
         {"CREATE TABLE ThuaDat (Thuadat_id Long PRIMARY KEY, ToBD_ID Long, SoThua Text(10), DienTich Double)",
          "CREATE TABLE DM_TOBD (ToBD_ID Long PRIMARY KEY, SoTo Text(10), ThuaMax Long)",
          "CREATE TABLE DKSD_LoaiDat (Dksd_id Long, LoaiDat_ID Long, THoiHan Text(20))",
          "CREATE TABLE DM_LoaiDat (LoaiDat_ID Long PRIMARY KEY, KHLoaiDat Text(10))"})
        exec(table);
    exec("INSERT INTO DM_TOBD VALUES (1, '5', 57), (2, '6', 3)");
    exec("INSERT INTO ThuaDat VALUES (100, 1, '12a', 0), (101, 2, '4', 250)");
    exec("INSERT INTO DM_LoaiDat VALUES (3, ' ONT ')");
    exec("INSERT INTO DKSD_LoaiDat VALUES (9, 3, 'Lau dai')");
    exec("UPDATE DM_TOBD SET ThuaMax = ? WHERE SoTo = ?", {58, "5"});
    runAll({
        {"Select ThuaDat.SoThua, DM_TOBD.SoTo, DM_TOBD.ThuaMax from ThuaDat inner join DM_TOBD on ThuaDat.ToBD_ID= "
         "DM_TOBD.ToBD_ID Where ThuaDat.Thuadat_id=?",
         {100},
         {{"12a", "5", "58"}}},
        {"Select ThuaMax from DM_TOBD where SoTo = ?", {"6"}, {{"3"}}},
        {"Select DM_LoaiDat.*,DKSD_LoaiDat.THoiHan as THoiHan from DKSD_LoaiDat inner join DM_LoaiDat on "
         "DKSD_LoaiDat.LoaiDat_ID = DM_LoaiDat.LoaiDat_ID where DKSD_LoaiDat.Dksd_id=?",
         {9},
         {{"3", " ONT ", "Lau dai"}}},
    });
    // Select * over the join: each name found, the first of a repeated one.
    auto rs = m_cn.Execute(
        "Select * from ThuaDat inner join DM_TOBD on ThuaDat.ToBD_ID= DM_TOBD.ToBD_ID Where ThuaDat.Thuadat_id=?",
        {101});
    ASSERT_TRUE(rs.ok()) << rs.error();
    EXPECT_EQ(rs->Fields().Item("sothua")->Value().value(), Variant("4"));
    EXPECT_EQ(rs->Fields().Item("SOTO")->Value().value(), Variant("6"));
    EXPECT_EQ(rs->Fields().Item("ToBD_ID")->Value().value(), Variant(2));
}

INSTANTIATE_TEST_SUITE_P(AccessFile, SourceStatementsTest, ::testing::Values(Backend::Sqlite), backendName);

}  // namespace
}  // namespace land::db::test
