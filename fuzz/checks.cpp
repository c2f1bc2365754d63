/*
 * Implements the fuzz checks. fail reports and aborts, validUtf8 decodes each sequence to test it,
 * and checkNumberText reads a number's text back and compares it with the value. The tolerance is
 * 15 significant digits, plus half a unit of the last decimal when places is given.
 */
#include "fuzz/checks.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/values.h"

namespace land::fuzz {

void fail(std::string_view what, std::string_view input, std::string_view output) {
    // The input is shown as hex of at most its first 256 bytes and the output as text cut at 256
    // bytes, so a large input still gives a short report.
    std::fprintf(stderr, "%.*s\n  input (%zu bytes): ", static_cast<int>(what.size()), what.data(), input.size());
    for (unsigned char c : input.substr(0, 256)) std::fprintf(stderr, "%02x", c);
    std::fprintf(stderr, "\n  output: %.*s\n", static_cast<int>(std::min<size_t>(output.size(), 256)), output.data());
    // Aborting rather than returning is what makes libFuzzer stop and save the input as a crash.
    std::abort();
}

bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t length = 0;
        char32_t cp = 0, least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            // `least` is the smallest code point that needs this length: C0 80 decodes to 0, below
            // 0x80, and is refused as an overlong form.
            length = 2, cp = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, cp = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, cp = c & 0x07, least = 0x10000;
        } else {
            // A continuation byte (80 to BF), or F8 and above, cannot begin a sequence.
            return false;
        }
        if (i + length > s.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // F5 to F7 pass the lead test but decode above 0x10FFFF; ED A0 80 decodes to a surrogate.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

void checkNumberText(std::string_view what, double value, std::string_view text, int places) {
    if (!std::isfinite(value)) return;
    std::string number;
    for (char c : text) {
        // Commas are group separators and are dropped before reading.
        if (c == ',') continue;
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != 'E' && c != '+')
            fail(std::string(what) + ": a character that is not part of a number", text, text);
        number += c;
    }
    const double magnitude = std::fabs(value);
    // 15 significant digits of the largest doubles round past the largest
    // double: such a text is right although no double reads it back (Val
    // gives infinity for it).
    double back = 0;
    const char* const first = number.data();
    const auto [end, error] = std::from_chars(first, first + number.size(), back);
    if (error == std::errc::result_out_of_range && magnitude > 1.7976931348623e308) return;
    // Texts that from_chars does not take whole, such as one with a leading '+', are read by Val
    // instead.
    if (error != std::errc() || end != first + number.size()) back = Val(number);
    // denorm_min keeps a nonzero tolerance for a value of 0. With places = 2 and value 1.005,
    // "1.01" and "1" both fall within about 0.005 and pass.
    double allowed = magnitude * 1e-14 + std::numeric_limits<double>::denorm_min();
    if (places >= 0) allowed += 0.5 * std::pow(10.0, -places) * (1 + 1e-9);
    // Written as a negated <= so that a NaN read back fails too.
    if (!(std::fabs(back - value) <= allowed)) {
        char shown[40];
        std::snprintf(shown, sizeof shown, "%.17g", value);
        fail(std::string(what) + ": reads back as another number than " + shown, text, text);
    }
}

}  // namespace land::fuzz
