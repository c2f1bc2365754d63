// The conversion into the KORAD database on the MariaDB server: what the
// server's target writes, the sample commune converted twice with its
// neighbour left alone, values that must arrive byte for byte, numbers under a
// foreign locale, the removal as one transaction and a connection the server
// drops in the middle of a run.

#include <clocale>

#include "common/tcvn.h"
#include "common/values.h"
#include "landdesk/conversion/tests/mysql_fixture.h"
#include "samples/land_databases.h"

namespace land::conversion::testing {
namespace {

using Outcome = ConversionReport::Outcome;
using MySqlConversion = MySqlConversionFixture;

std::string tcvn(const char* utf8) { return utf8ToTcvn(utf8); }

std::string bytes(int from, int to) {
    std::string out;
    for (int b = from; b <= to; ++b) out += static_cast<char>(b);
    return out;
}

TEST_F(MySqlConversion, WritesTheServersOwnValues) {
    sheet(1, "1");
    parcel(1, 1, "12a", 0, tcvn("Đồng Mả"));
    parcel(2, 1, "3");
    owner(1, tcvn("nguyễn văn an"));
    exec(m_source, "UPDATE ChuSD SET Diachi = ?, SoQL = '12abc' WHERE Chusd_id = 1", {tcvn("Thôn 1, xã A")});
    exec(m_source,
         "INSERT INTO DotCap (DotCap_id, TenDotCap, SoQD, NgayKy, Ngaylap) VALUES (7, ?, '45/QD', '20/11/2003', "
         "'2/11/2003')",
         {tcvn("  Đợt cấp GCN năm 2003 ")});
    registration(1, 1, 1, " ab 12 ", 7, 120.5);
    exec(m_source, "UPDATE DKSD SET NgayVS = ' 3/4/2004 ', Sothuaphu = '3' WHERE DKSD_ID = 1");
    registration(2, 2, 1, tcvn("đx 5"), 0, 30);
    landType(2, "XYZ", "lau dai");  // a symbol the catalogue lacks
    // The server already numbers parcels of sheet 1 up to 70.
    exec(m_target, "INSERT INTO Ftd (xaid, shbando, shthua) VALUES (?, 1, 70), (?, 1, 90)", {kXa, kNeighbour});

    const ConversionReport report = convertMySql();
    ASSERT_EQ(report.outcome, Outcome::Completed) << report.error;
    EXPECT_EQ(report.skipped, 0) << report.log;
    EXPECT_EQ(report.log, tcvn("Thửa 12a(1) đã chuyển thành thửa 71(1)."));

    EXPECT_EQ(dump(m_target, "SELECT HoDem, Ten, DiaChi, SoQuanLy FROM ChuDat WHERE XaID = ?", {kXa}),
              tcvn("Nguyễn Văn|An|Thôn 1|12\n"));
    EXPECT_EQ(dump(m_target, "SELECT MaDot, SoQD, NgayQD FROM DotCapGCN WHERE SoQD = '45/QD'"),
              tcvn("Đợt cấp GCN năm 2003|45/QD|2/11/2003\n"));
    EXPECT_EQ(dump(m_target, "SELECT SHGiayCN, NgayVS, DotCapGCNID IS NULL FROM GiayCN ORDER BY GiayCNID"),
              "AB 12|3/4/2004|0\n" + tcvn("đX 5") + "||1\n");
    EXPECT_EQ(dump(m_target, "SELECT ThuaID, SHThua, SHTHUA_TAM, DienTich, MDSD2003 FROM Thua ORDER BY ThuaID"),
              "750010003|3||100.00|0\n750010071|71|12a|120.50|0\n");
    EXPECT_EQ(dump(m_target, "SELECT TenDD FROM DiaDanh WHERE XaID = ?", {kXa}), tcvn("Đồng Mả\n"));
    EXPECT_EQ(dump(m_target, "SELECT ShPhu, DuDieuKien FROM DKSDDat ORDER BY DKSDDatID"), "3|1\n0|1\n");
    // Every land-use row carries its registration's certificate.
    EXPECT_EQ(count(m_target, "DaMDSD"), 2);
    EXPECT_EQ(count(m_target, "DaMDSD INNER JOIN DKSDDat ON DKSDDat.DKSDDatID = DaMDSD.DKSDDatID",
                    "DaMDSD.GiayCNID = DKSDDat.GiayCNID"),
              2);
    EXPECT_EQ(dump(m_target, "SELECT MDSD2003, ThoiHanDaMDSD FROM DaMDSD ORDER BY DaMDSDID"), "0|\n0|\n");
    EXPECT_EQ(value(m_source, "SELECT ThuaMax FROM DM_TOBD WHERE ToBD_ID = 1").toDouble(), 71);

    // A second run finds its batch again by the stored name.
    ASSERT_EQ(convertMySql().outcome, Outcome::Completed);
    EXPECT_EQ(count(m_target, "DotCapGCN", "SoQD = '45/QD'"), 1);
}

TEST_F(MySqlConversion, AKeyOutOfPlaceOrRepeatedCostsOnlyItsParcelAndIsSaid) {
    keyCases();
    checkKeyCases(convertMySql());
}

TEST_F(MySqlConversion, ANumberOutOfPlaceCostsOnlyItsParcelAndNeverTakesAnotherParcelsKey) {
    placeCases();
    checkPlaceCases(convertMySql());
}

// A source another program holds for the whole run: one wait, one line, the
// commune converted all the same (each write tried would add a line and a wait).
TEST_F(MySqlConversion, ASourceHeldForTheWholeRunIsWaitedForOnceAndSaidInOneLine) {
    manyOwners();
    for (const bool convertedBefore : {false, true}) {
        SCOPED_TRACE(convertedBefore ? "converted before" : "never converted");
        if (convertedBefore) {
            ASSERT_EQ(convertMySql().outcome, Outcome::Completed);
        }
        m_source.setCommandTimeout(1);
        db::Connection other;
        ASSERT_TRUE(other.Open(db::AccessFile{m_morenPath, ""}));
        ASSERT_TRUE(other.BeginTrans());
        const ConversionReport report = convertMySql();
        other.RollbackTrans();
        m_source.setCommandTimeout(30);
        ASSERT_EQ(report.outcome, Outcome::Completed) << report.error;
        EXPECT_NE(report.log.find(tcvn("Bỏ qua bước ghi số thửa lớn nhất của các tờ bản đồ: CSDL MoREN đang bị chương "
                                       "trình khác khoá, cột ThuaMax của nó không được ghi\r\n")),
                  std::string::npos)
            << report.log;
        EXPECT_EQ(report.log.find("database is locked"), std::string::npos) << report.log;
        EXPECT_TRUE(logged(report, "CSDL MoREN: database is locked"));
        EXPECT_EQ(report.log.find("MoREN"), report.log.rfind("MoREN")) << report.log;
        EXPECT_EQ(report.skipped, 1) << report.log;
        EXPECT_EQ(count(m_target, "ChuDat", "XaID = ?", {kXa}), kOwners);
    }
}

TEST_F(MySqlConversion, TheRunsFaultsStayMendedOnTheServer) {
    sheet(1, "1");
    parcel(1, 1, "12a");
    parcel(2, 1, "5");
    owner(1, "Nguyen Van An");
    owner(2, "Tran Thi Binh");
    owner(3, "Le Van Cuong");
    exec(m_source, "UPDATE ChuSD SET NgayCap = '5/3/1990' WHERE Chusd_id = 1");
    // A value longer than its column: cut to the column's size, the owner kept.
    exec(m_source, "UPDATE ChuSD SET NoiCap = ? WHERE Chusd_id = 3", {std::string(60, 'x')});
    // Years of birth with blanks inside read whole; a management number past 32 bits is not written.
    exec(m_source, "UPDATE ChuSD SET NamSinh = '19 70', SoQL = '9999999999' WHERE Chusd_id = 2");
    registration(1, 1, 1);
    landType(1, "LUC", "Lau dai");
    registration(2, 1, 2);  // the same parcel reached a second time
    registration(3, 2, 2);  // no land type: nothing of the one before
    registration(4, 2, 3);

    const ConversionReport report = convertMySql();
    ASSERT_EQ(report.outcome, Outcome::Completed) << report.error;
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(report.cut, 1);
    EXPECT_NE(report.log.find(tcvn("Thửa 12a(1) đã chuyển thành thửa 6(1).")), std::string::npos) << report.log;
    EXPECT_NE(report.log.find(tcvn("Bỏ qua số quản lý 9999999999 của chủ sử dụng Tran Thi Binh: vượt giới hạn "
                                   "của cột SoQuanLy")),
              std::string::npos)
        << report.log;
    EXPECT_NE(report.log.find(tcvn("Cắt bớt cột NoiCap của chủ sử dụng Le Van Cuong")), std::string::npos)
        << report.log;
    EXPECT_NE(report.log.find(tcvn("Số bước bị bỏ qua: 1")), std::string::npos) << report.log;
    EXPECT_EQ(
        dump(m_target, "SELECT HoDem, NgayCap, NamSinh, SoQuanLy, NoiCap FROM ChuDat ORDER BY ChuDatID"),
        "Nguyen Van|1990/03/05|<null>|0|\nTran Thi||1970|<null>|\nLe Van||<null>|0|" + std::string(50, 'x') + "\n");
    EXPECT_EQ(dump(m_target, "SELECT ThuaID, SHThua, SHTHUA_TAM FROM Thua ORDER BY ThuaID"),
              "750010005|5|\n750010006|6|12a\n");
    EXPECT_EQ(dump(m_target,
                   "SELECT DKSDDat.ThuaID, MDSD2003, ThoiHanDaMDSD FROM DKSDDat INNER JOIN DaMDSD "
                   "ON DaMDSD.DKSDDatID = DKSDDat.DKSDDatID ORDER BY DKSDDat.DKSDDatID"),
              "750010006|" + value(m_target, "SELECT MDSDID FROM MDSD2003 WHERE KhMDSD = 'LUC'").toString() +
                  "|Lau dai\n750010006|0|\n750010005|0|\n750010005|0|\n");
}

// On the server too, a total of registrations past the range of a number is
// never written: the parcel's area is left empty, and said, with the parcel
// and its registrations written.
TEST_F(MySqlConversion, ANumberPastTheRangeIsNeverWritten) {
    writeTotalsPastTheRange();
    expectTotalsPastTheRangeNotWritten(convertMySql());
}

// On the server too, a number too long for its text column is not written
// and said, never cut to its first digits.
TEST_F(MySqlConversion, ANumberTooLongForItsColumnIsNotWrittenNeverCut) {
    writeNumbersTooLongForTheirColumns();
    expectNumbersTooLongNotWritten(convertMySql());
}

// InsertChuDat merges organisations as the run does, on the server too: the
// organisation the run wrote takes the owners of its name, and a name that
// differs from it only by a trailing blank (which the server's comparison
// pads away) is another organisation, with a row of its own.
TEST_F(MySqlConversion, InsertChuDatMergesOrganisationsAsTheRunDoes) {
    sheet(1, "1");
    parcel(1, 1, "1");
    parcel(2, 1, "2");
    owner(1, "UBND XA A", "UBS");
    owner(2, "ubnd xa a", "UBS");
    registration(1, 1, 1);
    registration(2, 2, 2);
    ASSERT_EQ(convertMySql().outcome, Outcome::Completed);
    ASSERT_EQ(count(m_target, "ChuDat", "XaID = " + std::to_string(kXa)), 1);
    const double written = value(m_target, "SELECT ChuDatID FROM ChuDat WHERE XaID = ?", {kXa}).toDouble();

    RowAppender owners;
    ASSERT_TRUE(owners.Open(m_target, "Select * from ChuDat where 0=1"));
    int32_t counter = 10;
    OwnerValues council;
    council.HoDem = "Ubnd Xa A";
    council.DTSD2003ID = 2;
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, council, m_target).value(), written);
    council.HoDem += ' ';
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, council, m_target).value(), 11);
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, council, m_target).value(), 11) << "merged into its own row";
    EXPECT_EQ(GetChuID("Ubnd Xa A ", kXa, m_target), 11.0);
    // A name is a value, never part of the statement: TCVN3 bytes, a quote and a ";".
    council.HoDem = "C\xabng ty 'A'; --";
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, council, m_target).value(), 12);
    EXPECT_EQ(InsertChuDat(owners, kXa, counter, council, m_target).value(), 12);
    EXPECT_EQ(GetChuID(council.HoDem, kXa, m_target), 12.0);
    EXPECT_TRUE(KiemTraTrungTen(council.HoDem, kXa, m_target));
    EXPECT_EQ(count(m_target, "ChuDat", "XaID = " + std::to_string(kXa)), 3);
}

TEST_F(MySqlConversion, HostileValuesArriveByteForByte) {
    const std::string values[] = {
        "O'Brien's field",           "back\\slash \\' \\\" \\0 end",
        "x'); DELETE FROM Thua; --", "\"; DROP TABLE ChuDat; #",
        bytes(0x80, 0xBF),           bytes(0xC0, 0xFF),
        tcvn("Bãi Đá Ông Tướng"),
    };
    sheet(1, "1");
    owner(1, "Mot Chu");
    int id = 0;
    for (const std::string& v : values) {
        ++id;
        parcel(id, 1, std::to_string(id), 100, v);
        registration(id, id, 1);
        exec(m_source, "UPDATE DKSD SET Ghichu = ? WHERE DKSD_ID = ?", {v, id});
    }
    const ConversionReport report = convertMySql();
    ASSERT_EQ(report.outcome, Outcome::Completed) << report.error;
    EXPECT_EQ(report.skipped, 0) << report.log;
    id = 0;
    for (const std::string& v : values) {
        ++id;
        SCOPED_TRACE(id);
        EXPECT_EQ(value(m_target, "SELECT TenDD FROM DiaDanh WHERE DiaDanhID = ?", {id + 1}).toString(), v);
        EXPECT_EQ(value(m_target, "SELECT RangBuocSD FROM DKSDDat WHERE DKSDDatID = ?", {id + 1}).toString(), v);
        // Stored values are found again by the same bytes.
        EXPECT_EQ(count(m_target, "DiaDanh", "TenDD = ?", {v}), 1);
    }
    EXPECT_EQ(count(m_target, "Thua"), static_cast<long>(std::size(values)));
    EXPECT_EQ(count(m_target, "ChuDat"), 1);
}

TEST_F(MySqlConversion, NumbersAreWrittenWithAPointUnderAnyLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    sheet(1, "1");
    parcel(1, 1, "5", 1234.5);
    owner(1, "Nguyen Van An");
    registration(1, 1, 1, "", 0, 99.125);
    const ConversionReport report = convertMySql();
    std::setlocale(LC_NUMERIC, before.c_str());
    ASSERT_EQ(report.outcome, Outcome::Completed) << report.error;
    EXPECT_EQ(dump(m_target, "SELECT DienTich FROM Thua"), "1234.50\n");
    EXPECT_EQ(dump(m_target, "SELECT DTRieng, DTChung FROM DaMDSD"), "99.13|0.00\n");
    if (!german) GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed: ran under the default locale";
}

TEST_F(MySqlConversion, ARefusedOrFailedRemovalChangesNothing) {
    sheet(1, "1");
    parcel(1, 1, "4");
    owner(1, "Nguyen Van An");
    registration(1, 1, 1, "AB 1");
    ASSERT_EQ(convertMySql().outcome, Outcome::Completed);
    const std::string before = dump(m_target, "SELECT * FROM Thua") + dump(m_target, "SELECT * FROM ChuDat") +
                               dump(m_target, "SELECT * FROM DKSDDat") + dump(m_target, "SELECT * FROM DaMDSD");
    EXPECT_EQ(convertMySql(0).outcome, Outcome::Refused);

    // The last removal statement fails (certificates behind a view that
    // cannot be deleted from): the eight before it are rolled back.
    exec(m_target, "ALTER TABLE GiayCN RENAME TO GiayCN_kept");
    exec(m_target, "CREATE VIEW GiayCN AS SELECT * FROM GiayCN_kept UNION ALL SELECT * FROM GiayCN_kept WHERE 0=1");
    const ConversionReport report = convertMySql();
    EXPECT_EQ(report.outcome, Outcome::Failed);
    EXPECT_NE(report.done.find("không bị thay đổi"), std::string::npos);
    EXPECT_EQ(dump(m_target, "SELECT * FROM Thua") + dump(m_target, "SELECT * FROM ChuDat") +
                  dump(m_target, "SELECT * FROM DKSDDat") + dump(m_target, "SELECT * FROM DaMDSD"),
              before);

    m_target.Close();
    EXPECT_EQ(convertMySql().outcome, Outcome::Refused);
}

TEST_F(MySqlConversion, ALostConnectionEndsTheRunSayingHowFarItGot) {
    // Owners are committed 250 at a time: the drop comes in the second batch.
    manyOwners();
    const double connection = value(m_target, "SELECT CONNECTION_ID()").toDouble();
    int steps = 0;
    ConversionProgress progress;
    progress.step = [&] {
        if (++steps == 260) exec(m_admin, "KILL CONNECTION " + NumberToText(connection));
    };
    const ConversionReport report = convertMySql(kXa, progress);
    EXPECT_EQ(report.outcome, Outcome::Failed);
    EXPECT_NE(report.error.find("Mất kết nối"), std::string::npos) << report.error;
    EXPECT_NE(report.done.find("250/300"), std::string::npos) << report.done;
    // The log holds only what the target holds: the renumbering of the batch committed, not that of the batch lost.
    EXPECT_NE(report.log.find(tcvn("Thửa 5a(1) đã chuyển thành thửa 301(1).")), std::string::npos) << report.log;
    EXPECT_EQ(report.log.find(tcvn("Thửa 280a(1)")), std::string::npos) << report.log;

    // The owners committed before the drop are whole; nothing after them was kept.
    db::Connection check;
    ASSERT_TRUE(check.Open(*m_server));
    EXPECT_EQ(count(check, "ChuDat", "XaID = ?", {kXa}), 250);
    EXPECT_EQ(count(check, "Thua", "XaID = ?", {kXa}), 250);
    EXPECT_EQ(count(check, "Thua", "SHTHUA_TAM = '5a'"), 1);
    EXPECT_EQ(count(check, "DKSDDat"), 250);
    EXPECT_EQ(count(check, "GiayCN", "XaID = ?", {kXa}), 250);
    EXPECT_EQ(count(check, "DaMDSD", "GiayCNID IS NOT NULL"), 250);
}

// Another client holds the owners' table past the command time-out: the
// server gives up its lock wait before the client gives up the connection,
// and the run says the target is held, not that the connection was lost.
TEST_F(MySqlConversion, ALockAnotherClientHoldsIsSaidHeldNotLost) {
    constexpr int kTimeout = 3;  // seconds; 30 by default
    sheet(1, "1");
    parcel(1, 1, "4");
    owner(1, "Nguyen Van An");
    registration(1, 1, 1, "AB 1");
    m_target.Close();
    m_target.setCommandTimeout(kTimeout);
    ASSERT_TRUE(m_target.Open(*m_server));
    db::Connection other;
    ASSERT_TRUE(other.Open(*m_server));
    ASSERT_TRUE(other.BeginTrans());
    exec(other, "UPDATE ChuDat SET HoDem = HoDem");
    const ConversionReport report = convertMySql();
    other.RollbackTrans();
    EXPECT_EQ(report.outcome, Outcome::Failed);
    EXPECT_EQ(report.error, "CSDL KoRAD đang bị chương trình khác khoá");
    EXPECT_EQ(report.done, "Đã xoá dữ liệu cũ của xã và chuyển 0/1 chủ sử dụng.");
}

// The sample commune, as the Access file's scenario converts it.
class SampleOnTheServer : public MySqlConversionFixture {
protected:
    void SetUp() override {
        MySqlConversionFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_source.Close();
        samples::CommuneOptions options;
        options.parcels = 300;
        options.seed = 7;
        samples::Commune commune;
        ASSERT_TRUE(samples::buildCommune(options, commune));
        ASSERT_TRUE(samples::writeMorenDatabase(commune, m_morenPath));
        ASSERT_TRUE(samples::writeKoradDatabase(commune, m_koradPath, ""));
        ASSERT_TRUE(m_source.Open(db::AccessFile{m_morenPath, ""}));
        moveTargetToServer();
    }

    std::string state(int xa) {
        const db::Params p = {xa};
        return dump(m_target, "SELECT * FROM ChuDat WHERE XaThuaID = ? ORDER BY ChuDatID", p) +
               dump(m_target, "SELECT * FROM Thua WHERE XaID = ? ORDER BY ThuaID", p) +
               dump(m_target,
                    "SELECT DKSDDat.* FROM DKSDDat INNER JOIN Thua ON Thua.ThuaID = DKSDDat.ThuaID "
                    "WHERE Thua.XaID = ? ORDER BY DKSDDatID",
                    p) +
               dump(m_target, "SELECT * FROM GiayCN WHERE XaID = ? ORDER BY GiayCNID", p) +
               dump(m_target, "SELECT * FROM DiaDanh WHERE XaID = ? ORDER BY DiaDanhID", p);
    }
};

TEST_F(SampleOnTheServer, ConvertsTheCommuneTwiceAlikeAndLeavesItsNeighbourAlone) {
    const std::string neighbour = state(kNeighbour);
    const ConversionReport first = convertMySql();
    ASSERT_EQ(first.outcome, Outcome::Completed) << first.error;
    // Only the survey's duplicate parcels (four in this commune) are said and counted.
    EXPECT_EQ(first.skipped, 4) << first.log;
    EXPECT_EQ(first.log.find(utf8ToTcvn("Bỏ qua thửa ")), std::string::npos) << first.log;
    EXPECT_GT(first.owners, 100);
    EXPECT_EQ(count(m_target, "Thua", "XaID = ?", {kXa}), first.parcels);
    EXPECT_EQ(count(m_target, "DaMDSD INNER JOIN DKSDDat ON DKSDDat.DKSDDatID = DaMDSD.DKSDDatID",
                    "NOT (DaMDSD.GiayCNID <=> DKSDDat.GiayCNID)"),
              0);
    const std::string converted = state(kXa);
    // A second run removes the first one's rows and writes the same again.
    const ConversionReport second = convertMySql();
    ASSERT_EQ(second.outcome, Outcome::Completed) << second.error;
    EXPECT_EQ(second.parcels, first.parcels);
    EXPECT_EQ(count(m_target, "ChuDat", "XaThuaID = ?", {kXa}), first.owners);
    EXPECT_EQ(state(kNeighbour), neighbour);
    EXPECT_EQ(state(kXa), converted);
}

}  // namespace
}  // namespace land::conversion::testing
