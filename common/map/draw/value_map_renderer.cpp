/*
 * Puts features into classes by matching their field value against a list of texts. setValueCount
 * keeps the value list and the symbol list the same length and gives each new symbol a colour from
 * distinctColor. classify builds a hash index of the list on each call, then needs one lookup per
 * feature, and returns the index of the first equal entry or -1.
 */
#include "common/map/draw/value_map_renderer.h"

#include <cmath>
#include <unordered_map>

#include "common/map/data/feature_table.h"

namespace land::map {

int32_t distinctColor(int i) {
    // Golden-angle steps of hue; saturation and value alternate a little so that
    // hues that come round again still differ.
    const double hue = std::fmod(i * 137.507764, 360.0);
    // Saturation repeats every 3 steps and value every 2, so the pair repeats only every 6 steps
    // while the hue keeps moving.
    const double sat = (i % 3 == 0) ? 0.45 : (i % 3 == 1 ? 0.6 : 0.35);
    const double val = (i % 2 == 0) ? 0.95 : 0.85;
    // HSV to RGB: c is the chroma, x the middle component and m the amount added to all three.
    const double c = val * sat;
    const double x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1));
    const double m = val - c;
    double r = 0, g = 0, b = 0;
    // The 60-degree sector of the hue decides which component takes c and which takes x.
    switch (static_cast<int>(hue / 60.0) % 6) {
    case 0:
        r = c;
        g = x;
        break;
    case 1:
        r = x;
        g = c;
        break;
    case 2:
        g = c;
        b = x;
        break;
    case 3:
        g = x;
        b = c;
        break;
    case 4:
        r = x;
        b = c;
        break;
    default:
        r = c;
        b = x;
        break;
    }
    // Worked example for i = 0: hue 0, sat 0.45, val 0.95 give c 0.4275, x 0 and m 0.5225. Red is
    // then round(0.95 * 255) = 242, and green and blue are round(0.5225 * 255) = 133.
    auto byte = [m](double v) { return static_cast<int>(std::lround((v + m) * 255.0)); };
    return rgbColor(byte(r), byte(g), byte(b));
}

void ValueMapRenderer::setValueCount(int count) {
    const size_t n = static_cast<size_t>(std::max(count, 0));
    const size_t old = m_symbols.size();
    m_values.resize(n);
    m_symbols.resize(n);
    // Only indices from the old size up get a new colour, so a colour the user set at a kept index
    // survives growth. Shrinking just cuts both vectors.
    for (size_t i = old; i < n; ++i) {
        m_symbols[i].SymbolType = SymbolType;
        m_symbols[i].Color = distinctColor(static_cast<int>(i));
    }
}

std::vector<int> ValueMapRenderer::classify(const FeatureTable& table) const {
    std::vector<int> out(table.size(), -1);
    const std::optional<int> field = table.fieldIndex(Field);
    if (!field) return out;
    std::unordered_map<std::string, int> index;
    index.reserve(m_values.size());
    for (size_t i = 0; i < m_values.size(); ++i) index.emplace(m_values[i], static_cast<int>(i));  // first one wins
    for (size_t f = 0; f < table.size(); ++f) {
        const auto& v = table.value(f, *field);
        // Text values are looked up by their raw bytes and all others through toString. The tests
        // rely on toString to turn Null into "" and 10.0 into "10".
        const auto it = v.isText() ? index.find(std::get<std::string>(v.raw())) : index.find(v.toString());
        if (it != index.end()) out[f] = it->second;
    }
    return out;
}

}  // namespace land::map
