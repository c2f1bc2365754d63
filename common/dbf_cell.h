#pragma once
// The records of a dBASE (.dbf) table as bytes, and the one reading of a
// number from a numeric (N, F) cell, shared by every reader of a .dbf: the
// map's store and the .dbf session of the database check and the KORAD export.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace land {

// The layout of a .dbf's records, read from its header as shapelib reads it:
// the fields up to the terminator, packed after the one-byte deletion mark.
struct DbfLayout {
    struct Column {
        std::string name;
        size_t offset = 0;
        size_t width = 0;
        int decimals = 0;
        char type = 'C';
        bool operator==(const Column&) const = default;
    };
    size_t header = 0;
    size_t recordLength = 0;
    std::vector<Column> columns;
    // Nothing when the header is too short or the fields overrun a record.
    static std::optional<DbfLayout> of(const unsigned char* bytes, size_t size);
};

// A .dbf cell as shapelib hands it to GDAL: up to the first NUL, blanks
// trimmed at both ends.
std::string_view trimmedDbfCell(std::string_view cell);

// A numeric cell read by the value rules (ReadNumber), never by GDAL's parse:
// blank (all blanks, or a leading '*'); a finite number, exact when written
// as whole digits ("1e5" is 100000, "1d5" too); or no number ("abc", "12x",
// "1e400"), kept as the trimmed text it holds so that a reader names it.
struct DbfNumber {
    enum class Kind { Blank, Whole, Number, NoNumber };
    Kind kind = Kind::Blank;
    long long whole = 0;    // Whole: the number, exact
    double number = 0;      // Whole and Number: the number
    std::string_view text;  // the cell trimmed
};
DbfNumber readDbfNumber(std::string_view cell);

}  // namespace land
