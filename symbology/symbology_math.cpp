/*
 * Stateless helpers that the dialog calls one at a time; bad input gives an empty optional or no
 * limits rather than an error.
 */
#include "symbology/symbology_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/values.h"

namespace land::symbology {

int16_t twips16(long long twips) {
    return static_cast<int16_t>(
        std::clamp<long long>(twips, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

std::string formatLimit(double value) { return FormatNumber(value, "#0.00"); }

std::optional<int> classCountFromText(std::string_view text) {
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty() || !std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Many digits: beyond any count, capped below.
    const double n = trimmed.size() > 9 ? 1e9 : Val(trimmed);
    // Only digits pass the check above, so n is never negative; "0" or "00" is refused here.
    if (n < 1) return std::nullopt;
    return static_cast<int>(std::min<double>(n, kMaxPreviewRows));
}

std::vector<double> equalIntervalBreaks(double min, double max, int classes) {
    std::vector<double> breaks;
    const double range = max - min;
    // Runs classes - 1 times: 0 to 100 in 5 classes gives 20, 40, 60, 80; one class gives none,
    // and equal min and max repeat min.
    for (int i = 0; i + 2 <= classes; ++i) breaks.push_back(min + (i + 1) * (range / classes));
    return breaks;
}

std::vector<double> elevationBreaks(double floor, int breakCount) {
    std::vector<double> breaks;
    if (breakCount < 1) return breaks;
    const double range = 1400.0 - floor;
    // The + 1 widens every step: floor 0 with 4 limits gives step 351 and limits 351, 702, 1053,
    // 1404.
    for (int i = 1; i <= breakCount; ++i) breaks.push_back((range / breakCount + 1.0) * i + floor);
    return breaks;
}

std::optional<int> labelHeightSlider(double height, double width) {
    const double unit = width / 10000.0;
    if (!(unit > 0) || !std::isfinite(height)) return std::nullopt;
    // Width 2000 gives unit 0.2, so height 100.2 is 1001 - 501 = 500; a height of more than 1000
    // units clamps to 1.
    const double value = std::round(1001.0 - height / unit);
    return static_cast<int>(std::clamp(value, 1.0, 1000.0));
}

std::string landUseLookupCode(std::string_view value) {
    std::string_view trimmed = TrimBlanks(value);
    return std::string(trimmed.substr(0, 3));
}

double shownRotation(double rotation) { return rotation == 0 ? 0.0 : 360.0 - rotation; }

}  // namespace land::symbology
