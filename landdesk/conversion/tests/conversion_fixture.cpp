/*
 * Builds a source and a target database in a scratch directory from the sample schemas, seeds the
 * target's Tinh, Huyen and Xa tables, and gives tests helpers that add source rows, read target
 * values and run a commune conversion. Each scenario method fills the source for one set of cases
 * and pairs with a check method that compares the run's report and both databases with tables of
 * expected log lines and row dumps. A test runs SetUp, then a scenario, then convert, then the
 * matching check.
 */
#include "landdesk/conversion/tests/conversion_fixture.h"

#include "common/tcvn.h"
#include "samples/land_databases.h"

namespace land::conversion::testing {

void ConversionFixture::SetUp() {
    m_morenPath = m_dir.file("moren.mdb");
    m_koradPath = m_dir.file("KORAD10375.mdb");
    // A failed ASSERT here returns from SetUp, leaving the later steps undone and the test failed.
    ASSERT_TRUE(samples::createMorenDatabase(m_morenPath));
    ASSERT_TRUE(samples::createKoradDatabase(m_koradPath));
    ASSERT_TRUE(m_source.Open(db::AccessFile{m_morenPath, ""}));
    ASSERT_TRUE(m_target.Open(db::AccessFile{m_koradPath, ""}));
    // One transaction: a commit per row would sync the file each time.
    exec(m_target, "BEGIN");
    exec(m_target, "INSERT INTO Tinh (TinhID, TenTinh) VALUES (103, 'Tinh')");
    exec(m_target, "INSERT INTO Huyen (HuyenID, TenHuyen, TinhID) VALUES (10375, 'Huyen', 103)");
    // Two communes under Huyen 10375: 10375 and its neighbour 10376.
    exec(m_target, "INSERT INTO Xa (XaID, TenXa, HuyenId) VALUES (10375, 'Xa A', 10375), (10376, 'Xa B', 10375)");
    exec(m_target, "COMMIT");
    // Hamlet 1 is in the source for owners placed in it.
    hamlet(1, "Thon 1");
}

void ConversionFixture::exec(db::Connection& cn, const std::string& sql, const db::Params& params) {
    auto done = cn.Execute(sql, params);
    // ASSERT in this void helper returns from the helper only; the message carries the statement
    // and the error.
    ASSERT_TRUE(done) << sql << ": " << done.error();
}

db::Variant ConversionFixture::value(db::Connection& cn, const std::string& sql, const db::Params& params) {
    auto rows = cn.Execute(sql, params);
    EXPECT_TRUE(rows) << sql << ": " << rows.error();
    // No result, a record set that is not open or no rows give a default-constructed Variant;
    // otherwise the first column of the first row.
    if (!rows || rows->State() != db::adStateOpen || rows->Eof()) return {};
    return rows->Fields().Item(size_t{0})->Value().value();
}

long ConversionFixture::count(db::Connection& cn, const std::string& table, const std::string& where,
                              const db::Params& params) {
    // where is pasted into the statement text and its ? marks take params.
    return static_cast<long>(value(cn, "SELECT count(*) FROM " + table + " WHERE " + where, params).toDouble());
}

std::string ConversionFixture::dump(db::Connection& cn, const std::string& sql, const db::Params& params) {
    auto rows = cn.Execute(sql, params);
    EXPECT_TRUE(rows) << sql << ": " << rows.error();
    std::string out;
    if (!rows || rows->State() != db::adStateOpen) return out;
    for (; !rows->Eof(); (void)rows->MoveNext()) {
        for (size_t i = 0; i < rows->Fields().Count(); ++i) {
            const auto v = rows->Fields().Item(i)->Value().value();
            // Columns are joined by "|" and Null shows as "<null>": a row of 1 and Null dumps as
            // "1|<null>\n", and no rows dump as an empty string.
            out += (i ? "|" : "") + (v.isNull() ? std::string("<null>") : v.toString());
        }
        out += "\n";
    }
    return out;
}

void ConversionFixture::hamlet(int id, const std::string& name) {
    exec(m_source, "INSERT INTO DM_ThonXom (Thonxom_id, Ten) VALUES (?, ?)", {id, name});
}

void ConversionFixture::owner(int id, const std::string& name, const std::string& type, int hamletId) {
    // GioiTinh is always 1, and type goes into doituong.
    exec(m_source, "INSERT INTO ChuSD (Chusd_id, ThonXom_id, TenChu, doituong, GioiTinh) VALUES (?, ?, ?, ?, 1)",
         {id, hamletId, name, type});
}

void ConversionFixture::sheet(int id, const db::Variant& soTo) {
    exec(m_source, "INSERT INTO DM_TOBD (ToBD_ID, SoTo) VALUES (?, ?)", {id, soTo});
}

void ConversionFixture::parcel(int id, int sheetId, const db::Variant& soThua, double area, const std::string& place) {
    exec(m_source,
         "INSERT INTO ThuaDat (Thuadat_id, ToBD_ID, SoThua, DienTich, Khuvuc, DiaDanh) VALUES (?, ?, ?, ?, 0, ?)",
         {id, sheetId, soThua, area, place});
}

void ConversionFixture::registration(int id, int parcelId, int ownerId, const std::string& serial, int batch,
                                     double area) {
    // Every registration has DTChung 0 and Sothuaphu '0'; the second insert links it to ownerId
    // with CapTinh 0.
    exec(m_source,
         "INSERT INTO DKSD (DKSD_ID, Thuadat_id, DotCap, DienTich, DTChung, SoSerial, Sothuaphu) "
         "VALUES (?, ?, ?, ?, 0, ?, '0')",
         {id, parcelId, batch, area, serial});
    exec(m_source, "INSERT INTO DKSD_DSD (DKSD_ID, Chusd_id, CapTinh) VALUES (?, ?, 0)", {id, ownerId});
}

void ConversionFixture::landType(int registrationId, const std::string& symbol, const std::string& term) {
    auto known = value(m_source, "SELECT LoaiDat_ID FROM DM_LoaiDat WHERE KHLoaiDat = ?", {symbol});
    // A symbol not yet in DM_LoaiDat gets the next LoaiDat_ID, 1 on an empty table through
    // coalesce, and later calls with that symbol reuse it.
    if (known.isNull()) {
        known = value(m_source, "SELECT coalesce(max(LoaiDat_ID), 0) + 1 FROM DM_LoaiDat");
        exec(m_source, "INSERT INTO DM_LoaiDat (LoaiDat_ID, KHLoaiDat) VALUES (?, ?)", {known, symbol});
    }
    exec(m_source, "INSERT INTO DKSD_LoaiDat (Dksd_id, LoaiDat_ID, THoiHan) VALUES (?, ?, ?)",
         {registrationId, known, term});
}

void ConversionFixture::manyOwners() {
    sheet(1, "1");
    // One transaction for all kOwners rows, so the file is not synced per row.
    exec(m_source, "BEGIN");
    for (int i = 1; i <= kOwners; ++i) {
        owner(i, "Nguyen Van " + std::to_string(i));
        // Owners 5 and 280 get parcel numbers with a letter, "5a" and "280a"; the rest are plain
        // numbers.
        parcel(i, 1, i == 5 || i == 280 ? std::to_string(i) + "a" : std::to_string(i));
        // Owner, parcel and registration i share the identifier i, all on sheet 1.
        registration(i, i, i, "AB " + std::to_string(i));
    }
    exec(m_source, "COMMIT");
}

namespace {

// The lines of a run's log.
std::vector<std::string> logLines(const std::string& log) {
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = log.find("\r\n", start);
        // Splits at CRLF: "a\r\nb" gives {"a", "b"}, and a log ending in CRLF gives an empty last
        // line.
        lines.push_back(log.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

// The log lines of a run over one of the case tables below, one for each
// case, once the run is checked: completed with its owners, and the
// count of the steps given up as its last line.
std::vector<std::string> caseLines(const ConversionReport& report, int skipped, int owners) {
    EXPECT_EQ(report.outcome, ConversionReport::Outcome::Completed) << report.error;
    EXPECT_EQ(report.owners, owners);
    EXPECT_EQ(report.skipped, skipped) << report.log;
    std::vector<std::string> lines = logLines(report.log);
    // The last line must be the skipped count; it is then removed so only the case lines remain,
    // in order.
    EXPECT_EQ(lines.back(), utf8ToTcvn("Số bước bị bỏ qua: " + std::to_string(skipped)));
    lines.pop_back();
    return lines;
}

// One row of kKeyCases: an owner whose second parcel meets one of the key rules.
struct KeyCase {
    const char* what;
    const char* name;       // the owner's TenChu, whose last word is ChuDat.Ten
    const char* line;       // the one log line of the case (UTF-8)
    long ownerLinks;        // DKSDDat rows of the owner: its sound parcel and what is kept
    int key;                // the key the case's parcel would take
    const char* keyHolder;  // XaID of the Thua row of that key ("" for none)
    long keyLinks;          // DKSDDat rows on that key
};

// Owners 1 to 6 in this order; owner 7, converted first, holds the parcels
// that cases 1 and 5 meet.
const KeyCase kKeyCases[] = {
    {"parcel of 10,000 or more", "Chu Mot", "Bỏ qua thửa 10001(1): số thửa ngoài khoảng 0 đến 9999", 1, 750020001,
     "10375", 1},
    {"parcel below 0", "Chu Hai", "Bỏ qua thửa -5(1): số thửa ngoài khoảng 0 đến 9999", 1, 750009995, "", 0},
    {"sheet of 1,000 on the neighbour's key", "Chu Ba", "Bỏ qua thửa 1(1000): số tờ bản đồ ngoài khoảng 0 đến 999", 1,
     760000001, "10376", 0},
    {"sheet of 1,000 or more on a free key", "Chu Bon", "Bỏ qua thửa 3(1525): số tờ bản đồ ngoài khoảng 0 đến 999", 1,
     765250003, "", 0},
    {"second parcel of one sheet and number", "Chu Nam",
     "Bỏ qua diện tích 999.00 của thửa 7(3): trùng số tờ và số thửa với thửa đã chuyển, đăng ký gắn vào thửa đó", 2,
     750030007, "10375", 2},
    {"registration linked twice", "Chu Sau",
     "Bỏ qua liên kết trùng của chủ sử dụng Chu Sau với đăng ký 61: đã chuyển một lần", 2, 750030061, "10375", 1},
};

}  // namespace

void ConversionFixture::keyCases() {
    // The neighbour commune already holds a Thua row on the key that case 3's parcel would take.
    exec(m_target, "INSERT INTO Thua (ThuaID, SHBanDo, SHThua, XaID) VALUES (760000001, '0', 1, ?)", {kNeighbour});
    // Source sheets 1 to 5 carry the numbers "1", "2", "1000", "1525" and "3".
    const char* sheets[] = {"1", "2", "1000", "1525", "3"};
    for (int i = 0; i < 5; ++i) sheet(i + 1, sheets[i]);
    owner(7, "Chu Bay");
    // Owner 7 gets parcel "1" on sheet "2" and parcel "7" on sheet "3" with area 200.
    parcel(71, 2, "1", 316.4);
    parcel(72, 5, "7", 200);
    registration(71, 71, 7);
    registration(72, 72, 7);
    const struct {
        int sheetId;
        const char* number;
    } bad[] = {{1, "10001"}, {1, "-5"}, {3, "1"}, {4, "3"}, {5, "7"}, {5, "61"}};
    for (int id = 1; id <= 6; ++id) {
        owner(id, kKeyCases[id - 1].name);
        // Owner id's sound parcel id * 10 lies on sheet "3" numbered 100 + id, so owner 3 gets
        // parcel 30 numbered "103".
        parcel(id * 10, 5, std::to_string(100 + id));  // the sound parcel
        registration(id * 10, id * 10, id);
        // The bad parcel is id * 10 + 1; owner 5's has area 999 against owner 7's 200 on the same
        // sheet and number.
        parcel(id * 10 + 1, bad[id - 1].sheetId, bad[id - 1].number, id == 5 ? 999 : 100);
        registration(id * 10 + 1, id * 10 + 1, id);
    }
    // Registration 61, owner 6's bad one, is linked to owner 6 a second time.
    exec(m_source, "INSERT INTO DKSD_DSD (DKSD_ID, Chusd_id, CapTinh) VALUES (61, 6, 0)");
}

void ConversionFixture::checkKeyCases(const ConversionReport& report) {
    // Six steps skipped, one per case, and seven owners converted.
    const std::vector<std::string> lines = caseLines(report, 6, 7);
    ASSERT_EQ(lines.size(), std::size(kKeyCases)) << report.log;
    for (size_t i = 0; i < std::size(kKeyCases); ++i) {
        const KeyCase& c = kKeyCases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lines[i], utf8ToTcvn(c.line));
        // substr(4) drops "Chu ", leaving the last word as ChuDat.Ten: "Chu Nam" gives "Nam".
        const std::string ten = std::string(c.name).substr(4);
        EXPECT_EQ(count(m_target, "DKSDDat", "ChuDatID IN (SELECT ChuDatID FROM ChuDat WHERE Ten = ? AND XaID = ?)",
                        {ten, kXa}),
                  c.ownerLinks);
        // An empty keyHolder expects no Thua row on the key, so an empty dump.
        EXPECT_EQ(dump(m_target, "SELECT XaID FROM Thua WHERE ThuaID = ?", {c.key}),
                  *c.keyHolder ? std::string(c.keyHolder) + "\n" : std::string());
        EXPECT_EQ(count(m_target, "DKSDDat", "ThuaID = ?", {c.key}), c.keyLinks);
    }
    // The first parcel of a sheet and number keeps its area.
    EXPECT_EQ(dump(m_target, "SELECT DienTich FROM Thua WHERE ThuaID = 750030007"), "200.00\n");
}

namespace {

struct PlaceCase {
    const char* what;
    const char* name;       // the owner's TenChu, whose last word is ChuDat.Ten
    int sheetId;            // the sheet of the case's parcel
    const char* number;     // its SoThua
    const char* line;       // the one log line of the case (UTF-8)
    const char* parcels;    // "SHBanDo|SHThua|SHTHUA_TAM" of the parcels the owner's registrations are on
    int key;                // the key the case's parcel would take as it is read
    const char* keyOwners;  // the Ten of the owner registered on that key, a line of its own
};

// Owners 1 to 8 in this order, after owner 9 ("Chu Chin"). Sheets: 1 "1",
// 2 "3", 3 "4.5", 4 "5", 5 "1e400" (past the largest double).
const PlaceCase kPlaceCases[] = {
    {"sheet with a fraction on the key of parcel 5/36", "Chu Mot", 3, "5036",
     "Bỏ qua thửa 5036(4.5): số tờ bản đồ không phải số nguyên", "5|101|\n", 750050036, "Chin\n"},
    {"parcel below 0 on the key of parcel 1/0", "Chu Hai", 1, "-0.4",
     "Bỏ qua thửa -0.4(1): số thửa ngoài khoảng 0 đến 9999", "5|102|\n", 750010000, "Chin\n"},
    {"parcel 12.5 read as 12, a second parcel 3/12", "Chu Ba", 2, "12.5",
     "Bỏ qua diện tích 100.00 của thửa 12.5(3): trùng số tờ và số thửa với thửa đã chuyển, đăng ký gắn vào thửa đó",
     "3|12|\n5|103|\n", 750030012, "Chin\nBa\n"},
    {"parcel of 12,345 on a free key", "Chu Bon", 1, "12345", "Bỏ qua thửa 12345(1): số thửa ngoài khoảng 0 đến 9999",
     "5|104|\n", 750022345, ""},
    {"renumbered after the highest number in place", "Chu Nam", 1, "7a", "Thửa 7a(1) đã chuyển thành thửa 240(1).",
     "1|240|7a\n5|105|\n", 750010240, "Nam\n"},
    {"and the next one", "Chu Sau", 1, "7b", "Thửa 7b(1) đã chuyển thành thửa 241(1).", "1|241|7b\n5|106|\n", 750010241,
     "Sau\n"},
    {"parcel past the largest double on the key of parcel 1/0", "Chu Bay", 1, "1e400",
     "Bỏ qua thửa 1e400(1): số thửa ngoài khoảng 0 đến 9999", "5|107|\n", 750010000, "Chin\n"},
    {"sheet past the largest double on the key of parcel 0/12", "Chu Tam", 5, "12",
     "Bỏ qua thửa 12(1e400): số tờ bản đồ ngoài khoảng 0 đến 999", "5|108|\n", 750000012, ""},
};

}  // namespace

void ConversionFixture::placeCases() {
    const char* sheets[] = {"1", "3", "4.5", "5", "1e400"};
    for (int i = 0; i < 5; ++i) sheet(i + 1, sheets[i]);
    // A parcel the commune's map draws past the sheet's place.
    exec(m_target, "INSERT INTO Ftd (xaid, shbando, shthua) VALUES (?, 1, 12345), (?, 1, 200)", {kXa, kXa});
    owner(9, "Chu Chin");
    const struct {
        int sheetId;
        const char* number;
    } sound[] = {{4, "36"}, {1, "0"}, {2, "12"}, {1, "239"}};
    for (int i = 0; i < 4; ++i) {
        parcel(91 + i, sound[i].sheetId, sound[i].number);
        registration(91 + i, 91 + i, 9);
    }
    for (int id = 1; id <= static_cast<int>(std::size(kPlaceCases)); ++id) {
        const PlaceCase& c = kPlaceCases[id - 1];
        owner(id, c.name);
        // Each case owner's sound parcel lies on sheet "5" numbered 100 + id.
        parcel(id * 10, 4, std::to_string(100 + id));
        registration(id * 10, id * 10, id);
        // The case's parcel id * 10 + 1 carries its sheet and number as the source holds them.
        parcel(id * 10 + 1, c.sheetId, c.number);
        registration(id * 10 + 1, id * 10 + 1, id);
    }
}

void ConversionFixture::checkPlaceCases(const ConversionReport& report) {
    // Six skipped, the eight cases less the two renumbered parcels; nine owners with owner 9.
    const std::vector<std::string> lines = caseLines(report, 6, 9);
    ASSERT_EQ(lines.size(), std::size(kPlaceCases)) << report.log;
    // Owner 9's four parcels, each owner's sound parcel and the two renumbered
    // ones; the registration of 12.5 goes onto parcel 3/12.
    EXPECT_EQ(report.parcels, 4 + 8 + 2);
    // One more registration than parcels: the 12.5 one attaches to parcel 3/12.
    EXPECT_EQ(report.registrations, 4 + 8 + 2 + 1);
    for (size_t i = 0; i < std::size(kPlaceCases); ++i) {
        const PlaceCase& c = kPlaceCases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lines[i], utf8ToTcvn(c.line));
        const std::string ten = std::string(c.name).substr(4);
        EXPECT_EQ(dump(m_target,
                       "SELECT Thua.SHBanDo, Thua.SHThua, Thua.SHTHUA_TAM FROM DKSDDat "
                       "INNER JOIN Thua ON Thua.ThuaID = DKSDDat.ThuaID "
                       "INNER JOIN ChuDat ON ChuDat.ChuDatID = DKSDDat.ChuDatID "
                       "WHERE ChuDat.Ten = ? AND ChuDat.XaID = ? ORDER BY Thua.ThuaID",
                       {ten, kXa}),
                  c.parcels);
        EXPECT_EQ(dump(m_target,
                       "SELECT ChuDat.Ten FROM DKSDDat INNER JOIN ChuDat ON ChuDat.ChuDatID = DKSDDat.ChuDatID "
                       "WHERE DKSDDat.ThuaID = ?",
                       {c.key}),
                  c.keyOwners);
    }
    // The sheet maxima written back count only the numbers in place, and the renumbered ones.
    EXPECT_EQ(dump(m_source, "SELECT SoTo, ThuaMax FROM DM_TOBD ORDER BY ToBD_ID"),
              "1|241\n3|12\n4.5|0\n5|108\n1e400|0\n");
}

void ConversionFixture::writeTotalsPastTheRange() {
    sheet(1, "1");
    owner(1, "Nguyen Van An");
    parcel(1, 1, "1", 0);
    // Parcel 1's two areas of 1e308 sum to 2e308, past the largest double; its own area of 0 makes
    // it take that total.
    registration(1, 1, 1, "", 0, 1e308);
    registration(2, 1, 1, "", 0, 1e308);
    parcel(2, 1, "2", 0);
    registration(3, 2, 1, "", 0, 5);
    // Registration 3's area becomes the text '1e400', which no double can hold.
    exec(m_source, "UPDATE DKSD SET DienTich = '1e400' WHERE DKSD_ID = 3");
}

void ConversionFixture::expectTotalsPastTheRangeNotWritten(const ConversionReport& report) {
    ASSERT_EQ(report.outcome, ConversionReport::Outcome::Completed) << report.error;
    for (const char* line : {"Bỏ qua diện tích của thửa 1(1): tổng diện tích các đăng ký vượt quá giới hạn của số",
                             "Bỏ qua diện tích của thửa 2(1): tổng diện tích các đăng ký vượt quá giới hạn của số"})
        EXPECT_NE(report.log.find(utf8ToTcvn(line)), std::string::npos) << line << "\n" << report.log;
    // Both parcels keep a Null area while their three registrations stay linked.
    EXPECT_EQ(dump(m_target, "SELECT SHThua, DienTich FROM Thua ORDER BY SHThua"), "1|<null>\n2|<null>\n");
    EXPECT_EQ(dump(m_target, "SELECT count(*) FROM DKSDDat"), "3\n");
}

void ConversionFixture::writeNumbersTooLongForTheirColumns() {
    owner(1, "Nguyen Van An");
    sheet(1, "1");
    sheet(2, "00000000007");  // sheet 7, written in 11 characters for SHBanDo's 10
    parcel(1, 1, "1", 1e17);  // "100000000000000000.00": 21 characters for DienTich's 20
    parcel(2, 1, "2", 1e16);  // 20 characters: written
    parcel(3, 1, "3", 0);     // takes its registrations' total, 2e300
    parcel(4, 2, "4");
    registration(1, 1, 1, "", 0, 1e17);
    // Registration 1's DTChung becomes -1e16, 21 characters with its sign and two decimals.
    exec(m_source, "UPDATE DKSD SET DTChung = -1e16 WHERE DKSD_ID = 1");
    registration(2, 2, 1, "", 0, 5);
    registration(3, 3, 1, "", 0, 1e300);
    // Two areas of 1e300 give parcel 3 a total of 2e300.
    registration(4, 3, 1, "", 0, 1e300);
    registration(5, 4, 1);
}

void ConversionFixture::expectNumbersTooLongNotWritten(const ConversionReport& report) {
    ASSERT_EQ(report.outcome, ConversionReport::Outcome::Completed) << report.error;
    const char* const lines[] = {
        "Bỏ qua cột DienTich của thửa 1(1): số 1E+17 không vừa độ dài của cột",
        "Bỏ qua cột DTRieng của mục đích sử dụng của thửa 1(1): số 1E+17 không vừa độ dài của cột",
        "Bỏ qua cột DTChung của mục đích sử dụng của thửa 1(1): số -1E+16 không vừa độ dài của cột",
        "Bỏ qua cột DienTich của thửa 3(1): số 2E+300 không vừa độ dài của cột",
        "Bỏ qua cột DTRieng của mục đích sử dụng của thửa 3(1): số 1E+300 không vừa độ dài của cột",
        "Bỏ qua cột SHBanDo của thửa 4(00000000007): số 7 không vừa độ dài của cột",
    };
    for (const char* line : lines)
        EXPECT_NE(report.log.find(utf8ToTcvn(line)), std::string::npos) << line << "\n" << report.log;
    // Numbers are left out rather than cut, so nothing counts as cut.
    EXPECT_EQ(report.cut, 0) << report.log;
    EXPECT_EQ(report.skipped, 7) << report.log;  // DTRieng of both registrations of parcel 3
    // Parcels 1 and 3 keep a Null DienTich and parcel 4 a Null SHBanDo, while parcel 2's 20
    // characters fit.
    EXPECT_EQ(dump(m_target, "SELECT SHBanDo, SHThua, DienTich FROM Thua ORDER BY ThuaID"),
              "1|1|<null>\n1|2|10000000000000000.00\n1|3|<null>\n<null>|4|100.00\n");
    EXPECT_EQ(dump(m_target,
                   "SELECT SHThua, DTRieng, DTChung FROM DaMDSD INNER JOIN DKSDDat ON DKSDDat.DKSDDatID = "
                   "DaMDSD.DKSDDatID INNER JOIN Thua ON Thua.ThuaID = DKSDDat.ThuaID ORDER BY DaMDSDID"),
              "1|<null>|<null>\n2|5.00|0.00\n3|<null>|0.00\n3|<null>|0.00\n4|100.00|0.00\n");
}

ConversionReport ConversionFixture::convert(int xaId) {
    // Runs the conversion of commune xaId from m_source into m_target, with "," as the input's
    // last field, and returns its report.
    ConversionInput input{&m_source, &m_target, xaId, ","};
    return ConvertCommune(input, m_access);
}

}  // namespace land::conversion::testing
