/*
 * Finds the features near a map point layer by layer and lists one of them field by field.
 * identifySearch gives each visible feature layer a slot k in FoundLayerNames and FoundRecords,
 * even when its search gave nothing, and gives each record found one FoundIndex pair and one entry
 * text, so entries[i] and FoundIndex[i] both match combo position i. featureAttributes and
 * allFieldLines walk a record set's cursor to a record position and read its fields, leaving the
 * cursor there for the caller to read the shape.
 */
#include "common/windows/identify_search.h"

#include <algorithm>

#include "common/map/data/feature_table.h"
#include "common/parcel_fields.h"

namespace land::windows {

namespace {

// Names are matched exactly and case-sensitively; a field outside this set is left out of the
// Landdesk listing.
constexpr std::string_view kListedFields[] = {fields::SHBANDO, fields::SHTHUA,     fields::DIENTICH,
                                              fields::KH2003,  fields::DIENTICHPL, fields::XAID,
                                              fields::THUAID,  fields::TENCHU,     fields::DIADANH};

constexpr const char* kInvalidPolygon = "Shape Type:  Polygon (invalid, as drawn)";
constexpr const char* kOutOfTimePolygon = "Shape Type:  Polygon (invalid, as drawn: its repair ran out of time)";

bool listed(const std::string& name) {
    return std::find(std::begin(kListedFields), std::end(kListedFields), name) != std::end(kListedFields);
}

}  // namespace

IdentifyResults identifySearch(const map::Layers& layers, const map::Point& point, double distance) {
    IdentifyResults results;
    // k counts only the searched layers, so it indexes the result vectors and not `layers`; it
    // grows even for a layer with nothing found, keeping the slots aligned.
    int k = 0;
    for (const auto& layer : layers) {
        if (!layer->Visible || layer->LayerType() != map::moMapLayer) continue;
        // by the shapes as drawn: a click never waits for a parcel's repair
        auto found = layer->SearchByDistance(point, distance, {}, map::SearchOf::AsDrawn);
        results.FoundLayerNames.push_back(layer->Name);
        // A failed search is kept as a null slot, which Identify_list skips.
        results.FoundRecords.push_back(found ? found.value() : nullptr);
        if (found && found.value()->Count() > 0) {
            auto& records = *found.value();
            // The id field is the layer's first text field: a table whose only text field is
            // TENCHU lists owner names. Without a text field the name "Featureid" is read.
            std::string idField = "Featureid";
            const auto desc = records.TableDesc();
            for (int i = 0; i < desc.FieldCount(); ++i)
                if (desc.FieldType(i) == map::moString) {
                    idField = desc.FieldName(i);
                    break;
                }
            long position = 0;
            // position counts from the first record, the same count moveTo walks later to come
            // back to it.
            for (records.MoveFirst(); !records.Eof(); records.MoveNext(), ++position) {
                results.FoundIndex.emplace_back(k, position);
                std::string text = records.Fields().Item(idField).ValueAsString();
                // An empty id text falls back to the FeatureId field's text.
                if (text.empty()) text = records.Fields().Item("FeatureId").ValueAsString();
                results.entries.push_back(std::move(text));
            }
        }
        ++k;
    }
    return results;
}

namespace {
// Walks from the first record each time; a position past the end leaves the cursor at Eof.
void moveTo(map::Recordset& records, long position) {
    records.MoveFirst();
    for (long i = 0; i < position && !records.Eof(); ++i) records.MoveNext();
}
}  // namespace

FeatureAttributes featureAttributes(map::Recordset& records, long position) {
    FeatureAttributes attributes;
    moveTo(records, position);
    auto fieldList = records.Fields();
    for (int i = 0; i < fieldList.Count(); ++i) {
        const map::Field field = fieldList.Item(i);
        const int type = field.Type();
        // A shape field sets shapeType instead of adding a line; only a polygon's fate is asked,
        // and if several fields have shape types the last one wins.
        if (type == map::moShapeTypePoint || type == map::moShapeTypeLine || type == map::moShapeTypePolygon) {
            // a polygon too tangled to repair is drawn as stored: say so
            // (and one whose repair the time net stopped is named as such);
            // one not built yet is named by what its measure foresees
            const map::PolygonFate fate =
                type == map::moShapeTypePolygon ? records.shape().polygonFateAsDrawn() : map::PolygonFate::Valid;
            // The out-of-time fate is tested before the general invalid one, since it too is not
            // Valid.
            attributes.shapeType = type == map::moShapeTypePoint             ? "Shape Type:  Point"
                                   : type == map::moShapeTypeLine            ? "Shape Type:  Line"
                                   : fate == map::PolygonFate::KeptOutOfTime ? kOutOfTimePolygon
                                   : fate != map::PolygonFate::Valid         ? kInvalidPolygon
                                                                             : "Shape Type:  Polygon";
        } else if (listed(field.Name())) {
            // Listed fields follow the record's field order, not the order of kListedFields.
            attributes.lines.push_back(field.Name() + " = " + field.ValueAsString());
        }
    }
    return attributes;
}

std::vector<std::string> allFieldLines(map::Recordset& records, long position) {
    moveTo(records, position);
    std::vector<std::string> lines;
    auto fieldList = records.Fields();
    for (int i = 0; i < fieldList.Count(); ++i) {
        const map::Field field = fieldList.Item(i);
        // A text field's Value is its stored bytes, which ValueAsString gives too.
        lines.push_back(field.Name() + " = " + field.ValueAsString());
    }
    return lines;
}

}  // namespace land::windows
