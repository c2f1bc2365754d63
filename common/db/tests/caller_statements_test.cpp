// The lookups of the import windows and the conversions, each as its caller
// writes it (values bound), on both back ends of the KORAD database and, for
// the MOREN source statements, on the Access stand-in.

#include <gtest/gtest.h>

#include "db_test_support.h"

namespace land::db::test {
namespace {

struct Case {
    const char* statement;
    Params params;
    Rows expected;
};

class CallerStatementsTest : public BackendTest {
protected:
    void runAll(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.statement);
            EXPECT_EQ(rows(c.statement, c.params), c.expected);
        }
    }
};

TEST_P(CallerStatementsTest, TargetLookups) {
    for (const char* table :
         {"CREATE TABLE Tinh (TinhID Long PRIMARY KEY, TenTinh Text(50))",
          "CREATE TABLE Huyen (HuyenID Long PRIMARY KEY, TinhID Long, TenHuyen Text(50))",
          "CREATE TABLE Xa (XaID Long PRIMARY KEY, HuyenID Long, TenXa Text(50))",
          "CREATE TABLE ChuDat (ChuDatID Long PRIMARY KEY, XaID Long, HoDem Text(50), DTSD2003ID Long)",
          "CREATE TABLE DTSD2003 (DTSDID SMALLINT, KyHieu Text(10))",
          "CREATE TABLE MDSD2003 (MDSD2003ID Long, KhMDSD Text(10), ThoiHan Text(20))",
          "CREATE TABLE Ftd (xaid Long, shbando Long, shthua Long)"})
        exec(ddl(table));
    exec("INSERT INTO Tinh VALUES (2, 'Tinh B'), (1, 'Tinh A')");
    exec("INSERT INTO Huyen VALUES (10, 1, 'Huyen X'), (11, 2, 'Huyen Y')");
    exec("INSERT INTO Xa VALUES (1005, 10, 'Xa P'), (1001, 10, 'Xa Q'), (1100, 11, 'Xa R')");
    const std::string org = "C\xabng ty 'A'; --";  // TCVN3 bytes, a quote and a ";"
    exec("INSERT INTO ChuDat VALUES (1, 1005, ?, 2), (2, 1005, ?, 1), (3, 1001, ?, 2), (4, 1005, 'B', 2)",
         {org, org, org});
    exec("INSERT INTO DTSD2003 VALUES (1, 'GDC'), (4, 'TCC')");
    exec("INSERT INTO MDSD2003 VALUES (7, 'ONT', 'Lau dai'), (8, 'LUC', '2013')");
    exec("INSERT INTO Ftd VALUES (1005, 12, 7), (1005, 12, 9), (1005, 13, 40), (1001, 12, 55)");
    runAll({
        {"Select TinhID,TenTinh from Tinh Order By TenTinh", {}, {{"1", "Tinh A"}, {"2", "Tinh B"}}},
        {"Select HuyenID, TenHuyen from Huyen where TinhID = ?", {1}, {{"10", "Huyen X"}}},
        {"Select XaID, TenXa from Xa where HuyenId = ? ORDER BY XaID", {10}, {{"1001", "Xa Q"}, {"1005", "Xa P"}}},
        {"Select HoDem, ChuDatID from ChuDat where HoDem = ? and XaID = ? and DTSD2003ID <> 1",
         {org, 1005},
         {{org, "1"}}},
        {"Select * from MDSD2003 where KhMDSD = ?", {"ONT"}, {{"7", "ONT", "Lau dai"}}},
        {"Select Max(shthua) as ThuaMaxBD from Ftd where xaid = ? and shbando = ?", {1005, 12.0}, {{"9"}}},
        {"Select Max(shthua) as ThuaMaxBD from Ftd where xaid = ? and shbando = ?", {1005, 99.0}, {{"<null>"}}},
    });

    // The owner-type lookup: the whole table, filtered on the code.
    Recordset types;
    ASSERT_TRUE(types.Open("Select * From DTSD2003", m_cn, adOpenDynamic, adLockOptimistic).ok());
    ASSERT_TRUE(types.Filter("KyHieu", "TCC").ok());
    ASSERT_FALSE(types.Eof());
    EXPECT_EQ(types.Fields().Item("DTSDID")->Value().value(), Variant(4));
    ASSERT_TRUE(types.Filter("KyHieu", "XYZ").ok());
    EXPECT_TRUE(types.Eof());
}

// The MOREN source is an Access file: these run on its stand-in only.
class SourceStatementsTest : public CallerStatementsTest {};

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

INSTANTIATE_TEST_SUITE_P(Backends, CallerStatementsTest, ::testing::Values(Backend::Sqlite, Backend::MariaDb),
                         backendName);
INSTANTIATE_TEST_SUITE_P(AccessFile, SourceStatementsTest, ::testing::Values(Backend::Sqlite), backendName);

}  // namespace
}  // namespace land::db::test
