// The statement shapes that the conversions run on the Access files and on
// the MySQL land database, each on both back ends. Access allows DELETE and
// UPDATE through joins, which SQLite does not: their portable forms are the
// ones shown here, with the rows chosen by a subquery over the same joins.

#include <gtest/gtest.h>

#include "db_test_support.h"

namespace land::db::test {
namespace {

// Each TEST_P below runs once per back end listed in the INSTANTIATE_TEST_SUITE_P call at the end;
// exec, rows, ddl and m_cn come from BackendTest and act on that back end's connection.
class StatementsTest : public BackendTest {
protected:
    // Two communes (XaID 1 and 2), each with parcels and everything that hangs on them.
    void createTarget() {
        // counts walks these same tables in the same order with its own list, so a table added
        // here must also be added there.
        for (const char* table : {"CREATE TABLE Thua (ThuaID Long PRIMARY KEY, XaID Long)",
                                  "CREATE TABLE TSKhac (TSKhacID Long PRIMARY KEY, ThuaID Long)",
                                  "CREATE TABLE Nha (NhaID Long PRIMARY KEY, ThuaID Long)",
                                  "CREATE TABLE CanHo (CanHoID Long PRIMARY KEY, NhaID Long)",
                                  "CREATE TABLE DKSDDat (DKSDDatID Long PRIMARY KEY, ThuaID Long, GiayCNID Long)",
                                  "CREATE TABLE DaMDSD (DaMDSDID Long PRIMARY KEY, DKSDDatID Long, GiayCNID Long)",
                                  "CREATE TABLE DiaDanh (DiaDanhID Long PRIMARY KEY, XaID Long, TenDD Text(50))",
                                  "CREATE TABLE ChuDat (ChuDatID Long PRIMARY KEY, XaThuaID Long, HoDem Text(50))",
                                  "CREATE TABLE GiayCN (GiayCNID Long PRIMARY KEY, XaID Long, SHGiayCN Text(20))"})
            exec(ddl(table));
        for (int xa = 1; xa <= 2; ++xa)
            for (int k = 0; k < 2; ++k) {
                // Commune 1 gives ids 10 and 11, commune 2 gives 20 and 21; every child table
                // reuses the id as both its key and its parent link, so each parcel has one row in
                // every table.
                const int id = xa * 10 + k;
                exec("INSERT INTO Thua VALUES (?, ?)", {id, xa});
                exec("INSERT INTO TSKhac VALUES (?, ?)", {id, id});
                exec("INSERT INTO Nha VALUES (?, ?)", {id, id});
                exec("INSERT INTO CanHo VALUES (?, ?)", {id, id});
                // The certificate is the id plus 100 (110, 111, 120, 121), so the link update can
                // tell which registration each value came from; DaMDSD starts with a NULL
                // certificate.
                exec("INSERT INTO DKSDDat VALUES (?, ?, ?)", {id, id, id + 100});
                exec("INSERT INTO DaMDSD VALUES (?, ?, NULL)", {id, id});
                exec("INSERT INTO DiaDanh VALUES (?, ?, 'x')", {id, xa});
                exec("INSERT INTO ChuDat VALUES (?, ?, 'x')", {id, xa});
                exec("INSERT INTO GiayCN VALUES (?, ?, 'x')", {id, xa});
            }
    }

    // Rows per table, in the order of the tables above.
    std::vector<std::string> counts(const std::string& where) {
        std::vector<std::string> out;
        for (const char* table :
             {"Thua", "TSKhac", "Nha", "CanHo", "DKSDDat", "DaMDSD", "DiaDanh", "ChuDat", "GiayCN"}) {
            const Rows r = rows(std::string("SELECT count(*) FROM ") + table + " " + where);
            // A query that returns no row yields "?", so the mismatch shows in the vector
            // comparison instead of as an index into an empty result.
            out.push_back(r.empty() ? "?" : r[0][0]);
        }
        return out;
    }
};

TEST_P(StatementsTest, ClearingACommuneRemovesOnlyItsRows) {
    createTarget();
    // The nine clearing statements of the conversions, children before parents,
    // each taking the commune as its one value.
    const std::vector<std::string> clearing = {
        "DELETE FROM TSKhac WHERE ThuaID IN (SELECT THUA.ThuaID FROM THUA WHERE THUA.XaID = ?)",
        "DELETE FROM CanHo WHERE NhaID IN (SELECT Nha.NhaID FROM THUA INNER JOIN Nha ON THUA.ThuaID = Nha.ThuaID "
        "WHERE THUA.XaID = ?)",
        "DELETE FROM Nha WHERE ThuaID IN (SELECT THUA.ThuaID FROM THUA WHERE THUA.XaID = ?)",
        "DELETE FROM DaMDSD WHERE DKSDDatID IN (SELECT DKSDDat.DKSDDatID FROM THUA INNER JOIN DKSDDat ON "
        "THUA.ThuaID = DKSDDat.ThuaID WHERE THUA.XaID = ?)",
        "DELETE FROM DKSDDat WHERE ThuaID IN (SELECT THUA.ThuaID FROM THUA WHERE THUA.XaID = ?)",
        "DELETE FROM DIADANH WHERE XAID = ?",
        "DELETE FROM THUA WHERE XaID = ?",
        "DELETE FROM CHUDAT WHERE XAThuaID = ?",
        "DELETE FROM GIAYCN WHERE XAID = ?",
    };
    // The order matters: the subqueries find children through THUA and Nha, so deleting THUA first
    // would make them select nothing and leave commune 1's TSKhac, Nha and DKSDDat rows in place.
    for (const std::string& statement : clearing) exec(statement, {1});
    // Each of the nine tables held four rows, two per commune, so two must remain.
    EXPECT_EQ(counts(""), std::vector<std::string>(9, "2"));
    // What remains is commune 2's: its parcels and what hangs on them.
    EXPECT_EQ(rows("SELECT min(ThuaID) FROM DaMDSD INNER JOIN DKSDDat ON DaMDSD.DKSDDatID = DKSDDat.DKSDDatID"),
              (Rows{{"20"}}));
}

TEST_P(StatementsTest, LinkUpdateTakesEachRegistrationsCertificate) {
    createTarget();
    // DKSDDatID 999 has no DKSDDat row; the EXISTS clause keeps the update away from it.
    exec("INSERT INTO DaMDSD VALUES (99, 999, NULL)");  // no registration: left alone
    exec(
        "UPDATE DaMDSD SET GiayCNID = (SELECT DKSDDat.GiayCNID FROM DKSDDat WHERE DKSDDat.DKSDDatID = "
        "DaMDSD.DKSDDatID) WHERE EXISTS (SELECT 1 FROM DKSDDat WHERE DKSDDat.DKSDDatID = DaMDSD.DKSDDatID)");
    // Row 10 takes registration 10's certificate 110, and likewise for the others; row 99 keeps
    // its NULL.
    EXPECT_EQ(rows("SELECT DaMDSDID, GiayCNID FROM DaMDSD ORDER BY DaMDSDID"),
              (Rows{{"10", "110"}, {"11", "111"}, {"20", "120"}, {"21", "121"}, {"99", "<null>"}}));
}

TEST_P(StatementsTest, NewIdentifierSeedsComeFromMax) {
    createTarget();
    exec(ddl("CREATE TABLE DotCapGCN (DotCapGCNID Long PRIMARY KEY, MaDot Text(10), SoQD Text(50))"));
    // ChuDat holds ids 10, 11, 20 and 21, so the seed is 21.
    EXPECT_EQ(rows("Select Max(ChuDatID) as NewID From ChuDat"), (Rows{{"21"}}));
    auto empty = m_cn.Execute("Select Max(DotCapGCNID) as NewID From DotCapGCN");
    ASSERT_TRUE(empty.ok()) << empty.error();
    // Max over an empty table still returns one row whose value is NULL; the field is looked up as
    // "newid" although the alias is NewID, so the lookup must ignore case.
    EXPECT_TRUE(empty->Fields().Item("newid")->Value()->isNull());
}

TEST_P(StatementsTest, SourceQueriesWithNestedJoinsAndGroups) {
    for (const char* table :
         {"CREATE TABLE DKSD (DKSD_ID Long PRIMARY KEY, DotCap Long, Thuadat_id Long, SoSerial Text(20))",
          "CREATE TABLE DotCap (DotCap_id Long PRIMARY KEY, TenDotCap Text(50), SoQD Text(20), NgayKy Text(10))",
          "CREATE TABLE DKSD_DSD (DKSD_ID Long, Chusd_id Long, CapTinh Long)",
          "CREATE TABLE ChuSD (Chusd_id Long PRIMARY KEY, Diachi Text(50), ThonXom_id Long)",
          "CREATE TABLE DM_ThonXom (Thonxom_id Long PRIMARY KEY, Ten Text(50))"})
        exec(ddl(table));
    exec("INSERT INTO DotCap VALUES (5, 'Dot 1', 'QD-5', '2001/02/03')");
    // Registration 2 has no batch (NULL DotCap), so the LEFT join keeps it with NULL DotCap
    // columns.
    exec("INSERT INTO DKSD VALUES (1, 5, 100, 'A1'), (2, NULL, 101, ''), (3, 5, 102, 'C3')");
    exec("INSERT INTO DKSD_DSD VALUES (1, 7, 1), (2, 7, 0), (3, 8, 1)");
    exec("INSERT INTO ChuSD VALUES (7, 'Xom 1', 1), (8, 'Xom 1', 2), (9, NULL, 1), (10, 'Xom 2', 3)");
    exec("INSERT INTO DM_ThonXom VALUES (1, 'Thon A'), (2, 'Thon B')");

    // The registrations of one owner: a registration without a batch keeps its row.
    auto rs = m_cn.Execute(
        "Select DKSD.*,DKSD_DSD.*, DotCap.*,DKSD.DKSD_ID as DKSD_ID, DKSD_DSD.CapTinh as CapTinh , DotCap.SoQD as "
        "SoQD  from (DKSD LEFT join Dotcap on DKSD.DotCap = DotCap.DotCap_id) INNER JOIN DKSD_DSD ON DKSD.DKSD_ID "
        "= DKSD_DSD.DKSD_ID where DKSD_DSD.Chusd_id=? order by DKSD.DKSD_ID",
        {7});
    ASSERT_TRUE(rs.ok()) << rs.error();
    // Owner 7 holds registrations 1 and 2; registration 3 belongs to owner 8.
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Fields().Item("SoQD")->Value().value(), Variant("QD-5"));
    EXPECT_EQ(rs->Fields().Item("NgayKy")->Value().value(), Variant("2001/02/03"));
    ASSERT_TRUE(rs->MoveNext().ok());
    // DKSD_ID appears in DKSD.*, in DKSD_DSD.* and as an alias; all three are 2 on this row.
    EXPECT_EQ(rs->Fields().Item("DKSD_ID")->Value().value(), Variant(2));
    EXPECT_TRUE(rs->Fields().Item("SoQD")->Value()->isNull());
    // Registration 2's link row is (2, 7, 0), so CapTinh is 0, not NULL.
    EXPECT_EQ(rs->Fields().Item("CapTinh")->Value().value(), Variant(0));

    // The address list, and the owners with their hamlet (an owner without one is left out).
    EXPECT_EQ(rows("Select Chusd_id, Diachi From ChuSD Group by Diachi, Chusd_id order by Chusd_id"),
              (Rows{{"7", "Xom 1"}, {"8", "Xom 1"}, {"9", "<null>"}, {"10", "Xom 2"}}));
    // Owner 10 points at hamlet 3, which does not exist, so the inner join leaves it out.
    EXPECT_EQ(rows("Select ChuSD.Chusd_id, DM_ThonXom.Ten from ChuSD inner join DM_ThonXom on ChuSD.ThonXom_id= "
                   "DM_ThonXom.Thonxom_id order by ChuSD.Chusd_id"),
              (Rows{{"7", "Thon A"}, {"8", "Thon B"}, {"9", "Thon A"}}));
}

TEST_P(StatementsTest, AppendOnlyRecordSetOnAnEmptySelection) {
    createTarget();
    Recordset rs;
    // The selection matches nothing, yet the recordset must still know the table's columns so that
    // AddNew can fill them.
    ASSERT_TRUE(rs.Open("Select * from GiayCN where 0=1", m_cn, adOpenStatic, adLockOptimistic).ok());
    EXPECT_TRUE(rs.Eof());
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(rs.Fields().Item("GiayCNID")->setValue(50).ok());
    ASSERT_TRUE(rs.Fields().Item("XaID")->setValue(3).ok());
    ASSERT_TRUE(rs.Fields().Item("SHGiayCN")->setValue("AB 123").ok());
    ASSERT_TRUE(rs.Update().ok());
    // Commune 3 is never filled by createTarget, so the only row found is the one just added.
    EXPECT_EQ(rows("SELECT SHGiayCN FROM GiayCN WHERE XaID = 3"), (Rows{{"AB 123"}}));
}

// backendName gives each instance its name, so a failure shows which back end it ran on.
INSTANTIATE_TEST_SUITE_P(Backends, StatementsTest, ::testing::Values(Backend::Sqlite, Backend::MariaDb), backendName);

}  // namespace
}  // namespace land::db::test
