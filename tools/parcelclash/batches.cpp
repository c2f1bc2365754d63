/*
 * Runs the two parcel batches over the record sets of two layers. The overlap batch walks each
 * agricultural record and finds the residential records whose shapes touch or intersect it. It
 * cuts each overlap larger than the tolerance out of a working copy of the polygon, writes one
 * report line per cut, and writes the remainder back. The merge appends each agricultural record,
 * with its shape and the kMergedFields values, to the residential set. Both batches advance the
 * caller's progress once per source record and call StopEditing on the set they change.
 */
#include "tools/parcelclash/batches.h"

#include <cmath>

namespace land::parcelclash {

using tools::requireField;

namespace {

// The ID, SHBANDO and SHTHUA of a record set's current record, as the report
// writes them.
struct ParcelNumbers {
    int32_t id = 0;
    std::string sheet;
    std::string number;
};

// All three fields must exist before any is read; the ID is then read through toLong, so a cell
// that holds no number fails with toLong's status.
Result<ParcelNumbers> numbersOf(map::Recordset& records) {
    auto id = requireField(records, "ID");
    if (!id) return id.status();
    auto sheet = requireField(records, "SHBANDO");
    if (!sheet) return sheet.status();
    auto number = requireField(records, "SHTHUA");
    if (!number) return number.status();
    auto whole = tools::toLong(records, "ID");
    if (!whole) return whole.status();
    return ParcelNumbers{whole.value(), sheet->ValueAsString(), number->ValueAsString()};
}

}  // namespace

Status clipOverlaps(const map::MapLayer& agricultural, const map::MapLayer& residential, double tolerance,
                    const std::string& folder, tools::BatchProgress& progress) {
    auto records = agricultural.Records();
    if (!records) return Status::failure("No agricultural parcel file is chosen.");
    map::Recordset& a = *records;
    progress.start(a.Count());
    a.MoveFirst();
    auto report = tools::OverlapReport::create(folder, true);
    if (!report) return report.status();
    Status outcome = Status::success();
    // The loop stops at the first failing record; each record's work runs in a lambda so that
    // every early return still yields a Status that ends the loop.
    for (; !a.Eof() && outcome; a.MoveNext()) {
        outcome = [&]() -> Status {
            map::Polygon p = map::Polygon::fromShape(a.shape());
            progress.advance();
            auto found = residential.SearchShape(p, map::moEdgeTouchOrAreaIntersect, "");
            if (!found) return found.status();
            map::Recordset& b = *found.value();
            bool clipped = false;
            // The agricultural numbers are read once, and only at the record's first reported
            // overlap, so a record with no overlap above the tolerance never needs its fields.
            std::optional<ParcelNumbers> first;
            for (b.MoveFirst(); !b.Eof(); b.MoveNext()) {
                // A polygon too tangled to repair is left out and named (both of
                // a pair, when both are): the parcel keeps its stored shape, the
                // batch goes on.
                const bool ownLeftOut = tools::leftOutOfOverlay(p, a, progress);
                const map::Shape other = b.shape();
                if (tools::leftOutOfOverlay(other, b, progress) || ownLeftOut) continue;
                // the common part measured and cut out at once; kept only when it counts
                auto cut = p.CutOut(other);
                if (!cut) return cut.status();
                // A null cut means the shapes have no common part.
                if (!cut.value()) continue;
                const double area = cut.value()->area;
                // The comparison is strict: an overlap of exactly 0.5 with tolerance 0.5 is
                // neither reported nor cut.
                if (area <= tolerance) continue;
                if (!first) {
                    auto numbers = numbersOf(a);
                    if (!numbers) return numbers.status();
                    first = numbers.value();
                }
                auto second = numbersOf(b);
                if (!second) return second.status();
                LAND_RETURN_IF_FAILED(report->writeLine(first->id, first->sheet, first->number, second->id,
                                                        second->sheet, second->number, area));
                // Later residential parcels are cut from the remainder. For example, square
                // 110–120 loses 50 to 115–125, and 118–125 then lies inside the removed part, so
                // 118–128 has nothing left to cut and is not reported.
                p = std::move(cut.value()->rest);
                clipped = true;
            }
            // A remainder of 1.0 or less leaves the stored shape untouched: a 2.0 parcel cut by
            // 1.5 keeps its whole shape, though the report still lists the overlap.
            if (clipped && std::abs(p.Area()) > 1.0) {
                LAND_RETURN_IF_FAILED(a.Edit());
                LAND_RETURN_IF_FAILED(a.Fields()("Shape").setShape(p));
                LAND_RETURN_IF_FAILED(a.Update());
            }
            // This runs for every record, edited or not.
            return a.StopEditing();
        }();
    }
    // the lines written so far stay in the report, also after a failure
    return report->finish(outcome);
}

Status mergeInto(const map::MapLayer& agricultural, const map::MapLayer& residential, tools::BatchProgress& progress) {
    // The datasets are compared only when the agricultural layer has one.
    if (agricultural.GeoDataset() && agricultural.GeoDataset() == residential.GeoDataset())
        return Status::failure("The agricultural file and the residential file are the same file.");
    auto target = residential.Records();
    auto source = agricultural.Records();
    if (!target || !source) return Status::failure("A parcel file is not chosen.");
    map::Recordset& to = *target;
    map::Recordset& from = *source;
    progress.start(from.Count());
    // Each source record adds one target record, setting its shape first and then each listed
    // field in order; a field missing from the source, or one setField cannot write, stops the
    // batch at that record.
    for (from.MoveFirst(); !from.Eof(); from.MoveNext()) {
        const map::Shape shape = from.shape();
        progress.advance();
        LAND_RETURN_IF_FAILED(to.AddNew());
        LAND_RETURN_IF_FAILED(to.Fields()("Shape").setShape(shape));
        for (const char* name : kMergedFields) {
            auto value = requireField(from, name);
            if (!value) return value.status();
            LAND_RETURN_IF_FAILED(tools::setField(to, name, value->Value()));
        }
        LAND_RETURN_IF_FAILED(to.Update());
    }
    return to.StopEditing();
}

}  // namespace land::parcelclash
