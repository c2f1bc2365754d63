// A whole conversion of the sample commune into its KORAD database: what it
// writes, a second run of the same commune, and the neighbour left alone.

#include <set>
#include <sstream>

#include "common/tcvn.h"
#include "common/values.h"
#include "landdesk/conversion/tests/conversion_fixture.h"
#include "samples/land_databases.h"

namespace land::conversion::testing {
namespace {

class SampleConversion : public ConversionFixture {
protected:
    void SetUp() override {
        ConversionFixture::SetUp();
        m_source.Close();
        m_target.Close();
        samples::CommuneOptions options;
        options.parcels = 300;
        options.seed = 7;
        ASSERT_TRUE(samples::buildCommune(options, m_commune));
        ASSERT_TRUE(samples::writeMorenDatabase(m_commune, m_morenPath));
        ASSERT_TRUE(samples::writeKoradDatabase(m_commune, m_koradPath, ""));
        ASSERT_TRUE(m_source.Open(db::AccessFile{m_morenPath, ""}));
        ASSERT_TRUE(m_target.Open(db::AccessFile{m_koradPath, ""}));
    }

    // The commune's rows of every table the conversion writes, and the batches.
    std::string communeState() {
        const db::Params xa = {kXa};
        return dump(m_target, "SELECT * FROM ChuDat WHERE XaThuaID = ? ORDER BY ChuDatID", xa) +
               dump(m_target, "SELECT * FROM Thua WHERE XaID = ? ORDER BY ThuaID", xa) +
               dump(m_target,
                    "SELECT * FROM DKSDDat WHERE ThuaID IN (SELECT ThuaID FROM Thua WHERE XaID = ?) "
                    "ORDER BY DKSDDatID",
                    xa) +
               dump(m_target, "SELECT * FROM DaMDSD ORDER BY DaMDSDID") +
               dump(m_target, "SELECT * FROM GiayCN WHERE XaID = ? ORDER BY GiayCNID", xa) +
               dump(m_target, "SELECT * FROM DiaDanh WHERE XaID = ? ORDER BY DiaDanhID", xa) +
               dump(m_target, "SELECT * FROM DotCapGCN ORDER BY DotCapGCNID") +
               dump(m_source, "SELECT ToBD_ID, SoTo, ThuaMax FROM DM_TOBD ORDER BY ToBD_ID");
    }

    std::string neighbourState() {
        const db::Params xa = {kNeighbour};
        return dump(m_target, "SELECT * FROM ChuDat WHERE XaThuaID = ? ORDER BY ChuDatID", xa) +
               dump(m_target, "SELECT * FROM Thua WHERE XaID = ? ORDER BY ThuaID", xa) +
               dump(m_target, "SELECT * FROM DKSDDat WHERE DKSDDatID <= 30 ORDER BY DKSDDatID") +
               dump(m_target, "SELECT * FROM DaMDSD WHERE DaMDSDID <= 30 ORDER BY DaMDSDID") +
               dump(m_target, "SELECT * FROM GiayCN WHERE XaID = ? ORDER BY GiayCNID", xa) +
               dump(m_target, "SELECT * FROM DiaDanh WHERE XaID = ? ORDER BY DiaDanhID", xa) +
               dump(m_target, "SELECT * FROM DotCapGCN WHERE DotCapGCNID = 5");
    }

    samples::Commune m_commune;
};

std::vector<std::string> lines(const std::string& log) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= log.size() && !log.empty()) {
        const auto end = log.find("\r\n", start);
        out.push_back(log.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return out;
}

TEST_F(SampleConversion, ConvertsEveryOwnerParcelAndRegistration) {
    const ConversionReport report = convert();
    ASSERT_EQ(report.outcome, ConversionReport::Outcome::Completed) << report.error;
    // The survey's duplicates (parcels of one sheet and number) are the only steps given up.
    const long duplicates =
        count(m_source, "ThuaDat", "IsNumeric(SoThua)") -
        count(m_source, "(SELECT DISTINCT ToBD_ID, Val(SoThua) FROM ThuaDat WHERE IsNumeric(SoThua))");
    EXPECT_GT(duplicates, 0);
    EXPECT_EQ(report.skipped, duplicates) << report.log;
    const db::Params xa = {kXa};

    // Row counts against the source.
    // One parcel row per key: parcels of one sheet and number (duplicates of
    // the survey) share one; each renumbered parcel has its own.
    EXPECT_EQ(count(m_target, "Thua", "XaID = ?", xa),
              count(m_source,
                    "(SELECT DISTINCT ToBD_ID, CASE WHEN IsNumeric(SoThua) THEN Val(SoThua) "
                    "ELSE -Thuadat_id END FROM ThuaDat)"));
    EXPECT_EQ(count(m_target, "DKSDDat", "ThuaID IN (SELECT ThuaID FROM Thua WHERE XaID = ?)", xa),
              count(m_source, "DKSD_DSD"));
    EXPECT_EQ(count(m_target, "DaMDSD", "DKSDDatID > 30"), count(m_source, "DKSD_DSD"));
    EXPECT_EQ(count(m_target, "GiayCN", "XaID = ?", xa), count(m_source, "DKSD", "trim(SoSerial) <> ''"));
    EXPECT_EQ(count(m_target, "ChuDat", "XaThuaID = ?", xa), report.owners);
    // The commune council, an owner row of its own for each of its parcels in
    // the source, is one organisation in the target.
    EXPECT_GT(count(m_source, "ChuSD", "doituong = 'UBS'"), 1);
    EXPECT_EQ(count(m_target, "ChuDat", "XaThuaID = ? AND DTSD2003ID = 2", xa), 1);
    EXPECT_EQ(count(m_target, "ChuDat", "XaThuaID = ?", xa), count(m_source, "ChuSD", "doituong = 'GDC'") + 1);

    // New identifiers start at the highest remaining one plus 2 (the
    // neighbour's rows keep 40, 30, 30, 20, 5 and 3).
    EXPECT_EQ(value(m_target, "SELECT min(ChuDatID) FROM ChuDat WHERE XaThuaID = ?", xa).toDouble(), 42);
    EXPECT_EQ(value(m_target, "SELECT min(DKSDDatID) FROM DKSDDat WHERE DKSDDatID > 30").toDouble(), 32);
    EXPECT_EQ(value(m_target, "SELECT min(DaMDSDID) FROM DaMDSD WHERE DaMDSDID > 30").toDouble(), 32);
    EXPECT_EQ(value(m_target, "SELECT min(GiayCNID) FROM GiayCN WHERE XaID = ?", xa).toDouble(), 22);
    EXPECT_EQ(value(m_target, "SELECT min(DotCapGCNID) FROM DotCapGCN WHERE DotCapGCNID > 5").toDouble(), 7);
    EXPECT_EQ(value(m_target, "SELECT min(DiaDanhID) FROM DiaDanh WHERE XaID = ?", xa).toDouble(), 5);

    // Decision numbers are TCVN3 like every other text of the sample, and arrive as they are.
    EXPECT_EQ(dump(m_source, "SELECT SoQD FROM DotCap WHERE SoQD <> '' ORDER BY DotCap_id"),
              utf8ToTcvn("123/QĐ-UB\n45/QĐ-UB\n"));
    EXPECT_EQ(dump(m_target, "SELECT DISTINCT CCPL FROM GiayCN WHERE XaID = ? AND CCPL <> '' ORDER BY CCPL", xa),
              utf8ToTcvn("123/QĐ-UB\n45/QĐ-UB\n"));

    // Names in proper case, whatever case the source holds them in.
    auto names = m_target.Execute("SELECT HoDem, Ten FROM ChuDat WHERE XaThuaID = ? AND DTSD2003ID = 1", xa);
    ASSERT_TRUE(names);
    InitTcvnTable();
    int checked = 0;
    for (; !names->Eof(); (void)names->MoveNext(), ++checked) {
        const std::string full =
            names->Fields().Item("HoDem")->Value()->toString() + " " + names->Fields().Item("Ten")->Value()->toString();
        EXPECT_EQ(ProperCaseTcvn(full), full);
    }
    EXPECT_GT(checked, 100);

    // Parcel keys from commune, sheet and number.
    EXPECT_EQ(
        count(m_target, "Thua", "XaID = ? AND ThuaID <> 75 * 10000000 + CAST(SHBanDo AS INTEGER) * 10000 + SHThua", xa),
        0);

    // One log line for each renumbered parcel, in the exact bytes shown.
    auto renumbered =
        m_target.Execute("SELECT SHTHUA_TAM, SHBanDo, SHThua FROM Thua WHERE XaID = ? AND SHTHUA_TAM <> ''", xa);
    ASSERT_TRUE(renumbered);
    std::multiset<std::string> expected;
    for (; !renumbered->Eof(); (void)renumbered->MoveNext()) {
        const auto field = [&](const char* name) { return renumbered->Fields().Item(name)->Value()->toString(); };
        expected.insert(utf8ToTcvn("Thửa ") + field("SHTHUA_TAM") + "(" + field("SHBanDo") +
                        utf8ToTcvn(") đã chuyển thành thửa ") + field("SHThua") + "(" + field("SHBanDo") + ").");
    }
    // Then one line for each duplicate parcel, naming its area, and the count.
    const std::string duplicate = utf8ToTcvn(": trùng số tờ và số thửa với thửa đã chuyển, đăng ký gắn vào thửa đó");
    for (long i = 0; i < duplicates; ++i) expected.insert(std::string());
    expected.insert(utf8ToTcvn("Số bước bị bỏ qua: ") + std::to_string(duplicates));
    std::multiset<std::string> logged;
    for (const std::string& line : lines(report.log)) {
        const bool isDuplicate = line.starts_with(utf8ToTcvn("Bỏ qua diện tích ")) && line.ends_with(duplicate);
        logged.insert(isDuplicate ? std::string() : line);
    }
    EXPECT_GE(expected.size(), 5u);
    EXPECT_EQ(logged, expected);
    // The source keeps every sheet's highest number, renumbered ones included.
    EXPECT_EQ(dump(m_source, "SELECT SoTo, ThuaMax FROM DM_TOBD ORDER BY ToBD_ID"),
              dump(m_target,
                   "SELECT SHBanDo, max(SHThua) FROM Thua WHERE XaID = ? GROUP BY SHBanDo "
                   "ORDER BY CAST(SHBanDo AS INTEGER)",
                   xa));
}

TEST_F(SampleConversion, ASecondRunOfTheCommuneEndsInTheSameState) {
    ASSERT_EQ(convert().outcome, ConversionReport::Outcome::Completed);
    const std::string first = communeState();
    const ConversionReport second = convert();
    ASSERT_EQ(second.outcome, ConversionReport::Outcome::Completed);
    EXPECT_EQ(second.batches, 0) << "batches of the first run are found again";
    EXPECT_EQ(communeState(), first);
}

TEST_F(SampleConversion, LeavesAnotherCommuneAlone) {
    const std::string before = neighbourState();
    ASSERT_NE(before, "");
    ASSERT_EQ(convert().outcome, ConversionReport::Outcome::Completed);
    EXPECT_EQ(neighbourState(), before);
}

}  // namespace
}  // namespace land::conversion::testing
