/*
 * Builds the two sample SQLite files, MOREN and KORAD, from a commune's parcels and owners.
 * create() deletes any old file, opens a fresh one, starts a transaction and runs a schema.
 * Inserter objects then add rows through prepared statements and keep their first failure instead
 * of returning it. finish() commits only when every inserter of the file stayed ok.
 * writeKoradDatabase commits the catalogues first, then reopens the file for the administrative
 * units and the neighbour's rows, and sets a password only after that second commit.
 */
#include "samples/land_databases.h"

#include "common/db/dbengine.h"
#include "common/tcvn.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <variant>
#include <vector>

namespace land::samples {

namespace {

// Column types in the Access names the data-access layer reads back. The
// identifiers of the KORAD tables are "INTEGER PRIMARY KEY" (32-bit in Access
// SQL), which SQLite keeps as the row's own key, without an index beside it.
const char* const kMorenSchema = R"(
CREATE TABLE DM_ThonXom (Thonxom_id Long PRIMARY KEY, Ten Text(50));
CREATE TABLE ChuSD (Chusd_id Long PRIMARY KEY, ThonXom_id Long, TenChu Text(100), TenVo Text(100),
  GioiTinh SMALLINT, doituong Text(10), SoCM Text(20), NamSinh Text(10), NgayCap Text(20), NoiCap Text(50),
  SoHK Text(20), namsinhvo Text(10), Diachi Text(150), Diachivo Text(150), Socmvo Text(20), Ngaycapvo Text(20),
  Noicapvo Text(50), SoQL Text(20), Canhan SMALLINT);
CREATE TABLE DotCap (DotCap_id Long PRIMARY KEY, TenDotCap Text(50), SoQD Text(30), NgayKy Text(20), Ngaylap Text(20));
CREATE TABLE DKSD (DKSD_ID Long PRIMARY KEY, Thuadat_id Long, DotCap Long, DienTich Double, DTChung Double,
  NguonGoc Text(50), Ghichu Text(100), Sothuaphu Text(10), SoSerial Text(20), SoVaoSo Text(20), NgayVS Text(20));
CREATE TABLE DKSD_DSD (DKSD_ID Long, Chusd_id Long, CapTinh SMALLINT);
CREATE TABLE DM_LoaiDat (LoaiDat_ID Long PRIMARY KEY, KHLoaiDat Text(10));
CREATE TABLE DKSD_LoaiDat (Dksd_id Long, LoaiDat_ID Long, THoiHan Text(30));
CREATE TABLE DM_TOBD (ToBD_ID Long PRIMARY KEY, SoTo Text(10));
CREATE TABLE ThuaDat (Thuadat_id Long PRIMARY KEY, ToBD_ID Long, SoThua Text(10), DienTich Double, Khuvuc SMALLINT,
  DiaDanh Text(100));
CREATE INDEX DKSD_DSD_Chusd ON DKSD_DSD (Chusd_id);
CREATE INDEX DKSD_LoaiDat_Dksd ON DKSD_LoaiDat (Dksd_id);
CREATE INDEX DKSD_Thuadat ON DKSD (Thuadat_id);
)";

// The areas of Thua and DaMDSD are Text columns here, so the neighbour rows of writeKoradDatabase
// store them as strings such as "100.00".
const char* const kKoradSchema = R"(
CREATE TABLE Tinh (TinhID INTEGER PRIMARY KEY, TenTinh Text(50));
CREATE TABLE Huyen (HuyenID INTEGER PRIMARY KEY, TenHuyen Text(50), TinhID Long);
CREATE TABLE Xa (XaID INTEGER PRIMARY KEY, TenXa Text(50), HuyenId Long);
CREATE TABLE DTSD2003 (DTSDID INTEGER PRIMARY KEY, KyHieu Text(10), Ten Text(100));
CREATE TABLE MDSD2003 (MDSDID INTEGER PRIMARY KEY, KhMDSD Text(10), Ten Text(100));
CREATE TABLE ChuDat (ChuDatID INTEGER PRIMARY KEY, DTSDID SMALLINT, XaID Long, XaThuaID Long, GioiTinh SMALLINT,
  HoDem Text(100), Ten Text(50), NamSinh SMALLINT, SoCMND Text(20), NgayCap Text(20), NoiCap Text(50),
  DiaChi Text(150), HGD SMALLINT, SoDKHK Text(20), NgaySoDKHK Text(20), NoiSoDKHK Text(50), HoTen2 Text(100),
  NamSinh2 SMALLINT, SoCMND2 Text(20), NgayCap2 Text(20), NoiCap2 Text(50), DiaChi2 Text(150), XaID2 Long,
  SoQuanLy Long, DTSD2003ID Long, Xom Text(50), Xom2 Text(50), SHChung SMALLINT);
CREATE TABLE DiaDanh (DiaDanhID INTEGER PRIMARY KEY, TenDD Text(100), XaID Long);
CREATE TABLE Thua (ThuaID INTEGER PRIMARY KEY, DiaDanhID Long, SHBanDo Text(10), SHThua Long, DienTich Text(20),
  MDSD2003 Long, DTSD2003 Long, XaID Long, SHTHUA_TAM Text(10), KhuDanCu SMALLINT);
CREATE TABLE DotCapGCN (DotCapGCNID INTEGER PRIMARY KEY, MaDot Text(50), SoQD Text(30), NgayQD Text(20));
CREATE TABLE GiayCN (GiayCNID INTEGER PRIMARY KEY, XaID Long, DotCapGCNID Long, SHGiayCN Text(30), SoVaoSo Double,
  NgayVS Text(20), CCPL Text(30), DVCap SMALLINT);
CREATE TABLE DKSDDat (DKSDDatID INTEGER PRIMARY KEY, ChuDatID Long, ThuaID Long, GiayCNID Long, DaDK SMALLINT,
  DuDieuKien Long, ShPhu Text(10), RangBuocSD Text(100));
CREATE TABLE DaMDSD (DaMDSDID INTEGER PRIMARY KEY, DKSDDatID Long, DTRieng Text(20), DTChung Text(20), MDSD2003 Long,
  NguonGoc Text(50), ThoiHanDaMDSD Text(30), GiayCNID Long);
CREATE TABLE Nha (NhaID INTEGER PRIMARY KEY, ThuaID Long);
CREATE TABLE CanHo (CanHoID INTEGER PRIMARY KEY, NhaID Long);
CREATE TABLE TSKhac (TSKhacID INTEGER PRIMARY KEY, ThuaID Long);
CREATE TABLE Ftd (xaid Long, shbando Long, shthua Long);
CREATE INDEX ChuDat_XaThua ON ChuDat (XaThuaID);
CREATE INDEX ChuDat_Name ON ChuDat (HoDem, XaID);
CREATE INDEX Thua_Xa ON Thua (XaID);
CREATE INDEX DKSDDat_Thua ON DKSDDat (ThuaID);
CREATE INDEX DaMDSD_DKSDDat ON DaMDSD (DKSDDatID);
CREATE INDEX GiayCN_Xa ON GiayCN (XaID);
CREATE INDEX DiaDanh_Xa ON DiaDanh (XaID);
)";

// The land-use purposes of the KORAD catalogue: the 2003 codes the sample uses.
const char* const kPurposes[] = {"LUC", "LUK", "LUN", "BHK", "NHK", "CLN", "LNP", "RSX", "NTS", "ONT", "ODT",
                                 "TSC", "DGT", "DTL", "SON", "MNC", "NTD", "DCS", "BCS", "TON", "DYT", "DGD"};

// Deleter of the Db handle, so every return from create() and writeKoradDatabase closes the file;
// unique_ptr does not call it for a null handle.
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, Closer>;

using Value = std::variant<std::monostate, long long, double, std::string>;

// Puts the path in front of SQLite's most recent error text on db, so the caller sees which of the
// two files failed.
Status failure(sqlite3* db, const std::filesystem::path& path) {
    return Status::failure(path.string() + ": " + sqlite3_errmsg(db));
}

// A new file with the schema's tables, left inside a transaction that finish()
// commits: one commit writes and syncs the file once, not once per table.
Result<Db> create(const std::filesystem::path& path, const char* schema) {
    std::error_code ignored;
    // Removing with an error_code makes a missing file no error on a first run; an old file that
    // cannot be removed shows up later, when CREATE TABLE finds its tables already there.
    std::filesystem::remove(path, ignored);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.string().c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Wrapped before rc is checked because SQLite can hand back a handle even when opening fails;
    // the wrapper closes it on the error return.
    Db db(raw);
    if (rc != SQLITE_OK) return failure(db.get(), path);
    // sqlite3_exec runs the schema's statements one after another and stops at the first that
    // fails.
    if (sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db.get(), schema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return failure(db.get(), path);
    return db;
}

// Appends rows to one table through one prepared statement.
class Inserter {
public:
    // Builds "INSERT INTO table (a, b) VALUES (?, ?)" from the column list; for example DM_TOBD
    // with ToBD_ID and SoTo gives "INSERT INTO DM_TOBD (ToBD_ID, SoTo) VALUES (?, ?)". A failed
    // prepare sets m_ok to false, so every later row() does nothing.
    Inserter(sqlite3* db, std::string_view table, std::initializer_list<std::string_view> columns) {
        std::string sql = "INSERT INTO " + std::string(table) + " (";
        std::string marks;
        for (auto c : columns) {
            // The comma operator adds a separator to both strings before every column except the
            // first.
            if (!marks.empty()) sql += ", ", marks += ", ";
            sql += c;
            marks += "?";
        }
        sql += ") VALUES (" + marks + ")";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK) m_ok = false;
    }
    // sqlite3_finalize on a null statement, after a failed prepare, does nothing.
    ~Inserter() { sqlite3_finalize(m_stmt); }
    // Copies are deleted because two copies would finalize the same statement.
    Inserter(const Inserter&) = delete;
    Inserter& operator=(const Inserter&) = delete;

    // Binds the values in order to parameters 1, 2 and so on: an empty Value binds NULL. Strings
    // are bound with SQLITE_TRANSIENT, so SQLite copies the bytes before the temporaries of the
    // caller's list are destroyed.
    void row(std::initializer_list<Value> values) {
        if (!m_ok) return;
        int i = 1;
        for (const auto& v : values) {
            if (const auto* n = std::get_if<long long>(&v))
                sqlite3_bind_int64(m_stmt, i, *n);
            else if (const auto* d = std::get_if<double>(&v))
                sqlite3_bind_double(m_stmt, i, *d);
            else if (const auto* s = std::get_if<std::string>(&v))
                sqlite3_bind_text(m_stmt, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(m_stmt, i);
            ++i;
        }
        // Once a step fails, m_ok stays false and every later row is skipped, so the first error
        // is what finish() sees.
        if (sqlite3_step(m_stmt) != SQLITE_DONE) m_ok = false;
        // Reset readies the same statement for the next row.
        sqlite3_reset(m_stmt);
    }
    bool ok() const { return m_ok; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_ok = true;
};

// Turns a UTF-8 literal into the TCVN3 bytes the files store.
std::string tcvn(std::string_view utf8) { return utf8ToTcvn(utf8); }

// Owner types get fixed IDs 1 to 3, purposes IDs 1 to 22 in the order of kPurposes, each named by
// its own code. The ok() checks come once at the end because each Inserter keeps its own failure.
Status fillCatalogues(sqlite3* db, const std::filesystem::path& path) {
    Inserter types(db, "DTSD2003", {"DTSDID", "KyHieu", "Ten"});
    types.row({1LL, std::string("GDC"), tcvn("Hộ gia đình, cá nhân")});
    types.row({2LL, std::string("UBS"), tcvn("UBND cấp xã")});
    types.row({3LL, std::string("TCK"), tcvn("Tổ chức khác")});
    Inserter purposes(db, "MDSD2003", {"MDSDID", "KhMDSD", "Ten"});
    long long id = 1;
    for (const char* code : kPurposes) purposes.row({id++, std::string(code), std::string(code)});
    if (!types.ok() || !purposes.ok()) return failure(db, path);
    return Status::success();
}

// Commits the transaction create() opened. When ok is false it returns a failure without
// committing, and SQLite discards the uncommitted rows when the handle is closed.
Status finish(sqlite3* db, const std::filesystem::path& path, bool ok) {
    if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return failure(db, path);
    return Status::success();
}

// The hamlet of an address "hamlet, xã commune".
std::string hamletOf(const std::string& address) {
    // For example "Thôn A, xã B" gives "Thôn A"; an address without a comma is returned whole.
    const auto comma = address.find(',');
    return comma == std::string::npos ? address : address.substr(0, comma);
}

// The household prefixes of the sample's owner names ("Hộ ông ", "Hộ bà ").
bool stripHousehold(std::string& name) {
    // Removes only the first prefix that matches and reports whether one did. The prefixes are
    // compared as TCVN3 bytes, so name must already be TCVN3.
    for (const auto& prefix : {tcvn("Hộ ông "), tcvn("Hộ bà ")}) {
        if (name.starts_with(prefix)) {
            name.erase(0, prefix.size());
            return true;
        }
    }
    return false;
}

}  // namespace

// Integer division drops the last two digits: xaId 12345 gives province 123, district 12345, file
// name "KORAD12345.mdb" and neighbour 12346.
int provinceOf(int xaId) { return xaId / 100; }
int districtOf(int xaId) { return xaId; }
int neighbourOf(int xaId) { return xaId + 1; }
std::string koradFileName(int xaId) { return "KORAD" + std::to_string(districtOf(xaId)) + ".mdb"; }

Status createMorenDatabase(const std::filesystem::path& path) {
    auto db = create(path, kMorenSchema);
    if (!db) return db.status();
    return finish(db->get(), path, true);
}

// If the catalogues fail, the transaction is never committed and the tables are discarded when the
// handle closes.
Status createKoradDatabase(const std::filesystem::path& path) {
    auto db = create(path, kKoradSchema);
    if (!db) return db.status();
    if (auto filled = fillCatalogues(db->get(), path); !filled) return filled;
    return finish(db->get(), path, true);
}

Status writeMorenDatabase(const Commune& commune, const std::filesystem::path& path) {
    auto created = create(path, kMorenSchema);
    if (!created) return created.status();
    sqlite3* db = created->get();
    InitTcvnTable();

    // Map sheets.
    Inserter sheets(db, "DM_TOBD", {"ToBD_ID", "SoTo"});
    // Sheets get IDs 1, 2, 3 in the order they first appear: sheets 7, 7, 3 map 7 to 1 and 3 to 2.
    // Every sheet of the commune gets an entry here, so the later lookup at the parcel rows always
    // finds one.
    std::map<int, long long> sheetIds;
    for (const auto& p : commune.parcels) {
        if (sheetIds.count(p.sheet)) continue;
        const long long id = static_cast<long long>(sheetIds.size()) + 1;
        sheetIds[p.sheet] = id;
        sheets.row({id, std::to_string(p.sheet)});
    }

    // Land types of the source, one per land-use code met.
    Inserter landTypes(db, "DM_LoaiDat", {"LoaiDat_ID", "KHLoaiDat"});
    // Land types are numbered from 100 in order of first appearance: "ONT", "LUC", "ONT" give 100
    // and 101. An empty code gets no type and, later, no DKSD_LoaiDat row.
    std::map<std::string, long long> landTypeIds;
    for (const auto& p : commune.parcels) {
        if (p.landUse.empty() || landTypeIds.count(p.landUse)) continue;
        const long long id = static_cast<long long>(landTypeIds.size()) + 100;
        landTypeIds[p.landUse] = id;
        landTypes.row({id, p.landUse});
    }

    Inserter batches(db, "DotCap", {"DotCap_id", "TenDotCap", "SoQD", "NgayKy", "Ngaylap"});
    // Registrations whose ID is a multiple of 3 point to this empty batch.
    batches.row({1LL, std::string(), std::string(), std::string(), std::string()});  // "no batch"
    batches.row(
        {2LL, tcvn("Đợt cấp GCN năm 1998"), tcvn("123/QĐ-UB"), std::string("15/3/1998"), std::string("1/3/1998")});
    batches.row(
        {3LL, tcvn("Đợt cấp GCN năm 2003"), tcvn("45/QĐ-UB"), std::string("20/11/2003"), std::string("2/11/2003")});

    Inserter hamlets(db, "DM_ThonXom", {"Thonxom_id", "Ten"});
    std::map<std::string, long long> hamletIds;
    // An empty address, which marks the council, maps to a fixed hamlet name. emplace inserts only
    // a new name, with the next ID, so each hamlet's row is written once and IDs run 1, 2, 3 in
    // order of first use.
    const auto hamletId = [&](const std::string& address) {
        const std::string name = address.empty() ? tcvn("Thôn Trung tâm") : hamletOf(address);
        auto [it, added] = hamletIds.emplace(name, static_cast<long long>(hamletIds.size()) + 1);
        if (added) hamlets.row({it->second, name});
        return it->second;
    };

    Inserter parcels(db, "ThuaDat", {"Thuadat_id", "ToBD_ID", "SoThua", "DienTich", "Khuvuc", "DiaDanh"});
    Inserter owners(
        db, "ChuSD",
        {"Chusd_id", "ThonXom_id", "TenChu", "TenVo", "GioiTinh", "doituong", "SoCM", "NamSinh", "NgayCap", "NoiCap",
         "SoHK", "namsinhvo", "Diachi", "Diachivo", "Socmvo", "Ngaycapvo", "Noicapvo", "SoQL", "Canhan"});
    Inserter registrations(db, "DKSD",
                           {"DKSD_ID", "Thuadat_id", "DotCap", "DienTich", "DTChung", "NguonGoc", "Ghichu", "Sothuaphu",
                            "SoSerial", "SoVaoSo", "NgayVS"});
    Inserter links(db, "DKSD_DSD", {"DKSD_ID", "Chusd_id", "CapTinh"});
    Inserter regLandTypes(db, "DKSD_LoaiDat", {"Dksd_id", "LoaiDat_ID", "THoiHan"});

    const auto& ps = commune.parcels;
    for (size_t i = 0; i < ps.size(); ++i) {
        const auto& p = ps[i];
        // Parcel IDs are the index plus one, the same numbers the registration loop derives for
        // its parcelId.
        const long long parcelId = static_cast<long long>(i) + 1;
        // Now and then a parcel split on the ground carries a letter after its number.
        const std::string number = i % 37 == 5 ? std::to_string(p.number) + "a" : std::to_string(p.number);
        // Parcels 3, 32, 61 and so on are written without an area (0.0).
        const double area = i % 29 == 3 ? 0.0 : p.area;
        // Only the exact codes count, so "ONT+CLN" homesteads get Khuvuc 0.
        const bool residential = p.landUse == "ONT" || p.landUse == "ODT";
        // Parcels 0, 11, 22 and so on get a place name padded with a space on each side.
        const std::string place = i % 11 == 0 ? " " + p.place + " " : p.place;
        parcels.row({parcelId, sheetIds[p.sheet], number, area, residential ? 1LL : 0LL, place});
    }

    // One owner for every two parcels; the commune council holds its parcels
    // under one name, each as an owner row of its own, as the source keeps them.
    long long ownerId = 0, registrationId = 0;
    // Each owner is taken from the parcel at an even index; the owner of the odd parcel that
    // follows is not used.
    for (size_t i = 0; i < ps.size(); i += 2) {
        const auto& p = ps[i];
        ++ownerId;
        std::string name = p.owner;
        const bool council = p.address.empty();
        const bool household = !council && stripHousehold(name);
        // Owners 3, 6, 9 and so on have their case converted; owners 7, 14, 21 and so on are
        // padded (two spaces before, one after) and converted the other way. Owner 21 passes both
        // steps, so its padded form is converted from the already converted name.
        if (!council && ownerId % 3 == 0) name = ConvertCaseTcvn(name, true);
        if (!council && ownerId % 7 == 0) name = "  " + ConvertCaseTcvn(name, false) + " ";
        // Owners 1, 5, 9 and so on get a spouse, with the spouse's address and birth year.
        const bool married = !council && ownerId % 4 == 1;
        // Owner 7, for example, is born "1947".
        const std::string year = council ? std::string() : std::to_string(1940 + ownerId % 50);
        // Persons get GioiTinh 2 when ownerId is a multiple of 5, else 1; the council gets NULL.
        // doituong uses the owner-type codes of DTSD2003. Owner 13 gets SoCM "100000013" and
        // NgayCap "14/2/1995". SoQL is the owner ID as text; Canhan is 2 for a household, else 1.
        owners.row(
            {ownerId, hamletId(p.address), name, married ? tcvn("Lê Thị Hoa") : std::string(),
             council ? Value{} : Value{static_cast<long long>(ownerId % 5 == 0 ? 2 : 1)},
             std::string(council ? "UBS" : "GDC"), council ? std::string() : std::to_string(100000000 + ownerId), year,
             council ? std::string()
                     : std::to_string(1 + ownerId % 28) + "/" + std::to_string(1 + ownerId % 12) + "/1995",
             council ? std::string() : tcvn("CA tỉnh"), std::string(), married ? std::string("1950") : std::string(),
             p.address, married ? p.address : std::string(), std::string(), std::string(), std::string(),
             std::to_string(ownerId), static_cast<long long>(household ? 2 : 1)});
        // The owner's one or two parcels; a final parcel at an even index is registered alone.
        for (size_t j = i; j < std::min(i + 2, ps.size()); ++j) {
            const auto& q = ps[j];
            ++registrationId;
            const long long parcelId = static_cast<long long>(j) + 1;
            // Registrations whose ID leaves a remainder of 0, 1 or 2 on division by 3 go to
            // batches 1, 2 and 3: registration 4 goes to batch 2.
            const long long batch = registrationId % 3 == 0 ? 1 : registrationId % 3 == 1 ? 2 : 3;
            // Registrations 4, 9, 14 and so on have no certificate and an empty serial.
            // Registration 1 gets "k 500001"; multiples of 17 that are certified, such as 17, get
            // "đ " in front instead.
            const bool certified = registrationId % 5 != 4;
            const std::string serial = certified ? (registrationId % 17 == 0 ? tcvn("đ ") : std::string("k ")) +
                                                       std::to_string(500000 + registrationId)
                                                 : std::string();
            registrations.row({registrationId, parcelId, batch, q.area, 0.0, tcvn("Nhà nước giao"),
                               registrationId % 13 == 0 ? tcvn("Hành lang bảo vệ đường điện") : std::string(),
                               std::string("0"), serial, std::to_string(registrationId), std::string("12/8/2001")});
            // CapTinh is 1 for odd registration IDs and 0 for even ones.
            links.row({registrationId, ownerId, static_cast<long long>(registrationId % 2)});
            // A few registrations are held jointly with the next owner.
            if (!council && j == i && ownerId % 23 == 0 && i + 2 < ps.size() && !ps[i + 2].address.empty())
                links.row({registrationId, ownerId + 1, 0LL});
            // A land-type link is written only when the parcel's code got an ID. Only "ONT" gets
            // the term "Lâu dài"; every other code, "ONT+CLN" included, gets "2013".
            if (auto lt = landTypeIds.find(q.landUse); lt != landTypeIds.end())
                regLandTypes.row(
                    {registrationId, lt->second, std::string(q.landUse == "ONT" ? tcvn("Lâu dài") : "2013")});
        }
    }
    // Any failed inserter stops finish() from committing, so no half-written database is kept.
    const bool ok = sheets.ok() && landTypes.ok() && batches.ok() && hamlets.ok() && parcels.ok() && owners.ok() &&
                    registrations.ok() && links.ok() && regLandTypes.ok();
    return finish(db, path, ok);
}

Status writeKoradDatabase(const Commune& commune, const std::filesystem::path& path, const std::string& password) {
    // The file is created and its catalogues are committed before the rows below are added.
    if (auto status = createKoradDatabase(path); !status) return status;
    {
        sqlite3* raw = nullptr;
        // Opened without SQLITE_OPEN_CREATE, so this reopens the file just created.
        sqlite3_open_v2(path.string().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        Db db(raw);
        // All of the rows below go into one transaction, which finish() commits.
        sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr);
        const int xa = commune.xaId, neighbour = neighbourOf(commune.xaId);
        Inserter provinces(db.get(), "Tinh", {"TinhID", "TenTinh"});
        // The province's key is the commune ID without its last two digits; the district's key is
        // the commune ID itself, and both communes belong to that district.
        provinces.row({static_cast<long long>(provinceOf(xa)), tcvn("Hà Nam")});
        Inserter districts(db.get(), "Huyen", {"HuyenID", "TenHuyen", "TinhID"});
        districts.row(
            {static_cast<long long>(districtOf(xa)), tcvn("Kim Bảng"), static_cast<long long>(provinceOf(xa))});
        Inserter communes(db.get(), "Xa", {"XaID", "TenXa", "HuyenId"});
        communes.row({static_cast<long long>(xa), tcvn("Xã mẫu"), static_cast<long long>(districtOf(xa))});
        communes.row({static_cast<long long>(neighbour), tcvn("Xã bên cạnh"), static_cast<long long>(districtOf(xa))});

        // The neighbour's rows, which a conversion of the sample commune leaves alone.
        Inserter owners(db.get(), "ChuDat", {"ChuDatID", "DTSDID", "XaID", "XaThuaID", "HoDem", "Ten", "DTSD2003ID"});
        Inserter parcels(db.get(), "Thua", {"ThuaID", "SHBanDo", "SHThua", "DienTich", "XaID"});
        Inserter regs(db.get(), "DKSDDat", {"DKSDDatID", "ChuDatID", "ThuaID", "DaDK"});
        Inserter uses(db.get(), "DaMDSD", {"DaMDSDID", "DKSDDatID", "DTRieng"});
        Inserter certs(db.get(), "GiayCN", {"GiayCNID", "XaID", "SHGiayCN"});
        Inserter places(db.get(), "DiaDanh", {"DiaDanhID", "TenDD", "XaID"});
        Inserter batches(db.get(), "DotCapGCN", {"DotCapGCNID", "MaDot", "SoQD"});
        batches.row({5LL, tcvn("Đợt cấp G"), tcvn("7/QĐ-UB")});
        places.row({3LL, tcvn("Đồng Bến"), static_cast<long long>(neighbour)});
        // Ten neighbour records with keys that chain: owner k*4, registration k*3 for owner k*4
        // and parcel key, use k*3 on registration k*3, certificate k*2. For neighbour 12346 and k
        // = 1 the parcel key is 46 * 10,000,000 + 10,000 + 1 = 460,010,001.
        for (long long k = 1; k <= 10; ++k) {
            const long long key = static_cast<long long>(neighbour % 100) * 10'000'000 + 10'000 + k;
            owners.row({k * 4, 1LL, static_cast<long long>(neighbour), static_cast<long long>(neighbour),
                        tcvn("Trần Văn"), tcvn("Bình"), 1LL});
            parcels.row({key, std::string("1"), k, std::string("100.00"), static_cast<long long>(neighbour)});
            regs.row({k * 3, k * 4, key, 1LL});
            uses.row({k * 3, k * 3, std::string("100.00")});
            certs.row({k * 2, static_cast<long long>(neighbour), std::to_string(700000 + k)});
        }
        const bool ok = provinces.ok() && districts.ok() && communes.ok() && owners.ok() && parcels.ok() && regs.ok() &&
                        uses.ok() && certs.ok() && places.ok() && batches.ok();
        // Leaving the block closes the handle before the database engine reopens the file to set
        // the password.
        if (auto status = finish(db.get(), path, ok); !status) return status;
    }
    // With an empty password the file is left without one.
    if (password.empty()) return Status::success();
    auto database = db::DBEngine().OpenDatabase(path.string(), true, false, "");
    if (!database) return database.status();
    // Replaces the empty old password with the given one.
    return database->NewPassword("", password);
}

}  // namespace land::samples

#include "common/db/database_settings.h"
#include "samples/samplecommune.h"

namespace land::samples {

// The settings are loaded first, so a missing settings file stops the run before any file is
// written. KORAD is written only after MOREN succeeded, under the name derived from the commune's
// ID.
Status writeLandDatabases(const Commune& commune, const std::string& dir) {
    auto settings = db::DatabaseSettings::load(LANDSUITE_SETTINGS_FILE);
    if (!settings) return settings.status();
    const std::filesystem::path folder(dir);
    if (auto status = writeMorenDatabase(commune, folder / kMorenFile); !status) return status;
    return writeKoradDatabase(commune, folder / koradFileName(commune.xaId), settings->koradDatabasePassword());
}

}  // namespace land::samples
