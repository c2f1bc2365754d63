/*
 * Reads the numeric prefixes of administrative codes. leadingDigits turns the first count
 * characters into a number, or gives nothing when the text is shorter or any of those characters
 * is not an ASCII digit.
 */
#include "common/admin_units.h"

namespace land {

namespace {

std::optional<int32_t> leadingDigits(std::string_view text, size_t count) {
    if (text.size() < count) return std::nullopt;
    int32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        // Count is only ever 3 or 5, so the value stays at or below 99999, and "00123" reads as
        // 123.
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

bool isDistrictCode(std::string_view code) { return code.size() == 5 && leadingDigits(code, 5).has_value(); }

std::optional<int32_t> provinceOfDistrict(std::string_view districtCode) {
    if (!isDistrictCode(districtCode)) return std::nullopt;
    return leadingDigits(districtCode, 3);
}

std::optional<int32_t> provinceIdFromCode(std::string_view fileCode) { return leadingDigits(fileCode, 3); }
std::optional<int32_t> districtIdFromCode(std::string_view fileCode) { return leadingDigits(fileCode, 5); }

}  // namespace land
