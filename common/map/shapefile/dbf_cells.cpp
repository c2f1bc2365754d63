#include "common/map/shapefile/dbf_cells.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "common/values.h"

namespace land::map {

namespace {

// The numbers of a .dbf cell are read in the C locale, whatever the program's.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// A .dbf cell as shapelib hands it to GDAL: up to the first NUL, blanks
// trimmed at both ends.
std::string_view trimmed(std::string_view cell) {
    if (const size_t nul = cell.find('\0'); nul != std::string_view::npos) cell = cell.substr(0, nul);
    while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
    return cell;
}

}  // namespace

std::optional<DbfLayout> DbfLayout::of(const unsigned char* d, size_t size) {
    if (size < 32) return std::nullopt;
    DbfLayout layout;
    layout.header = d[8] | (size_t{d[9]} << 8);
    layout.recordLength = d[10] | (size_t{d[11]} << 8);
    size_t offset = 1;
    for (size_t at = 32; at + 32 <= layout.header && at + 32 <= size && d[at] != 0x0D; at += 32) {
        Column c;
        c.type = static_cast<char>(d[at + 11]);
        c.width = d[at + 16];
        c.decimals = (c.type == 'N' || c.type == 'F') ? d[at + 17] : 0;
        c.offset = offset;
        offset += c.width;
        layout.columns.push_back(c);
    }
    if (offset > layout.recordLength) return std::nullopt;
    return layout;
}

std::optional<std::string> encodeDbfCell(const Value& value, const DbfLayout::Column& column, DbfDecode decode) {
    const bool numeric = column.type == 'N' || column.type == 'F';
    if (!numeric && column.type != 'C') return std::nullopt;
    const auto padded = [&](std::string text) -> std::optional<std::string> {
        if (text.size() > column.width) return std::nullopt;  // GDAL widens the field or warns
        return std::string(column.width - text.size(), ' ') + text;
    };
    if (value.isNull()) return std::string(column.width, numeric ? '*' : ' ');
    const auto& raw = value.raw();
    switch (decode) {
    case DbfDecode::Text: {
        const auto* s = std::get_if<std::string>(&raw);
        if (!s || numeric) return std::nullopt;
        std::string text = s->substr(0, s->find('\0'));  // GDAL takes the text as a C string
        if (text.size() > column.width) return std::nullopt;
        text.resize(column.width, ' ');
        return text;
    }
    case DbfDecode::Integer:
    case DbfDecode::Integer64: {
        if (!numeric) return std::nullopt;
        long long n = 0;
        if (const auto* i = std::get_if<int32_t>(&raw)) {
            n = *i;
        } else if (const auto* b = std::get_if<bool>(&raw)) {
            n = *b ? 1 : 0;
        } else if (const auto* d = std::get_if<double>(&raw)) {
            if (!std::isfinite(*d) || std::fabs(*d) >= 9e18) return std::nullopt;
            // a 32-bit field takes the value cut toward zero, a wider one rounded (halves to even)
            n = decode == DbfDecode::Integer ? static_cast<long long>(std::clamp(*d, double(INT_MIN), double(INT_MAX)))
                                             : static_cast<long long>(std::nearbyint(*d));
        } else {
            return std::nullopt;
        }
        return padded(std::to_string(n));
    }
    case DbfDecode::Real: {
        if (!numeric) return std::nullopt;
        double d = 0;
        if (const auto* i = std::get_if<int32_t>(&raw))
            d = *i;
        else if (const auto* b = std::get_if<bool>(&raw))
            d = *b ? 1 : 0;
        else if (const auto* x = std::get_if<double>(&raw))
            d = *x;
        else
            return std::nullopt;
        if (column.decimals == 0 && std::fabs(d) > 9007199254740992.0) return std::nullopt;  // GDAL warns past 2^53
        char buffer[128];
        const auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, column.decimals);
        if (ec != std::errc()) return std::nullopt;
        return padded(std::string(buffer, end));
    }
    default: return std::nullopt;
    }
}

Value decodeDbfCell(std::string_view cell, DbfDecode decode) {
    const std::string_view text = trimmed(cell);
    switch (decode) {
    case DbfDecode::Text: return text.empty() ? Value() : Value(std::string(text));
    case DbfDecode::Logical:
        if (!text.empty() && text.front() == '?') return Value();
        return Value(!text.empty() &&
                     (text.front() == 'T' || text.front() == 't' || text.front() == 'Y' || text.front() == 'y'));
    case DbfDecode::ByGdal: return Value();
    default: break;
    }
    // numbers: all blanks, or a leading '*', is Null
    if (text.empty() || text.front() == '*') return Value();
    // A cell that holds no number (another program wrote "abc" or "12x" into
    // it) is kept as the text it holds, never read as 0 or as the number it
    // begins with: a reader that needs a number finds it is not one.
    if (!IsNumeric(text)) return Value(std::string(text));
    const std::string s(text);
    if (decode == DbfDecode::Real) return Value(strtod_l(s.c_str(), nullptr, cLocale()));
    long long n = 0;
    const auto [end, ec] = std::from_chars(s.data() + (s.front() == '+'), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size()) {
        // Written otherwise than as whole digits ("1e5", "2.5e1", "1.9"): the
        // number it writes, not the digits it begins with. One past the range
        // of a number stays the text it is, so that a reader names it.
        const double d = Val(text);
        if (!std::isfinite(d)) return Value(std::string(text));
        if (d != std::trunc(d) || std::fabs(d) > 9007199254740992.0) return Value(d);
        n = static_cast<long long>(d);
    }
    if (decode == DbfDecode::Integer64) return Value(static_cast<double>(n));
    if (n < INT_MIN || n > INT_MAX) return Value(static_cast<double>(n));
    return Value(static_cast<int32_t>(n));
}

}  // namespace land::map
