/*
 * Keeps the class limits and the symbols in step, with one symbol more than there are limits.
 * setBreakCount resizes both, RampColors colours the symbols, classOf searches the limits for a
 * value's class, and classLabels writes one legend text per class.
 */
#include "common/map/draw/breaks_renderer.h"

#include <algorithm>
#include <cmath>

#include "common/values.h"

namespace land::map {

void BreaksRenderer::setBreakCount(int count) {
    const size_t n = static_cast<size_t>(std::max(count, 0));
    const size_t old = m_symbols.size();
    // Symbols stay one more than limits; only symbols added by growth take the renderer's
    // SymbolType, and the existing ones keep theirs.
    m_breaks.resize(n, 0.0);
    m_symbols.resize(n + 1);
    for (size_t i = old; i < m_symbols.size(); ++i) m_symbols[i].SymbolType = SymbolType;
}

void BreaksRenderer::RampColors(int32_t start, int32_t end) {
    const size_t n = m_symbols.size();
    auto part = [](int32_t color, int shift) { return (color >> shift) & 0xFF; };
    for (size_t i = 0; i < n; ++i) {
        // t runs from 0 to 1 across the symbols: with 3 symbols it is 0, 0.5 and 1, while a single
        // symbol takes `start`.
        const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        auto mix = [&](int shift) {
            return static_cast<int>(std::lround(part(start, shift) + t * (part(end, shift) - part(start, shift))));
        };
        // Shifts 0, 8 and 16 pick red, green and blue, matching rgbColor's red + 256 * green +
        // 65536 * blue.
        m_symbols[i].Color = rgbColor(mix(0), mix(8), mix(16));
    }
}

int BreaksRenderer::classOf(double value) const {
    const auto& b = m_breaks;
    if (b.empty()) return 0;
    if (std::is_sorted(b.begin(), b.end()))
        return static_cast<int>(std::upper_bound(b.begin(), b.end(), value) - b.begin());
    if (std::is_sorted(b.rbegin(), b.rend()))  // downwards: class 0 above the first limit
        return static_cast<int>(std::upper_bound(b.begin(), b.end(), value, std::greater<double>()) - b.begin());
    return static_cast<int>(std::count_if(b.begin(), b.end(), [value](double limit) { return limit <= value; }));
}

std::vector<std::string> BreaksRenderer::classLabels() const {
    std::vector<std::string> out;
    const int n = BreakCount();
    // With no limits there is one class and one empty label.
    if (n == 0) return {""};
    auto b = [this](int i) { return FormatNumber(Break(i), "#0.00"); };
    out.push_back("Less than " + b(0));
    for (int i = 1; i < n; ++i) out.push_back(b(i - 1) + " - " + b(i));
    out.push_back(">= " + b(n - 1));
    return out;
}

}  // namespace land::map
