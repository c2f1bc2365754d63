#pragma once
// Routines that both commune conversions (into the KORAD Access file and into
// the KORAD database on a MySQL server) share: the next identifier of a KORAD
// table, the owner type of an owner-type code, the split of a full name, the
// owner row's columns, the merge of organisations by name, the owner lookups,
// the value rules of the source (dates, addresses) and the database password
// of a KORAD Access file. Texts are TCVN3 bytes.
//
// The conversion engine writes owner rows in batches of its own (OwnerColumns
// through a TableWriter) and merges organisations through
// CommuneOrganisations. InsertChuDat and RowAppender write one owner at a time
// by the same merge; no conversion calls them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/db/connection.h"
#include "common/db/recordset.h"
#include "common/result.h"
#include "common/values.h"
#include "landdesk/conversion/table_writer.h"

namespace land::conversion {

// The highest value of the table's identifier column (the table name followed
// by "ID") plus 1, or 1 for an empty table. Fails on a missing table or column,
// a closed connection, or a highest identifier that leaves no room.
Result<int32_t> GetNewID(std::string_view table, db::Connection& connection);

// DTSDID of the DTSD2003 row whose KyHieu is code, 0 when none is. Fails when
// the table cannot be read.
Result<int16_t> GETDTSD2003(std::string_view code, db::Connection& target);

// Trims fullName in place; hoDem is the text before its last blank (empty when
// it has none), ten the text after it (the whole name when it has none).
void SplitHoTen(std::string& fullName, std::string& hoDem, std::string& ten);

// A record set over one table opened to add rows to it. A row whose value a
// column refuses, or that the database refuses, is given up alone: the next
// row starts clean.
class RowAppender {
public:
    // Opens the record set on statement (typically "Select * from T where 0=1").
    Status Open(db::Connection& connection, std::string statement, db::Params params = {});
    void Close();
    bool isOpen() const { return m_rs.State() == db::adStateOpen; }
    // Adds and saves one row with the given columns (the others take their defaults).
    Status Append(const std::vector<NamedValue>& values);

private:
    db::Connection* m_connection = nullptr;
    std::string m_statement;
    db::Params m_params;
    db::Recordset m_rs;
    size_t m_appended = 0;
};

// The values of one ChuDat row that InsertChuDat writes besides the identifier
// and the commune. A value left empty (std::nullopt) is not written, so no
// owner ever takes another's; NamSinh and NamSinh2 are written only above 0.
struct OwnerValues {
    std::optional<int16_t> GioiTinh;
    std::string HoDem, Ten;
    int16_t NamSinh = 0;
    std::string SoCMND, NgayCap, NoiCap, DiaChi;
    int16_t HGD = 0;
    std::string SoDKHK, NgaySoDKHK, NoiSoDKHK, HoTen2;
    int16_t NamSinh2 = 0;
    std::string SoCMND2, NgayCap2, NoiCap2, DiaChi2;
    std::optional<int32_t> SoQuanLy = 0;
    int32_t DTSD2003ID = 0;
    std::string Xom, Xom2;
    int16_t SHChung = 0;
};

// The columns of a new ChuDat row: the identifier, DTSDID 1, the commune as
// XaID, XaThuaID and XaID2, and the values in the order InsertChuDat writes them.
std::vector<NamedValue> OwnerColumns(int32_t id, int32_t xaId, const OwnerValues& values);

// The organisations of one commune that owners are merged into by name:
// organisations (DTSD2003ID not 1) with a name share one ChuDat row in the
// commune, that of the first row of their HoDem (the exact bytes); persons,
// households and unnamed organisations always get a row of their own.
class CommuneOrganisations {
public:
    // Reads the commune's organisations from the target, all of them or those
    // named hoDem: rows whose XaID and XaThuaID are both xaId (those a
    // conversion of the commune removes and writes), the lowest ChuDatID first.
    Status Load(int32_t xaId, db::Connection& target, std::optional<std::string_view> hoDem = std::nullopt);
    // Whether owner v is merged by name: an organisation with a name.
    static bool Merges(const OwnerValues& v) { return v.DTSD2003ID != 1 && !v.HoDem.empty(); }
    // The ChuDatID of the organisation named hoDem, or nothing.
    std::optional<int32_t> Find(const std::string& hoDem) const;
    // The ChuDatID that owner v is merged into, or nothing: a row is to be written.
    std::optional<int32_t> MergeOf(const OwnerValues& v) const;
    // Keeps the row just written for v when later owners of its name merge into
    // it; true when it was kept.
    bool Add(const OwnerValues& v, int32_t id);
    // Forgets the organisation named hoDem (a row that was not written after all).
    void Remove(const std::string& hoDem) { m_byName.erase(hoDem); }

private:
    std::map<std::string, int32_t> m_byName;
};

// The ChuDatID of the organisation named hoDem that commune xaId holds, or
// nothing (CommuneOrganisations).
Result<std::optional<int32_t>> FindOrganisation(std::string_view hoDem, int32_t xaId, db::Connection& target);

// The owner's ChuDatID. An owner that CommuneOrganisations merges is given the
// commune's organisation of its name (nothing written, the counter unchanged).
// Otherwise the counter grows by 1 and a row is added through owners (open on
// ChuDat) with that identifier, DTSDID 1 and XaID, XaThuaID and XaID2 the
// commune. Fails when the lookup or the row fails; a refused row is given up.
Result<int32_t> InsertChuDat(RowAppender& owners, int32_t xaId, int32_t& lngChuDatID, const OwnerValues& values,
                             db::Connection& target);

// The owner lookups of the import windows: whether commune xaId holds an
// organisation named hoDem, and its ChuDatID (0 when none).
bool KiemTraTrungTen(std::string_view hoDem, int32_t xaId, db::Connection& target);
double GetChuID(std::string_view hoDem, int32_t xaId, db::Connection& target);

// A date written "yyyy/mm/dd" when text reads as a date: day first ("d/m/yyyy",
// "d-m-yyyy", "d.m.yyyy", and "d/m/yy" with a two-digit year taken in
// 1930-2029) or year first with four digits ("yyyy/m/d", "yyyy-m-d"), whatever
// the machine's regional settings; any other text unchanged.
std::string NormaliseDate(std::string_view text);

// Val of a source value's text, the number the platform reads from a field
// (Val(rs!Field)): a whole number is itself, a double is read back from its
// text of 15 significant digits, a text gives the number it begins with, Null
// gives 0. Numbers are not written out as text to get there.
double ValOf(const db::Variant& value);

// A source value as a number by the value rules (ReadNumber), for every key,
// comparison, sum and written cell: a whole number is itself, a double its
// ValOf unless infinite, a text a number only as a whole ("12x" is not 12,
// "1e400" is past the range); Null and a blank text are not a number.
NumberReading ReadValOf(const db::Variant& value);

// Whether a source value is blank: Null or a text of blanks.
bool IsBlankValue(const db::Variant& value);

// FormatNumber(ValOf(value), pattern), without reading an ordinary double
// back from its text: FormatNumber itself reads it to 15 significant digits.
std::string FormatValOf(const db::Variant& value, std::string_view pattern);

// The part of address before the first separator when the separator is not
// empty and stands after the first character; otherwise the whole address.
std::string CutAddress(const std::string& address, std::string_view separator);

// What became of a password change.
enum class PasswordChange {
    Changed,
    Refused,  // file missing, not a database, wrong old password: left as it was
    InUse,    // another program holds the file: left as it was
};

// Changes the database password of the Access file at path from oldPassword to
// newPassword (empty: no password), after closing cn when it is open. Any
// failure leaves the file as it was and shows nothing; the caller learns only
// which of the outcomes it was, and the passwords never leave this routine.
PasswordChange ChangePassword(db::Connection& cn, const std::string& path, std::string_view oldPassword,
                              std::string_view newPassword);

}  // namespace land::conversion
