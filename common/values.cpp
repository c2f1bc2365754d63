#include "common/values.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace land {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the number at the start of text (after the caller skipped blanks),
// 0 when none begins it. Counts an exponent only when digits follow it.
size_t numberLength(std::string_view text, bool* hasDigits) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    *hasDigits = digits > 0;
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

// Reads with from_chars, which never looks at the locale (a Qt program runs
// under the user's LC_NUMERIC, where strtod may take "," as the point).
double parseNumber(std::string_view number) {
    std::string copy(number);
    for (char& c : copy)
        if (c == 'd' || c == 'D') c = 'E';
    const char* first = copy.data();
    if (!copy.empty() && copy[0] == '+') ++first;
    double value = 0.0;
    std::from_chars(first, copy.data() + copy.size(), value);
    return value;
}

// Fixed or scientific text of a double with a given precision, locale-free.
std::string toChars(double value, std::chars_format format, int precision) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return std::string(buffer, result.ptr);
}

}  // namespace

double Val(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    text.remove_prefix(start);
    bool hasDigits = false;
    const size_t length = numberLength(text, &hasDigits);
    if (!hasDigits) return 0.0;
    return parseNumber(text.substr(0, length));
}

bool IsNumeric(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && isBlank(text[a])) ++a;
    while (b > a && isBlank(text[b - 1])) --b;
    text = text.substr(a, b - a);
    bool hasDigits = false;
    return !text.empty() && numberLength(text, &hasDigits) == text.size() && hasDigits;
}

double RoundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5) return floor;
    if (diff > 0.5) return floor + 1.0;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::optional<int16_t> ToInt16(double value) {
    const double r = RoundHalfEven(value);
    if (!(r >= std::numeric_limits<int16_t>::min() && r <= std::numeric_limits<int16_t>::max())) return std::nullopt;
    return static_cast<int16_t>(r);
}

std::optional<int32_t> ToInt32(double value) {
    const double r = RoundHalfEven(value);
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(r);
}

std::string FormatNumber(double value, std::string_view pattern) {
    const size_t point = pattern.find('.');
    const std::string_view integerPart = pattern.substr(0, point);
    const std::string_view fractionPart = point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
    int minInteger = 0;
    bool group = false;
    for (const char c : integerPart) {
        if (c == '0') ++minInteger;
        if (c == ',') group = true;
    }
    int decimals = 0, minDecimals = 0;
    for (const char c : fractionPart) {
        if (c == '0' || c == '#') ++decimals;
        if (c == '0') minDecimals = decimals;
    }
    if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "Inf" : "-Inf");

    // Read the value to 15 significant digits first, then round half away from
    // zero at the pattern's decimals, on the decimal digits themselves.
    const double shown = parseNumber(toChars(std::fabs(value), std::chars_format::scientific, 14));
    std::string text = toChars(shown, std::chars_format::fixed, decimals + 3);
    // Round the decimal text at `decimals` places, halves away from zero.
    const size_t dot = text.find('.');
    std::string intDigits = text.substr(0, dot);
    std::string fracDigits = text.substr(dot + 1);
    const bool roundUp = fracDigits[static_cast<size_t>(decimals)] >= '5';
    fracDigits.resize(static_cast<size_t>(decimals));
    if (roundUp) {
        std::string all = intDigits + fracDigits;
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
        if (i < 0) all.insert(all.begin(), '1');
        else ++all[static_cast<size_t>(i)];
        intDigits = all.substr(0, all.size() - static_cast<size_t>(decimals));
        fracDigits = all.substr(all.size() - static_cast<size_t>(decimals));
    }
    while (static_cast<int>(fracDigits.size()) > minDecimals && fracDigits.back() == '0') fracDigits.pop_back();
    // Leading zeros beyond the pattern's minimum go.
    size_t firstNonZero = intDigits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) firstNonZero = intDigits.size();
    intDigits.erase(0, std::min(firstNonZero, intDigits.size()));
    while (static_cast<int>(intDigits.size()) < minInteger) intDigits.insert(intDigits.begin(), '0');
    if (group && intDigits.size() > 3) {
        std::string grouped;
        const size_t lead = intDigits.size() % 3;
        for (size_t i = 0; i < intDigits.size(); ++i) {
            if (i > 0 && (i - lead) % 3 == 0) grouped += ',';
            grouped += intDigits[i];
        }
        intDigits = grouped;
    }
    std::string result = intDigits;
    if (!fracDigits.empty()) result += '.' + fracDigits;
    const bool isZero = result.find_first_not_of("0.,") == std::string::npos;
    if (value < 0 && !isZero) result.insert(result.begin(), '-');
    return result;
}

std::string NumberToText(double value) {
    if (value == 0.0) return "0";
    if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "Inf" : "-Inf");
    const double magnitude = std::fabs(value);
    // 15 significant digits, as the platform shows a double.
    const double shown = parseNumber(toChars(value, std::chars_format::scientific, 14));
    if (magnitude >= 1e15 || magnitude < 1e-4) {
        // Mantissa without trailing zeros, exponent with a sign and at least two digits.
        std::string text = toChars(shown, std::chars_format::scientific, 14);
        const size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
        return mantissa + "E" + text.substr(e + 1);
    }
    return toChars(shown, std::chars_format::general, 15);
}

std::string_view LTrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view RTrimBlanks(std::string_view text) {
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view TrimBlanks(std::string_view text) { return RTrimBlanks(LTrimBlanks(text)); }

size_t InStr(size_t start, std::string_view text, std::string_view find) {
    if (start < 1) start = 1;
    if (start > text.size() + (find.empty() ? 1 : 0)) return 0;
    const size_t at = text.find(find, start - 1);
    return at == std::string_view::npos ? 0 : at + 1;
}

std::string_view Mid(std::string_view text, size_t start, long length) {
    if (start < 1) start = 1;
    if (start > text.size()) return {};
    const std::string_view rest = text.substr(start - 1);
    return length < 0 ? rest : rest.substr(0, static_cast<size_t>(length));
}

std::string_view Left(std::string_view text, size_t n) { return text.substr(0, std::min(n, text.size())); }

std::string_view Right(std::string_view text, size_t n) {
    return n >= text.size() ? text : text.substr(text.size() - n);
}

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 0x20);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 0x20);
        if (x != y) return false;
    }
    return true;
}

}  // namespace land
