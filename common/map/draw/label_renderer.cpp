/*
 * Builds one label for each visible feature with a non-empty text. The anchor comes from
 * featureAnchor and is shifted by two optional numeric fields. The angle is the line's direction
 * or the symbol's rotation, and it is turned upright when Flip is set.
 */
#include "common/map/draw/label_renderer.h"

#include <unordered_set>

#include "common/map/draw/label_anchor.h"

namespace land::map {

std::vector<Label> LabelRenderer::labels(const FeatureTable& table, const Envelope& visible) const {
    std::vector<Label> out;
    const std::optional<int> field = table.fieldIndex(Field);
    if (!field) return out;
    // Offset fields that are empty or unknown shift nothing.
    const std::optional<int> dx = XOffsetField.empty() ? std::nullopt : table.fieldIndex(XOffsetField);
    const std::optional<int> dy = YOffsetField.empty() ? std::nullopt : table.fieldIndex(YOffsetField);
    std::unordered_set<std::string> seen;
    for (size_t f : table.candidates(visible)) {
        std::string text = table.value(f, *field).toString();
        if (text.empty()) continue;
        // The text is claimed before the anchor check, so a feature with no anchor still blocks
        // later features carrying the same text.
        if (!AllowDuplicates && !seen.insert(text).second) continue;
        const auto anchor = featureAnchor(table, f);
        if (!anchor) continue;
        Label label;
        label.feature = f;
        label.text = std::move(text);
        label.x = anchor->x + (dx ? table.value(f, *dx).toDouble() : 0.0);
        label.y = anchor->y + (dy ? table.value(f, *dy).toDouble() : 0.0);
        label.alongLine = anchor->onLine;
        label.angle = anchor->onLine ? anchor->angle : Symbol(0).Rotation;
        // Flip also turns a symbol rotation between 90 and 270, not only line angles.
        if (Flip) label.angle = uprightAngle(label.angle);
        out.push_back(std::move(label));
    }
    return out;
}

}  // namespace land::map
