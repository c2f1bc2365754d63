#include "tools/plotclash/batches.h"

#include <cmath>

#include "common/values.h"

namespace land::plotclash {

using tools::requireField;

namespace {

// A parcel as the batch reads it: shape, ID, SHBANDO (the value and as text),
// SHTHUA as text.
struct Parcel {
    map::Shape shape;
    int32_t id = 0;
    map::Value sheet;
    std::string sheetText;
    std::string numberText;
};

Result<Parcel> readParcel(map::Recordset& records) {
    Parcel p;
    p.shape = records.shape();
    auto whole = tools::toLong(records, "ID");
    if (!whole) return whole.status();
    p.id = whole.value();
    auto sheet = requireField(records, "SHBANDO");
    if (!sheet) return sheet.status();
    p.sheet = sheet->Value();
    p.sheetText = sheet->ValueAsString();
    auto number = requireField(records, "SHTHUA");
    if (!number) return number.status();
    p.numberText = number->ValueAsString();
    return p;
}

// A sheet's finite number; none for a value without one ("abc", "1e400"),
// which is compared as written.
std::optional<double> numberOf(const map::Value& v) {
    const NumberReading read = v.isNumber() ? ReadNumber(v.toDouble()) : ReadNumber(v.toString());
    if (!read) return std::nullopt;
    return read.number;
}

}  // namespace

std::optional<bool> sheetsDiffer(const map::Value& a, const map::Value& b) {
    if (a.isNull() || b.isNull()) return std::nullopt;
    const auto x = numberOf(a);
    const auto y = numberOf(b);
    if (x && y) return *x != *y;
    return a.toString() != b.toString();
}

Status reportOverlaps(const map::MapLayer& commune1, const map::MapLayer& commune2, double tolerance,
                      const std::string& folder, tools::BatchProgress& progress) {
    auto records = commune1.Records();
    if (!records) return Status::failure("No file of commune 1 is chosen.");
    map::Recordset& a = *records;
    progress.start(a.Count());
    a.MoveFirst();
    auto report = tools::OverlapReport::create(folder, false);
    if (!report) return report.status();
    Status outcome = Status::success();
    for (; !a.Eof() && outcome; a.MoveNext()) {
        outcome = [&]() -> Status {
            auto first = readParcel(a);
            progress.advance();
            if (!first) return first.status();
            auto found = commune2.SearchShape(first->shape, map::moEdgeTouchOrAreaIntersect, "");
            if (!found) return found.status();
            map::Recordset& b = *found.value();
            for (b.MoveFirst(); !b.Eof(); b.MoveNext()) {
                auto second = readParcel(b);
                if (!second) return second.status();
                const auto differ = sheetsDiffer(first->sheet, second->sheet);
                if (!differ || !*differ || second->id == first->id) continue;
                // A polygon too tangled to repair is left out of the overlay and
                // named; both of a pair, when both are.
                const bool firstLeftOut = tools::leftOutOfOverlay(first->shape, a, progress);
                if (tools::leftOutOfOverlay(second->shape, b, progress) || firstLeftOut) continue;
                auto overlap = first->shape.Intersect(second->shape);
                if (!overlap) return overlap.status();
                if (!overlap.value()) continue;
                const double area = std::abs((overlap.value())->Area());
                if (area > tolerance)
                    LAND_RETURN_IF_FAILED(report->writeLine(first->id, first->sheetText, first->numberText, second->id,
                                                            second->sheetText, second->numberText, area));
            }
            return Status::success();
        }();
    }
    // the lines written so far stay in the report, also after a failure
    return report->finish(outcome);
}

}  // namespace land::plotclash
