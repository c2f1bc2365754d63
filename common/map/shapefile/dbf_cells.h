#pragma once
// The cells of a dBASE (.dbf) table as bytes: the layout of its records, and
// a cell's value read and written as GDAL reads and writes it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/map/data/value.h"

namespace land::map {

// How a .dbf field's bytes are read: the kinds GDAL gives a field.
enum class DbfDecode { Text, Integer, Integer64, Real, Logical, ByGdal };

// The layout of a .dbf's records, read from its header as shapelib reads it:
// the fields up to the terminator, packed after the one-byte deletion mark.
struct DbfLayout {
    struct Column {
        size_t offset = 0;
        size_t width = 0;
        int decimals = 0;
        char type = 'C';
    };
    size_t header = 0;
    size_t recordLength = 0;
    std::vector<Column> columns;
    // Nothing when the header is too short or the fields overrun a record.
    static std::optional<DbfLayout> of(const unsigned char* bytes, size_t size);
};

// The bytes GDAL writes for `value` in a cell of `column` read as `decode`:
// nothing when GDAL would do more than write the cell (widen the field, warn
// of a value cut short) or for a kind this writer leaves to GDAL.
std::optional<std::string> encodeDbfCell(const Value& value, const DbfLayout::Column& column, DbfDecode decode);

// The value of one .dbf cell as GDAL reads a field of kind `decode` (not
// ByGdal, which gives Null); `cell` is the field's bytes in the record. A
// numeric cell that is not a number as a whole (IsNumeric) gives its text,
// trimmed, where GDAL would give 0 or the number the text begins with.
Value decodeDbfCell(std::string_view cell, DbfDecode decode);

}  // namespace land::map
