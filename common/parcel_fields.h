#pragma once
// The parcel attribute columns that several programs read and write, and the
// lookup of a column by name without regard to letter case.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace land::fields {

inline constexpr std::string_view SHBANDO = "SHBANDO";        // map-sheet number
inline constexpr std::string_view SHTHUA = "SHTHUA";          // parcel number
inline constexpr std::string_view DIENTICH = "DIENTICH";      // area
inline constexpr std::string_view KH2003 = "KH2003";          // land-use symbol; first three characters key Mdsd2003
inline constexpr std::string_view DIENTICHPL = "DIENTICHPL";  // legal area
inline constexpr std::string_view XAID = "XAID";              // commune id
inline constexpr std::string_view THUAID = "THUAID";          // parcel id
inline constexpr std::string_view TENCHU = "TENCHU";          // owner
inline constexpr std::string_view DIACHI = "DIACHI";          // address
inline constexpr std::string_view DIADANH = "DIADANH";        // place name

// Index of the first name equal to `name` without regard to ASCII letter case,
// or nothing.
std::optional<size_t> findField(const std::vector<std::string>& names, std::string_view name);

// Whether a stored field name is all upper case (the identify window lists only those).
bool isUpperCaseName(std::string_view name);

}  // namespace land::fields
