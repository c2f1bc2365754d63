/*
 * Classes each feature by passing its field value through classOf, giving -1 where the value is
 * blank or the field is unknown.
 */
#include "common/map/draw/class_breaks_renderer.h"

#include "common/map/data/feature_table.h"
#include "common/values.h"

namespace land::map {

std::vector<int> ClassBreaksRenderer::classify(const FeatureTable& table) const {
    std::vector<int> out(table.size(), -1);
    const std::optional<int> field = table.fieldIndex(Field);
    if (!field) {
        // Here the feature's 0-based position in the table serves as the value.
        if (EqualsNoCase(Field, "FeatureID"))
            for (size_t f = 0; f < table.size(); ++f) out[f] = classOf(static_cast<double>(f));
        return out;
    }
    for (size_t f = 0; f < table.size(); ++f) {
        const auto& v = table.value(f, *field);
        // A text of only blanks counts as blank and gets -1, instead of classing as 0.
        if (v.isNull() || (v.isText() && TrimBlanks(std::get<std::string>(v.raw())).empty())) continue;
        out[f] = classOf(v.toDouble());
    }
    return out;
}

}  // namespace land::map
