#include "landdesk/conversion/mysql_target.h"

#include "common/db/recordset.h"
#include "common/values.h"

namespace land::conversion {

namespace {

std::string text(const db::Variant& value) { return value.toString(); }
std::string trimmed(const db::Variant& value) { return std::string(TrimBlanks(value.toString())); }

// The first value of a query's first row; Null when it has none.
Result<db::Variant> firstValue(db::Connection& cn, std::string_view statement, const db::Params& params = {}) {
    auto rows = cn.Execute(statement, params);
    if (!rows) return rows.status();
    if (rows->State() != db::adStateOpen || rows->Eof()) return db::Variant();
    auto field = rows->Fields().Item(size_t{0});
    if (!field) return field.status();
    return field->Value();
}

}  // namespace

Result<double> MySqlTarget::targetSheetMaximum(db::Connection& target, int32_t xaId, double sheet) {
    auto highest = firstValue(target, "Select Max(shthua) As ThuaMaxBD From Ftd Where xaid = ? And shbando = ?",
                              {db::Variant(xaId), db::Variant(sheet)});
    if (!highest) return highest.status();
    return highest->isNull() ? 0.0 : highest->toDouble();
}

std::string MySqlTarget::ownerAddress(const SourceRecord& owner, std::string_view separator) const {
    return CutAddress(text(owner["Diachi"]), separator);
}

int32_t MySqlTarget::managementNumber(const SourceRecord& owner) const {
    return ToInt32(RoundHalfEven(ownerNumber(text(owner["SoQL"])))).value_or(0);
}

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
    return int{ToInt16(RoundHalfEven(Val(text(registration["Sothuaphu"])))).value_or(0)};
}

db::Variant MySqlTarget::unknownPurpose() const { return 0; }

Status MySqlTarget::afterOwner(db::Connection& target) {
    const std::string link =
        "Update DaMDSD Inner Join DKSDDat On DKSDDat.DKSDDatID = DaMDSD.DKSDDatID "
        "Set DaMDSD.GiayCNID = DKSDDat.GiayCNID";
    auto linked = m_linkedUpTo ? target.Execute(link + " Where DaMDSD.DaMDSDID > ?", {db::Variant(*m_linkedUpTo)})
                               : target.Execute(link);
    if (!linked) return linked.status();
    auto highest = firstValue(target, "Select Max(DaMDSDID) From DaMDSD");
    if (!highest) return highest.status();
    m_linkedUpTo = highest->isNull() ? 0.0 : highest->toDouble();
    return Status::success();
}

bool MySqlTarget::connectionLost(db::Connection& target) {
    return target.State() != db::adStateOpen || !target.Execute("Select 1");
}

}  // namespace land::conversion
