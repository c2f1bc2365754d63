/*
 * Converts text between TCVN3 bytes and Unicode, and changes the case of TCVN3 text one byte at a
 * time. Two tables built once on first use give each byte one character and each known character
 * one byte; tcvnToUtf8 and utf8ToTcvn pass text through them with the UTF-8 coding here. The case
 * routines work on the bytes and consult TcvnLowerTable, so InitTcvnTable has to run before them:
 * while that table is empty, no byte is kept back from the Latin-1 case change.
 */
#include "common/tcvn.h"

#include <array>
#include <unordered_map>

namespace land {

namespace {

struct ByteLetter {
    unsigned char byte;
    char32_t letter;
};

// The characters of VN3 above ASCII. 0xB0-0xB4 are the five combining tone
// marks; the rest are the small letters and the seven capitals.
// clang-format off
constexpr ByteLetter kVn3[] = {
    {0xA0, U'\u00A0'},
    {0xA1, U'Ă'}, {0xA2, U'Â'}, {0xA3, U'Ê'}, {0xA4, U'Ô'}, {0xA5, U'Ơ'}, {0xA6, U'Ư'}, {0xA7, U'Đ'},
    {0xA8, U'ă'}, {0xA9, U'â'}, {0xAA, U'ê'}, {0xAB, U'ô'}, {0xAC, U'ơ'}, {0xAD, U'ư'}, {0xAE, U'đ'},
    {0xB0, U'\u0300'}, {0xB1, U'\u0309'}, {0xB2, U'\u0303'}, {0xB3, U'\u0301'}, {0xB4, U'\u0323'},
    {0xB5, U'à'}, {0xB6, U'ả'}, {0xB7, U'ã'}, {0xB8, U'á'}, {0xB9, U'ạ'},
    {0xBB, U'ằ'}, {0xBC, U'ẳ'}, {0xBD, U'ẵ'}, {0xBE, U'ắ'}, {0xC6, U'ặ'},
    {0xC7, U'ầ'}, {0xC8, U'ẩ'}, {0xC9, U'ẫ'}, {0xCA, U'ấ'}, {0xCB, U'ậ'},
    {0xCC, U'è'}, {0xCE, U'ẻ'}, {0xCF, U'ẽ'}, {0xD0, U'é'}, {0xD1, U'ẹ'},
    {0xD2, U'ề'}, {0xD3, U'ể'}, {0xD4, U'ễ'}, {0xD5, U'ế'}, {0xD6, U'ệ'},
    {0xD7, U'ì'}, {0xD8, U'ỉ'}, {0xDC, U'ĩ'}, {0xDD, U'í'}, {0xDE, U'ị'},
    {0xDF, U'ò'}, {0xE1, U'ỏ'}, {0xE2, U'õ'}, {0xE3, U'ó'}, {0xE4, U'ọ'},
    {0xE5, U'ồ'}, {0xE6, U'ổ'}, {0xE7, U'ỗ'}, {0xE8, U'ố'}, {0xE9, U'ộ'},
    {0xEA, U'ờ'}, {0xEB, U'ở'}, {0xEC, U'ỡ'}, {0xED, U'ớ'}, {0xEE, U'ợ'},
    {0xEF, U'ù'}, {0xF1, U'ủ'}, {0xF2, U'ũ'}, {0xF3, U'ú'}, {0xF4, U'ụ'},
    {0xF5, U'ừ'}, {0xF6, U'ử'}, {0xF7, U'ữ'}, {0xF8, U'ứ'}, {0xF9, U'ự'},
    {0xFA, U'ỳ'}, {0xFB, U'ỷ'}, {0xFC, U'ỹ'}, {0xFD, U'ý'}, {0xFE, U'ỵ'},
};
// clang-format on

// Capitals with a tone mark (and the plain capitals of the toned vowels that
// Unicode has) fold to the small letter whose TCVN3 byte shows them in a
// capital font.
// clang-format off
constexpr std::pair<char32_t, char32_t> kToneCapitals[] = {
    {U'À', U'à'}, {U'Ả', U'ả'}, {U'Ã', U'ã'}, {U'Á', U'á'}, {U'Ạ', U'ạ'},
    {U'Ằ', U'ằ'}, {U'Ẳ', U'ẳ'}, {U'Ẵ', U'ẵ'}, {U'Ắ', U'ắ'}, {U'Ặ', U'ặ'},
    {U'Ầ', U'ầ'}, {U'Ẩ', U'ẩ'}, {U'Ẫ', U'ẫ'}, {U'Ấ', U'ấ'}, {U'Ậ', U'ậ'},
    {U'È', U'è'}, {U'Ẻ', U'ẻ'}, {U'Ẽ', U'ẽ'}, {U'É', U'é'}, {U'Ẹ', U'ẹ'},
    {U'Ề', U'ề'}, {U'Ể', U'ể'}, {U'Ễ', U'ễ'}, {U'Ế', U'ế'}, {U'Ệ', U'ệ'},
    {U'Ì', U'ì'}, {U'Ỉ', U'ỉ'}, {U'Ĩ', U'ĩ'}, {U'Í', U'í'}, {U'Ị', U'ị'},
    {U'Ò', U'ò'}, {U'Ỏ', U'ỏ'}, {U'Õ', U'õ'}, {U'Ó', U'ó'}, {U'Ọ', U'ọ'},
    {U'Ồ', U'ồ'}, {U'Ổ', U'ổ'}, {U'Ỗ', U'ỗ'}, {U'Ố', U'ố'}, {U'Ộ', U'ộ'},
    {U'Ờ', U'ờ'}, {U'Ở', U'ở'}, {U'Ỡ', U'ỡ'}, {U'Ớ', U'ớ'}, {U'Ợ', U'ợ'},
    {U'Ù', U'ù'}, {U'Ủ', U'ủ'}, {U'Ũ', U'ũ'}, {U'Ú', U'ú'}, {U'Ụ', U'ụ'},
    {U'Ừ', U'ừ'}, {U'Ử', U'ử'}, {U'Ữ', U'ữ'}, {U'Ứ', U'ứ'}, {U'Ự', U'ự'},
    {U'Ỳ', U'ỳ'}, {U'Ỷ', U'ỷ'}, {U'Ỹ', U'ỹ'}, {U'Ý', U'ý'}, {U'Ỵ', U'ỵ'},
};
// clang-format on

constexpr char32_t kPrivateBase = 0xF700;

// Built in an order that matters: a default character for every byte, the kVn3 letters over it,
// the reverse map from that array, and the toned capitals added last.
struct Tables {
    std::array<char32_t, 256> toUnicode{};
    std::unordered_map<char32_t, unsigned char> fromUnicode;

    Tables() {
        for (int b = 0; b < 256; ++b)
            toUnicode[b] = b < 0x80 ? char32_t(b) : (b < 0xA0 ? char32_t(b) : kPrivateBase + char32_t(b));
        for (const auto& e : kVn3) toUnicode[e.byte] = e.letter;
        for (int b = 0; b < 256; ++b) fromUnicode.emplace(toUnicode[b], static_cast<unsigned char>(b));
        // Each capital takes the byte of its small letter, found with at(), which throws if that
        // small letter has no byte; so 'Á' is written as 0xB8, the byte of 'á'.
        for (const auto& [capital, small] : kToneCapitals) fromUnicode.emplace(capital, fromUnicode.at(small));
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// Standard UTF-8 lengths by range: U+0300 gives CC 80, U+F7BA gives EF 9E BA.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at text[i], advancing i; -1 for an invalid sequence.
long decodeUtf8(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    // Counts continuation bytes from the lead: 0xC2-0xDF one, 0xE0-0xEF two, 0xF0-0xF7 three;
    // 0x80-0xC1 is a continuation byte or the lead of an overlong two-byte form, so invalid.
    int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (extra < 0 || lead >= 0xF8) return -1;
    long c = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A cut-off or broken sequence stops with i at the offending byte, unconsumed, so the
        // caller reads it afresh as a lead: "\xC3A" gives -1 and then 'A'.
        if (i >= text.size()) return -1;
        const auto cont = static_cast<unsigned char>(text[i]);
        if ((cont & 0xC0) != 0x80) return -1;
        c = (c << 6) | (cont & 0x3F);
        ++i;
    }
    // An overlong form (a character spelled with more bytes than it needs), a
    // UTF-16 surrogate or a code past U+10FFFF is not UTF-8: it could smuggle
    // an ASCII character past a check of the bytes.
    constexpr long kShortest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kShortest[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return -1;
    return c;
}

// TCVN3's case pairs, in the order the case change applies them.
// clang-format off
constexpr std::pair<char, char> kCasePairs[] = {
    {'\xA8', '\xA1'}, {'\xAE', '\xA7'}, {'\xAC', '\xA5'}, {'\xAD', '\xA6'},
    {'\xA9', '\xA2'}, {'\xAA', '\xA3'}, {'\xAB', '\xA4'},
};
// clang-format on

// clang-format off
constexpr unsigned char kLowerTableBytes[] = {
    0xA8, 0xAE, 0xDC, 0xF2, 0xAC, 0xB9, 0xB6, 0xCA, 0xC7, 0xC8, 0xC9, 0xCB, 0xBE, 0xBB, 0xBC, 0xBD, 0xC6,
    0xD1, 0xCE, 0xCF, 0xD5, 0xD2, 0xD3, 0xD4, 0xD6, 0xD8, 0xDE, 0xE4, 0xE1, 0xE8, 0xE5, 0xE6, 0xE7, 0xE9,
    0xED, 0xEA, 0xEB, 0xEC, 0xEE, 0xF4, 0xF1, 0xF8, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFE, 0xFB, 0xFC, 0xF3,
    0xEF, 0xB8, 0xB5, 0xA9, 0xB7, 0xD0, 0xCC, 0xAA, 0xD7, 0xDD, 0xE3, 0xDF, 0xAB, 0xE2, 0xFD,
};
// clang-format on
static_assert(sizeof(kLowerTableBytes) == 66);

bool inLowerTable(char c) {
    for (const auto& entry : TcvnLowerTable)
        if (entry.size() == 1 && entry[0] == c) return true;
    return false;
}

bool isPairCapital(char c) {
    for (const auto& pair : kCasePairs)
        if (pair.second == c) return true;
    return false;
}

// The single-byte case change the routines fall back on: ASCII letters, and the
// Latin-1 letter ranges (without the multiplication and division signs).
char ordinaryUpper(char c) {
    // Shifts by 0x20 between matching ranges, e.g. 'a' to 'A' and 0xE0 to 0xC0; any other byte
    // comes back as it is.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
    return c;
}

char ordinaryLower(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 0x20);
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 0x20);
    return c;
}

}  // namespace

std::vector<std::string> TcvnLowerTable;

char32_t tcvnToUnicode(unsigned char b) { return tables().toUnicode[b]; }

// Returns int so that every byte 0-255 stays apart from the -1 of a character without one.
int unicodeToTcvn(char32_t c) {
    const auto& map = tables().fromUnicode;
    const auto it = map.find(c);
    return it == map.end() ? -1 : it->second;
}

// Never fails: every byte has a character, so each input byte gives one to four bytes of UTF-8.
std::string tcvnToUtf8(std::string_view tcvn) {
    std::string out;
    out.reserve(tcvn.size() * 2);
    for (const char c : tcvn) appendUtf8(out, tcvnToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8ToTcvn(std::string_view utf8, bool* exact) {
    std::string out;
    out.reserve(utf8.size());
    bool allExact = true;
    for (size_t i = 0; i < utf8.size();) {
        const long c = decodeUtf8(utf8, i);
        // An invalid sequence and a character without a byte both give one '?' and clear
        // exactness; a '?' in the input counts as exact.
        const int b = c < 0 ? -1 : unicodeToTcvn(static_cast<char32_t>(c));
        if (b < 0) {
            out += '?';
            allExact = false;
        } else {
            out += static_cast<char>(b);
        }
    }
    if (exact) *exact = allExact;
    return out;
}

void InitTcvnTable() {
    TcvnLowerTable.clear();
    TcvnLowerTable.reserve(std::size(kLowerTableBytes));
    for (const unsigned char b : kLowerTableBytes) TcvnLowerTable.emplace_back(1, static_cast<char>(b));
}

std::string ConvertCaseTcvn(std::string_view text, bool upper) {
    std::string result(text);
    // First pass: each case pair is swapped over the whole text, small to capital when upper,
    // capital to small otherwise.
    for (const auto& [small, capital] : kCasePairs) {
        const char from = upper ? small : capital;
        const char to = upper ? capital : small;
        for (char& c : result)
            if (c == from) c = to;
    }
    // Second pass: bytes in TcvnLowerTable stay as they are; the rest get the ordinary Latin-1
    // change, and when upper a pair capital is not touched again.
    for (char& c : result) {
        if (inLowerTable(c)) continue;
        if (upper) {
            if (!isPairCapital(c)) c = ordinaryUpper(c);
        } else {
            c = ordinaryLower(c);
        }
    }
    return result;
}

std::string CapitalizeWord(std::string_view word) {
    // A word of zero or one byte is upper-cased whole; a longer one gets its first byte raised and
    // the rest lowered, so "nGUYEN" becomes "Nguyen".
    if (word.size() < 2) return ConvertCaseTcvn(word, true);
    return ConvertCaseTcvn(word.substr(0, 1), true) + ConvertCaseTcvn(word.substr(1), false);
}

std::string ProperCaseTcvn(std::string_view text) {
    // Only spaces are trimmed; text that is empty or all spaces gives an empty result.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);

    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    // Splits at each single space and keeps it, so runs of spaces survive as empty words: "an
    // binh" becomes "An  Binh".
    while (true) {
        const size_t blank = text.find(' ', start);
        const std::string_view word = text.substr(start, blank == std::string_view::npos ? blank : blank - start);
        result += CapitalizeWord(word);
        if (blank == std::string_view::npos) break;
        result += ' ';
        start = blank + 1;
    }
    return result;
}

}  // namespace land
