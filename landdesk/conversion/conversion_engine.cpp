#include "landdesk/conversion/conversion_engine.h"

#include <map>
#include <optional>
#include <unordered_set>

#include "common/parcel_key.h"
#include "common/tcvn.h"
#include "common/values.h"
#include "common/db/recordset.h"

namespace land::conversion {

// ---- SourceRows

Result<SourceRows> SourceRows::read(db::Connection& connection, std::string_view statement) {
    db::Recordset rs;
    if (Status opened = rs.Open(statement, connection); !opened) return opened;
    SourceRows rows;
    const size_t count = rs.Fields().Count();
    std::vector<db::Field> fields;
    for (size_t i = 0; i < count; ++i) {
        auto field = rs.Fields().Item(i).value();
        // A later column of the same name wins: the named columns after "T.*".
        rows.m_index[AsciiUpper(field.Name())] = i;
        fields.push_back(field);
    }
    for (; rs.State() == db::adStateOpen && !rs.Eof(); (void)rs.MoveNext()) {
        std::vector<db::Variant> row;
        row.reserve(count);
        for (const auto& field : fields) {
            auto value = field.Value();
            if (!value) return value.status();
            row.push_back(std::move(value).value());
        }
        rows.m_rows.push_back(std::move(row));
    }
    return rows;
}

const db::Variant& SourceRows::get(size_t row, std::string_view column) const {
    static const db::Variant null;
    const auto it = m_index.find(AsciiUpper(column));
    return it == m_index.end() ? null : m_rows[row][it->second];
}

// ---- KoradTarget

Status KoradTarget::begin(db::Connection& target) { return target.Execute("BEGIN").status(); }
Status KoradTarget::commit(db::Connection& target) { return target.Execute("COMMIT").status(); }
void KoradTarget::rollback(db::Connection& target) { (void)target.Execute("ROLLBACK"); }
Status KoradTarget::savepoint(db::Connection& target) { return target.Execute("SAVEPOINT owner").status(); }
Status KoradTarget::release(db::Connection& target) { return target.Execute("RELEASE SAVEPOINT owner").status(); }
void KoradTarget::rollbackToSavepoint(db::Connection& target) {
    (void)target.Execute("ROLLBACK TO SAVEPOINT owner");
    (void)target.Execute("RELEASE SAVEPOINT owner");
}
Result<double> KoradTarget::targetSheetMaximum(db::Connection&, int32_t, double) { return 0.0; }
Status KoradTarget::afterOwner(db::Connection&) { return Status::success(); }
bool KoradTarget::connectionLost(db::Connection&) { return false; }

double KoradTarget::ownerNumber(std::string_view text) const { return Val(text); }

namespace {

// A source value as text: Null gives the empty text, numbers their usual text.
std::string text(const db::Variant& value) { return value.toString(); }
std::string trimmed(const db::Variant& value) { return std::string(TrimBlanks(value.toString())); }

}  // namespace

// ---- AccessTarget

std::string AccessTarget::ownerAddress(const SourceRecord&, std::string_view) const { return std::string(); }

int32_t AccessTarget::managementNumber(const SourceRecord& owner) const {
    return ToInt32(RoundHalfEven(Val(text(owner["Chusd_id"])))).value_or(0);
}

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
    const std::string value = text(registration["Sothuaphu"]);
    return Val(value) != 0 ? value : std::string("0");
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

// The removal of a commune's rows, children before parents.
const char* const kRemovals[] = {
    "DELETE FROM TSKhac WHERE ThuaID IN (SELECT ThuaID FROM Thua WHERE XaID = ?)",
    "DELETE FROM CanHo WHERE NhaID IN (SELECT NhaID FROM Nha WHERE ThuaID IN (SELECT ThuaID FROM Thua WHERE XaID = ?))",
    "DELETE FROM Nha WHERE ThuaID IN (SELECT ThuaID FROM Thua WHERE XaID = ?)",
    "DELETE FROM DaMDSD WHERE DKSDDatID IN (SELECT DKSDDatID FROM DKSDDat WHERE ThuaID IN "
    "(SELECT ThuaID FROM Thua WHERE XaID = ?))",
    "DELETE FROM DKSDDat WHERE ThuaID IN (SELECT ThuaID FROM Thua WHERE XaID = ?)",
    "DELETE FROM DiaDanh WHERE XaID = ?",
    "DELETE FROM Thua WHERE XaID = ?",
    "DELETE FROM ChuDat WHERE XaThuaID = ?",
    "DELETE FROM GiayCN WHERE XaID = ?",
};

// Owners converted between two commits of the target.
constexpr size_t kOwnersPerCommit = 250;

struct Counters {
    int32_t chuDat = 0, dksdDat = 0, daMDSD = 0, giayCN = 0, dotCapGCN = 0, diaDanh = 0;
};

class Run {
public:
    Run(const ConversionInput& input, KoradTarget& target, const ConversionProgress& progress)
        : m_in(input), m_source(*input.source), m_target(*input.target), m_variant(target), m_progress(progress) {}

    ConversionReport go();

private:
    Status removeCommune();
    Status seedCounters();
    void prepareSheets();
    Status readSource();
    Status openTarget();
    void convertOwner(size_t row);
    void convertRegistration(size_t row, int32_t ownerId, int32_t ownerType);
    void convertParcel(size_t parcelRow, const SourceRecord& registration, int32_t ownerId, int32_t ownerType,
                       std::optional<int32_t> certificate, const db::Variant& purpose, const std::string& term);
    std::optional<int32_t> certificateOf(const SourceRecord& registration);

    void log(std::string line) { m_lines.push_back(std::move(line)); }
    void skip(std::string_view utf8What, const std::string& tcvnDetail = {}) {
        ++m_report.skipped;
        log(tcvn("Bỏ qua ") + tcvn(utf8What) + tcvnDetail);
    }
    ConversionReport failed(std::string error, std::string done) {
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
    Counters m_ids;

    // Source rows, read once.
    SourceRows m_owners, m_registrations, m_landTypes, m_parcels;
    std::multimap<double, size_t> m_registrationsOfOwner;   // Chusd_id -> registration rows
    std::map<double, size_t> m_landTypeOf;                  // Dksd_id -> its first land-type row
    std::multimap<double, size_t> m_parcelRowsOf;           // Thuadat_id -> parcel rows
    std::map<double, std::pair<double, int>> m_areaOf;      // Thuadat_id -> total and count of registrations
    std::map<double, int32_t> m_sheetMax;                   // sheet number -> highest parcel number used
    // Target catalogues and the commune's rows, kept as the run writes them.
    std::map<std::string, int32_t> m_ownerTypes, m_purposes, m_batches, m_places;
    std::unordered_set<int32_t> m_keys;
    std::map<double, int32_t> m_certificateOf;              // Dksd_id -> its certificate in this run
    std::map<double, int32_t> m_renumbered;                 // Thuadat_id -> its new number
    std::unordered_set<double> m_refusedParcels;            // Thuadat_id of parcels given up
    RowAppender m_chuDat, m_thua, m_dksdDat, m_daMDSD, m_dotCapGCN, m_diaDanh, m_giayCN;
};

void Run::finishLog() {
    if (m_report.skipped > 0) log(tcvn("Số bước bị bỏ qua: ") + std::to_string(m_report.skipped));
    std::string joined;
    for (const auto& line : m_lines) {
        if (!joined.empty()) joined += "\r\n";
        joined += line;
    }
    m_report.log = std::move(joined);
}

Status Run::removeCommune() {
    if (Status begun = m_variant.begin(m_target); !begun) return begun;
    for (const char* statement : kRemovals) {
        if (auto done = m_target.Execute(statement, {db::Variant(m_in.xaId)}); !done) {
            m_variant.rollback(m_target);
            return done.status();
        }
    }
    if (Status committed = m_variant.commit(m_target); !committed) {
        m_variant.rollback(m_target);
        return committed;
    }
    return Status::success();
}

Status Run::seedCounters() {
    const std::pair<const char*, int32_t*> seeds[] = {
        {"ChuDat", &m_ids.chuDat},   {"DKSDDat", &m_ids.dksdDat},     {"DaMDSD", &m_ids.daMDSD},
        {"GiayCN", &m_ids.giayCN},   {"DotCapGCN", &m_ids.dotCapGCN}, {"DiaDanh", &m_ids.diaDanh},
    };
    for (auto [table, counter] : seeds) {
        auto seed = GetNewID(table, m_target);
        if (!seed) return seed.status();
        *counter = seed.value();
    }
    return Status::success();
}

// Every sheet's highest numeric parcel number, kept per sheet number (the
// number a parcel key uses), so that sheets written "5" and "05" share one
// maximum; stored into DM_TOBD.ThuaMax of the source.
void Run::prepareSheets() {
    (void)m_source.Execute("alter table DM_TOBD add column ThuaMax Long Null");
    auto sheets = SourceRows::read(m_source, "Select ToBD_ID, SoTo From DM_TOBD");
    auto maxima = SourceRows::read(
        m_source,
        "Select DM_TOBD.SoTo As SoTo, Max(Val(ThuaDat.SoThua)) As ThuaMax From ThuaDat Inner Join DM_TOBD "
        "On ThuaDat.ToBD_ID = DM_TOBD.ToBD_ID Where IsNumeric(ThuaDat.SoThua) <> 0 Group By DM_TOBD.SoTo");
    if (!sheets || !maxima) {
        skip("bước tính số thửa lớn nhất của tờ bản đồ: ", (sheets ? maxima.status() : sheets.status()).error());
        return;
    }
    for (size_t i = 0; i < sheets->size(); ++i) {
        const db::Variant& soTo = sheets->get(i, "SoTo");
        if (!soTo.isNull()) m_sheetMax.emplace(Val(text(soTo)), 0);
    }
    for (size_t i = 0; i < maxima->size(); ++i) {
        const db::Variant& soTo = maxima->get(i, "SoTo");
        if (soTo.isNull()) continue;
        const int32_t highest = ToInt32(RoundHalfEven(maxima->get(i, "ThuaMax").toDouble())).value_or(0);
        auto& kept = m_sheetMax[Val(text(soTo))];
        kept = std::max(kept, highest);
    }
    for (auto& [sheet, highest] : m_sheetMax) {
        auto inTarget = m_variant.targetSheetMaximum(m_target, m_in.xaId, sheet);
        if (!inTarget) {
            skip("bước tính số thửa lớn nhất của tờ " + NumberToText(sheet) + ": ", inTarget.error());
            continue;
        }
        highest = std::max(highest, ToInt32(RoundHalfEven(inTarget.value())).value_or(0));
        if (auto stored = m_source.Execute("Update DM_TOBD Set ThuaMax = ? Where Val(SoTo) = ?",
                                           {db::Variant(highest), db::Variant(sheet)});
            !stored)
            skip("bước ghi số thửa lớn nhất của tờ " + NumberToText(sheet) + ": ", stored.error());
    }
}

Status Run::readSource() {
    auto owners = SourceRows::read(
        m_source, "Select * from ChuSD inner join DM_ThonXom on ChuSD.ThonXom_id = DM_ThonXom.Thonxom_id");
    if (!owners) return owners.status();
    m_owners = std::move(owners).value();

    auto registrations = SourceRows::read(
        m_source,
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
        auto& [total, count] = m_areaOf[areas->get(i, "Thuadat_id").toDouble()];
        total += areas->get(i, "DienTich").toDouble();
        ++count;
    }
    return Status::success();
}

Status Run::openTarget() {
    const auto table = [this](std::map<std::string, int32_t>& into, std::string_view statement, const char* key,
                              const char* id, db::Params params) -> Status {
        db::Recordset rs;
        if (Status opened = rs.Open(statement, m_target, db::adOpenStatic, db::adLockReadOnly, params); !opened)
            return opened;
        for (; rs.State() == db::adStateOpen && !rs.Eof(); (void)rs.MoveNext()) {
            const db::Variant name = rs.Fields().Item(key)->Value().value();
            if (name.isNull()) continue;
            const auto value = ToInt32(RoundHalfEven(rs.Fields().Item(id)->Value().value().toDouble()));
            into.emplace(std::string(TrimBlanks(name.toString())), value.value_or(0));
        }
        return Status::success();
    };
    const db::Params commune = {db::Variant(m_in.xaId)};
    if (Status s = table(m_ownerTypes, "Select KyHieu, DTSDID From DTSD2003", "KyHieu", "DTSDID", {}); !s) return s;
    if (Status s = table(m_purposes, "Select KhMDSD, MDSDID From MDSD2003", "KhMDSD", "MDSDID", {}); !s) return s;
    if (Status s = table(m_batches, "Select MaDot, DotCapGCNID From DotCapGCN Order By DotCapGCNID", "MaDot",
                         "DotCapGCNID", {});
        !s)
        return s;
    if (Status s = table(m_places, "Select TenDD, DiaDanhID From DiaDanh Where XaID = ? Order By DiaDanhID", "TenDD",
                         "DiaDanhID", commune);
        !s)
        return s;
    auto keys = m_target.Execute("Select ThuaID From Thua Where XaID = ?", commune);
    if (!keys) return keys.status();
    for (; keys->State() == db::adStateOpen && !keys->Eof(); (void)keys->MoveNext())
        m_keys.insert(ToInt32(keys->Fields().Item(size_t{0})->Value().value().toDouble()).value_or(0));

    const std::pair<RowAppender*, const char*> appenders[] = {
        {&m_chuDat, "ChuDat"}, {&m_thua, "Thua"},           {&m_dksdDat, "DKSDDat"}, {&m_daMDSD, "DaMDSD"},
        {&m_dotCapGCN, "DotCapGCN"}, {&m_diaDanh, "DiaDanh"}, {&m_giayCN, "GiayCN"},
    };
    for (auto [appender, name] : appenders)
        if (Status opened = appender->Open(m_target, "Select * from " + std::string(name) + " where 0=1"); !opened)
            return opened;
    return Status::success();
}

ConversionReport Run::go() {
    if (m_source.State() != db::adStateOpen) m_report.error = "Chưa mở file dữ liệu MoREN.";
    else if (m_target.State() != db::adStateOpen) m_report.error = "Chưa mở file dữ liệu KoRAD.";
    else if (m_in.xaId == 0) m_report.error = "Chưa chọn xã.";
    if (!m_report.error.empty()) return m_report;
    InitTcvnTable();
    if (Status removed = removeCommune(); !removed)
        return failed(removed.error(), "Dữ liệu của xã không bị thay đổi.");
    const std::string removedOnly = "Đã xoá dữ liệu cũ của xã; chưa chuyển được dữ liệu nào.";
    if (Status seeded = seedCounters(); !seeded) return failed(seeded.error(), removedOnly);
    if (Status read = readSource(); !read) return failed(read.error(), removedOnly);
    if (Status opened = openTarget(); !opened) return failed(opened.error(), removedOnly);
    prepareSheets();

    if (m_owners.size() > 0 && m_progress.start) m_progress.start(static_cast<int>(m_owners.size()));
    // Each owner is a unit of its own (a savepoint); the units are committed in
    // batches, which keeps single-row semantics at near bulk speed.
    size_t committed = 0;
    for (size_t row = 0; row < m_owners.size(); ++row) {
        if (row % kOwnersPerCommit == 0) {
            if (Status begun = m_variant.begin(m_target); !begun) return failed(begun.error(), convertedOwners(row));
        }
        const int skippedBefore = m_report.skipped;
        convertOwner(row);
        // A server that dropped the connection undid the batch not yet committed.
        if (m_report.skipped != skippedBefore && m_variant.connectionLost(m_target))
            return failed("Mất kết nối với CSDL KoRAD.", convertedOwners(committed));
        if (m_progress.step) m_progress.step();
        if ((row + 1) % kOwnersPerCommit == 0 || row + 1 == m_owners.size()) {
            if (Status saved = m_variant.commit(m_target); !saved) {
                m_variant.rollback(m_target);
                return failed(saved.error(), convertedOwners(committed));
            }
            committed = row + 1;
        }
    }
    m_report.outcome = ConversionReport::Outcome::Completed;
    finishLog();
    return m_report;
}

void Run::convertOwner(size_t row) {
    const SourceRecord owner(m_owners, row);
    OwnerValues v;
    std::string name = ProperCaseTcvn(text(owner["TenChu"]));
    const std::string spouse = ProperCaseTcvn(text(owner["TenVo"]));
    if (const db::Variant& sex = owner["GioiTinh"]; !sex.isNull()) {
        const double code = m_variant.ownerNumber(text(sex));
        if (code == 1) v.GioiTinh = 1;
        else if (code == 2) v.GioiTinh = 0;
    }
    const auto type = m_ownerTypes.find(text(owner["doituong"]));
    v.DTSD2003ID = type == m_ownerTypes.end() ? 0 : type->second;
    if (v.DTSD2003ID == 1) SplitHoTen(name, v.HoDem, v.Ten);
    else v.HoDem = name;
    const auto year = [&](const char* column) {
        return ToInt16(RoundHalfEven(m_variant.ownerNumber(text(owner[column])))).value_or(0);
    };
    const std::string separator(TrimBlanks(m_in.separator));
    const double canhan = owner["Canhan"].isNull() ? -1 : m_variant.ownerNumber(text(owner["Canhan"]));
    v.NamSinh = year("NamSinh");
    v.SoCMND = text(owner["SoCM"]);
    v.NgayCap = NormaliseDate(text(owner["NgayCap"]));
    v.NoiCap = text(owner["NoiCap"]);
    v.DiaChi = m_variant.ownerAddress(owner, separator);
    v.HGD = !spouse.empty() || canhan == 2 ? 1 : 0;
    v.SoDKHK = text(owner["SoHK"]);
    v.HoTen2 = spouse;
    v.NamSinh2 = year("namsinhvo");
    v.SoCMND2 = text(owner["Socmvo"]);
    v.NgayCap2 = NormaliseDate(text(owner["Ngaycapvo"]));
    v.NoiCap2 = text(owner["Noicapvo"]);
    v.DiaChi2 = CutAddress(text(owner["Diachivo"]), separator);
    v.SoQuanLy = m_variant.managementNumber(owner);
    v.Xom = v.Xom2 = trimmed(owner["Ten"]);
    v.SHChung = canhan == 3 ? 1 : 0;

    if (Status begun = m_variant.savepoint(m_target); !begun) {
        skip("chủ sử dụng ", text(owner["TenChu"]) + ": " + begun.error());
        return;
    }
    const int32_t before = m_ids.chuDat;
    auto ownerId = InsertChuDat(m_chuDat, m_in.xaId, m_ids.chuDat, v, m_target);
    if (!ownerId) {
        // Its registrations are not converted: they have no owner to point at.
        m_variant.rollbackToSavepoint(m_target);
        skip("chủ sử dụng ", text(owner["TenChu"]) + ": " + ownerId.error());
        return;
    }
    if (m_ids.chuDat != before) ++m_report.owners;
    const auto [first, last] = m_registrationsOfOwner.equal_range(owner["Chusd_id"].toDouble());
    for (auto it = first; it != last; ++it) convertRegistration(it->second, ownerId.value(), v.DTSD2003ID);
    Status finished = m_variant.afterOwner(m_target);
    if (finished) finished = m_variant.release(m_target);
    if (!finished) {
        m_variant.rollbackToSavepoint(m_target);
        skip("chủ sử dụng ", text(owner["TenChu"]) + ": " + finished.error());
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
    const double batch = Val(text(registration["DotCap_id"]));
    if (batch != 0 && batch != 1) {
        const std::string code = m_variant.batchCode(registration);
        if (auto known = m_batches.find(code); known != m_batches.end()) {
            batchId = known->second;
        } else {
            const int32_t id = ++m_ids.dotCapGCN;
            std::vector<NamedValue> columns = {{"DotCapGCNID", id}};
            for (auto& column : m_variant.batchColumns(registration)) columns.push_back(std::move(column));
            if (Status added = m_dotCapGCN.Append(columns); added) {
                m_batches.emplace(code, id);
                batchId = id;
                ++m_report.batches;
            } else {
                skip("đợt cấp giấy ", code + ": " + added.error());
            }
        }
    }
    const int32_t id = ++m_ids.giayCN;
    std::vector<NamedValue> columns = {{"GiayCNID", id}, {"XaID", m_in.xaId}};
    if (batchId > 0) columns.push_back({"DotCapGCNID", batchId});
    columns.insert(columns.end(), {{"SHGiayCN", m_variant.certificateSerial(serial)},
                                   {"SoVaoSo", Val(text(registration["SoVaoSo"]))},
                                   {"NgayVS", m_variant.certificateDate(registration)},
                                   {"CCPL", registration["SoQD"]},
                                   {"DVCap", isTrue(registration["CapTinh"]) ? 1 : 2}});
    if (Status added = m_giayCN.Append(columns); !added) {
        skip("giấy chứng nhận ", serial + ": " + added.error());
        return std::nullopt;
    }
    ++m_report.certificates;
    m_certificateOf.emplace(dksdId, id);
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
    if (soTo.isNull()) {
        m_refusedParcels.insert(parcelId);
        skip("thửa ", where + tcvn(": không có số tờ bản đồ"));
        return;
    }
    const double sheet = Val(text(soTo));

    // The parcel number; a number that is not numeric takes its sheet's next
    // free number, once per parcel.
    int32_t number = 0;
    std::string kept;
    if (IsNumeric(soThua)) {
        const auto whole = ToInt32(RoundHalfEven(Val(soThua)));
        if (!whole) {
            m_refusedParcels.insert(parcelId);
            skip("thửa ", where + tcvn(": số thửa vượt giới hạn"));
            return;
        }
        number = *whole;
    } else if (auto done = m_renumbered.find(parcelId); done != m_renumbered.end()) {
        number = done->second;
        kept = soThua;
    } else {
        auto& highest = m_sheetMax[sheet];
        const auto next = ToInt32(double(highest) + 1);
        const auto nextKey = next ? ThuaID(m_in.xaId, sheet, *next) : Result<int32_t>::failure("");
        if (!nextKey) {
            m_refusedParcels.insert(parcelId);
            skip("thửa ", where + tcvn(": mã thửa vượt giới hạn"));
            return;
        }
        if (m_keys.count(nextKey.value())) {
            // A new number must never land on a parcel that exists already.
            m_refusedParcels.insert(parcelId);
            skip("thửa ", where + tcvn(": mã thửa ") + std::to_string(nextKey.value()) + tcvn(" đã có thửa khác"));
            return;
        }
        number = highest = *next;
        kept = soThua;
        m_renumbered.emplace(parcelId, number);
        if (auto stored = m_source.Execute("Update DM_TOBD Set ThuaMax = ? Where Val(SoTo) = ?",
                                           {db::Variant(number), db::Variant(sheet)});
            !stored)
            skip("bước ghi số thửa lớn nhất của tờ ", text(soTo) + ": " + stored.error());
        log(tcvn("Thửa ") + soThua + "(" + text(soTo) + tcvn(") đã chuyển thành thửa ") + std::to_string(number) +
            "(" + text(soTo) + ").");
    }
    const auto key = ThuaID(m_in.xaId, sheet, number);
    if (!key) {
        m_refusedParcels.insert(parcelId);
        skip("thửa ", where + tcvn(": mã thửa vượt giới hạn"));
        return;
    }

    int32_t placeId = 0;
    if (const std::string place = trimmed(parcel["DiaDanh"]); !place.empty()) {
        if (auto known = m_places.find(place); known != m_places.end()) {
            placeId = known->second;
        } else {
            const int32_t id = ++m_ids.diaDanh;
            if (Status added = m_diaDanh.Append({{"DiaDanhID", id}, {"TenDD", place}, {"XaID", m_in.xaId}}); added) {
                m_places.emplace(place, id);
                placeId = id;
                ++m_report.places;
            } else {
                skip("địa danh ", place + ": " + added.error());
            }
        }
    }

    if (!m_keys.count(key.value())) {
        std::vector<NamedValue> columns = {{"ThuaID", key.value()}};
        if (placeId > 0) columns.push_back({"DiaDanhID", placeId});
        columns.insert(columns.end(), {{"SHBanDo", soTo}, {"SHThua", number}});
        // A parcel without an area of its own takes the total of its registrations.
        const double area = Val(text(parcel["DienTich"]));
        if (area != 0) {
            columns.push_back({"DienTich", FormatNumber(area, "0.00")});
        } else if (auto total = m_areaOf.find(parcelId); total != m_areaOf.end() && total->second.second > 0) {
            columns.push_back({"DienTich", FormatNumber(total->second.first, "0.00")});
        }
        if (!purpose.isNull()) columns.push_back({"MDSD2003", purpose});
        columns.insert(columns.end(), {{"DTSD2003", ownerType},
                                       {"XaID", m_in.xaId},
                                       {"SHTHUA_TAM", kept},
                                       {"KhuDanCu", Val(text(parcel["Khuvuc"])) == 1 && !parcel["Khuvuc"].isNull() ? 1 : 0}});
        if (Status added = m_thua.Append(columns); !added) {
            // Its registrations would point at a parcel that is not this one.
            m_refusedParcels.insert(parcelId);
            skip("thửa ", where + ": " + added.error());
            return;
        }
        m_keys.insert(key.value());
        ++m_report.parcels;
    }

    const int32_t registrationId = ++m_ids.dksdDat;
    std::vector<NamedValue> columns = {{"DKSDDatID", registrationId}, {"ChuDatID", ownerId}, {"ThuaID", key.value()}};
    if (certificate) columns.push_back({"GiayCNID", *certificate});
    columns.insert(columns.end(), {{"DaDK", 1},
                                   {"DuDieuKien", certificate ? 1 : 0},
                                   {"ShPhu", m_variant.subParcel(registration)},
                                   {"RangBuocSD", text(registration["Ghichu"])}});
    if (Status added = m_dksdDat.Append(columns); !added) {
        skip("đăng ký sử dụng của thửa ", where + ": " + added.error());
        return;
    }
    ++m_report.registrations;

    const int32_t landUseId = ++m_ids.daMDSD;
    std::vector<NamedValue> use = {{"DaMDSDID", landUseId}, {"DKSDDatID", registrationId}};
    if (const db::Variant& own = registration["DienTich"]; !own.isNull())
        use.push_back({"DTRieng", FormatNumber(Val(text(own)), "0.00")});
    if (const db::Variant& shared = registration["DTChung"]; !shared.isNull())
        use.push_back({"DTChung", FormatNumber(Val(text(shared)), "0.00")});
    if (!purpose.isNull()) use.push_back({"MDSD2003", purpose});
    use.insert(use.end(), {{"NguonGoc", registration["NguonGoc"].isNull() ? db::Variant("") : registration["NguonGoc"]},
                           {"ThoiHanDaMDSD", std::string(TrimBlanks(term))}});
    if (Status added = m_daMDSD.Append(use); !added) {
        skip("mục đích sử dụng của thửa ", where + ": " + added.error());
        return;
    }
    ++m_report.landUses;
}

}  // namespace

ConversionReport ConvertCommune(const ConversionInput& input, KoradTarget& target, const ConversionProgress& progress) {
    return Run(input, target, progress).go();
}

}  // namespace land::conversion
