#pragma once
// Administrative units of the land database: province (table Tinh), district
// (Huyen) and commune (Xa). A district code is five digits whose first three are
// the province code; a commune's file code begins with its district code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace land {

struct Province {
    int32_t TinhID = 0;
    std::string TenTinh;  // TCVN3
};

struct District {
    int32_t HuyenID = 0;
    std::string TenHuyen;  // TCVN3
    int32_t TinhID = 0;
};

struct Commune {
    int32_t XaID = 0;
    std::string TenXa;  // TCVN3
    int32_t HuyenID = 0;
};

// Whether the text is a district code: exactly five ASCII digits.
bool isDistrictCode(std::string_view code);

// The province code of a district code (its first three digits), or nothing
// when the text is not a district code.
std::optional<int32_t> provinceOfDistrict(std::string_view districtCode);

// The numbers formed by the first three and the first five characters of an
// administrative file code (province and district), read as the platform
// reads a number; nothing when those characters are not all digits.
std::optional<int32_t> provinceIdFromCode(std::string_view fileCode);
std::optional<int32_t> districtIdFromCode(std::string_view fileCode);

}  // namespace land
