#include "common/values.h"

#include <algorithm>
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

// Whether a number that no double holds lies past the largest double rather
// than below the smallest: its first significant digit stands at 10^0 or
// above. `number` is one numberLength accepted, exponent letter E.
bool pastLargest(std::string_view number) {
    size_t i = (!number.empty() && (number[0] == '+' || number[0] == '-')) ? 1 : 0;
    long long power = 0;  // the power of ten of the first significant digit
    bool significant = false;
    for (; i < number.size() && isDigit(number[i]); ++i) {
        if (significant)
            ++power;
        else if (number[i] != '0')
            significant = true;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && isDigit(number[i]); ++i) {
            if (significant) break;
            --power;
            if (number[i] != '0') significant = true;
        }
        while (i < number.size() && isDigit(number[i])) ++i;
    }
    long long exponent = 0;
    if (i < number.size() && number[i] == 'E') {
        ++i;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
        // Saturated: an exponent of any length still says which way the number lies.
        for (; i < number.size() && isDigit(number[i]); ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    return power + exponent >= 0;
}

// Reads with from_chars, which never looks at the locale (a Qt program runs
// under the user's LC_NUMERIC, where strtod may take "," as the point). A
// number past the largest double is infinite (with its sign), never 0, so
// that whatever takes it to a whole number or a key finds it out of range; one
// below the smallest is 0 with its sign.
double parseNumber(std::string_view number) {
    std::string copy(number);
    for (char& c : copy)
        if (c == 'd' || c == 'D' || c == 'e') c = 'E';
    const char* first = copy.data();
    if (!copy.empty() && copy[0] == '+') ++first;
    double value = 0.0;
    if (std::from_chars(first, copy.data() + copy.size(), value).ec == std::errc::result_out_of_range) {
        const bool negative = !copy.empty() && copy[0] == '-';
        value = pastLargest(copy) ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) value = -value;
    }
    return value;
}

// Fixed or scientific text of a double with a given precision, locale-free.
std::string toChars(double value, std::chars_format format, int precision) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return std::string(buffer, result.ptr);
}

// A magnitude read to 15 significant digits, as the platform shows a double:
// the digits, and the power of ten of the first. Kept as decimal text so that
// a value whose rounding passes the largest double (-1.7976931348623157e308,
// a common "no data" value) still has its digits.
struct Digits15 {
    std::string digits;  // 15 digits, the first non-zero unless the value is 0
    int exponent = 0;
};

Digits15 digits15(double magnitude) {
    const std::string text = toChars(magnitude, std::chars_format::scientific, 14);  // "d.dddddddddddddde+XX"
    const size_t e = text.find('e');
    Digits15 out;
    out.digits = text.substr(0, 1) + text.substr(2, e - 2);
    const char* first = text.data() + e + 1;
    if (*first == '+') ++first;
    std::from_chars(first, text.data() + text.size(), out.exponent);
    return out;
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

double ValIgnoringBlanks(std::string_view text) {
    std::string packed;
    packed.reserve(text.size());
    for (const char c : text)
        if (!isBlank(c)) packed += c;
    return Val(packed);
}

bool IsNumeric(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && isBlank(text[a])) ++a;
    while (b > a && isBlank(text[b - 1])) --b;
    text = text.substr(a, b - a);
    bool hasDigits = false;
    return !text.empty() && numberLength(text, &hasDigits) == text.size() && hasDigits;
}

NumberReading ReadNumber(std::string_view text) {
    if (!IsNumeric(text)) return {0, NumberFault::NotANumber};
    return ReadNumber(Val(text));
}

NumberReading ReadNumber(double value) {
    if (std::isnan(value)) return {0, NumberFault::NotANumber};
    if (std::isinf(value)) return {0, NumberFault::PastRange};
    return {value, NumberFault::None};
}

const char* NumberFaultReason(NumberFault fault) {
    return fault == NumberFault::PastRange ? "vượt quá giới hạn của số" : "không phải là số";
}

std::string NumberFaultText(std::string_view written, NumberFault fault) {
    const std::string shown(TrimBlanks(written));
    return "có giá trị " + (fault == NumberFault::PastRange ? shown : "\"" + shown + "\"") + ", " +
           NumberFaultReason(fault);
}

double RoundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5) return floor;
    if (diff > 0.5) return floor + 1.0;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

double RoundToDecimals(double value, int places, Halves halves) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (!std::isfinite(value) || value == 0.0) return value;
    places = std::clamp(places, 0, 15);
    const double scale = kPowers[places];
    // Past 2^53 / 10^places every double already has at most `places` decimals.
    if (std::fabs(value) >= 9007199254740992.0 / scale) return value;
    // Fast path: when the scaled product lies clearly away from a half, its
    // nearest integer is that of the exact product too.
    const double scaled = value * scale;
    const double fraction = scaled - std::floor(scaled);
    if (std::fabs(fraction - 0.5) > 1e-6 + std::fabs(scaled) * 1e-15) return std::nearbyint(scaled) / scale;
    // Near a half: read the exact decimal expansion of the double (a double
    // with binary exponent e has at most 52 - e fractional digits).
    int exponent = 0;
    std::frexp(value, &exponent);
    const int digits = std::clamp(53 - exponent, places + 1, 1100);
    std::string text(static_cast<size_t>(digits) + 330, '\0');
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), std::fabs(value), std::chars_format::fixed, digits);
    text.resize(static_cast<size_t>(written.ptr - text.data()));
    const size_t point = text.find('.');
    const std::string_view rest = std::string_view(text).substr(point + 1 + static_cast<size_t>(places));
    // The digits kept, as an integer (below 2^53 by the bound above).
    std::string kept = text.substr(0, point) + text.substr(point + 1, static_cast<size_t>(places));
    double whole = 0;
    std::from_chars(kept.data(), kept.data() + kept.size(), whole);
    bool up = false;
    if (rest[0] > '5') {
        up = true;
    } else if (rest[0] == '5') {
        const bool exactHalf = rest.find_first_not_of('0', 1) == std::string_view::npos;
        up = !exactHalf || halves == Halves::AwayFromZero || std::fmod(whole, 2.0) != 0.0;
    }
    if (up) whole += 1;
    return std::copysign(whole / scale, value);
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
    const std::string_view fractionPart =
        point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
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
    const Digits15 shown = digits15(std::fabs(value));
    std::string intDigits, fracDigits;
    if (shown.exponent >= 0) {
        const size_t whole = static_cast<size_t>(shown.exponent) + 1;
        intDigits = shown.digits.substr(0, whole);
        intDigits.resize(whole, '0');
        if (whole < shown.digits.size()) fracDigits = shown.digits.substr(whole);
    } else {
        intDigits = "0";
        fracDigits = std::string(static_cast<size_t>(-shown.exponent - 1), '0') + shown.digits;
    }
    // The digit after the last one kept decides the rounding.
    if (fracDigits.size() < static_cast<size_t>(decimals) + 1)
        fracDigits.resize(static_cast<size_t>(decimals) + 1, '0');
    const bool roundUp = fracDigits[static_cast<size_t>(decimals)] >= '5';
    fracDigits.resize(static_cast<size_t>(decimals));
    if (roundUp) {
        std::string all = intDigits + fracDigits;
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
        if (i < 0)
            all.insert(all.begin(), '1');
        else
            ++all[static_cast<size_t>(i)];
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
    // 15 significant digits, as the platform shows a double; the exponent form
    // when the rounded value has 16 digits or more before the point, or 4 zeros
    // or more after it.
    const Digits15 shown = digits15(std::fabs(value));
    const std::string sign = value < 0 ? "-" : "";
    if (shown.exponent >= 15 || shown.exponent < -4) {
        // Mantissa without trailing zeros, exponent with a sign and at least two digits.
        std::string mantissa = shown.digits.substr(0, 1) + "." + shown.digits.substr(1);
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
        const int e = std::abs(shown.exponent);
        return sign + mantissa + "E" + (shown.exponent < 0 ? "-" : "+") + (e < 10 ? "0" : "") + std::to_string(e);
    }
    const double rounded =
        parseNumber(shown.digits.substr(0, 1) + "." + shown.digits.substr(1) + "e" + std::to_string(shown.exponent));
    return sign + toChars(rounded, std::chars_format::general, 15);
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
