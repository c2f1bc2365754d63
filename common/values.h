#pragma once
// The value rules of the original platform that the programs lean on: reading
// the number a text begins with, numeric tests, rounding and integer
// conversion, number formats, blank trimming and 1-based text positions.
// Numbers are always written with "." whatever the locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace land {

// The number the text begins with: leading blanks (space, tab, CR, LF) skipped,
// an optional sign, digits with "." as the only decimal point, an optional
// exponent (E or D followed by digits). Reading stops at the first character
// that cannot continue the number; 0 when no number begins the text. A number
// past the largest double ("1e400") is infinite with its sign, never 0; one
// below the smallest is 0.
double Val(std::string_view text);

// The same reading with blanks (space, tab, CR, LF) anywhere in the text
// ignored: "19 70" is 1970, "- 3" is -3, "1 e 2" is 100. The rule of the
// batch tools' numbers and tolerance and of the MySQL conversion's owners.
double ValIgnoringBlanks(std::string_view text);

// Whether the whole text, less surrounding blanks, is one number: optional
// sign, digits with at most one ".", optional exponent; at least one digit.
bool IsNumeric(std::string_view text);

// The one reading of a number from any source: a finite number, or why there
// is none. Every key, comparison, sum and written cell takes only the number;
// a value without one is a value fault, named as the source holds it.
enum class NumberFault { None, NotANumber, PastRange };
struct NumberReading {
    double number = 0;  // finite; 0 with a fault
    NumberFault fault = NumberFault::None;
    explicit operator bool() const { return fault == NumberFault::None; }
};

// A text read as one number as a whole (IsNumeric, read as Val reads it): not
// a number ("abc", "12x", "inf", "nan", blank), or past the range of a double
// ("1e400", 400 digits).
NumberReading ReadNumber(std::string_view text);

// A double as a number: infinity is past the range, NaN not a number.
NumberReading ReadNumber(double value);

// The one reason every program gives for a value without a number, in the
// officer's words (UTF-8): "không phải là số", "vượt quá giới hạn của số".
const char* NumberFaultReason(NumberFault fault);

// A value without a number named as the source holds it (`written`, UTF-8,
// blanks trimmed) with its reason: "có giá trị \"12x\", không phải là số",
// "có giá trị 1e400, vượt quá giới hạn của số".
std::string NumberFaultText(std::string_view written, NumberFault fault);

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// How a value that lies exactly half way between two neighbours is rounded.
enum class Halves { ToEven, AwayFromZero };

// Rounds to the given number of decimal places (0 to 15), deciding on the
// exact value of the double rather than on a scaled product: 1.115 is stored
// as 1.11499999999999999112 and so gives 1.11; only a value that is exactly
// half way (0.125) is a half. The result is the double nearest the rounded
// decimal. Values that are not finite come back as they are.
double RoundToDecimals(double value, int places, Halves halves = Halves::ToEven);

// Conversion to 16- and 32-bit integers: nearest, halves to even; nothing when
// the rounded value does not fit or the value is not a number.
std::optional<int16_t> ToInt16(double value);
std::optional<int32_t> ToInt32(double value);

// A number in a format pattern of digit placeholders: "0" a digit always
// shown, "#" a digit shown when significant, "," in the integer part groups
// thousands, "." the decimal point. "0.00" and "#0.00" give at least one digit
// before the point and exactly two after; "#,000" at least three digits with
// thousands grouped. Halves round away from zero, on the value read to 15
// significant digits (as the platform shows numbers).
std::string FormatNumber(double value, std::string_view pattern);

// A number as the platform writes a value as text: up to 15 significant
// digits, no trailing zeros, exponent form for very large or small values.
std::string NumberToText(double value);

// Blanks (0x20) removed at both ends; other white space stays.
std::string_view TrimBlanks(std::string_view text);
std::string_view LTrimBlanks(std::string_view text);
std::string_view RTrimBlanks(std::string_view text);

// 1-based positions. InStr gives the position of find in text at or after
// start, 0 when absent (and start itself when find is empty and start is in
// range). Mid gives up to length characters from start (the rest when length
// is negative); Left and Right the first or last n characters.
size_t InStr(size_t start, std::string_view text, std::string_view find);
std::string_view Mid(std::string_view text, size_t start, long length = -1);
std::string_view Left(std::string_view text, size_t n);
std::string_view Right(std::string_view text, size_t n);

// ASCII upper case and case-insensitive comparison of names (field names,
// file names); TCVN3 text has its own case rules in tcvn.h.
std::string AsciiUpper(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace land
