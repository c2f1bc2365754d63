#include "common/map/shapefile/dbf_cells.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "common/values.h"

namespace land::map {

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
    switch (decode) {
    case DbfDecode::Text: {
        const std::string_view text = trimmedDbfCell(cell);
        return text.empty() ? Value() : Value(std::string(text));
    }
    case DbfDecode::Logical: {
        const std::string_view text = trimmedDbfCell(cell);
        if (!text.empty() && text.front() == '?') return Value();
        return Value(!text.empty() &&
                     (text.front() == 'T' || text.front() == 't' || text.front() == 'Y' || text.front() == 'y'));
    }
    case DbfDecode::ByGdal: return Value();
    default: break;
    }
    // A cell that holds no number (another program wrote "abc", "12x" or
    // "1e400" into it) is kept as the text it holds, never read as 0, as the
    // number it begins with or as infinity: a reader that needs a number finds
    // it is not one.
    const DbfNumber read = readDbfNumber(cell);
    switch (read.kind) {
    case DbfNumber::Kind::Blank: return Value();
    case DbfNumber::Kind::NoNumber: return Value(std::string(read.text));
    case DbfNumber::Kind::Number: return Value(read.number);
    case DbfNumber::Kind::Whole: break;
    }
    if (decode == DbfDecode::Real) return Value(read.number);
    if (decode == DbfDecode::Integer64 || read.whole < INT_MIN || read.whole > INT_MAX)
        return Value(static_cast<double>(read.whole));
    return Value(static_cast<int32_t>(read.whole));
}

}  // namespace land::map
