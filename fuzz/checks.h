#pragma once
// Checks the fuzz targets hold the code to, beyond the sanitizers': a failed
// check prints what failed with the input and aborts, so that libFuzzer keeps
// the input.

#include <string_view>

namespace land::fuzz {

[[noreturn]] void fail(std::string_view what, std::string_view input, std::string_view output);

// Strict UTF-8: shortest forms only, no surrogates, at most U+10FFFF.
bool validUtf8(std::string_view text);

// Fails unless `text` is a number (digits, one sign, ",", ".", "E") that
// reads back as `value` once the value is read to 15 significant digits and,
// when places >= 0, rounded to that many decimals. Values that are not finite
// are not checked.
void checkNumberText(std::string_view what, double value, std::string_view text, int places = -1);

}  // namespace land::fuzz
