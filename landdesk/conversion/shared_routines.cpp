/*
 * Gathers the helpers that commune conversions share: the next identifier of a table from its
 * highest one, code and name lookups in the target, the split of a full name, the column list of a
 * new ChuDat row, date and number readings of source values, and a change of a database file's
 * password. InsertChuDat joins three of them: CommuneOrganisations decides by name whether an
 * owner reuses an existing ChuDat row, OwnerColumns lists the new row's values and RowAppender
 * saves it. A RowAppender keeps the connection, statement and parameters given to Open and reopens
 * its record set from them, so Open must come first and the connection must outlive the appender.
 */
#include "landdesk/conversion/shared_routines.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "common/db/dbengine.h"
#include "common/values.h"

namespace land::conversion {

// Reads the highest identifier with Max over the column named table + "ID", both names quoted by
// the connection; a highest of 41 gives 42.
Result<int32_t> GetNewID(std::string_view table, db::Connection& connection) {
    const std::string name(table);
    db::Recordset rs;
    const std::string sql =
        "Select Max(" + connection.QuoteName(name + "ID") + ") as NewID From " + connection.QuoteName(name);
    if (Status opened = rs.Open(sql, connection, db::adOpenDynamic, db::adLockOptimistic); !opened) return opened;
    auto field = rs.Fields().Item("NewID");
    if (!field) return field.status();
    auto value = field->Value();
    if (!value) return value.status();
    // Max over an empty table is Null, so the first identifier is 1.
    if (value->isNull()) return 1;
    const auto highest = ToInt32(value->toDouble());
    // A highest value that ToInt32 cannot take, or one already at the largest int32, fails instead
    // of wrapping past it.
    if (!highest || *highest == std::numeric_limits<int32_t>::max())
        return Result<int32_t>::failure("The identifiers of " + name + " leave no room for a new one.");
    return *highest + 1;
}

Result<int16_t> GETDTSD2003(std::string_view code, db::Connection& target) {
    // The code is bound as a parameter rather than pasted into the statement.
    auto rows = target.Execute("Select DTSDID From DTSD2003 Where KyHieu = ?", {db::Variant(code)});
    if (!rows) return rows.status();
    // No matching row gives 0, not a failure; a DTSDID that ToInt16 cannot take also ends as 0
    // below.
    if (rows->Eof()) return int16_t{0};
    auto value = rows->Fields().Item("DTSDID")->Value();
    if (!value) return value.status();
    return ToInt16(value->toDouble()).value_or(0);
}

void SplitHoTen(std::string& fullName, std::string& hoDem, std::string& ten) {
    // Only the last blank of the trimmed name splits it: "X Y Z" gives hoDem "X Y" and ten "Z",
    // while "Z" alone gives an empty hoDem and ten "Z".
    fullName = std::string(TrimBlanks(fullName));
    const auto blank = fullName.rfind(' ');
    if (blank == std::string::npos) {
        hoDem.clear();
        ten = fullName;
    } else {
        hoDem = fullName.substr(0, blank);
        ten = fullName.substr(blank + 1);
    }
}

Status CommuneOrganisations::Load(int32_t xaId, db::Connection& target, std::optional<std::string_view> hoDem) {
    // XaID and XaThuaID are both bound to xaId, so only rows whose two columns equal the commune
    // are read; rows with DTSD2003ID 1 never enter the map.
    std::string statement = "Select HoDem, ChuDatID From ChuDat Where XaID = ? And XaThuaID = ? And DTSD2003ID <> 1";
    db::Params params = {db::Variant(xaId), db::Variant(xaId)};
    // With a name given, only that name's rows are read, so a single lookup does not load the
    // whole commune.
    if (hoDem) {
        statement += " And HoDem = ?";
        params.push_back(db::Variant(*hoDem));
    }
    // Ordering by ChuDatID together with emplace, which leaves an existing key alone, keeps the
    // lowest ChuDatID of a name: rows 12 and 30 both named N leave N mapped to 12.
    auto rows = target.Execute(statement + " Order By ChuDatID", params);
    if (!rows) return rows.status();
    // A record set that is not open is read as holding no rows.
    for (; rows->State() == db::adStateOpen && !rows->Eof(); (void)rows->MoveNext()) {
        const db::Variant name = rows->Fields().Item(size_t{0})->Value().value();
        // Rows with a Null HoDem are skipped, so nothing merges into them.
        if (name.isNull()) continue;
        // A ChuDatID that ToInt32 cannot take is stored as 0.
        m_byName.emplace(name.toString(), ToInt32(rows->Fields().Item(size_t{1})->Value()->toDouble()).value_or(0));
    }
    return Status::success();
}

std::optional<int32_t> CommuneOrganisations::Find(const std::string& hoDem) const {
    // The map compares whole strings byte for byte, so names that differ in case or in blanks are
    // different organisations.
    const auto known = m_byName.find(hoDem);
    if (known == m_byName.end()) return std::nullopt;
    return known->second;
}

std::optional<int32_t> CommuneOrganisations::MergeOf(const OwnerValues& v) const {
    // Persons, households and unnamed owners get nothing even when their HoDem is in the map.
    return Merges(v) ? Find(v.HoDem) : std::nullopt;
}

bool CommuneOrganisations::Add(const OwnerValues& v, int32_t id) {
    // False when v does not merge or its name is already mapped; an existing entry keeps its
    // identifier.
    return Merges(v) && m_byName.emplace(v.HoDem, id).second;
}

Result<std::optional<int32_t>> FindOrganisation(std::string_view hoDem, int32_t xaId, db::Connection& target) {
    CommuneOrganisations named;
    // Only rows named hoDem are loaded, and no Merges check is made here, so any HoDem can be
    // looked up; a failed load comes back as a failed result.
    if (Status loaded = named.Load(xaId, target, hoDem); !loaded) return loaded;
    return named.Find(std::string(hoDem));
}

Status RowAppender::Open(db::Connection& connection, std::string statement, db::Params params) {
    // Closing first lets Open be called again on an appender in use; the connection's address,
    // statement and parameters are kept for the reopens that Append makes.
    m_rs.Close();
    m_connection = &connection;
    m_statement = std::move(statement);
    m_params = std::move(params);
    return m_rs.Open(m_statement, connection, db::adOpenStatic, db::adLockOptimistic, m_params);
}

void RowAppender::Close() { m_rs.Close(); }

Status RowAppender::Append(const std::vector<NamedValue>& values) {
    // Columns not set keep what AddNew gives them; a column name the record set lacks stops the
    // row before Update.
    if (Status added = m_rs.AddNew(); !added) return added;
    Status saved = Status::success();
    for (const NamedValue& column : values) {
        auto field = m_rs.Fields().Item(column.name);
        if (!field) {
            saved = field.status();
            break;
        }
        if (saved = field->setValue(column.value); !saved) break;
    }
    // Update runs only when every value was set.
    if (saved) saved = m_rs.Update();
    if (saved) {
        // The record set keeps every row it added; starting afresh now and then
        // keeps a long run from holding them all.
        if (++m_appended % 1000 == 0) {
            // m_appended counts saved rows only, so the record set is reopened after the 1000th,
            // 2000th and so on; a failed reopen is returned although the row itself was saved.
            m_rs.Close();
            return m_rs.Open(m_statement, *m_connection, db::adOpenStatic, db::adLockOptimistic, m_params);
        }
        return saved;
    }
    // The half-filled row must never be saved by the next AddNew.
    m_rs.Close();
    (void)m_rs.Open(m_statement, *m_connection, db::adOpenStatic, db::adLockOptimistic, m_params);
    // The reopen's own status is dropped, so the caller sees why the row failed.
    return saved;
}

Result<int32_t> InsertChuDat(RowAppender& owners, int32_t xaId, int32_t& lngChuDatID, const OwnerValues& v,
                             db::Connection& target) {
    // Only merging owners look anything up, and the map is loaded afresh for this one name on each
    // call.
    if (CommuneOrganisations::Merges(v)) {
        CommuneOrganisations named;
        if (Status loaded = named.Load(xaId, target, v.HoDem); !loaded) return loaded;
        if (auto merged = named.MergeOf(v)) return *merged;
    }
    // The counter moves only after the row is saved: with lngChuDatID 500 the row is written as
    // 501 and the counter becomes 501, while a refused row leaves it at 500 and the next try uses
    // 501 again.
    const int32_t id = lngChuDatID + 1;
    if (Status saved = owners.Append(OwnerColumns(id, xaId, v)); !saved) return saved;
    lngChuDatID = id;
    return id;
}

std::vector<NamedValue> OwnerColumns(int32_t id, int32_t xaId, const OwnerValues& v) {
    // Four columns are optional (GioiTinh, NamSinh, NamSinh2, SoQuanLy), so owners name at most 16
    // different column sets, always in this fixed order, which lets rows with the same set share
    // one TableWriter group.
    std::vector<NamedValue> values = {{"ChuDatID", id}, {"DTSDID", 1}, {"XaID", xaId}, {"XaThuaID", xaId}};
    if (v.GioiTinh) values.push_back({"GioiTinh", *v.GioiTinh});
    values.insert(values.end(), {{"HoDem", v.HoDem}, {"Ten", v.Ten}});
    // A NamSinh of 0 or below is left out, so the column keeps its default.
    if (v.NamSinh > 0) values.push_back({"NamSinh", v.NamSinh});
    values.insert(values.end(), {{"SoCMND", v.SoCMND},
                                 {"NgayCap", v.NgayCap},
                                 {"NoiCap", v.NoiCap},
                                 {"DiaChi", v.DiaChi},
                                 {"HGD", v.HGD},
                                 {"SoDKHK", v.SoDKHK},
                                 {"NgaySoDKHK", v.NgaySoDKHK},
                                 {"NoiSoDKHK", v.NoiSoDKHK},
                                 {"HoTen2", v.HoTen2}});
    if (v.NamSinh2 > 0) values.push_back({"NamSinh2", v.NamSinh2});
    values.insert(values.end(), {{"SoCMND2", v.SoCMND2},
                                 {"NgayCap2", v.NgayCap2},
                                 {"NoiCap2", v.NoiCap2},
                                 {"DiaChi2", v.DiaChi2},
                                 {"XaID2", xaId}});
    // OwnerValues starts SoQuanLy at 0, so it is written unless a caller empties it.
    if (v.SoQuanLy) values.push_back({"SoQuanLy", *v.SoQuanLy});
    values.insert(values.end(),
                  {{"DTSD2003ID", v.DTSD2003ID}, {"Xom", v.Xom}, {"Xom2", v.Xom2}, {"SHChung", v.SHChung}});
    return values;
}

bool KiemTraTrungTen(std::string_view hoDem, int32_t xaId, db::Connection& target) {
    // A failed lookup reads as no organisation.
    auto found = FindOrganisation(hoDem, xaId, target);
    return found && found.value().has_value();
}

double GetChuID(std::string_view hoDem, int32_t xaId, db::Connection& target) {
    auto found = FindOrganisation(hoDem, xaId, target);
    // No organisation and a failed lookup both give 0.
    return found && found.value() ? *found.value() : 0.0;
}

namespace {

// The whole numbers of a date text split at one separator, or nothing.
std::optional<std::array<int, 3>> dateParts(std::string_view text, char separator) {
    std::array<int, 3> parts{};
    std::array<size_t, 3> widths{};
    size_t part = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    // Each of the three parts must be digits read by from_chars, with the separator between them
    // and nothing after the third.
    while (part < 3) {
        const char* start = p;
        auto [next, ec] = std::from_chars(p, end, parts[part]);
        // from_chars takes a leading minus, so a sign is refused by hand: "-7/5/2003" reads as
        // nothing.
        if (ec != std::errc() || *start == '-' || *start == '+') return std::nullopt;
        // Widths count the digits as typed, leading zeros included, and decide the order below:
        // "007/5/2003" has a first part 3 wide and is refused.
        widths[part] = static_cast<size_t>(next - start);
        p = next;
        ++part;
        if (part < 3) {
            if (p == end || *p != separator) return std::nullopt;
            ++p;
        }
    }
    if (p != end) return std::nullopt;
    // Year first only with four digits; otherwise day, month, year.
    if (widths[0] == 4) return std::array<int, 3>{parts[2], parts[1], parts[0]};
    // Day and month in the day-first order take one or two digits each; "2003/5/7" has already
    // returned as {7, 5, 2003}.
    if (widths[0] > 2 || widths[1] > 2) return std::nullopt;
    // A two-digit year falls in 1930-2029, as the platform's date window has it.
    if (widths[2] == 2)
        parts[2] += parts[2] < 30 ? 2000 : 1900;
    else if (widths[2] != 4)
        return std::nullopt;
    // So "7/5/29" gives {7, 5, 2029}, "7/5/30" gives {7, 5, 1930}, and years of three or of five
    // or more digits are refused.
    return parts;
}

bool validDate(int day, int month, int year) {
    // Years below 100 are refused, so "0099/1/1" is not a date.
    if (year < 100 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap years: 2000 and 2004 are leap, 1900 is not, so 29/2/1900 fails.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

std::string NormaliseDate(std::string_view text) {
    const std::string_view trimmed = TrimBlanks(text);
    // The first separator that splits the text into three parts decides; a date that then fails
    // validDate stops the search, so no other separator is tried.
    for (char separator : {'/', '-', '.'}) {
        const auto parts = dateParts(trimmed, separator);
        if (!parts) continue;
        const auto [day, month, year] = *parts;
        if (!validDate(day, month, year)) break;
        char out[32];
        // " 7.5.03 " becomes "2003/05/07".
        std::snprintf(out, sizeof out, "%04d/%02d/%02d", year, month, day);
        return out;
    }
    // When no separator gives a valid date, the original text is returned, blanks included.
    return std::string(text);
}

namespace {

// A double whose 15-digit text reads back as a double of the same digits: not
// 0, not infinite, and far from the overflow and underflow of the reading.
bool ordinary(double value) {
    const double magnitude = std::fabs(value);
    return magnitude > 1e-300 && magnitude < 1e300;
}

}  // namespace

double ValOf(const db::Variant& value) {
    // Whole numbers convert directly, without passing through text.
    if (value.isInteger()) return static_cast<double>(value.integer());
    if (value.isText()) return Val(value.text());
    if (value.isDouble()) {
        const double number = value.real();
        if (number == 0) return 0.0;  // its text is "0"
        if (ordinary(number)) {
            // The 15 significant digits its text shows, read back.
            char digits[32];
            // Precision 14 in scientific form gives one digit before the point and 14 after, 15
            // significant digits: 0.1 + 0.2, stored as 0.30000000000000004, reads back as 0.3.
            const auto written =
                std::to_chars(digits, digits + sizeof digits, number, std::chars_format::scientific, 14);
            double shown = 0.0;
            std::from_chars(digits, written.ptr, shown);
            return shown;
        }
    }
    // Doubles outside the ordinary range, infinities and every other kind go through their text
    // and Val.
    return Val(value.toString());
}

NumberReading ReadValOf(const db::Variant& value) {
    // Texts go to ReadNumber whole, not through Val, so characters after the number make it not a
    // number.
    if (value.isText()) return ReadNumber(value.text());
    // Null is NotANumber with the value 0.
    if (value.isNull()) return {0, NumberFault::NotANumber};
    if (value.isDouble() && !std::isfinite(value.real())) return ReadNumber(value.real());  // never Val("Inf"), 0
    return ReadNumber(ValOf(value));
}

bool IsBlankValue(const db::Variant& value) {
    // A zero-length text counts as blank; a number never does.
    return value.isNull() || (value.isText() && TrimBlanks(value.text()).empty());
}

std::string FormatValOf(const db::Variant& value, std::string_view pattern) {
    // Ordinary doubles reach FormatNumber as stored; everything else, zero included, goes through
    // ValOf first.
    if (value.isDouble() && ordinary(value.real())) return FormatNumber(value.real(), pattern);
    return FormatNumber(ValOf(value), pattern);
}

std::string CutAddress(const std::string& address, std::string_view separator) {
    // An empty separator cuts nothing; with "," the address "X, Y" gives "X", and ",Y" stays whole
    // because the separator stands first.
    if (separator.empty()) return address;
    const auto at = address.find(separator);
    if (at == std::string::npos || at == 0) return address;
    return address.substr(0, at);
}

PasswordChange ChangePassword(db::Connection& cn, const std::string& path, std::string_view oldPassword,
                              std::string_view newPassword) {
    // The connection is closed first so that it does not hold the file while the password changes.
    if (cn.State() != db::adStateClosed) cn.Close();
    auto database = db::DBEngine().OpenDatabase(path, true, false, oldPassword);
    // Only an open failure of kind InUse becomes InUse; every other open failure is Refused.
    if (!database)
        return database.status().kind() == ErrorKind::InUse ? PasswordChange::InUse : PasswordChange::Refused;
    const Status changed = database->NewPassword(oldPassword, newPassword);
    // The database is closed whether or not the change succeeded.
    database->Close();
    return changed ? PasswordChange::Changed : PasswordChange::Refused;
}

}  // namespace land::conversion
