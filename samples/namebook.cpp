/*
 * Converts fixed UTF-8 name lists to TCVN3 bytes once, while a NameBook is built, so later calls
 * only pick stored byte strings and join them. Every pick turns one draw of Random into a list
 * index.
 */
#include "samples/namebook.h"

#include "common/tcvn.h"

#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace land::samples {

namespace {

// Writes no near match: a name with any letter lacking an exact TCVN3 form stops construction with
// a logic_error that names it.
std::string tcvn3(std::string_view utf8) {
    bool exact = false;
    std::string bytes = land::utf8ToTcvn(utf8, &exact);
    if (!exact) throw std::logic_error("sample name not writable in TCVN3: " + std::string(utf8));
    return bytes;
}

// Keeps the given order; the first name that cannot be converted throws, and the partial list is
// dropped.
std::vector<std::string> tcvn3(std::initializer_list<std::string_view> names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (auto name : names) out.push_back(tcvn3(name));
    return out;
}

// One draw per pick: below maps the top 32 bits onto [0, size), so the 24 family names give
// indices 0 to 23. The list must not be empty, since below needs n > 0, and a name listed twice is
// picked twice as often.
template <typename T>
const T& pick(Random& random, const std::vector<T>& list) {
    return list[random.below(static_cast<std::uint32_t>(list.size()))];
}

}  // namespace

// TCVN3 has no capitals for toned letters, so every name here begins with a
// letter that has one.
NameBook::NameBook(Random& random)
    : m_families(
          tcvn3({"Nguyễn", "Trần", "Lê",    "Phạm", "Hoàng", "Huỳnh", "Phan",  "Vũ",  "Võ", "Đặng", "Bùi", "Đỗ",
                 "Hồ",     "Ngô",  "Dương", "Lý",   "Đinh",  "Trịnh", "Lương", "Mai", "Tạ", "Cao",  "Đào", "Vương"})),
      m_maleMiddles(tcvn3({"Văn", "Đức", "Minh", "Hữu", "Quang", "Công", "Xuân", "Đình", "Bá", "Thế", "Ngọc"})),
      m_femaleMiddles(tcvn3({"Thị", "Thị", "Thị", "Thu", "Ngọc", "Thanh", "Kim", "Hồng"})),
      m_maleGiven(tcvn3({"An",   "Bình",  "Cường", "Dũng", "Hải",   "Hùng", "Hưng", "Khánh", "Long",
                         "Nam",  "Phong", "Quân",  "Sơn",  "Thắng", "Tuấn", "Việt", "Vinh",  "Đông",
                         "Tiến", "Thành", "Trung", "Hiếu", "Lộc",   "Phúc", "Tùng"})),
      m_femaleGiven(tcvn3({"Hà",  "Hạnh", "Hương", "Lan",  "Linh", "Mai",   "Nga", "Phương", "Thảo", "Yến",  "Hoa",
                           "Huệ", "Loan", "Nhung", "Oanh", "Thúy", "Trang", "Vân", "Xuân",   "Hằng", "Liên", "Dung"})),
      m_hamlets(tcvn3({"Thôn Đông",     "Thôn Đoài",     "Thôn Thượng",  "Thôn Hạ",      "Thôn Trung",
                       "Xóm Chùa",      "Xóm Mới",       "Thôn Phú Lộc", "Thôn An Bình", "Thôn Tân Lập",
                       "Thôn Hòa Bình", "Thôn Yên Thái", "Xóm Bến",      "Xóm Giữa",     "Thôn Văn Giang",
                       "Thôn Bắc Sơn",  "Thôn Nam Hà",   "Xóm Đình",     "Thôn Cầu",     "Thôn Gò"})),
      m_fields(tcvn3({"Đồng Cửa",  "Đồng Chùa", "Cánh Đồng Làng", "Gò Mả",   "Bãi Sông", "Đồng Trên", "Đồng Dưới",
                      "Ruộng Sâu", "Cửa Đình",  "Bờ Đê",          "Mả Lăng", "Đồng Sau", "Vườn Ươm",  "Đầm Sen",
                      "Bãi Bồi",   "Rộc Ba",    "Đồng Quan",      "Cồn Cát", "Ao Đình",  "Đồng Giữa"})),
      m_household{tcvn3("Hộ ông "), tcvn3("Hộ bà ")},
      m_commune(pick(random, tcvn3({"Đông Phương", "Yên Lạc", "Tân Hòa", "Phú Xuân", "Hồng Thái", "Minh Đức",
                                    "Thanh Lâm", "Quảng Phú"}))),
      m_communeHolder(tcvn3("UBND xã ") + m_commune),
      m_communeWord(tcvn3(", xã ")) {}

// Every call makes five draws, two chances and three picks, whatever the branches, so the stream
// stays aligned for later callers.
std::string NameBook::person(Random& random) const {
    const bool male = random.chance(0.55);
    const bool household = random.chance(0.12);
    std::string name;
    if (household) name = m_household[male ? 0 : 1];
    name += pick(random, m_families);
    name += ' ';
    name += pick(random, male ? m_maleMiddles : m_femaleMiddles);
    name += ' ';
    name += pick(random, male ? m_maleGiven : m_femaleGiven);
    return name;
}

// The index wraps through hamlet, so with 20 hamlets index 23 gives the fourth one, followed by ",
// xã " and the commune.
std::string NameBook::address(std::size_t hamletIndex) const { return hamlet(hamletIndex) + m_communeWord + m_commune; }

}  // namespace land::samples
