#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace land::samples {

// TCVN3 (VN3) bytes of a Vietnamese text given in UTF-8. The sample keeps its
// names readable in the source and turns them into the bytes the data holds.
// ASCII passes unchanged; TCVN3 has no capital for a toned letter, so only the
// seven capitals Ă Â Ê Ô Ơ Ư Đ and the small letters are known. Returns nullopt
// for any other character or for broken UTF-8.
std::optional<std::string> tcvn3FromUtf8(std::string_view utf8);

} // namespace land::samples
