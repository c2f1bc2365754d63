/*
 * Runs the five housetag batches over map layers. Each batch hands walk one layer; walk sizes the
 * progress to that layer's record count and advances it once per record. It then passes the record
 * and its shape to a callback. The callback searches a second layer against that shape, opens an
 * edit on the target record, copies values with copyNumber or setField, updates the record and
 * stops editing. A failing Status from a search, field lookup, number read or edit returns at
 * once, so the walk ends at that record and later records are not visited.
 */
#include "tools/housetag/batches.h"

namespace land::housetag {

namespace {

using tools::numericValueOfText;
using tools::requireField;
using tools::setField;

// The records of `layer`, an error for a layer without data.
Result<std::shared_ptr<map::Recordset>> recordsOf(const map::MapLayer& layer) {
    // Records() can come back empty; turning that into a failure keeps every caller from
    // dereferencing a null record set.
    auto records = layer.Records();
    if (!records) return Status::failure("A layer of the batch has no data.");
    return records;
}

// Sets `target` field of the record being edited to the numeric value of the
// text of `source` field of the current record of `from`.
Status copyNumber(map::Recordset& from, std::string_view source, map::Recordset& to, std::string_view target) {
    // A number that cannot be read from the source text stops the copy before the target field is
    // touched.
    auto number = numericValueOfText(from, source);
    if (!number) return number.status();
    return setField(to, target, map::Value(number.value()));
}

// Walks `walked`: for each record, after the progress, gives its shape and the
// record set to `each`.
Status walk(const map::MapLayer& walked, tools::BatchProgress& progress,
            const std::function<Status(map::Recordset& record, const map::Shape& shape)>& each) {
    auto records = recordsOf(walked);
    if (!records) return records.status();
    // The reference stays valid because `records` holds the shared record set until walk returns.
    map::Recordset& rs = *records.value();
    // The bar is sized before the loop, so a full walk advances it exactly Count() times.
    progress.start(rs.Count());
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        // The shape is taken as a copy before the callback runs.
        const map::Shape shape = rs.shape();
        // Progress advances before the callback, so a record whose callback fails is still
        // counted.
        progress.advance();
        // The first failing record ends the walk; records after it are never handed to `each`.
        LAND_RETURN_IF_FAILED(each(rs, shape));
    }
    return Status::success();
}

}  // namespace

// Walks the parcels and searches the houses contained by each parcel's shape. A house inside
// several parcels is rewritten by each, so the parcel walked last decides its values.
Status housetagPoint(const map::MapLayer& parcels, const map::MapLayer& houses, tools::BatchProgress& progress) {
    return walk(parcels, progress, [&](map::Recordset& parcel, const map::Shape& shape) -> Status {
        // Lets the progress note this parcel when its shape is kept as stored; the end message
        // then names it.
        tools::noteKeptAsStored(shape, parcel, progress);
        auto found = houses.SearchShape(shape, map::moContainedBy, "");
        if (!found) return found.status();
        map::Recordset& house = *found.value();
        for (house.MoveFirst(); !house.Eof(); house.MoveNext()) {
            // Each house is edited, updated and closed on its own, so houses tagged before a
            // failure already hold their new values.
            LAND_RETURN_IF_FAILED(house.Edit());
            LAND_RETURN_IF_FAILED(copyNumber(parcel, "shbando", house, "shbando"));
            LAND_RETURN_IF_FAILED(copyNumber(parcel, "shthua", house, "shthua"));
            LAND_RETURN_IF_FAILED(house.Update());
            LAND_RETURN_IF_FAILED(house.StopEditing());
        }
        return Status::success();
    });
}

Status ganText(const map::MapLayer& parcels, const map::MapLayer& texts, tools::BatchProgress& progress) {
    return walk(parcels, progress, [&](map::Recordset& parcel, const map::Shape& shape) -> Status {
        tools::noteKeptAsStored(shape, parcel, progress);
        auto found = texts.SearchShape(shape, map::moContainedBy, "");
        if (!found) return found.status();
        map::Recordset& text = *found.value();
        // A parcel with no text inside it is not opened for editing at all.
        if (text.Count() == 0) return Status::success();
        // One edit covers every text in the parcel and is committed only after the loop. For
        // example, level-2 texts "21" then "22b" leave SHTHUA at 22, the last in the result's
        // order.
        LAND_RETURN_IF_FAILED(parcel.Edit());
        // LAP1 and LAP2 grow from the number they hold; a Null count stays Null
        auto addOne = [&](std::string_view counter) -> Status {
            auto field = requireField(parcel, counter);
            if (!field) return field.status();
            if (field->Value().isNull()) return Status::success();
            auto now = numericValueOfText(parcel, counter);
            if (!now) return now.status();
            // For example, a stored LAP1 of 2 and two level-2 texts give 3 and then 4.
            return field->setValue(map::Value(now.value() + 1));
        };
        for (text.MoveFirst(); !text.Eof(); text.MoveNext()) {
            auto level = requireField(text, "LEVEL_SHOR");
            if (!level) return level.status();
            auto kind = [&]() { return level->Value().toDouble(); };  // each test reads the level afresh
            if (kind() == 2) {
                LAND_RETURN_IF_FAILED(copyNumber(text, "MIF_TEXT", parcel, "SHTHUA"));
                LAND_RETURN_IF_FAILED(addOne("LAP1"));
            }
            if (kind() == 3) {
                LAND_RETURN_IF_FAILED(copyNumber(text, "MIF_TEXT", parcel, "LOAIDAT"));
                LAND_RETURN_IF_FAILED(addOne("LAP2"));
            }
            if (kind() == 15) {
                auto mifText = requireField(text, "MIF_TEXT");
                if (!mifText) return mifText.status();
                // Level 15 copies the text's value as it stands, not as a number.
                LAND_RETURN_IF_FAILED(setField(parcel, "CHUSD", mifText->Value()));
            }
            // For example, an area text "250.5 m2" gives 250.5. Levels other than 1, 2, 3 and 15
            // change nothing.
            if (kind() == 1) LAND_RETURN_IF_FAILED(copyNumber(text, "MIF_TEXT", parcel, "DIENTICH"));
        }
        LAND_RETURN_IF_FAILED(parcel.Update());
        return parcel.StopEditing();
    });
}

// Walks the map sheets; every parcel contained by a sheet takes that sheet's SHBD. Parcels outside
// all sheets keep what they hold.
Status ganShbd(const map::MapLayer& sheets, const map::MapLayer& parcels, tools::BatchProgress& progress) {
    return walk(sheets, progress, [&](map::Recordset& sheet, const map::Shape& shape) -> Status {
        auto found = parcels.SearchShape(shape, map::moContainedBy, "");
        if (!found) return found.status();
        map::Recordset& parcel = *found.value();
        for (parcel.MoveFirst(); !parcel.Eof(); parcel.MoveNext()) {
            tools::noteKeptAsStored(parcel.shape(), parcel, progress);
            LAND_RETURN_IF_FAILED(parcel.Edit());
            LAND_RETURN_IF_FAILED(copyNumber(sheet, "SHBD", parcel, "SHBD"));
            LAND_RETURN_IF_FAILED(parcel.Update());
            LAND_RETURN_IF_FAILED(parcel.StopEditing());
        }
        return Status::success();
    });
}

Status housetagPolygon(const map::MapLayer& houses, const map::MapLayer& parcels, tools::BatchProgress& progress) {
    // Only X and Y are overwritten for each house, so nothing else about the point carries meaning
    // between houses.
    map::Point centre;  // one search point for the whole run, placed at each house's centroid
    return walk(houses, progress, [&](map::Recordset& house, const map::Shape& shape) -> Status {
        const map::Point c = shape.Centroid();
        centre.X = c.X;
        centre.Y = c.Y;
        auto found = parcels.SearchShape(map::Shape(centre), map::moPointInPolygon, "");
        if (!found) return found.status();
        map::Recordset& parcel = *found.value();
        // A house whose centroid falls in no parcel is left unedited.
        if (parcel.Count() == 0) return Status::success();
        // Only the first parcel in the search result is used, even if several contain the
        // centroid.
        parcel.MoveFirst();
        tools::noteKeptAsStored(parcel.shape(), parcel, progress);
        LAND_RETURN_IF_FAILED(house.Edit());
        LAND_RETURN_IF_FAILED(copyNumber(parcel, "shbando", house, "shbando"));
        LAND_RETURN_IF_FAILED(copyNumber(parcel, "shthua", house, "shthua"));
        LAND_RETURN_IF_FAILED(house.Update());
        return house.StopEditing();
    });
}

// Each parcel takes the loainha of the first house found inside it, copied as it stands. A parcel
// with no house keeps its value.
Status housetagText(const map::MapLayer& parcels, const map::MapLayer& houses, tools::BatchProgress& progress) {
    return walk(parcels, progress, [&](map::Recordset& parcel, const map::Shape& shape) -> Status {
        tools::noteKeptAsStored(shape, parcel, progress);
        auto found = houses.SearchShape(shape, map::moContainedBy, "");
        if (!found) return found.status();
        map::Recordset& house = *found.value();
        if (house.Count() == 0) return Status::success();
        house.MoveFirst();
        auto kind = requireField(house, "loainha");
        if (!kind) return kind.status();
        LAND_RETURN_IF_FAILED(parcel.Edit());
        LAND_RETURN_IF_FAILED(setField(parcel, "loainha", kind->Value()));
        LAND_RETURN_IF_FAILED(parcel.Update());
        return parcel.StopEditing();
    });
}

}  // namespace land::housetag
