/*
 * Converts UTF-8 text to single-byte TCVN3 text. decode reads one code point at a time. An ASCII
 * code point passes through as the same byte, and every other code point is looked up in kLetters
 * by a linear search. The first broken sequence or unmapped character makes the whole conversion
 * return nullopt, so the caller gets either the complete text or nothing.
 */
#include "samples/tcvn3text.h"

#include <cstdint>

namespace land::samples {

namespace {

// One row of the table: a code point and the single byte it becomes.
struct Letter {
    char32_t unicode;
    unsigned char tcvn3;
};

// The TCVN3 letters: the seven case pairs and the toned small letters.
constexpr Letter kLetters[] = {
    {U'ă', 0xA8}, {U'â', 0xA9}, {U'ê', 0xAA}, {U'ô', 0xAB}, {U'ơ', 0xAC}, {U'ư', 0xAD},
    {U'đ', 0xAE}, {U'Ă', 0xA1}, {U'Â', 0xA2}, {U'Ê', 0xA3}, {U'Ô', 0xA4}, {U'Ơ', 0xA5},
    {U'Ư', 0xA6}, {U'Đ', 0xA7},
    {U'à', 0xB5}, {U'ả', 0xB6}, {U'ã', 0xB7}, {U'á', 0xB8}, {U'ạ', 0xB9},
    {U'ằ', 0xBB}, {U'ẳ', 0xBC}, {U'ẵ', 0xBD}, {U'ắ', 0xBE}, {U'ặ', 0xC6},
    {U'ầ', 0xC7}, {U'ẩ', 0xC8}, {U'ẫ', 0xC9}, {U'ấ', 0xCA}, {U'ậ', 0xCB},
    {U'è', 0xCC}, {U'ẻ', 0xCE}, {U'ẽ', 0xCF}, {U'é', 0xD0}, {U'ẹ', 0xD1},
    {U'ề', 0xD2}, {U'ể', 0xD3}, {U'ễ', 0xD4}, {U'ế', 0xD5}, {U'ệ', 0xD6},
    {U'ì', 0xD7}, {U'ỉ', 0xD8}, {U'ĩ', 0xDC}, {U'í', 0xDD}, {U'ị', 0xDE},
    {U'ò', 0xDF}, {U'ỏ', 0xE1}, {U'õ', 0xE2}, {U'ó', 0xE3}, {U'ọ', 0xE4},
    {U'ồ', 0xE5}, {U'ổ', 0xE6}, {U'ỗ', 0xE7}, {U'ố', 0xE8}, {U'ộ', 0xE9},
    {U'ờ', 0xEA}, {U'ở', 0xEB}, {U'ỡ', 0xEC}, {U'ớ', 0xED}, {U'ợ', 0xEE},
    {U'ù', 0xEF}, {U'ủ', 0xF1}, {U'ũ', 0xF2}, {U'ú', 0xF3}, {U'ụ', 0xF4},
    {U'ừ', 0xF5}, {U'ử', 0xF6}, {U'ữ', 0xF7}, {U'ứ', 0xF8}, {U'ự', 0xF9},
    {U'ỳ', 0xFA}, {U'ỷ', 0xFB}, {U'ỹ', 0xFC}, {U'ý', 0xFD}, {U'ỵ', 0xFE},
};

// Decodes one UTF-8 character at text[pos], advancing pos; nullopt when broken.
std::optional<char32_t> decode(std::string_view text, std::size_t& pos)
{
    // The caller must ensure pos < text.size(). The loop in tcvn3FromUtf8 checks this before each
    // call. Reading the lead byte advances pos even when decoding then fails.
    const auto lead = static_cast<std::uint8_t>(text[pos++]);
    int extra = 0;
    char32_t c = 0;
    // Continuation bytes (0x80–0xBF) and four-byte lead bytes match neither test below, so they
    // reach the final else and are rejected.
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else {
        return std::nullopt; // the letters we know all lie below U+10000
    }
    // Each continuation byte must be present and of the form 10xxxxxx, and it adds six bits below
    // those already decoded.
    for (; extra > 0; --extra) {
        // The text ended in the middle of a sequence.
        if (pos >= text.size())
            return std::nullopt;
        const auto next = static_cast<std::uint8_t>(text[pos++]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}

} // namespace

std::optional<std::string> tcvn3FromUtf8(std::string_view utf8)
{
    std::string out;
    // Every output byte comes from at least one input byte, so the input size bounds the output.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto c = decode(utf8, pos);
        if (!c)
            return std::nullopt;
        if (*c < 0x80) {
            out.push_back(static_cast<char>(*c));
            continue;
        }
        bool found = false;
        // Linear scan of the table; the first row with the same code point gives the byte.
        for (const auto& letter : kLetters) {
            if (letter.unicode == *c) {
                out.push_back(static_cast<char>(letter.tcvn3));
                found = true;
                break;
            }
        }
        // A code point outside ASCII and absent from kLetters rejects the whole text, not just
        // this character.
        if (!found)
            return std::nullopt;
    }
    return out;
}

} // namespace land::samples
