// Conversions of small communes built for one behaviour each: refused runs,
// the removal as one transaction, values that must not pass from one owner,
// registration or parcel to the next, renumbering, certificates held jointly
// and organisations of another commune.

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <regex>

#include "common/tcvn.h"
#include "landdesk/conversion/tests/conversion_fixture.h"

namespace land::conversion::testing {
namespace {

using Outcome = ConversionReport::Outcome;
using ConversionFaults = ConversionFixture;

std::string tcvn(const char* utf8) { return utf8ToTcvn(utf8); }

TEST_F(ConversionFaults, ARunWithoutSourceTargetOrCommuneChangesNothing) {
    sheet(1, "1");
    parcel(1, 1, "4");
    owner(1, "Nguyen Van An");
    registration(1, 1, 1);
    ASSERT_EQ(convert().outcome, Outcome::Completed);
    const std::string before = dump(m_target, "SELECT * FROM Thua") + dump(m_target, "SELECT * FROM ChuDat");

    EXPECT_EQ(convert(0).outcome, Outcome::Refused);
    m_source.Close();
    ConversionReport noSource = convert();
    EXPECT_EQ(noSource.outcome, Outcome::Refused);
    EXPECT_NE(noSource.error.find("MoREN"), std::string::npos);
    EXPECT_EQ(dump(m_target, "SELECT * FROM Thua") + dump(m_target, "SELECT * FROM ChuDat"), before);

    // A commune the target's Xa does not list, as the window's pickers would not offer it.
    ASSERT_TRUE(m_source.Open(db::AccessFile{m_morenPath, ""}));
    const ConversionReport unknown = convert(10377);
    EXPECT_EQ(unknown.outcome, Outcome::Refused);
    EXPECT_EQ(unknown.error, "Xã 10377 không có trong bảng Xa của CSDL KoRAD.");
    EXPECT_EQ(count(m_target, "ChuDat", "XaID = 10377"), 0);
    EXPECT_EQ(dump(m_target, "SELECT * FROM Thua") + dump(m_target, "SELECT * FROM ChuDat"), before);

    m_target.Close();
    EXPECT_EQ(convert().outcome, Outcome::Refused);
}

TEST_F(ConversionFaults, TheRemovalIsOneTransaction) {
    sheet(1, "1");
    parcel(1, 1, "4");
    owner(1, "Nguyen Van An");
    registration(1, 1, 1, "AB 1");
    ASSERT_EQ(convert().outcome, Outcome::Completed);
    // The last removal statement fails (certificates behind a view that
    // cannot be deleted from): the eight before it are undone.
    exec(m_target, "ALTER TABLE GiayCN RENAME TO GiayCN_kept");
    exec(m_target, "CREATE VIEW GiayCN AS SELECT * FROM GiayCN_kept UNION ALL SELECT * FROM GiayCN_kept WHERE 0=1");
    const ConversionReport report = convert();
    EXPECT_EQ(report.outcome, Outcome::Failed);
    EXPECT_NE(report.done.find("không bị thay đổi"), std::string::npos);
    EXPECT_EQ(report.error, "Không xoá được dữ liệu cũ của xã: CSDL KoRAD từ chối lệnh");
    EXPECT_EQ(count(m_target, "Thua", "XaID = ?", {kXa}), 1);
    EXPECT_EQ(count(m_target, "ChuDat", "XaThuaID = ?", {kXa}), 1);
    EXPECT_EQ(count(m_target, "DKSDDat"), 1);
}

// A file that does not hold what the run reads, chosen as the source, is
// refused before the commune's rows are touched, saying what it lacks.
TEST_F(ConversionFaults, AWrongSourceIsRefusedBeforeAnythingIsRemoved) {
    sheet(1, "1");
    parcel(1, 1, "4");
    owner(1, "Nguyen Van An");
    registration(1, 1, 1, "AB 1");
    ASSERT_EQ(convert().outcome, Outcome::Completed);
    const auto state = [this] {
        return dump(m_target, "SELECT * FROM Thua") + dump(m_target, "SELECT * FROM ChuDat") +
               dump(m_target, "SELECT * FROM DKSDDat") + dump(m_target, "SELECT * FROM GiayCN");
    };
    const std::string before = state();

    struct Case {
        const char* name;
        std::vector<std::string> statements;  // run on a fresh copy of the source
        std::vector<const char*> said;        // parts of the refusal
    };
    const std::string allTables = "DM_ThonXom ChuSD DotCap DKSD DKSD_DSD DM_LoaiDat DKSD_LoaiDat DM_TOBD ThuaDat";
    std::vector<std::string> dropAll;
    for (const char* t :
         {"DM_ThonXom", "ChuSD", "DotCap", "DKSD", "DKSD_DSD", "DM_LoaiDat", "DKSD_LoaiDat", "DM_TOBD", "ThuaDat"})
        dropAll.push_back(std::string("DROP TABLE ") + t);
    const Case cases[] = {
        {"an empty file", dropAll, {"thiếu bảng ChuSD; bảng DM_ThonXom", "bảng ThuaDat."}},
        {"no owner table", {"DROP TABLE ChuSD"}, {"thiếu bảng ChuSD."}},
        {"a missing column", {"ALTER TABLE ThuaDat DROP COLUMN SoThua"}, {"thiếu cột SoThua của bảng ThuaDat"}},
        {"no owners", {"DELETE FROM ChuSD"}, {"không có chủ sử dụng nào"}},
    };
    const std::string copy = m_dir.file("copy.mdb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_source.Close();
        std::filesystem::copy_file(m_morenPath, copy, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(m_source.Open(db::AccessFile{copy, ""}));
        for (const std::string& statement : c.statements) exec(m_source, statement);
        const ConversionReport report = convert();
        EXPECT_EQ(report.outcome, Outcome::Refused);
        for (const char* part : c.said) EXPECT_NE(report.error.find(part), std::string::npos) << report.error;
        // the database's words are the log's: "no such table: ChuSD"
        EXPECT_EQ(report.error.find("no such"), std::string::npos) << report.error;
        EXPECT_EQ(state(), before);
    }
    // A KORAD file chosen as the source.
    m_source.Close();
    ASSERT_TRUE(m_source.Open(db::AccessFile{m_koradPath, ""}));
    const ConversionReport korad = convert();
    EXPECT_EQ(korad.outcome, Outcome::Refused);
    EXPECT_NE(korad.error.find("File nguồn không phải CSDL MoREN"), std::string::npos) << korad.error;
    EXPECT_EQ(state(), before);
}

// Each way a database step of the run fails: the officer reads Vietnamese
// alone, in the refusal or the closing message and in the log box, naming
// what is at fault (the table, the column, the database); the database's own
// words (English) are kept for the program's log.
TEST_F(ConversionFaults, EachFailureIsSaidInVietnameseAndTheDatabasesWordsGoToTheLog) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<void>()> fault;  // made before the run; what it returns lasts the run
        const char* said;                              // in the error or the log, as the officer reads it
        const char* english;                           // the database's words, in the report's log lines
    };
    const auto statements = [this](db::Connection& cn, std::vector<std::string> all) {
        return [this, &cn, all] {
            for (const std::string& statement : all) exec(cn, statement);
            return std::shared_ptr<void>();
        };
    };
    const Case cases[] = {
        {"a source without a table", statements(m_source, {"DROP TABLE DM_ThonXom"}),
         "File nguồn không phải CSDL MoREN: thiếu bảng DM_ThonXom.", "no such table: DM_ThonXom"},
        {"a target without a column", statements(m_target, {"ALTER TABLE ChuDat DROP COLUMN NoiCap"}),
         "Bỏ qua chủ sử dụng Nguyen Van An: bảng của CSDL KoRAD không có cột NoiCap", "has no column NoiCap"},
        {"a row the target refuses",
         statements(m_target, {"CREATE TRIGGER refuse BEFORE INSERT ON ChuDat "
                               "BEGIN SELECT RAISE(ABORT, 'refused by the target'); END"}),
         "Bỏ qua chủ sử dụng Nguyen Van An: CSDL KoRAD không nhận dữ liệu", "refused by the target"},
        {"a removal the target refuses",
         statements(m_target,
                    {"ALTER TABLE GiayCN RENAME TO GiayCN_kept", "CREATE VIEW GiayCN AS SELECT * FROM GiayCN_kept"}),
         "Không xoá được dữ liệu cũ của xã: CSDL KoRAD từ chối lệnh", "cannot modify GiayCN because it is a view"},
        {"a source another program holds",
         [this]() -> std::shared_ptr<void> {
             m_source.setCommandTimeout(1);
             auto other = std::make_shared<db::Connection>();
             EXPECT_TRUE(other->Open(db::AccessFile{m_morenPath, ""}));
             EXPECT_TRUE(other->BeginTrans());
             return std::shared_ptr<void>(other.get(), [other](void*) { other->RollbackTrans(); });
         },
         "Bỏ qua bước ghi số thửa lớn nhất của các tờ bản đồ: CSDL MoREN đang bị chương trình khác khoá, cột ThuaMax "
         "của nó không được ghi",
         "CSDL MoREN: database is locked"},
    };
    // Words of the libraries and the database that have no place in a Vietnamese sentence.
    const std::regex english(R"(\b(the|is|no|not|such|cannot|database|locked|refused|table|column|constraint|view)\b)",
                             std::regex::icase);
    const std::string source = m_dir.file("source.mdb"), target = m_dir.file("target.mdb");
    m_source.Close();
    m_target.Close();
    std::filesystem::copy_file(m_morenPath, source);
    std::filesystem::copy_file(m_koradPath, target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_source.Close();
        m_target.Close();
        std::filesystem::copy_file(source, m_morenPath, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(target, m_koradPath, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(m_source.Open(db::AccessFile{m_morenPath, ""}));
        ASSERT_TRUE(m_target.Open(db::AccessFile{m_koradPath, ""}));
        sheet(1, "1");
        parcel(1, 1, "4");
        owner(1, "Nguyen Van An");
        registration(1, 1, 1, "AB 1");
        ConversionReport report;
        {
            const std::shared_ptr<void> fault = c.fault();
            report = convert();
        }
        m_source.setCommandTimeout(30);
        const std::string read = report.error + "\n" + report.done + "\n" + tcvnToUtf8(report.log);
        EXPECT_NE(read.find(c.said), std::string::npos) << read;
        EXPECT_FALSE(std::regex_search(read, english)) << read;
        EXPECT_TRUE(logged(report, c.english)) << (report.technical.empty() ? "" : report.technical.front());
    }
}

TEST_F(ConversionFaults, NoValueCarriesOverToTheNextOwnerRegistrationOrParcel) {
    sheet(1, "1");
    sheet(2, db::Variant());  // a sheet row without its number
    parcel(1, 1, "4");
    parcel(2, 1, "5");
    parcel(3, 2, "6");
    owner(1, "Nguyen Van An");
    owner(2, "Tran Thi Binh");
    exec(m_source, "UPDATE ChuSD SET GioiTinh = 7, NamSinh = '1950' WHERE Chusd_id = 1");
    exec(m_source, "UPDATE ChuSD SET GioiTinh = 1 WHERE Chusd_id = 2");
    exec(m_source, "UPDATE ChuSD SET GioiTinh = NULL, NamSinh = NULL WHERE Chusd_id = 1");
    registration(1, 1, 2);
    landType(1, "ONT", "Lau dai");
    registration(2, 2, 1);  // no land type
    registration(3, 3, 1);  // its parcel's sheet has no number
    landType(3, "LUC");

    const ConversionReport report = convert();
    ASSERT_EQ(report.outcome, Outcome::Completed);
    // Owner 2 first: sex 1. Owner 1 has no sex and no year: neither is written.
    EXPECT_EQ(dump(m_target, "SELECT SoQuanLy, GioiTinh, NamSinh FROM ChuDat ORDER BY SoQuanLy"),
              "1|<null>|<null>\n2|1|<null>\n");
    // Parcel 5 has no purpose: its rows leave MDSD2003 unwritten and the term empty.
    EXPECT_EQ(dump(m_target, "SELECT SHThua, MDSD2003 FROM Thua ORDER BY SHThua"), "4|10\n5|<null>\n");
    EXPECT_EQ(dump(m_target, "SELECT MDSD2003, ThoiHanDaMDSD FROM DaMDSD ORDER BY DaMDSDID"), "<null>|\n10|Lau dai\n");
    // The parcel without a sheet number is skipped and logged, not given parcel 5's key.
    EXPECT_EQ(count(m_target, "DKSDDat"), 2);
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(report.log, tcvn("Bỏ qua thửa 6(): không có số tờ bản đồ\r\nSố bước bị bỏ qua: 1"));
}

TEST_F(ConversionFaults, RenumbersFromTheSheetMaximumAndLogsEachParcelOnce) {
    sheet(1, "5");
    parcel(1, 1, "12");
    parcel(2, 1, " 7 ");
    parcel(3, 1, "12a");
    parcel(4, 1, "12b");
    parcel(5, 1, db::Variant());
    owner(1, "Nguyen Van An");
    owner(2, "Tran Thi Binh");
    for (int p = 1; p <= 5; ++p) registration(p, p, 1);
    registration(6, 3, 2);  // parcel 12a again, held by another owner

    const ConversionReport report = convert();
    ASSERT_EQ(report.outcome, Outcome::Completed);
    EXPECT_EQ(report.log, tcvn("Thửa 12a(5) đã chuyển thành thửa 13(5).\r\n"
                               "Thửa 12b(5) đã chuyển thành thửa 14(5).\r\n"
                               "Thửa (5) đã chuyển thành thửa 15(5)."));
    EXPECT_EQ(dump(m_target, "SELECT ThuaID, SHThua, SHTHUA_TAM FROM Thua ORDER BY SHThua"),
              "750050007|7|\n750050012|12|\n750050013|13|12a\n750050014|14|12b\n750050015|15|\n");
    EXPECT_EQ(dump(m_target, "SELECT ChuDatID, ThuaID FROM DKSDDat WHERE ThuaID = 750050013 ORDER BY ChuDatID"),
              "2|750050013\n3|750050013\n");
    EXPECT_EQ(value(m_source, "SELECT ThuaMax FROM DM_TOBD").toDouble(), 15);

    // A second run recomputes the maximum and renumbers the same way.
    EXPECT_EQ(convert().log, report.log);
}

// Sheets written "5" and "05" are one map sheet: a non-numeric parcel of "05"
// is renumbered above the numbers of both and never lands on another parcel.
TEST_F(ConversionFaults, SheetTextsOfOneSheetNumberShareTheirMaximum) {
    sheet(1, "5");
    sheet(2, "05");
    parcel(1, 1, "1");
    parcel(2, 1, "2");
    parcel(3, 2, "3a");
    owner(1, "Nguyen Van An");
    owner(2, "Tran Thi Binh");
    registration(1, 1, 1);
    registration(2, 2, 1);
    registration(3, 3, 2);

    const ConversionReport report = convert();
    ASSERT_EQ(report.outcome, Outcome::Completed);
    EXPECT_EQ(report.log, tcvn("Thửa 3a(05) đã chuyển thành thửa 3(05)."));
    EXPECT_EQ(dump(m_target, "SELECT ThuaID, SHBanDo, SHThua, SHTHUA_TAM FROM Thua ORDER BY ThuaID"),
              "750050001|5|1|\n750050002|5|2|\n750050003|05|3|3a\n");
    EXPECT_EQ(dump(m_target, "SELECT ChuDatID, ThuaID FROM DKSDDat ORDER BY DKSDDatID"),
              "2|750050001\n2|750050002\n3|750050003\n");
    EXPECT_EQ(dump(m_source, "SELECT SoTo, ThuaMax FROM DM_TOBD ORDER BY ToBD_ID"), "5|3\n05|3\n");
}

TEST_F(ConversionFaults, ARenumberedKeyThatIsTakenIsLoggedAndNotReused) {
    // Commune 20375 holds the key that 2a of sheet 2 would take (its sheet
    // 2 has no numeric parcel, so 2a would become 1).
    exec(m_target, "INSERT INTO Thua (ThuaID, SHBanDo, SHThua, XaID) VALUES (750020001, '2', 1, 20375)");
    sheet(1, "1");
    sheet(2, "2");
    parcel(1, 1, "1");
    parcel(2, 2, "2a");
    owner(1, "Nguyen Van An");
    owner(2, "Tran Thi Binh");
    registration(1, 1, 1);
    registration(2, 2, 2);
    const ConversionReport report = convert();
    ASSERT_EQ(report.outcome, Outcome::Completed);
    EXPECT_EQ(report.skipped, 1);
    EXPECT_NE(report.log.find(tcvn("Bỏ qua thửa 2a(2): mã thửa 750020001 đã có thửa khác")), std::string::npos)
        << report.log;
    EXPECT_EQ(dump(m_target, "SELECT ChuDatID, ThuaID FROM DKSDDat"), "2|750010001\n");
    EXPECT_EQ(dump(m_target, "SELECT XaID FROM Thua WHERE ThuaID = 750020001"), "20375\n");
}

// A parcel whose key would leave its place is given up alone, a duplicate of
// the source is written as before, and each is said once and counted.
TEST_F(ConversionFaults, AKeyOutOfPlaceOrRepeatedCostsOnlyItsParcelAndIsSaid) {
    keyCases();
    checkKeyCases(convert());
}

TEST_F(ConversionFaults, ANumberOutOfPlaceCostsOnlyItsParcelAndNeverTakesAnotherParcelsKey) {
    placeCases();
    checkPlaceCases(convert());
}

TEST_F(ConversionFaults, ARegistrationOfTwoOwnersGetsOneCertificate) {
    exec(m_source,
         "INSERT INTO DotCap (DotCap_id, TenDotCap, SoQD, NgayKy) VALUES (2, 'Dot 1998 thang 3', 'QD1', '15/3/1998')");
    sheet(1, "1");
    parcel(1, 1, "4");
    owner(1, "Nguyen Van An");
    owner(2, "Tran Thi Binh");
    registration(1, 1, 1, " ab 123 ", 2);
    exec(m_source, "INSERT INTO DKSD_DSD (DKSD_ID, Chusd_id, CapTinh) VALUES (1, 2, 1)");

    const ConversionReport report = convert();
    ASSERT_EQ(report.outcome, Outcome::Completed);
    EXPECT_EQ(dump(m_target, "SELECT GiayCNID, DotCapGCNID, SHGiayCN, NgayVS, CCPL, DVCap FROM GiayCN"),
              "2|2|AB 123|15/3/1998|QD1|2\n");
    EXPECT_EQ(dump(m_target, "SELECT DotCapGCNID, MaDot, SoQD FROM DotCapGCN"), "2|Dot 1998 t|QD1\n");
    EXPECT_EQ(dump(m_target, "SELECT ChuDatID, ThuaID, GiayCNID, DuDieuKien FROM DKSDDat ORDER BY DKSDDatID"),
              "2|750010004|2|1\n3|750010004|2|1\n");
    EXPECT_EQ(count(m_target, "Thua"), 1);
}

TEST_F(ConversionFaults, CertificateSerialsAndBatches) {
    exec(m_source, "INSERT INTO DotCap (DotCap_id, TenDotCap) VALUES (1, 'none'), (3, 'Dot A')");
    sheet(1, "1");
    owner(1, "Nguyen Van An");
    const std::string dd = tcvn("đ");
    const std::pair<std::string, int> registrations[] = {
        {dd + "k" + dd + "1", 3},
        {"k" + dd + "2", 1},
        {"   ", 3},
        {"x3", 0},
    };
    int id = 0;
    for (const auto& [serial, batch] : registrations) {
        ++id;
        parcel(id, 1, std::to_string(id));
        registration(id, id, 1, serial, batch);
    }
    ASSERT_EQ(convert().outcome, Outcome::Completed);
    EXPECT_EQ(dump(m_target, "SELECT SHGiayCN, DotCapGCNID FROM GiayCN ORDER BY GiayCNID"),
              "DDKDD1|2\nK" + dd + "2|<null>\nX3|<null>\n");
    EXPECT_EQ(dump(m_target, "SELECT DuDieuKien, GiayCNID FROM DKSDDat ORDER BY DKSDDatID"),
              "1|2\n1|3\n0|<null>\n1|4\n");
}

// An organisation row of another commune's parcels (XaThuaID) that names this
// commune in XaID survives the removal; the run must not merge into it.
TEST_F(ConversionFaults, OrganisationsMergeOnlyIntoRowsOfThisCommune) {
    exec(m_target, "INSERT INTO ChuDat (ChuDatID, XaID, XaThuaID, HoDem, DTSD2003ID) VALUES (9, ?, ?, 'Ubnd Xa A', 2)",
         {kXa, kNeighbour});
    sheet(1, "1");
    parcel(1, 1, "1");
    parcel(2, 1, "2");
    owner(1, "UBND XA A", "UBS");
    owner(2, "ubnd xa a", "UBS");
    registration(1, 1, 1);
    registration(2, 2, 2);
    ASSERT_EQ(convert().outcome, Outcome::Completed);
    EXPECT_EQ(dump(m_target, "SELECT ChuDatID, XaThuaID, HoDem, Ten FROM ChuDat ORDER BY ChuDatID"),
              "9|10376|Ubnd Xa A|<null>\n11|10375|Ubnd Xa A|\n");
    EXPECT_EQ(dump(m_target, "SELECT ChuDatID FROM DKSDDat ORDER BY DKSDDatID"), "11\n11\n");
}

// A text longer than its column is cut to the column's size, logged and
// counted; its owner and parcels are kept.
TEST_F(ConversionFaults, ATextLongerThanItsColumnIsCutAndTheOwnerKept) {
    sheet(1, "1");
    parcel(1, 1, "1", 100, std::string(120, 'x'));  // longer than DiaDanh.TenDD (100)
    parcel(2, 1, "2");
    owner(1, "Nguyen Van An");
    owner(2, std::string(101, 'y'), "UBS");  // an organisation: the whole name goes to HoDem (100)
    registration(1, 1, 1);
    registration(2, 2, 2);
    const ConversionReport report = convert();
    ASSERT_EQ(report.outcome, Outcome::Completed);
    EXPECT_EQ(report.skipped, 0) << report.log;
    EXPECT_EQ(report.cut, 2);
    EXPECT_NE(report.log.find(tcvn("Cắt bớt cột TenDD của địa danh ")), std::string::npos) << report.log;
    EXPECT_NE(report.log.find(tcvn("Cắt bớt cột HoDem của chủ sử dụng ")), std::string::npos) << report.log;
    EXPECT_NE(report.log.find(tcvn("Số giá trị bị cắt bớt: 2")), std::string::npos) << report.log;
    EXPECT_EQ(dump(m_target, "SELECT TenDD FROM DiaDanh"), std::string(100, 'x') + "\n");
    EXPECT_EQ(dump(m_target, "SELECT length(HoDem) FROM ChuDat ORDER BY ChuDatID"), "10\n100\n");
    EXPECT_EQ(count(m_target, "Thua"), 2);
    EXPECT_EQ(count(m_target, "DKSDDat"), 2);
    EXPECT_EQ(dump(m_target, "SELECT DiaDanhID FROM Thua ORDER BY ThuaID"), "2\n<null>\n");
}

// Values present in the source that the run does not write are each logged
// and counted; the owner and the rest of its values are written.
TEST_F(ConversionFaults, EveryValueNotWrittenIsLoggedAndCounted) {
    sheet(1, "1");
    parcel(1, 1, "1");
    owner(1, "Nguyen Van An");
    exec(m_source, "UPDATE ChuSD SET NamSinh = '70000', namsinhvo = '19 70', GioiTinh = 7 WHERE Chusd_id = 1");
    registration(1, 1, 1);
    exec(m_source, "UPDATE DKSD SET DienTich = NULL, DTChung = NULL WHERE DKSD_ID = 1");
    const ConversionReport report = convert();
    ASSERT_EQ(report.outcome, Outcome::Completed);
    EXPECT_EQ(report.skipped, 4) << report.log;
    for (const char* line :
         {"Bỏ qua năm sinh 70000 của chủ sử dụng Nguyen Van An: vượt giới hạn của cột NamSinh",
          "Bỏ qua giới tính 7 của chủ sử dụng Nguyen Van An: không phải 1 hay 2",
          "Bỏ qua diện tích riêng của đăng ký 1 (thửa 1(1)): không có giá trị",
          "Bỏ qua diện tích chung của đăng ký 1 (thửa 1(1)): không có giá trị", "Số bước bị bỏ qua: 4"})
        EXPECT_NE(report.log.find(tcvn(line)), std::string::npos) << line << "\n" << report.log;
    // The Access run reads "19 70" from its first character: 19.
    EXPECT_EQ(dump(m_target, "SELECT NamSinh, NamSinh2, GioiTinh FROM ChuDat"), "<null>|19|<null>\n");
    EXPECT_EQ(dump(m_target, "SELECT DTRieng, DTChung FROM DaMDSD"), "<null>|<null>\n");
}

// An area past the range of a number (the source's column keeps "1e400" as
// infinite; Val reads such a text so too) is never written as a number: the parcel takes its registrations' total, as a
// parcel without an area does, and a registration's area is left empty; each
// is said once.
TEST_F(ConversionFaults, AnAreaPastTheRangeOfANumberIsNotWritten) {
    sheet(1, "1");
    parcel(1, 1, "1");
    owner(1, "Nguyen Van An");
    registration(1, 1, 1, "", 0, 120.5);
    exec(m_source, "UPDATE ThuaDat SET DienTich = '1e400' WHERE Thuadat_id = 1");
    exec(m_source, "UPDATE DKSD SET DTChung = '-1e400' WHERE DKSD_ID = 1");
    const ConversionReport report = convert();
    ASSERT_EQ(report.outcome, Outcome::Completed) << report.error;
    EXPECT_EQ(report.skipped, 2) << report.log;
    for (const char* line : {"Bỏ qua diện tích Inf của thửa 1(1): vượt quá giới hạn của số",
                             "Bỏ qua diện tích chung của đăng ký 1 (thửa 1(1)): giá trị -Inf vượt quá giới hạn của số"})
        EXPECT_NE(report.log.find(tcvn(line)), std::string::npos) << line << "\n" << report.log;
    EXPECT_EQ(dump(m_target, "SELECT DienTich FROM Thua"), "120.50\n");
    EXPECT_EQ(dump(m_target, "SELECT DTRieng, DTChung FROM DaMDSD"), "120.50|<null>\n");
}

// A sheet without a finite number is never sheet 0 or the number it begins
// with: one past the range (a REAL infinity the source keeps, "1e400", 400
// digits) is out of place, one that is no number ("12x", "nan") is said so;
// no parcel of them is written.
TEST_F(ConversionFaults, ASheetWithoutAFiniteNumberHasNoKey) {
    exec(m_source, "DROP TABLE DM_TOBD");
    exec(m_source, "CREATE TABLE DM_TOBD (ToBD_ID Long PRIMARY KEY, SoTo Double)");
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        db::Variant soTo;
        const char* line;
    } cases[] = {
        {inf, "Bỏ qua thửa 7(Inf): số tờ bản đồ ngoài khoảng 0 đến 999"},
        {std::string("-1e400"), "Bỏ qua thửa 7(-Inf): số tờ bản đồ ngoài khoảng 0 đến 999"},
        {"1" + std::string(399, '0'), "Bỏ qua thửa 7(Inf): số tờ bản đồ ngoài khoảng 0 đến 999"},
        {std::string("1D400"), "Bỏ qua thửa 7(1D400): số tờ bản đồ ngoài khoảng 0 đến 999"},
        {std::string("1e5"), "Bỏ qua thửa 7(100000): số tờ bản đồ ngoài khoảng 0 đến 999"},
        {std::string("1d5"), "Bỏ qua thửa 7(1d5): số tờ bản đồ ngoài khoảng 0 đến 999"},
        {std::string("12x"), "Bỏ qua thửa 7(12x): số tờ bản đồ không phải là số"},
        {std::string("inf"), "Bỏ qua thửa 7(inf): số tờ bản đồ không phải là số"},
        {std::string("nan"), "Bỏ qua thửa 7(nan): số tờ bản đồ không phải là số"},
    };
    owner(1, "Nguyen Van An");
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        sheet(id, c.soTo);
        parcel(id, id, "7");
        registration(id, id, 1);
    }
    const ConversionReport report = convert();
    ASSERT_EQ(report.outcome, Outcome::Completed) << report.error;
    for (const auto& c : cases)
        EXPECT_NE(report.log.find(tcvn(c.line)), std::string::npos) << c.line << "\n" << report.log;
    EXPECT_EQ(count(m_target, "Thua"), 0);
}

// A parcel without an area of its own takes its registrations' total; a
// total past the range of a number (two of 1e308, or one of "1e400") is
// treated as the values are: the area is not written, and said; the parcel
// and its registrations are written.
TEST_F(ConversionFaults, ATotalPastTheRangeOfANumberIsNotWrittenButItsParcelIs) {
    writeTotalsPastTheRange();
    expectTotalsPastTheRangeNotWritten(convert());
}

// A number too long for its text column (an area, a total, a registration's
// areas, a sheet as the source keeps it) is never cut to its first digits:
// it is not written, and said; its parcel and registrations are.
TEST_F(ConversionFaults, ANumberTooLongForItsColumnIsNotWrittenNeverCut) {
    writeNumbersTooLongForTheirColumns();
    expectNumbersTooLongNotWritten(convert());
}

// The target refuses one owner's row: the batch is written again owner by
// owner, the refused owner alone is given up, and what it had taken (its
// renumbered parcel's number) goes to the owners after it.
TEST_F(ConversionFaults, ARowTheTargetRefusesCostsOnlyItsOwner) {
    exec(m_target,
         "CREATE TRIGGER refuse BEFORE INSERT ON ChuDat WHEN NEW.HoDem = 'Bad' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the target'); END");
    sheet(1, "1");
    const char* const numbers[] = {"1", "2", "3a", "4", "5a"};
    for (int i = 1; i <= 5; ++i) {
        owner(i, i == 3 ? "Bad Owner" : "Nguyen Van " + std::to_string(i));
        parcel(i, 1, numbers[i - 1]);
        registration(i, i, i, "AB " + std::to_string(i));
    }
    const ConversionReport report = convert();
    ASSERT_EQ(report.outcome, Outcome::Completed) << report.error;
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(report.owners, 4);
    EXPECT_EQ(report.log, tcvn("Bỏ qua chủ sử dụng Bad Owner: CSDL KoRAD không nhận dữ liệu"
                               "\r\nThửa 5a(1) đã chuyển thành thửa 5(1).\r\nSố bước bị bỏ qua: 1"));
    EXPECT_TRUE(logged(report, "refused by the target"));
    EXPECT_EQ(dump(m_target, "SELECT ChuDatID, HoDem FROM ChuDat ORDER BY ChuDatID"),
              "2|Nguyen Van\n3|Nguyen Van\n4|Nguyen Van\n5|Nguyen Van\n");
    EXPECT_EQ(dump(m_target,
                   "SELECT DKSDDat.ChuDatID, SHThua, SHTHUA_TAM, GiayCNID FROM DKSDDat INNER JOIN Thua "
                   "ON Thua.ThuaID = DKSDDat.ThuaID ORDER BY DKSDDatID"),
              "2|1||2\n3|2||3\n4|4||4\n5|5|5a|5\n");
}

// "0" stands for no sub-parcel only when the source has none or the number 0;
// a lettered sub-parcel keeps its text.
TEST_F(ConversionFaults, ASubParcelKeepsItsText) {
    sheet(1, "1");
    owner(1, "Nguyen Van An");
    const std::pair<db::Variant, const char*> cases[] = {
        {"a", "a"}, {"1a", "1a"}, {"3", "3"}, {"0", "0"}, {" 0 ", "0"}, {"", "0"}, {db::Variant(), "0"},
    };
    int id = 0;
    for (const auto& [sub, stored] : cases) {
        ++id;
        parcel(id, 1, std::to_string(id));
        registration(id, id, 1);
        exec(m_source, "UPDATE DKSD SET Sothuaphu = ? WHERE DKSD_ID = ?", {sub, id});
    }
    ASSERT_EQ(convert().outcome, Outcome::Completed);
    std::string expected;
    for (const auto& c : cases) expected += std::string(c.second) + "\n";
    EXPECT_EQ(dump(m_target, "SELECT ShPhu FROM DKSDDat ORDER BY DKSDDatID"), expected);
}

TEST_F(ConversionFaults, AreasOwnerValuesAndPlaceNames) {
    sheet(1, "1");
    parcel(1, 1, "1", 0, " Dong Ba ");
    parcel(2, 1, "2", 88.456, "Dong Ba");
    parcel(3, 1, "3", 0);
    owner(1, "  nguyen   van an ");
    exec(m_source,
         "UPDATE ChuSD SET TenVo = 'le thi hoa', namsinhvo = '0', Canhan = 3, NgayCap = '5/3/1995', Ngaycapvo = 'abc', "
         "Diachivo = 'Thon 2, xa A', Diachi = 'Thon 9, xa A', SoCM = '123', SoHK = 'HK1' WHERE Chusd_id = 1");
    registration(1, 1, 1, "", 0, 120.5);
    registration(2, 2, 1, "", 0, 30);
    exec(m_source, "INSERT INTO DKSD (DKSD_ID, Thuadat_id, DienTich) VALUES (9, 1, 30)");  // no owner link
    exec(m_source, "INSERT INTO DKSD (DKSD_ID, Thuadat_id, DienTich, DTChung) VALUES (3, 3, NULL, NULL)");
    exec(m_source, "INSERT INTO DKSD_DSD (DKSD_ID, Chusd_id) VALUES (3, 1)");
    ASSERT_EQ(convert().outcome, Outcome::Completed);
    EXPECT_EQ(dump(m_target,
                   "SELECT HoDem, Ten, HoTen2, HGD, SHChung, NgayCap, NgayCap2, DiaChi, DiaChi2, NamSinh2, "
                   "SoCMND, SoDKHK, Xom FROM ChuDat"),
              "Nguyen   Van|An|Le Thi Hoa|1|1|1995/03/05|abc||Thon 2|<null>|123|HK1|Thon 1\n");
    EXPECT_EQ(dump(m_target, "SELECT SHThua, DienTich, DiaDanhID FROM Thua ORDER BY SHThua"),
              "1|150.50|2\n2|88.46|2\n3|0.00|<null>\n");
    EXPECT_EQ(dump(m_target, "SELECT DiaDanhID, TenDD, XaID FROM DiaDanh"), "2|Dong Ba|10375\n");
    EXPECT_EQ(dump(m_target, "SELECT DTRieng, DTChung FROM DaMDSD ORDER BY DaMDSDID"),
              "120.50|0.00\n30.00|0.00\n<null>|<null>\n");
}

}  // namespace
}  // namespace land::conversion::testing
