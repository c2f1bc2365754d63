/*
 * Defines how the KORAD database on a MySQL server differs from the Access file as a conversion
 * target, by overriding KoradTarget. Removal uses multi-table DELETE joins, and afterRemoval then
 * relinks land-use rows to certificates. Sheet maxima are read from Ftd. The field readers turn
 * source records into addresses, numbers, batch columns, serials, dates and sub-parcels, using two
 * small helpers that read a Variant as text, trimmed or not.
 */
#include "landdesk/conversion/mysql_target.h"

#include <algorithm>

#include "common/db/recordset.h"
#include "common/parcel_key.h"
#include "common/values.h"

namespace land::conversion {

namespace {

std::string text(const db::Variant& value) { return value.toString(); }
std::string trimmed(const db::Variant& value) { return std::string(TrimBlanks(value.toString())); }

}  // namespace

std::vector<std::string> MySqlTarget::removals() const {
    // The rows hanging on the commune's parcels through joins; the rest as everywhere.
    std::vector<std::string> statements = KoradTarget::removals();
    // Child rows are deleted before the rows they hang on: TSKhac, CanHo and Nha in that order,
    // then DaMDSD before DKSDDat.
    const char* const throughJoins[] = {
        "DELETE TSKhac FROM Thua INNER JOIN TSKhac ON Thua.ThuaID = TSKhac.ThuaID WHERE Thua.XaID = ?",
        "DELETE CanHo FROM Thua INNER JOIN Nha ON Thua.ThuaID = Nha.ThuaID INNER JOIN CanHo ON Nha.NhaID = CanHo.NhaID "
        "WHERE Thua.XaID = ?",
        "DELETE Nha FROM Thua INNER JOIN Nha ON Thua.ThuaID = Nha.ThuaID WHERE Thua.XaID = ?",
        "DELETE DaMDSD FROM Thua INNER JOIN DKSDDat ON Thua.ThuaID = DKSDDat.ThuaID "
        "INNER JOIN DaMDSD ON DKSDDat.DKSDDatID = DaMDSD.DKSDDatID WHERE Thua.XaID = ?",
        "DELETE DKSDDat FROM DKSDDat INNER JOIN Thua ON DKSDDat.ThuaID = Thua.ThuaID WHERE Thua.XaID = ?",
    };
    for (size_t i = 0; i < std::size(throughJoins); ++i) statements[i] = throughJoins[i];
    return statements;
}

Status MySqlTarget::afterRemoval(db::Connection& target) {
    // The update has no commune filter, so every DaMDSD row in the database takes its
    // registration's GiayCNID; only the status is returned.
    return target
        .Execute(
            "Update DaMDSD Inner Join DKSDDat On DKSDDat.DKSDDatID = DaMDSD.DKSDDatID "
            "Set DaMDSD.GiayCNID = DKSDDat.GiayCNID")
        .status();
}

Result<std::map<double, double>> MySqlTarget::targetSheetMaxima(db::Connection& target, int32_t xaId) {
    // Only the numbers whose key is in place count, as for the source's own parcels.
    auto rows = target.Execute("Select Distinct shbando, shthua From Ftd Where xaid = ?", {db::Variant(xaId)});
    if (!rows) return rows.status();
    std::map<double, double> maxima;
    // Distinct pairs are read; a pair with a null value or a key not in place is skipped.
    for (; rows->State() == db::adStateOpen && !rows->Eof(); (void)rows->MoveNext()) {
        const db::Variant sheet = rows->Fields().Item(size_t{0})->Value().value();
        const db::Variant number = rows->Fields().Item(size_t{1})->Value().value();
        if (sheet.isNull() || number.isNull() || !ThuaIDInPlace(sheet.toDouble(), number.toDouble())) continue;
        // The first number of a sheet is stored, later ones keep the larger: sheet 3 with numbers
        // 12 and 40 gives 3 → 40.
        auto [highest, added] = maxima.emplace(sheet.toDouble(), number.toDouble());
        if (!added) highest->second = std::max(highest->second, number.toDouble());
    }
    return maxima;
}

std::string MySqlTarget::ownerAddress(const SourceRecord& owner, std::string_view separator) const {
    return CutAddress(text(owner["Diachi"]), separator);
}

double MySqlTarget::managementNumber(const SourceRecord& owner) const { return ownerNumber(text(owner["SoQL"])); }

double MySqlTarget::ownerNumber(std::string_view text) const { return ValIgnoringBlanks(text); }

std::string MySqlTarget::batchCode(const SourceRecord& registration) const {
    return trimmed(registration["TenDotCap"]);
}

std::vector<NamedValue> MySqlTarget::batchColumns(const SourceRecord& registration) const {
    return {{"MaDot", batchCode(registration)},
            {"SoQD", text(registration["SoQD"])},
            {"NgayQD", text(registration["Ngaylap"])}};
}

std::string MySqlTarget::certificateSerial(std::string_view serial) const { return AsciiUpper(serial); }

db::Variant MySqlTarget::certificateDate(const SourceRecord& registration) const {
    return trimmed(registration["NgayVS"]);
}

db::Variant MySqlTarget::subParcel(const SourceRecord& registration) const {
    // Sothuaphu is parsed, rounded half to even and narrowed to 16 bits; when ToInt16 yields no
    // value, 0 is written.
    return int{ToInt16(RoundHalfEven(Val(text(registration["Sothuaphu"])))).value_or(0)};
}

db::Variant MySqlTarget::unknownPurpose() const { return 0; }

}  // namespace land::conversion
