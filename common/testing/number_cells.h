#pragma once
// The one table of numbers the readers of numbers are tried with: the kinds
// of .dbf field a table keeps its numbers in, and cells past the range of a
// number, without a number, or a number written otherwise than usual.

#include <gdal_priv.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "common/testing/fixture_shapefile.h"
#include "common/values.h"

namespace land::testing {

// A whole number (N 10,0), numbers with decimals (N and F) and text (C).
struct NumberField {
    const char* name;
    OGRFieldType type;
    int width, precision;
    char letter;  // 'F' is set in the header after GDAL wrote 'N'
};
inline const NumberField kNumberFields[] = {{"N 10,0", OFTInteger, 10, 0, 'N'},
                                            {"N 19,11", OFTReal, 19, 11, 'N'},
                                            {"F 12,3", OFTReal, 12, 3, 'F'},
                                            {"C 20", OFTString, 20, 0, 'C'}};

// A cell and what every reader finds in it: 100000 for "1e5" and "1d5", or
// the fault a reader names.
struct NumberCell {
    const char* cell;
    NumberFault fault;
};
inline const NumberCell kNumberCells[] = {
    {"1e400", NumberFault::PastRange}, {"-1e400", NumberFault::PastRange}, {"1D400", NumberFault::PastRange},
    {"1e5", NumberFault::None},        {"1d5", NumberFault::None},         {"12x", NumberFault::NotANumber},
    {"inf", NumberFault::NotANumber},  {"nan", NumberFault::NotANumber},
};

// Writes the set `shp` of `rows` with `fields` (a field of width -1 takes the
// kind `kind`), then the cells of `cells` (record, field, text) as another
// program may leave them.
inline Status writeNumberTable(const std::filesystem::path& shp, OGRwkbGeometryType type,
                               std::vector<FixtureField> fields, const NumberField& kind,
                               const std::vector<FixtureRow>& rows,
                               const std::vector<std::tuple<size_t, std::string, std::string>>& cells) {
    std::vector<std::string> ofKind;
    for (auto& f : fields)
        if (f.width == -1) {
            f = {f.name, kind.type, kind.width, kind.precision};
            ofKind.push_back(f.name);
        }
    if (Status s = writeShapefile(shp, type, fields, rows); !s) return s;
    const std::filesystem::path dbf = std::filesystem::path(shp).replace_extension(".dbf");
    if (kind.letter == 'F')
        for (const auto& name : ofKind)
            if (Status s = setDbfFieldType(dbf, name, 'F'); !s) return s;
    for (const auto& [record, field, text] : cells)
        if (Status s = setDbfCell(dbf, record, field, text); !s) return s;
    return Status::success();
}

}  // namespace land::testing
