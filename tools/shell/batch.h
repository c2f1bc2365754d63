#pragma once
// What the batches of the tools share: the progress of a batch over the
// records it walks, the value rules they read fields with, and the overlap
// report "THuaTrung.txt" of Parcelclash and Plotclash.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/map/data/map_layer.h"
#include "common/report_file.h"
#include "common/result.h"

// Ends the enclosing batch step with the first error, as the common frame does.
#define LAND_RETURN_IF_FAILED(expr)                                      \
    do {                                                                 \
        if (auto landStatus_ = (expr); !landStatus_) return landStatus_; \
    } while (false)

namespace land::tools {

// The progress of a batch: the range is set once, then each record advances it
// by one before its work. The counter is wide: a batch walks every record.
// It also gathers the parcels the batch left out of its overlays (polygons
// too tangled to repair), which the end message names.
class BatchProgress {
public:
    using Sink = std::function<void(long value, long maximum)>;
    explicit BatchProgress(Sink sink = {}) : m_sink(std::move(sink)) {}
    void start(long count);
    void advance();
    long value() const { return m_value; }
    // Notes a parcel (as parcelName gives it) left out of an overlay; each once.
    void leaveOut(const std::string& parcel);
    const std::vector<std::string>& leftOut() const { return m_leftOut; }
    // Notes a parcel whose shape was kept as stored (not repaired) and used as
    // its stored rings say, by a batch that does not overlay; each once.
    void keepAsStored(const std::string& parcel);
    const std::vector<std::string>& keptAsStored() const { return m_keptAsStored; }

private:
    Sink m_sink;
    long m_value = 0;
    long m_maximum = 0;
    std::vector<std::string> m_leftOut;
    std::vector<std::string> m_keptAsStored;
};

// The current record in the officer's words (UTF-8): "thửa số 12, tờ bản đồ
// số 5 (tệp nn.shp)" from its SHTHUA and SHBANDO, or "bản ghi số 17 (tệp
// nn.shp)" when the record set lacks either or either is empty.
std::string parcelName(map::Recordset& records);

// The field `name` of the current record; an error naming the field and the
// layer when the record set has no such field.
Result<map::Field> requireField(map::Recordset& records, std::string_view name);

// Sets the field `name` of the record being edited or added; an error names
// the field when it is missing or the value does not fit it.
Status setField(map::Recordset& records, std::string_view name, const map::Value& value);

// The numeric value of the text of the current record's field `name`: its
// value taken as text, then read as the number it begins with, blanks anywhere
// ignored ("1 5" is 15). A Null value cannot be taken as text: an error; so is
// a numeric field's cell that holds no number ("abc", "12x") and a number past
// the range of a number ("1e400", in any field). Errors are the officer's
// sentences, naming the field, the value as the cell holds it and the record
// (parcelName).
Result<double> numericValueOfText(map::Recordset& records, std::string_view name);

// The current record's field `name` converted to a 32-bit integer (halves to
// even); an error for a missing field, Null, a text that is not a number and a
// value out of range, said as numericValueOfText says it.
Result<int32_t> toLong(map::Recordset& records, std::string_view name);

// Whether `shape` is a polygon too tangled to repair, which no overlay takes:
// the batch then leaves the current record of `records` out of the overlay
// and notes it in `progress`.
bool leftOutOfOverlay(const map::Shape& shape, map::Recordset& records, BatchProgress& progress);
// Notes the current record of `records` in `progress` when `shape` is a
// polygon kept as stored, which a batch that does not overlay uses as its
// stored rings say.
void noteKeptAsStored(const map::Shape& shape, map::Recordset& records, BatchProgress& progress);
// Said after the name of a parcel whose repair the last net of time stopped.
inline constexpr const char* kOutOfTimeNote = " (sửa quá thời gian cho phép)";

// The permitted overlap area typed in the tolerance box: blanks anywhere are
// ignored, "." is the decimal point and reading stops at the first character
// that cannot continue the number; 0 when no number begins the text.
double readTolerance(std::string_view text);

// The overlap report "THuaTrung.txt": TCVN3 text, TAB between fields, CR LF
// after every line.
inline constexpr const char* kOverlapReportName = "THuaTrung.txt";

class OverlapReport {
public:
    // Creates the report in `folder` with the header of Parcelclash (with the
    // eighth column "Xóa") or of Plotclash (without it).
    static Result<OverlapReport> create(const std::string& folder, bool withDeleteColumn);
    // One line: the two parcels' ID, SHBANDO and SHTHUA, and the overlap area.
    Status writeLine(int32_t id1, const std::string& sheet1, const std::string& number1, int32_t id2,
                     const std::string& sheet2, const std::string& number2, double area);
    // Closes the report at the end of a run whose outcome is `outcome`, and
    // gives the run's outcome (or the report's own failure). A report that
    // could not be written whole, or of a failed run that found no overlap yet,
    // is removed: its header alone would read as a run that found none.
    Status finish(const Status& outcome);

private:
    explicit OverlapReport(ReportFile file) : m_file(std::move(file)) {}
    ReportFile m_file;
    size_t m_lines = 0;
};

// An ID as the report writes it: a leading blank for 0 or more, "-" otherwise.
std::string idText(int32_t id);

}  // namespace land::tools
