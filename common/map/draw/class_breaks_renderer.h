#pragma once
// Draws features in classes of a numeric field's value.

#include <string>

#include "common/map/draw/breaks_renderer.h"

namespace land::map {

class ClassBreaksRenderer : public BreaksRenderer {
public:
    // The numeric field; looked up without regard to case. "FeatureID" (not a
    // stored field) classes by the feature's number.
    std::string Field;

    std::string_view TypeName() const override { return "ClassBreaksRenderer"; }

    // A text value counts by the number it begins with; a blank (Null) value,
    // and every feature when the field is unknown, gets -1.
    std::vector<int> classify(const FeatureTable& table) const override;
};

}  // namespace land::map
