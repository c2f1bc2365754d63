#pragma once
// The identify window's search and attribute list, apart from the window: the
// features of the visible feature layers near a map point, and the listed
// parcel attributes of one of them.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/map/data/layers.h"
#include "common/map/data/recordset.h"

namespace land::windows {

struct IdentifyResults {
    // By searched-layer position k (visible feature layers in layer order).
    std::vector<std::string> FoundLayerNames;
    std::vector<std::shared_ptr<map::Recordset>> FoundRecords;
    // By entry of the feature list: (k, record position within FoundRecords[k]).
    std::vector<std::pair<int, long>> FoundIndex;
    // The entry texts (TCVN3 bytes): the id field's text, else the FeatureId.
    std::vector<std::string> entries;
};

// Searches every visible feature layer of `layers` within `distance` map units
// of `point`. The id field of a layer's result is its first text field, else
// "Featureid".
IdentifyResults identifySearch(const map::Layers& layers, const map::Point& point, double distance);

struct FeatureAttributes {
    std::vector<std::string> lines;        // "NAME = value", TCVN3 bytes
    std::optional<std::string> shapeType;  // "Shape Type:  Polygon", ... when a field has a shape type
};

// The listed parcel fields of record `position` of `records` (names compared
// exactly, upper case), in stored order; the record set's cursor is left there.
FeatureAttributes featureAttributes(map::Recordset& records, long position);

// Every field of record `position` of `records`, "FeatureId" and "Shape"
// included, in field order: "NAME = value" (TCVN3 bytes), the value of a text
// field as stored and of any other as its text; the cursor is left there.
std::vector<std::string> allFieldLines(map::Recordset& records, long position);

}  // namespace land::windows
