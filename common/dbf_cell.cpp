/*
 * Reads a .dbf header into each column's byte position and reads numeric cells by the shared value
 * rules. DbfLayout::of places each field after the one-byte deletion mark, trimmedDbfCell cuts a
 * cell as GDAL sees it, and readDbfNumber works on that trimmed text.
 */
#include "common/dbf_cell.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "common/values.h"

namespace land {

std::optional<DbfLayout> DbfLayout::of(const unsigned char* d, size_t size) {
    if (size < 32) return std::nullopt;
    DbfLayout layout;
    // The header and record lengths are little-endian 16-bit words at bytes 8 and 10.
    layout.header = d[8] | (size_t{d[9]} << 8);
    layout.recordLength = d[10] | (size_t{d[11]} << 8);
    size_t offset = 1;
    // Each field descriptor is 32 bytes; the walk stops at the 0x0D terminator, the header's end
    // or the buffer's end.
    for (size_t at = 32; at + 32 <= layout.header && at + 32 <= size && d[at] != 0x0D; at += 32) {
        Column c;
        const auto* name = reinterpret_cast<const char*>(d + at);
        c.name.assign(name, ::strnlen(name, 11));
        c.type = static_cast<char>(d[at + 11]);
        c.width = d[at + 16];
        c.decimals = (c.type == 'N' || c.type == 'F') ? d[at + 17] : 0;
        c.offset = offset;
        offset += c.width;
        layout.columns.push_back(c);
    }
    // Fields wider than a record would read past it: a record length of 10 with widths 5 and 5
    // gives offset 11, so the layout is refused.
    if (offset > layout.recordLength) return std::nullopt;
    return layout;
}

std::string_view trimmedDbfCell(std::string_view cell) {
    if (const size_t nul = cell.find('\0'); nul != std::string_view::npos) cell = cell.substr(0, nul);
    while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
    return cell;
}

DbfNumber readDbfNumber(std::string_view cell) {
    DbfNumber out;
    out.text = trimmedDbfCell(cell);
    if (out.text.empty() || out.text.front() == '*') return out;
    const NumberReading read = ReadNumber(out.text);
    if (!read) {
        out.kind = DbfNumber::Kind::NoNumber;
        return out;
    }
    out.number = read.number;
    out.kind = DbfNumber::Kind::Number;
    // A leading '+' is skipped because std::from_chars does not accept one.
    const char* first = out.text.data() + (out.text.front() == '+');
    const char* last = out.text.data() + out.text.size();
    if (const auto [end, ec] = std::from_chars(first, last, out.whole); ec == std::errc() && end == last) {
        out.kind = DbfNumber::Kind::Whole;
    } else if (read.number == std::trunc(read.number) && std::fabs(read.number) <= 9007199254740992.0) {
        // Written otherwise than as whole digits ("1e5", "2.5e1"): the whole number it writes.
        out.whole = static_cast<long long>(read.number);
        out.kind = DbfNumber::Kind::Whole;
    }
    return out;
}

}  // namespace land
