/*
 * Finds a column name in a list regardless of ASCII case, giving the first match, and tests names
 * for all upper case.
 */
#include "common/parcel_fields.h"

#include "common/values.h"

namespace land::fields {

std::optional<size_t> findField(const std::vector<std::string>& names, std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (EqualsNoCase(names[i], name)) return i;
    return std::nullopt;
}

bool isUpperCaseName(std::string_view name) { return AsciiUpper(name) == name; }

}  // namespace land::fields
