#include "landdesk/conversion/conversion_engine.h"

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_set>

#include "common/parcel_key.h"
#include "common/tcvn.h"
#include "common/values.h"
#include "common/db/recordset.h"
#include "common/db/sqlite_session.h"

namespace land::conversion {

// ---- SourceRows

Result<SourceRows> SourceRows::read(db::Connection& connection, std::string_view statement) {
    auto read = connection.Rows(statement);
    if (!read) return read.status();
    SourceRows rows;
    // A later column of the same name wins: the named columns after "T.*".
    for (size_t i = 0; i < read->columns.size(); ++i) rows.m_index[AsciiUpper(read->columns[i].name)] = i;
    rows.m_rows = std::move(read->rows);
    return rows;
}

const db::Variant& SourceRows::get(size_t row, const char* column) const {
    static const db::Variant null;
    auto known = m_byAddress.find(column);
    if (known == m_byAddress.end()) {
        const auto it = m_index.find(AsciiUpper(column));
        known = m_byAddress.emplace(column, it == m_index.end() ? SIZE_MAX : it->second).first;
    }
    return known->second == SIZE_MAX ? null : m_rows[row][known->second];
}

// ---- KoradTarget

std::vector<std::string> KoradTarget::removals() const {
    return {
        "DELETE FROM TSKhac WHERE ThuaID IN (SELECT ThuaID FROM Thua WHERE XaID = ?)",
        "DELETE FROM CanHo WHERE NhaID IN (SELECT NhaID FROM Nha WHERE ThuaID IN "
        "(SELECT ThuaID FROM Thua WHERE XaID = ?))",
        "DELETE FROM Nha WHERE ThuaID IN (SELECT ThuaID FROM Thua WHERE XaID = ?)",
        "DELETE FROM DaMDSD WHERE DKSDDatID IN (SELECT DKSDDatID FROM DKSDDat WHERE ThuaID IN "
        "(SELECT ThuaID FROM Thua WHERE XaID = ?))",
        "DELETE FROM DKSDDat WHERE ThuaID IN (SELECT ThuaID FROM Thua WHERE XaID = ?)",
        "DELETE FROM DiaDanh WHERE XaID = ?",
        "DELETE FROM Thua WHERE XaID = ?",
        "DELETE FROM ChuDat WHERE XaThuaID = ?",
        "DELETE FROM GiayCN WHERE XaID = ?",
    };
}

Status KoradTarget::afterRemoval(db::Connection&) { return Status::success(); }
Result<std::map<double, double>> KoradTarget::targetSheetMaxima(db::Connection&, int32_t) {
    return std::map<double, double>();
}

double KoradTarget::ownerNumber(std::string_view text) const { return Val(text); }

namespace {

// A source value as text: Null gives the empty text, numbers their usual text.
std::string text(const db::Variant& value) { return value.toString(); }

std::string trimmed(const db::Variant& value) { return std::string(TrimBlanks(value.toString())); }

}  // namespace

// ---- AccessTarget

std::string AccessTarget::ownerAddress(const SourceRecord&, std::string_view) const { return std::string(); }

double AccessTarget::managementNumber(const SourceRecord& owner) const { return ValOf(owner["Chusd_id"]); }

std::string AccessTarget::batchCode(const SourceRecord& registration) const {
    return std::string(Left(TrimBlanks(text(registration["TenDotCap"])), 10));
}

std::vector<NamedValue> AccessTarget::batchColumns(const SourceRecord& registration) const {
    return {{"MaDot", batchCode(registration)}, {"SoQD", text(registration["SoQD"])}};
}

std::string AccessTarget::certificateSerial(std::string_view serial) const {
    std::string s(serial);
    // A serial that begins with đ or Đ has that letter written "DD" throughout.
    if (!s.empty() && (static_cast<unsigned char>(s[0]) == 0xAE || static_cast<unsigned char>(s[0]) == 0xA7)) {
        const char letter = s[0];
        std::string out;
        for (char c : s) out += c == letter ? std::string("DD") : std::string(1, c);
        s = std::move(out);
    }
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

db::Variant AccessTarget::certificateDate(const SourceRecord& registration) const {
    // The register entry's date is replaced by the batch's signing date.
    return text(registration["NgayKy"]);
}

db::Variant AccessTarget::subParcel(const SourceRecord& registration) const {
    // "0" stands for no sub-parcel: Null, the empty text or the number 0; a
    // lettered sub-parcel ("a", "1a") keeps its text.
    const std::string value = text(registration["Sothuaphu"]);
    const bool none = TrimBlanks(value).empty() || (IsNumeric(value) && Val(value) == 0);
    return none ? std::string("0") : value;
}

db::Variant AccessTarget::unknownPurpose() const { return db::Variant(); }

// ---- The run

namespace {

std::string tcvn(std::string_view utf8) { return utf8ToTcvn(utf8); }

bool isTrue(const db::Variant& value) {
    if (value.isNumber()) return value.toDouble() != 0;
    const std::string t = AsciiUpper(TrimBlanks(value.toString()));
    return t == "TRUE" || t == "YES" || (IsNumeric(t) && Val(t) != 0);
}

// What the run reads from the source, checked before anything is changed.
// The owner's Diachi, Diachivo and SoQL and the batch's Ngaylap may be
// missing: each reads as Null.
struct SourceTable {
    const char* name;
    std::vector<const char*> columns;
};
const SourceTable kSourceTables[] = {
    {"ChuSD",
     {"Chusd_id", "ThonXom_id", "TenChu", "TenVo", "GioiTinh", "doituong", "SoCM", "NamSinh", "NgayCap", "NoiCap",
      "SoHK", "namsinhvo", "Socmvo", "Ngaycapvo", "Noicapvo", "Canhan"}},
    {"DM_ThonXom", {"Thonxom_id", "Ten"}},
    {"DKSD",
     {"DKSD_ID", "Thuadat_id", "DotCap", "DienTich", "DTChung", "NguonGoc", "Ghichu", "Sothuaphu", "SoSerial",
      "SoVaoSo", "NgayVS"}},
    {"DKSD_DSD", {"DKSD_ID", "Chusd_id", "CapTinh"}},
    {"DotCap", {"DotCap_id", "TenDotCap", "SoQD", "NgayKy"}},
    {"DKSD_LoaiDat", {"Dksd_id", "LoaiDat_ID", "THoiHan"}},
    {"DM_LoaiDat", {"LoaiDat_ID", "KHLoaiDat"}},
    {"DM_TOBD", {"ToBD_ID", "SoTo"}},
    {"ThuaDat", {"Thuadat_id", "ToBD_ID", "SoThua", "DienTich", "Khuvuc", "DiaDanh"}},
};

// Owners converted between two commits of the target.
constexpr size_t kOwnersPerCommit = 250;

struct Counters {
    int32_t chuDat = 0, dksdDat = 0, daMDSD = 0, giayCN = 0, dotCapGCN = 0, diaDanh = 0;
};

// Why a step on a database ("KoRAD", the target, or "MoREN", the source)
// failed, in Vietnamese (UTF-8). The database's own words go to the log.
std::string reason(db::FailureKind kind, const std::string& database = "KoRAD") {
    switch (kind) {
    case db::FailureKind::RowRefused: return "CSDL " + database + " không nhận dữ liệu";
    case db::FailureKind::Busy: return "CSDL " + database + " đang bị chương trình khác khoá";
    case db::FailureKind::Unwritable: return "Không ghi được vào CSDL " + database;
    case db::FailureKind::ConnectionLost: return "Mất kết nối với CSDL " + database;
    case db::FailureKind::Statement:
    case db::FailureKind::None: break;
    }
    return "CSDL " + database + " từ chối lệnh";
}

// The number of a parcel text that is numeric, as the run reads it: the
// number written, to the nearest whole number (halves to even: "12.5" is 12,
// "13.5" is 14). A number written below 0 or above 9,999 stays as written, so
// that its key is out of place ("-0.4" is not parcel 0). None for a text that
// is renumbered.
std::optional<double> parcelNumber(const db::Variant& value) {
    // past the range of a number (an infinity the source keeps): out of place, never a text to renumber
    if (value.isDouble() && !std::isfinite(value.real())) return value.real();
    const std::string soThua = text(value);
    if (!IsNumeric(soThua)) return std::nullopt;
    const double written = Val(soThua);
    if (!(written >= 0 && written <= 9999)) return written;
    return RoundHalfEven(written);
}

// Why a sheet and parcel number have no key of their own (UTF-8, after the
// parcel's name in its log line); nullptr when they have.
const char* outOfPlace(KeyPlace place) {
    switch (place) {
    case KeyPlace::InPlace: return nullptr;
    case KeyPlace::SheetOutOfRange: return ": số tờ bản đồ ngoài khoảng 0 đến 999";
    case KeyPlace::SheetNotWhole: return ": số tờ bản đồ không phải số nguyên";
    case KeyPlace::ParcelOutOfRange: return ": số thửa ngoài khoảng 0 đến 9999";
    case KeyPlace::ParcelNotWhole: return ": số thửa không phải số nguyên";
    }
    return nullptr;
}

// A target that can no longer be written: the run cannot go on.
bool targetGone(db::FailureKind kind) {
    return kind == db::FailureKind::Busy || kind == db::FailureKind::Unwritable ||
           kind == db::FailureKind::ConnectionLost;
}

class Run {
public:
    Run(const ConversionInput& input, KoradTarget& target, const ConversionProgress& progress)
        : m_in(input), m_source(*input.source), m_target(*input.target), m_variant(target), m_progress(progress) {}

    ConversionReport go();

private:
    // Where the run stood: what undoTo goes back to when the rows generated
    // since were not written.
    struct Mark {
        size_t undo = 0, lines = 0;
        Counters ids;
        ConversionReport report;
    };

    std::string checkCommune();
    std::string checkSource();
    Status readSource();
    Status openTarget();
    Status removeCommune();
    Status seedCounters();
    Status loadCommune();
    void prepareSheets();
    // The sheet's highest parcel number into DM_TOBD.ThuaMax of the source;
    // tcvnSheet is the sheet's number as the log names it.
    void storeSheetMax(double sheet, int32_t highest, const std::string& tcvnSheet);
    // The source's ThuaMax updates of a step of the run (the sheet maxima, a
    // batch of owners) go in one transaction of the source, one write to the
    // file instead of one per sheet or renumbered parcel; a source that does
    // not give its write lock takes them one at a time, as they come.
    void beginSourceWrites();
    void endSourceWrites();
    // Whether a write to the source failed because another program holds
    // it: the run then stores no more ThuaMax, so that it waits for the
    // source once, and says so in one line.
    bool sourceHeld(const std::string& error);
    Status writeBatch();
    void convertOwner(size_t row);
    void convertRegistration(size_t row, int32_t ownerId, int32_t ownerType);
    void convertParcel(size_t parcelRow, const SourceRecord& registration, int32_t ownerId, int32_t ownerType,
                       std::optional<int32_t> certificate, const db::Variant& purpose, const std::string& term);
    std::optional<int32_t> certificateOf(const SourceRecord& registration);

    Mark mark() const { return Mark{m_undo.size(), m_lines.size(), m_ids, m_report}; }
    void undoTo(const Mark& mark);
    // Inserts into a lookup of the run, to be taken out again by undoTo.
    template <class Map, class Key, class Value>
    void remember(Map& map, const Key& key, const Value& value) {
        if (map.emplace(key, value).second) m_undo.push_back([&map, key] { map.erase(key); });
    }
    template <class Set, class Key>
    void remember(Set& set, const Key& key) {
        if (set.insert(key).second) m_undo.push_back([&set, key] { set.erase(key); });
    }

    // Adds a row to a target table; a value it cannot take gives the row up
    // with a log line naming what (UTF-8) and which (TCVN3); a text cut to
    // its column is logged, and so is a number too long for its column,
    // which is not written (the row is).
    bool write(TableWriter& table, std::vector<NamedValue> columns, std::string_view utf8What,
               const std::string& tcvnWhich);
    void log(std::string line) { m_lines.push_back(std::move(line)); }
    // The Vietnamese sentence of a failure on a database (UTF-8), its own
    // words kept for the program's log.
    std::string reason(db::FailureKind kind, const std::string& error, const std::string& database = "KoRAD") {
        logged(database, error);
        return conversion::reason(kind, database);
    }
    void logged(const std::string& database, const std::string& error) {
        m_technical.push_back("CSDL " + database + ": " + error);
    }
    void skip(std::string_view utf8What, const std::string& tcvnDetail = {}) {
        ++m_report.skipped;
        log(tcvn("Bỏ qua ") + tcvn(utf8What) + tcvnDetail);
    }
    // A source another program holds, said in one sentence: nothing was changed.
    ConversionReport sourceHeld() {
        m_report.held = true;
        return refused(kSourceHeldRun);
    }
    ConversionReport refused(std::string error) {
        m_report.technical = m_technical;
        m_report.outcome = ConversionReport::Outcome::Refused;
        m_report.error = std::move(error);
        return m_report;
    }
    ConversionReport failed(std::string error, std::string done) {
        endSourceWrites();
        m_report.technical = m_technical;
        m_report.outcome = ConversionReport::Outcome::Failed;
        m_report.error = std::move(error);
        m_report.done = std::move(done);
        finishLog();
        return m_report;
    }
    void finishLog();
    std::string convertedOwners(size_t owners) const {
        return "Đã xoá dữ liệu cũ của xã và chuyển " + std::to_string(owners) + "/" + std::to_string(m_owners.size()) +
               " chủ sử dụng.";
    }

    const ConversionInput& m_in;
    db::Connection& m_source;
    db::Connection& m_target;
    KoradTarget& m_variant;
    const ConversionProgress& m_progress;
    ConversionReport m_report;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_technical;  // the databases' own words, for the log: kept across undoTo
    Counters m_ids;
    std::vector<std::function<void()>> m_undo;
    db::FailureKind m_writeFailure = db::FailureKind::None;  // of the last writeBatch
    bool m_sourceTransactions = true;                        // false once the source refused its write lock
    bool m_inSourceTransaction = false;
    bool m_sourceReadOnly = false;  // the source cannot be written, or another program holds it: no ThuaMax is stored
    std::vector<std::string> m_sheetsStored;  // the sheets the open source transaction updated

    // Source rows, read once.
    SourceRows m_owners, m_registrations, m_landTypes, m_parcels;
    std::multimap<double, size_t> m_registrationsOfOwner;  // Chusd_id -> registration rows
    std::map<double, size_t> m_landTypeOf;                 // Dksd_id -> its first land-type row
    std::multimap<double, size_t> m_parcelRowsOf;          // Thuadat_id -> parcel rows
    // The areas of a parcel's registrations: their total, unless one holds no
    // number or the sum is past the range of a number.
    struct RegistrationAreas {
        double total = 0;
        int count = 0;
        NumberFault fault = NumberFault::None;
    };
    std::map<double, RegistrationAreas> m_areaOf;  // Thuadat_id -> its registrations' areas
    std::map<double, int32_t> m_sheetMax;          // sheet number -> highest parcel number used
    // Target catalogues and the commune's rows, kept as the run writes them.
    std::map<std::string, int32_t> m_ownerTypes, m_purposes, m_batches, m_places;
    CommuneOrganisations m_organisations;
    std::unordered_map<int32_t, double> m_keys;     // parcel key -> Thuadat_id of the parcel that made it
    std::unordered_set<int32_t> m_otherKeys;        // keys of other communes in this commune's range
    std::map<double, int32_t> m_certificateOf;      // Dksd_id -> its certificate in this run
    std::map<double, int32_t> m_renumbered;         // Thuadat_id -> its new number
    std::unordered_set<double> m_refusedParcels;    // Thuadat_id of parcels given up
    std::unordered_set<double> m_duplicateParcels;  // Thuadat_id of parcels whose key another one made
    // Parents before children, the order they are written in.
    TableWriter m_chuDat, m_dotCapGCN, m_giayCN, m_diaDanh, m_thua, m_dksdDat, m_daMDSD;
};

void Run::finishLog() {
    if (m_report.cut > 0) log(tcvn("Số giá trị bị cắt bớt: ") + std::to_string(m_report.cut));
    if (m_report.skipped > 0) log(tcvn("Số bước bị bỏ qua: ") + std::to_string(m_report.skipped));
    std::string joined;
    for (const auto& line : m_lines) {
        if (!joined.empty()) joined += "\r\n";
        joined += line;
    }
    m_report.log = std::move(joined);
}

void Run::undoTo(const Mark& mark) {
    while (m_undo.size() > mark.undo) {
        m_undo.back()();
        m_undo.pop_back();
    }
    m_lines.resize(mark.lines);
    m_ids = mark.ids;
    m_report = mark.report;
    for (TableWriter* table : {&m_chuDat, &m_dotCapGCN, &m_giayCN, &m_diaDanh, &m_thua, &m_dksdDat, &m_daMDSD})
        table->discard();
}

bool Run::write(TableWriter& table, std::vector<NamedValue> columns, std::string_view utf8What,
                const std::string& tcvnWhich) {
    std::vector<std::string> cut;
    std::vector<NumberLeftOut> leftOut;
    if (Status added = table.add(std::move(columns), cut, leftOut); !added) {
        logged("KoRAD", added.error());
        skip(utf8What, tcvnWhich +
                           tcvn(added.kind() == ErrorKind::Missing ? ": bảng của CSDL KoRAD không có cột "
                                                                   : ": giá trị không ghi được vào cột ") +
                           added.file());
        return false;
    }
    for (const NumberLeftOut& number : leftOut)
        skip("cột ", number.column + tcvn(" của ") + tcvn(utf8What) + tcvnWhich + tcvn(": số ") + number.number +
                         tcvn(" không vừa độ dài của cột"));
    for (const std::string& column : cut) {
        ++m_report.cut;
        log(tcvn("Cắt bớt cột ") + column + tcvn(" của ") + tcvn(utf8What) + tcvnWhich +
            tcvn(" cho vừa độ dài của cột"));
    }
    return true;
}

std::string Run::checkCommune() {
    auto found = m_target.Execute("Select XaID From Xa Where XaID = ?", {db::Variant(m_in.xaId)});
    if (!found) return "Không đọc được bảng Xa: " + reason(m_target.LastFailure(), found.error()) + ".";
    if (found->State() != db::adStateOpen || found->Eof())
        return "Xã " + std::to_string(m_in.xaId) + " không có trong bảng Xa của CSDL KoRAD.";
    return {};
}

std::string Run::checkSource() {
    std::string missing;
    const auto add = [&missing](const std::string& what) { missing += (missing.empty() ? "" : "; ") + what; };
    for (const SourceTable& table : kSourceTables) {
        auto rows = m_source.Execute("Select * From " + m_source.QuoteName(table.name) + " Where 0=1");
        if (!rows && m_source.LastFailure() == db::FailureKind::Busy) return {};  // held: one wait, not one per table
        if (!rows || rows->State() != db::adStateOpen) {
            if (!rows) logged("MoREN", rows.error());
            add(std::string("bảng ") + table.name);
            continue;
        }
        std::string columns;
        for (const char* column : table.columns)
            if (!rows->Fields().Item(column)) columns += (columns.empty() ? "" : ", ") + std::string(column);
        if (!columns.empty()) add(std::string("cột ") + columns + " của bảng " + table.name);
    }
    if (!missing.empty()) return "File nguồn không phải CSDL MoREN: thiếu " + missing + ".";
    return {};
}

// The commune's owners, registrations, land types, parcels and areas, read
// before anything is changed.
Status Run::readSource() {
    auto owners = SourceRows::read(
        m_source, "Select * from ChuSD inner join DM_ThonXom on ChuSD.ThonXom_id = DM_ThonXom.Thonxom_id");
    if (!owners) return owners.status();
    m_owners = std::move(owners).value();

    auto registrations =
        SourceRows::read(m_source,
                         "Select DKSD.*, DKSD_DSD.*, DotCap.*, DKSD.DKSD_ID As DKSD_ID, DKSD_DSD.Chusd_id As Chusd_id, "
                         "DKSD_DSD.CapTinh As CapTinh, DotCap.SoQD As SoQD, DotCap.NgayKy As NgayKy "
                         "From (DKSD Left Join DotCap On DKSD.DotCap = DotCap.DotCap_id) "
                         "Inner Join DKSD_DSD On DKSD.DKSD_ID = DKSD_DSD.DKSD_ID");
    if (!registrations) return registrations.status();
    m_registrations = std::move(registrations).value();
    for (size_t i = 0; i < m_registrations.size(); ++i)
        m_registrationsOfOwner.emplace(m_registrations.get(i, "Chusd_id").toDouble(), i);

    auto landTypes = SourceRows::read(
        m_source,
        "Select DKSD_LoaiDat.Dksd_id As Dksd_id, DM_LoaiDat.KHLoaiDat As KHLoaiDat, DKSD_LoaiDat.THoiHan As THoiHan "
        "From DKSD_LoaiDat Inner Join DM_LoaiDat On DKSD_LoaiDat.LoaiDat_ID = DM_LoaiDat.LoaiDat_ID");
    if (!landTypes) return landTypes.status();
    m_landTypes = std::move(landTypes).value();
    for (size_t i = 0; i < m_landTypes.size(); ++i) m_landTypeOf.emplace(m_landTypes.get(i, "Dksd_id").toDouble(), i);

    auto parcels = SourceRows::read(
        m_source,
        "Select ThuaDat.Thuadat_id As Thuadat_id, ThuaDat.SoThua As SoThua, ThuaDat.DienTich As DienTich, "
        "ThuaDat.Khuvuc As Khuvuc, ThuaDat.DiaDanh As DiaDanh, DM_TOBD.SoTo As SoTo "
        "From ThuaDat Inner Join DM_TOBD On ThuaDat.ToBD_ID = DM_TOBD.ToBD_ID");
    if (!parcels) return parcels.status();
    m_parcels = std::move(parcels).value();
    for (size_t i = 0; i < m_parcels.size(); ++i) m_parcelRowsOf.emplace(m_parcels.get(i, "Thuadat_id").toDouble(), i);

    auto areas = SourceRows::read(m_source, "Select Thuadat_id, DienTich From DKSD");
    if (!areas) return areas.status();
    for (size_t i = 0; i < areas->size(); ++i) {
        RegistrationAreas& of = m_areaOf[areas->get(i, "Thuadat_id").toDouble()];
        const db::Variant& area = areas->get(i, "DienTich");
        ++of.count;
        if (IsBlankValue(area)) continue;  // no area: adds nothing
        const NumberReading read = ReadValOf(area);
        if (!read) {
            if (of.fault == NumberFault::None) of.fault = read.fault;
            continue;
        }
        of.total += read.number;
        // A sum past the range of a number is no number, as its values would be.
        if (!std::isfinite(of.total) && of.fault == NumberFault::None) of.fault = NumberFault::PastRange;
    }
    return Status::success();
}

// The target's catalogues and the tables the run writes, read before anything is changed.
Status Run::openTarget() {
    const auto table = [this](std::map<std::string, int32_t>& into, std::string_view statement, const char* key,
                              const char* id) -> Status {
        db::Recordset rs;
        if (Status opened = rs.Open(statement, m_target, db::adOpenStatic, db::adLockReadOnly); !opened) return opened;
        for (; rs.State() == db::adStateOpen && !rs.Eof(); (void)rs.MoveNext()) {
            const db::Variant name = rs.Fields().Item(key)->Value().value();
            if (name.isNull()) continue;
            const auto value = ToInt32(RoundHalfEven(rs.Fields().Item(id)->Value().value().toDouble()));
            into.emplace(std::string(TrimBlanks(name.toString())), value.value_or(0));
        }
        return Status::success();
    };
    if (Status s = table(m_ownerTypes, "Select KyHieu, DTSDID From DTSD2003", "KyHieu", "DTSDID"); !s) return s;
    if (Status s = table(m_purposes, "Select KhMDSD, MDSDID From MDSD2003", "KhMDSD", "MDSDID"); !s) return s;
    if (Status s =
            table(m_batches, "Select MaDot, DotCapGCNID From DotCapGCN Order By DotCapGCNID", "MaDot", "DotCapGCNID");
        !s)
        return s;
    const std::pair<TableWriter*, const char*> writers[] = {
        {&m_chuDat, "ChuDat"}, {&m_dotCapGCN, "DotCapGCN"}, {&m_giayCN, "GiayCN"}, {&m_diaDanh, "DiaDanh"},
        {&m_thua, "Thua"},     {&m_dksdDat, "DKSDDat"},     {&m_daMDSD, "DaMDSD"},
    };
    for (auto [writer, name] : writers)
        if (Status opened = writer->open(m_target, name); !opened) return opened;
    return Status::success();
}

Status Run::removeCommune() {
    if (Status begun = m_target.BeginTrans(); !begun)
        return Status::failure(reason(m_target.LastFailure(), begun.error()));
    for (const std::string& statement : m_variant.removals()) {
        if (auto done = m_target.Execute(statement, {db::Variant(m_in.xaId)}); !done) {
            const db::FailureKind kind = m_target.LastFailure();
            m_target.RollbackTrans();
            return Status::failure(reason(kind, done.error()));
        }
    }
    if (Status linked = m_variant.afterRemoval(m_target); !linked) {
        const db::FailureKind kind = m_target.LastFailure();
        m_target.RollbackTrans();
        return Status::failure(reason(kind, linked.error()));
    }
    if (Status committed = m_target.CommitTrans(); !committed) {
        const db::FailureKind kind = m_target.LastFailure();
        m_target.RollbackTrans();
        return Status::failure(reason(kind, committed.error()));
    }
    return Status::success();
}

Status Run::seedCounters() {
    const std::pair<const char*, int32_t*> seeds[] = {
        {"ChuDat", &m_ids.chuDat}, {"DKSDDat", &m_ids.dksdDat},     {"DaMDSD", &m_ids.daMDSD},
        {"GiayCN", &m_ids.giayCN}, {"DotCapGCN", &m_ids.dotCapGCN}, {"DiaDanh", &m_ids.diaDanh},
    };
    for (auto [table, counter] : seeds) {
        auto seed = GetNewID(table, m_target);
        if (!seed) return Status::failure(reason(m_target.LastFailure(), seed.error()));
        *counter = seed.value();
    }
    return Status::success();
}

// What the target holds of the commune after the removal: place names,
// parcel keys and organisations (owner type other than 1, merged by name), and
// the parcel keys of other communes that this commune's keys could meet.
Status Run::loadCommune() {
    const db::Params commune = {db::Variant(m_in.xaId)};
    const auto lookup = [this](std::map<std::string, int32_t>& into, std::string_view statement,
                               const db::Params& params) -> Status {
        auto rows = m_target.Execute(statement, params);
        if (!rows) return rows.status();
        for (; rows->State() == db::adStateOpen && !rows->Eof(); (void)rows->MoveNext()) {
            const db::Variant name = rows->Fields().Item(size_t{0})->Value().value();
            if (name.isNull()) continue;
            into.emplace(name.toString(), ToInt32(rows->Fields().Item(size_t{1})->Value()->toDouble()).value_or(0));
        }
        return Status::success();
    };
    if (Status s = lookup(m_places, "Select TenDD, DiaDanhID From DiaDanh Where XaID = ? Order By DiaDanhID", commune);
        !s)
        return s;
    if (Status s = m_organisations.Load(m_in.xaId, m_target); !s) return s;
    const auto keys = [this](std::unordered_set<int32_t>& into, std::string_view statement,
                             const db::Params& params) -> Status {
        auto rows = m_target.Execute(statement, params);
        if (!rows) return rows.status();
        for (; rows->State() == db::adStateOpen && !rows->Eof(); (void)rows->MoveNext())
            into.insert(ToInt32(rows->Fields().Item(size_t{0})->Value().value().toDouble()).value_or(0));
        return Status::success();
    };
    std::unordered_set<int32_t> kept;
    if (Status s = keys(kept, "Select ThuaID From Thua Where XaID = ?", commune); !s) return s;
    // Rows the removal left: made by no parcel of this run.
    for (int32_t key : kept) m_keys.emplace(key, -1);
    // Keys of sheets 0 to 999 of every commune whose identifier ends in the same two digits.
    const double base = static_cast<double>(m_in.xaId % 100) * 10'000'000;
    return keys(m_otherKeys, "Select ThuaID From Thua Where ThuaID >= ? And ThuaID < ? And Not (XaID = ?)",
                {db::Variant(base), db::Variant(base + 10'000'000), db::Variant(m_in.xaId)});
}

// Every sheet's highest parcel number, kept per sheet number (the number a
// parcel key uses), so that sheets written "5" and "05" share one maximum;
// stored into DM_TOBD.ThuaMax of the source. Only numbers whose key is in
// place count: a number the run gives up must not push the sheet's
// renumbered parcels out of their place with it.
void Run::prepareSheets() {
    auto added = m_source.Execute("alter table DM_TOBD add column ThuaMax Long Null");
    // A source that cannot be written is said once, not once for each sheet.
    if (!added && sourceHeld(added.error())) {
        // the column may be missing: nothing more is written to the source
    } else if (m_source.ReadOnly() || (!added && m_source.LastFailure() == db::FailureKind::Unwritable)) {
        m_sourceReadOnly = true;
        if (!added) logged("MoREN", added.error());
        skip("bước ghi số thửa lớn nhất của các tờ bản đồ: ",
             tcvn("CSDL MoREN chỉ đọc, cột ThuaMax của nó không được ghi"));
    }
    auto sheets = SourceRows::read(m_source, "Select ToBD_ID, SoTo From DM_TOBD");
    if (!sheets) {
        skip("bước tính số thửa lớn nhất của tờ bản đồ: ",
             tcvn(reason(m_source.LastFailure(), sheets.error(), "MoREN")));
        return;
    }
    for (size_t i = 0; i < sheets->size(); ++i) {
        const db::Variant& soTo = sheets->get(i, "SoTo");
        if (!soTo.isNull()) m_sheetMax.emplace(ValOf(soTo), 0);
    }
    for (size_t i = 0; i < m_parcels.size(); ++i) {
        const SourceRecord parcel(m_parcels, i);
        const db::Variant& soTo = parcel["SoTo"];
        const auto number = parcelNumber(text(parcel["SoThua"]));
        if (soTo.isNull() || !number || !ThuaIDInPlace(ValOf(soTo), *number)) continue;
        auto& kept = m_sheetMax[ValOf(soTo)];
        kept = std::max(kept, static_cast<int32_t>(*number));
    }
    auto inTarget = m_variant.targetSheetMaxima(m_target, m_in.xaId);
    if (!inTarget)
        skip("bước tính số thửa lớn nhất của tờ bản đồ: ", tcvn(reason(m_target.LastFailure(), inTarget.error())));
    beginSourceWrites();
    for (auto& [sheet, highest] : m_sheetMax) {
        if (inTarget) {
            if (auto known = inTarget->find(sheet); known != inTarget->end())
                highest = std::max(highest, ToInt32(RoundHalfEven(known->second)).value_or(0));
        }
        storeSheetMax(sheet, highest, NumberToText(sheet));
    }
    endSourceWrites();
}

void Run::storeSheetMax(double sheet, int32_t highest, const std::string& tcvnSheet) {
    if (m_sourceReadOnly) return;
    auto stored = m_source.Execute("Update DM_TOBD Set ThuaMax = ? Where Val(SoTo) = ?",
                                   {db::Variant(highest), db::Variant(sheet)});
    if (!stored && sourceHeld(stored.error())) return;
    if (!stored)
        skip("bước ghi số thửa lớn nhất của tờ ",
             tcvnSheet + ": " + tcvn(reason(m_source.LastFailure(), stored.error(), "MoREN")));
    else if (m_inSourceTransaction)
        m_sheetsStored.push_back(tcvnSheet);
}

void Run::beginSourceWrites() {
    if (!m_sourceTransactions || m_inSourceTransaction || m_sourceReadOnly) return;
    const Status begun = m_source.BeginTrans();
    m_inSourceTransaction = begun.ok();
    // Asked once: a source held by another program is not waited for again.
    m_sourceTransactions = m_inSourceTransaction;
    if (!begun) (void)sourceHeld(begun.error());
}

bool Run::sourceHeld(const std::string& error) {
    if (m_source.LastFailure() != db::FailureKind::Busy) return false;
    m_sourceReadOnly = true;
    logged("MoREN", error);
    skip("bước ghi số thửa lớn nhất của các tờ bản đồ: ",
         tcvn("CSDL MoREN đang bị chương trình khác khoá, cột ThuaMax của nó không được ghi"));
    return true;
}

void Run::endSourceWrites() {
    if (!m_inSourceTransaction) return;
    m_inSourceTransaction = false;
    // Every update is kept, whatever became of the target's rows, as when
    // each is written on its own.
    if (Status committed = m_source.CommitTrans(); !committed) {
        const std::string why = tcvn(reason(m_source.LastFailure(), committed.error(), "MoREN"));
        for (const std::string& sheet : m_sheetsStored) skip("bước ghi số thửa lớn nhất của tờ ", sheet + ": " + why);
    }
    m_sheetsStored.clear();
}

Status Run::writeBatch() {
    const auto failure = [this](const Status& status) {
        m_writeFailure = m_target.LastFailure();
        m_target.RollbackTrans();
        for (TableWriter* table : {&m_chuDat, &m_dotCapGCN, &m_giayCN, &m_diaDanh, &m_thua, &m_dksdDat, &m_daMDSD})
            table->discard();
        return Status::failure(reason(m_writeFailure, status.error()));
    };
    if (Status begun = m_target.BeginTrans(); !begun) return failure(begun);
    for (TableWriter* table : {&m_chuDat, &m_dotCapGCN, &m_giayCN, &m_diaDanh, &m_thua, &m_dksdDat, &m_daMDSD})
        if (Status written = table->flush(m_target); !written) return failure(written);
    if (Status committed = m_target.CommitTrans(); !committed) return failure(committed);
    m_writeFailure = db::FailureKind::None;
    return Status::success();
}

ConversionReport Run::go() {
    if (m_source.State() != db::adStateOpen) return refused("Chưa mở file dữ liệu MoREN.");
    if (m_target.State() != db::adStateOpen) return refused("Chưa mở file dữ liệu KoRAD.");
    if (m_in.xaId == 0) return refused("Chưa chọn xã.");
    InitTcvnTable();
    // Nothing is changed until the commune, the source and the target have been read.
    if (std::string unknown = checkCommune(); !unknown.empty()) return refused(unknown);
    {
        // The source is read before anything is changed, waiting for another
        // program that holds it as an opening waits, then naming it held
        // (never as a file that is not a MoREN database).
        struct OpeningWait {
            db::Connection& source;
            const int timeout = source.CommandTimeout();
            ~OpeningWait() { source.setCommandTimeout(timeout); }
        } const wait{m_source};
        m_source.setCommandTimeout(db::kOpenWaitSeconds);
        std::string missing = checkSource();
        if (m_source.LastFailure() == db::FailureKind::Busy) return sourceHeld();
        if (!missing.empty()) return refused(missing);
        if (Status read = readSource(); !read)
            return m_source.LastFailure() == db::FailureKind::Busy
                       ? sourceHeld()
                       : refused("Không đọc được CSDL MoREN: " + reason(m_source.LastFailure(), read.error(), "MoREN") +
                                 ".");
    }
    if (m_owners.size() == 0) return refused("CSDL MoREN không có chủ sử dụng nào.");
    if (Status opened = openTarget(); !opened)
        return refused("Không đọc được dữ liệu của xã: " + reason(m_target.LastFailure(), opened.error()) + ".");

    if (Status removed = removeCommune(); !removed)
        return failed("Không xoá được dữ liệu cũ của xã: " + removed.error(), "Dữ liệu của xã không bị thay đổi.");
    const std::string removedOnly = "Đã xoá dữ liệu cũ của xã; chưa chuyển được dữ liệu nào.";
    if (Status seeded = seedCounters(); !seeded) return failed(seeded.error(), removedOnly);
    if (Status loaded = loadCommune(); !loaded)
        return failed(reason(m_target.LastFailure(), loaded.error()), removedOnly);
    prepareSheets();

    if (m_progress.start) m_progress.start(static_cast<int>(m_owners.size()));
    for (size_t start = 0; start < m_owners.size(); start += kOwnersPerCommit) {
        const size_t end = std::min(m_owners.size(), start + kOwnersPerCommit);
        beginSourceWrites();
        const Mark before = mark();
        for (size_t row = start; row < end; ++row) {
            convertOwner(row);
            if (m_progress.step) m_progress.step();
        }
        if (Status written = writeBatch(); !written) {
            // Rows the target refuses: the batch again, one owner at a time, so
            // that a refused row costs only its own owner. A target that can no
            // longer be written ends the run with what it holds.
            undoTo(before);
            if (targetGone(m_writeFailure)) return failed(written.error(), convertedOwners(start));
            for (size_t row = start; row < end; ++row) {
                const Mark owner = mark();
                convertOwner(row);
                if (written = writeBatch(); !written) {
                    undoTo(owner);
                    if (targetGone(m_writeFailure)) return failed(written.error(), convertedOwners(row));
                    skip("chủ sử dụng ", text(SourceRecord(m_owners, row)["TenChu"]) + ": " + tcvn(written.error()));
                }
            }
        }
        endSourceWrites();
    }
    m_report.outcome = ConversionReport::Outcome::Completed;
    m_report.technical = m_technical;
    finishLog();
    return m_report;
}

void Run::convertOwner(size_t row) {
    const SourceRecord owner(m_owners, row);
    const std::string who = text(owner["TenChu"]);
    OwnerValues v;
    std::string name = ProperCaseTcvn(who);
    const std::string spouse = ProperCaseTcvn(text(owner["TenVo"]));
    if (const db::Variant& sex = owner["GioiTinh"]; !sex.isNull()) {
        const double code = m_variant.ownerNumber(text(sex));
        if (code == 1)
            v.GioiTinh = 1;
        else if (code == 2)
            v.GioiTinh = 0;
        else
            skip("giới tính ", text(sex) + tcvn(" của chủ sử dụng ") + who + tcvn(": không phải 1 hay 2"));
    }
    const auto type = m_ownerTypes.find(text(owner["doituong"]));
    v.DTSD2003ID = type == m_ownerTypes.end() ? 0 : type->second;
    if (v.DTSD2003ID == 1)
        SplitHoTen(name, v.HoDem, v.Ten);
    else
        v.HoDem = name;
    // A number past its column is not written, and said so.
    const auto year = [&](const char* column, std::string_view utf8What) -> int16_t {
        const std::string value = text(owner[column]);
        const auto whole = ToInt16(RoundHalfEven(m_variant.ownerNumber(value)));
        if (whole) return *whole;
        skip(utf8What, value + tcvn(" của chủ sử dụng ") + who + tcvn(": vượt giới hạn của cột ") + column);
        return 0;
    };
    const std::string separator(TrimBlanks(m_in.separator));
    const double canhan = owner["Canhan"].isNull() ? -1 : m_variant.ownerNumber(text(owner["Canhan"]));
    v.NamSinh = year("NamSinh", "năm sinh ");
    v.SoCMND = text(owner["SoCM"]);
    v.NgayCap = NormaliseDate(text(owner["NgayCap"]));
    v.NoiCap = text(owner["NoiCap"]);
    v.DiaChi = m_variant.ownerAddress(owner, separator);
    v.HGD = !spouse.empty() || canhan == 2 ? 1 : 0;
    v.SoDKHK = text(owner["SoHK"]);
    v.HoTen2 = spouse;
    v.NamSinh2 = year("namsinhvo", "năm sinh của vợ/chồng ");
    v.SoCMND2 = text(owner["Socmvo"]);
    v.NgayCap2 = NormaliseDate(text(owner["Ngaycapvo"]));
    v.NoiCap2 = text(owner["Noicapvo"]);
    v.DiaChi2 = CutAddress(text(owner["Diachivo"]), separator);
    const double managed = m_variant.managementNumber(owner);
    v.SoQuanLy = ToInt32(RoundHalfEven(managed));
    if (!v.SoQuanLy)
        skip("số quản lý ",
             NumberToText(managed) + tcvn(" của chủ sử dụng ") + who + tcvn(": vượt giới hạn của cột SoQuanLy"));
    v.Xom = v.Xom2 = trimmed(owner["Ten"]);
    v.SHChung = canhan == 3 ? 1 : 0;

    // Organisations of one name share one row in the commune; persons and
    // households never do.
    int32_t ownerId = 0;
    if (const auto merged = m_organisations.MergeOf(v)) {
        ownerId = *merged;
    } else {
        ownerId = m_ids.chuDat + 1;
        // Its registrations are not converted without it: they would have no owner to point at.
        if (!write(m_chuDat, OwnerColumns(ownerId, m_in.xaId, v), "chủ sử dụng ", who)) return;
        m_ids.chuDat = ownerId;
        ++m_report.owners;
        if (m_organisations.Add(v, ownerId)) m_undo.push_back([this, name = v.HoDem] { m_organisations.Remove(name); });
    }
    // A registration the source links to the owner twice is converted once.
    std::unordered_set<double> linked;
    const auto [first, last] = m_registrationsOfOwner.equal_range(owner["Chusd_id"].toDouble());
    for (auto it = first; it != last; ++it) {
        const db::Variant& dksdId = m_registrations.get(it->second, "DKSD_ID");
        if (!linked.insert(dksdId.toDouble()).second) {
            skip("liên kết trùng của chủ sử dụng ",
                 who + tcvn(" với đăng ký ") + text(dksdId) + tcvn(": đã chuyển một lần"));
            continue;
        }
        convertRegistration(it->second, ownerId, v.DTSD2003ID);
    }
}

// The registration's certificate, made once per registration: owners who hold
// it jointly share it.
std::optional<int32_t> Run::certificateOf(const SourceRecord& registration) {
    const std::string serial = trimmed(registration["SoSerial"]);
    if (serial.empty()) return std::nullopt;
    const double dksdId = registration["DKSD_ID"].toDouble();
    if (auto made = m_certificateOf.find(dksdId); made != m_certificateOf.end()) return made->second;

    int32_t batchId = 0;
    const double batch = ValOf(registration["DotCap_id"]);
    if (batch != 0 && batch != 1) {
        const std::string code = m_variant.batchCode(registration);
        if (auto known = m_batches.find(code); known != m_batches.end()) {
            batchId = known->second;
        } else {
            const int32_t id = m_ids.dotCapGCN + 1;
            std::vector<NamedValue> columns = {{"DotCapGCNID", id}};
            for (auto& column : m_variant.batchColumns(registration)) columns.push_back(std::move(column));
            if (write(m_dotCapGCN, std::move(columns), "đợt cấp giấy ", code)) {
                m_ids.dotCapGCN = id;
                remember(m_batches, code, id);
                batchId = id;
                ++m_report.batches;
            }
        }
    }
    const int32_t id = m_ids.giayCN + 1;
    std::vector<NamedValue> columns = {{"GiayCNID", id}, {"XaID", m_in.xaId}};
    if (batchId > 0) columns.push_back({"DotCapGCNID", batchId});
    columns.insert(columns.end(), {{"SHGiayCN", m_variant.certificateSerial(serial)},
                                   {"SoVaoSo", ValOf(registration["SoVaoSo"])},
                                   {"NgayVS", m_variant.certificateDate(registration)},
                                   {"CCPL", registration["SoQD"]},
                                   {"DVCap", isTrue(registration["CapTinh"]) ? 1 : 2}});
    if (!write(m_giayCN, std::move(columns), "giấy chứng nhận ", serial)) return std::nullopt;
    m_ids.giayCN = id;
    ++m_report.certificates;
    remember(m_certificateOf, dksdId, id);
    return id;
}

void Run::convertRegistration(size_t row, int32_t ownerId, int32_t ownerType) {
    const SourceRecord registration(m_registrations, row);
    const std::optional<int32_t> certificate = certificateOf(registration);

    // The purpose and term of the registration's first land type; a purpose
    // that cannot be found is never taken from another registration.
    db::Variant purpose = m_variant.unknownPurpose();
    std::string term;
    if (auto lt = m_landTypeOf.find(registration["Dksd_id"].toDouble()); lt != m_landTypeOf.end()) {
        const SourceRecord landType(m_landTypes, lt->second);
        if (auto found = m_purposes.find(trimmed(landType["KHLoaiDat"])); found != m_purposes.end()) {
            purpose = found->second;
            term = text(landType["THoiHan"]);
        }
    }
    const auto [first, last] = m_parcelRowsOf.equal_range(registration["Thuadat_id"].toDouble());
    for (auto it = first; it != last; ++it)
        convertParcel(it->second, registration, ownerId, ownerType, certificate, purpose, term);
}

void Run::convertParcel(size_t parcelRow, const SourceRecord& registration, int32_t ownerId, int32_t ownerType,
                        std::optional<int32_t> certificate, const db::Variant& purpose, const std::string& term) {
    const SourceRecord parcel(m_parcels, parcelRow);
    const double parcelId = parcel["Thuadat_id"].toDouble();
    const std::string soThua = text(parcel["SoThua"]);
    const db::Variant& soTo = parcel["SoTo"];
    const std::string where = soThua + "(" + text(soTo) + ")";
    if (m_refusedParcels.count(parcelId)) return;  // given up, and logged, at its first registration
    const auto refuse = [&](const char* utf8Why) {
        remember(m_refusedParcels, parcelId);
        skip("thửa ", where + tcvn(utf8Why));
    };
    if (soTo.isNull()) return refuse(": không có số tờ bản đồ");
    // A sheet that is no number ("12x", "nan") has no key: never sheet 0 or
    // the number it begins with. One past the range ("1e400", an infinity
    // the source keeps) is out of place below.
    const NumberReading sheetRead = ReadValOf(soTo);
    if (sheetRead.fault == NumberFault::NotANumber) return refuse(": số tờ bản đồ không phải là số");
    const double sheet = sheetRead ? sheetRead.number : std::numeric_limits<double>::infinity();
    // A key is 10,000 whole parcels to a whole sheet and 1,000 sheets to a
    // commune: any other number would take another parcel's or another
    // commune's key.
    if (const char* why = outOfPlace(ThuaIDPlace(sheet, 0))) return refuse(why);

    // The parcel number; a number that is not numeric takes its sheet's next
    // free number, once per parcel.
    int32_t number = 0;
    std::string kept;
    bool renumbered = false;
    if (const auto read = parcelNumber(parcel["SoThua"])) {
        if (const char* why = outOfPlace(ThuaIDPlace(sheet, *read))) return refuse(why);
        number = static_cast<int32_t>(*read);
    } else if (auto done = m_renumbered.find(parcelId); done != m_renumbered.end()) {
        number = done->second;
        kept = soThua;
    } else {
        const int32_t highest = m_sheetMax[sheet];
        const auto next = ToInt32(double(highest) + 1);
        if (next && !ThuaIDInPlace(sheet, *next)) {
            remember(m_refusedParcels, parcelId);
            skip("thửa ", where + tcvn(": số thửa mới ") + std::to_string(*next) + tcvn(" ngoài khoảng 0 đến 9999"));
            return;
        }
        std::optional<int32_t> nextKey;
        if (next)
            if (auto k = ThuaID(m_in.xaId, sheet, *next)) nextKey = k.value();
        if (!nextKey) return refuse(": mã thửa vượt giới hạn");
        if (m_keys.count(nextKey.value()) || m_otherKeys.count(nextKey.value())) {
            // A new number must never land on a parcel that exists already.
            remember(m_refusedParcels, parcelId);
            skip("thửa ", where + tcvn(": mã thửa ") + std::to_string(nextKey.value()) + tcvn(" đã có thửa khác"));
            return;
        }
        number = *next;
        m_sheetMax[sheet] = number;
        m_undo.push_back([this, sheet, highest] { m_sheetMax[sheet] = highest; });
        kept = soThua;
        renumbered = true;
        remember(m_renumbered, parcelId, number);
        storeSheetMax(sheet, number, text(soTo));
    }
    const auto key = ThuaID(m_in.xaId, sheet, number);
    if (!key) return refuse(": mã thửa vượt giới hạn");
    if (m_otherKeys.count(key.value())) {
        remember(m_refusedParcels, parcelId);
        skip("thửa ", where + tcvn(": mã thửa ") + std::to_string(key.value()) + tcvn(" đã có thửa của xã khác"));
        return;
    }

    int32_t placeId = 0;
    if (const std::string place = trimmed(parcel["DiaDanh"]); !place.empty()) {
        if (auto known = m_places.find(place); known != m_places.end()) {
            placeId = known->second;
        } else {
            const int32_t id = m_ids.diaDanh + 1;
            if (write(m_diaDanh, {{"DiaDanhID", id}, {"TenDD", place}, {"XaID", m_in.xaId}}, "địa danh ", place)) {
                m_ids.diaDanh = id;
                remember(m_places, place, id);
                placeId = id;
                ++m_report.places;
            }
        }
    }

    if (auto made = m_keys.find(key.value()); made != m_keys.end() && made->second != parcelId) {
        // Another source parcel of the same sheet and number: its registrations
        // go to the parcel written first, whose area stands; its own is said once.
        if (!m_duplicateParcels.count(parcelId)) {
            remember(m_duplicateParcels, parcelId);
            skip("diện tích ", FormatValOf(parcel["DienTich"], "0.00") + tcvn(" của thửa ") + where +
                                   tcvn(": trùng số tờ và số thửa với thửa đã chuyển, đăng ký gắn vào thửa đó"));
        }
    }
    if (!m_keys.count(key.value())) {
        std::vector<NamedValue> columns = {{"ThuaID", key.value()}};
        if (placeId > 0) columns.push_back({"DiaDanhID", placeId});
        columns.insert(columns.end(), {{"SHBanDo", soTo, true}, {"SHThua", number}});
        // A parcel without an area of its own takes the total of its registrations;
        // so does one whose area is past the range of a number, said once.
        // A total without a number is not written, and said; the parcel is.
        const db::Variant& area = parcel["DienTich"];
        const NumberReading own = ReadValOf(area);
        if (!own && !IsBlankValue(area))
            skip("diện tích ", text(area) + tcvn(" của thửa ") + where + ": " + tcvn(NumberFaultReason(own.fault)));
        if (own && own.number != 0) {
            columns.push_back({"DienTich", FormatValOf(area, "0.00"), true});
        } else if (auto total = m_areaOf.find(parcelId); total != m_areaOf.end() && total->second.count > 0) {
            if (total->second.fault == NumberFault::None)
                columns.push_back({"DienTich", FormatNumber(total->second.total, "0.00"), true});
            else
                skip("diện tích của thửa ",
                     where + tcvn(": tổng diện tích các đăng ký ") + tcvn(NumberFaultReason(total->second.fault)));
        } else {
            skip("diện tích của thửa ", where + tcvn(": thửa và các đăng ký của thửa không có diện tích"));
        }
        if (!purpose.isNull()) columns.push_back({"MDSD2003", purpose});
        columns.insert(columns.end(),
                       {{"DTSD2003", ownerType},
                        {"XaID", m_in.xaId},
                        {"SHTHUA_TAM", kept},
                        {"KhuDanCu", ValOf(parcel["Khuvuc"]) == 1 && !parcel["Khuvuc"].isNull() ? 1 : 0}});
        // Its registrations would point at a parcel that is not this one.
        if (!write(m_thua, std::move(columns), "thửa ", where)) return remember(m_refusedParcels, parcelId);
        remember(m_keys, key.value(), parcelId);
        ++m_report.parcels;
    }
    if (renumbered)
        log(tcvn("Thửa ") + soThua + "(" + text(soTo) + tcvn(") đã chuyển thành thửa ") + std::to_string(number) + "(" +
            text(soTo) + ").");

    const int32_t registrationId = m_ids.dksdDat + 1;
    std::vector<NamedValue> columns = {{"DKSDDatID", registrationId}, {"ChuDatID", ownerId}, {"ThuaID", key.value()}};
    if (certificate) columns.push_back({"GiayCNID", *certificate});
    columns.insert(columns.end(), {{"DaDK", 1},
                                   {"DuDieuKien", certificate ? 1 : 0},
                                   {"ShPhu", m_variant.subParcel(registration)},
                                   {"RangBuocSD", text(registration["Ghichu"])}});
    if (!write(m_dksdDat, std::move(columns), "đăng ký sử dụng của thửa ", where)) return;
    m_ids.dksdDat = registrationId;
    ++m_report.registrations;

    const int32_t landUseId = m_ids.daMDSD + 1;
    std::vector<NamedValue> use = {{"DaMDSDID", landUseId}, {"DKSDDatID", registrationId}};
    const std::string registrationOf = text(registration["DKSD_ID"]) + tcvn(" (thửa ") + where + ")";
    // The registration's areas: a Null one, or one past the range of a number,
    // is not written, and said so.
    const auto area = [&](const char* column, const char* into, std::string_view utf8What) {
        const db::Variant& value = registration[column];
        const NumberReading read = ReadValOf(value);
        if (value.isNull())
            skip(utf8What, registrationOf + tcvn(": không có giá trị"));
        else if (!read && !IsBlankValue(value))
            skip(utf8What,
                 registrationOf + tcvn(": giá trị ") + text(value) + " " + tcvn(NumberFaultReason(read.fault)));
        else
            use.push_back({into, FormatValOf(value, "0.00"), true});
    };
    area("DienTich", "DTRieng", "diện tích riêng của đăng ký ");
    area("DTChung", "DTChung", "diện tích chung của đăng ký ");
    if (!purpose.isNull()) use.push_back({"MDSD2003", purpose});
    use.insert(use.end(), {{"NguonGoc", registration["NguonGoc"].isNull() ? db::Variant("") : registration["NguonGoc"]},
                           {"ThoiHanDaMDSD", std::string(TrimBlanks(term))}});
    if (m_variant.linksLandUseToCertificate() && certificate) use.push_back({"GiayCNID", *certificate});
    if (!write(m_daMDSD, std::move(use), "mục đích sử dụng của thửa ", where)) return;
    m_ids.daMDSD = landUseId;
    ++m_report.landUses;
}

}  // namespace

ConversionReport ConvertCommune(const ConversionInput& input, KoradTarget& target, const ConversionProgress& progress) {
    return Run(input, target, progress).go();
}

}  // namespace land::conversion
