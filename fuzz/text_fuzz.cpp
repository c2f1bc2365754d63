// Fuzz target: the TCVN3 conversions, letter case and the value rules. The
// first byte picks the routine, the rest is its input. Besides the
// sanitizers' checks it holds the routines to what their headers promise:
// - tcvnToUtf8 then utf8ToTcvn gives the same bytes back, exactly;
// - utf8ToTcvn calls a text exact only when it is valid UTF-8 (no overlong
//   form, no surrogate, nothing past U+10FFFF);
// - NumberToText and FormatNumber give a number that reads back as the value
//   to 15 significant digits (and to the pattern's places), in digits only.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/tcvn.h"
#include "common/values.h"
#include "fuzz/checks.h"
#include "fuzz/fuzz_input.h"

namespace {

using land::fuzz::ByteReader;
using land::fuzz::checkNumberText;
using land::fuzz::fail;

void textRoutines(uint8_t pick, ByteReader& in) {
    switch (pick % 6) {
    case 0: {  // TCVN3 -> UTF-8 -> TCVN3
        const std::string_view tcvn = in.rest();
        bool exact = false;
        const std::string utf8 = land::tcvnToUtf8(tcvn);
        const std::string back = land::utf8ToTcvn(utf8, &exact);
        if (back != tcvn || !exact) fail("TCVN3 text does not survive a round trip through UTF-8", tcvn, back);
        break;
    }
    case 1: {
        const std::string_view utf8 = in.rest();
        bool exact = false;
        const std::string tcvn = land::utf8ToTcvn(utf8, &exact);
        if (exact && !land::fuzz::validUtf8(utf8)) fail("utf8ToTcvn calls invalid UTF-8 exact", utf8, tcvn);
        break;
    }
    case 2: {
        const bool upper = in.byte() & 1;
        (void)land::ConvertCaseTcvn(in.rest(), upper);
        break;
    }
    case 3: {
        const std::string_view text = in.rest();
        (void)land::ProperCaseTcvn(text);
        (void)land::CapitalizeWord(text);
        break;
    }
    case 4: {
        const std::string_view text = in.rest();
        const double value = land::Val(text);
        (void)land::IsNumeric(text);
        if (auto n = land::ToInt32(value); n && !(std::fabs(*n - value) <= 0.5)) fail("ToInt32 is off", text, "");
        if (auto n = land::ToInt16(value); n && !(std::fabs(*n - value) <= 0.5)) fail("ToInt16 is off", text, "");
        (void)land::AsciiUpper(text);
        break;
    }
    default: {  // positions in a text
        const size_t start = in.byte();
        const long length = static_cast<int8_t>(in.byte());
        const size_t split = in.byte();
        const std::string_view all = in.rest();
        const std::string_view text = all.substr(0, std::min(split, all.size()));
        const std::string_view find = all.substr(text.size());
        const size_t at = land::InStr(start, text, find);
        if (at > text.size() + 1) fail("InStr gives a position past the text", all, "");
        for (std::string_view part : {land::Mid(text, start, length), land::Left(text, start), land::Right(text, start),
                                      land::TrimBlanks(text)})
            if (!part.empty() && (part.data() < text.data() || part.data() + part.size() > text.data() + text.size()))
                fail("a part of the text lies outside it", all, "");
    }
    }
}

void numberRoutines(uint8_t pick, ByteReader& in) {
    const double value = in.rawDouble();
    if (pick % 2 == 0) {
        const std::string text = land::NumberToText(value);
        checkNumberText("NumberToText", value, text);
        (void)land::RoundHalfEven(value);
        return;
    }
    const std::string_view pattern = in.rest();
    const std::string text = land::FormatNumber(value, pattern);
    if (!std::isfinite(value)) return;
    // Places as the pattern asks: "0" and "#" after the first ".".
    int places = 0;
    if (const size_t point = pattern.find('.'); point != std::string_view::npos)
        for (char c : pattern.substr(point + 1)) places += c == '0' || c == '#';
    checkNumberText("FormatNumber", value, text, places);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    land::InitTcvnTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    const uint8_t pick = in.byte();
    if (pick < 0x80)
        textRoutines(pick, in);
    else
        numberRoutines(pick, in);
    return 0;
}
