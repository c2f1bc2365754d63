#pragma once
// The cells of a dBASE (.dbf) table as bytes: the layout of its records, and
// a cell's value read and written as GDAL reads and writes it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbf_cell.h"
#include "common/map/data/value.h"

namespace land::map {

// How a .dbf field's bytes are read: the kinds GDAL gives a field.
enum class DbfDecode { Text, Integer, Integer64, Real, Logical, ByGdal };

// The layout of a .dbf's records (common/dbf_cell.h).
using DbfLayout = land::DbfLayout;

// The bytes GDAL writes for `value` in a cell of `column` read as `decode`:
// nothing when GDAL would do more than write the cell (widen the field, warn
// of a value cut short) or for a kind this writer leaves to GDAL.
std::optional<std::string> encodeDbfCell(const Value& value, const DbfLayout::Column& column, DbfDecode decode);

// The value of one .dbf cell as GDAL reads a field of kind `decode` (not
// ByGdal, which gives Null); `cell` is the field's bytes in the record. A
// numeric cell reads as readDbfNumber reads it: one that holds no finite
// number ("abc", "12x", "1e400") gives its text, trimmed, where GDAL would
// give 0, the number the text begins with or infinity; "1d5" is 100000 in
// every numeric kind, where GDAL gives 1 in a real one.
Value decodeDbfCell(std::string_view cell, DbfDecode decode);

}  // namespace land::map
