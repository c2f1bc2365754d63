#include "tools/shell/batch.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/tcvn.h"
#include "common/values.h"

namespace land::tools {

void BatchProgress::start(long count) {
    m_maximum = count;
    m_value = 0;
    if (m_sink) m_sink(m_value, m_maximum);
}

void BatchProgress::advance() {
    ++m_value;
    if (m_sink) m_sink(m_value, m_maximum);
}

std::string parcelName(map::Recordset& records) {
    const std::string file = " (tệp " + records.dataset()->path().filename().string() + ")";
    const map::Field sheet = records.Fields()("SHBANDO"), number = records.Fields()("SHTHUA");
    const std::string sheetText(TrimBlanks(sheet.ValueAsString())), numberText(TrimBlanks(number.ValueAsString()));
    if (sheet.exists() && number.exists() && !sheetText.empty() && !numberText.empty())
        return "thửa số " + tcvnToUtf8(numberText) + ", tờ bản đồ số " + tcvnToUtf8(sheetText) + file;
    return "bản ghi số " + std::to_string(records.featureId() + 1) + file;
}

namespace {

// The name of the current parcel when its shape is a polygon kept as stored;
// one whose repair the time net stopped, where another run might not, is named as such.
std::optional<std::string> keptParcelName(const map::Shape& shape, map::Recordset& records) {
    const map::PolygonFate fate = shape.polygonFate();
    if (fate == map::PolygonFate::Valid) return std::nullopt;
    return parcelName(records) + (fate == map::PolygonFate::KeptOutOfTime ? kOutOfTimeNote : "");
}

void noteOnce(std::vector<std::string>& list, const std::string& parcel) {
    if (std::find(list.begin(), list.end(), parcel) == list.end()) list.push_back(parcel);
}

}  // namespace

void BatchProgress::leaveOut(const std::string& parcel) { noteOnce(m_leftOut, parcel); }

void BatchProgress::keepAsStored(const std::string& parcel) { noteOnce(m_keptAsStored, parcel); }

bool leftOutOfOverlay(const map::Shape& shape, map::Recordset& records, BatchProgress& progress) {
    const auto kept = keptParcelName(shape, records);
    if (!kept) return false;
    progress.leaveOut(*kept);
    return true;
}

void noteKeptAsStored(const map::Shape& shape, map::Recordset& records, BatchProgress& progress) {
    if (const auto kept = keptParcelName(shape, records)) progress.keepAsStored(*kept);
}

Result<map::Field> requireField(map::Recordset& records, std::string_view name) {
    map::Field field = records.Fields()(name);
    // said in the user's words, as the overlap check of the workspace says it
    if (!field.exists())
        return Status::failure("Tệp " + records.dataset()->path().filename().string() + " không có trường " +
                               std::string(name) + ".");
    return field;
}

Status setField(map::Recordset& records, std::string_view name, const map::Value& value) {
    auto field = requireField(records, name);
    if (!field) return field.status();
    return field->setValue(value);
}

namespace {

// "Trường ID của thửa số 12, tờ bản đồ số 5 (tệp nn.shp) " followed by what is wrong with it.
Status valueFault(map::Recordset& records, const map::Field& field, const std::string& fault) {
    return Status::failure("Trường " + field.Name() + " của " + parcelName(records) + " " + fault);
}

// A value without a number, named as the cell holds it, with one reason for
// each kind of fault.
Status numberFault(map::Recordset& records, const map::Field& field, std::string_view written, NumberFault fault) {
    return valueFault(records, field, NumberFaultText(tcvnToUtf8(std::string(written)), fault) + ".");
}

}  // namespace

Result<double> numericValueOfText(map::Recordset& records, std::string_view name) {
    auto field = requireField(records, name);
    if (!field) return field.status();
    const map::Value v = field->Value();
    if (v.isNull()) return valueFault(records, field.value(), "để trống, không đọc được số.");
    // A numeric field's cell that holds no number reads as its text: it is not 0.
    if (v.isText() && (field->Type() == map::moLong || field->Type() == map::moDouble))
        return numberFault(records, field.value(), v.toString(), ReadNumber(v.toString()).fault);
    // A text field's text reads as the number it begins with ("7A" is 7); one
    // past the range of a number is no number.
    const std::string written = field->ValueAsString();
    NumberReading read = ReadNumber(ValIgnoringBlanks(written));
    if (v.isNumber() && !ReadNumber(v.toDouble())) read = ReadNumber(v.toDouble());
    if (!read) return numberFault(records, field.value(), written, read.fault);
    return read.number;
}

Result<int32_t> toLong(map::Recordset& records, std::string_view name) {
    auto field = requireField(records, name);
    if (!field) return field.status();
    const map::Value v = field->Value();
    if (v.isNull()) return valueFault(records, field.value(), "để trống, không đọc được số nguyên.");
    double number = 0;
    std::string shown;  // the value as the message names it: a text as written ("1e400")
    if (v.isText()) {
        const std::string text = v.toString();
        if (!IsNumeric(text)) return numberFault(records, field.value(), text, NumberFault::NotANumber);
        number = Val(text);
        shown = tcvnToUtf8(std::string(TrimBlanks(text)));
    } else {
        number = v.toDouble();
        shown = NumberToText(number);
    }
    auto whole = ToInt32(number);
    if (!whole)
        return valueFault(records, field.value(),
                          "có giá trị " + shown +
                              ", vượt quá giới hạn của số nguyên (từ -2147483648 "
                              "đến 2147483647).");
    return whole.value();
}

double readTolerance(std::string_view text) { return ValIgnoringBlanks(text); }

std::string idText(int32_t id) { return (id >= 0 ? " " : "") + std::to_string(id); }

Result<OverlapReport> OverlapReport::create(const std::string& folder, bool withDeleteColumn) {
    std::string header = utf8ToTcvn("ID 1\tS/h BĐ 1\tS/hiệu thửa 1\tID 2\tS/h BĐ 2\tS/hiệu thửa 2\tD/tích trùng");
    if (withDeleteColumn) header += "\t" + utf8ToTcvn("Xóa");
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    auto file = ReportFile::create(path + kOverlapReportName, LineEnding::AfterEveryLine, header);
    if (!file) return file.status();
    return OverlapReport(std::move(file).value());
}

Status OverlapReport::writeLine(int32_t id1, const std::string& sheet1, const std::string& number1, int32_t id2,
                                const std::string& sheet2, const std::string& number2, double area) {
    Status written = m_file.writeLine({idText(id1), sheet1, number1, idText(id2), sheet2, number2,
                                       FormatNumber(RoundToDecimals(area, 2, Halves::AwayFromZero), "0.00")});
    if (written) ++m_lines;
    return written;
}

Status OverlapReport::finish(const Status& outcome) {
    const Status closed = m_file.close();
    if (!closed || (!outcome && m_lines == 0)) {
        std::error_code ignored;
        std::filesystem::remove(m_file.path(), ignored);
    }
    return outcome ? closed : outcome;
}

}  // namespace land::tools
