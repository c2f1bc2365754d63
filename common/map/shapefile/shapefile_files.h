#pragma once
// The three files of a shapefile, found without regard to letter case and
// checked before OGR reads them: OGR reads a truncated .shp or a short .dbf
// without a word, handing back shapes or records that are silently missing.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace land::map {

// The entry of `folder` named `name` without regard to letter case (the exact
// name first); nothing when there is none.
std::optional<std::filesystem::path> findNoCase(const std::filesystem::path& folder, std::string_view name);

// Shape type codes of a .shp file and its records: a kind, plus kShpZ for
// records with Z values or kShpM for records with measures (so 23 is an arc
// with measures); 0 is the null shape.
enum ShpType : int {
    kShpNull = 0,
    kShpPoint = 1,
    kShpArc = 3,
    kShpPolygon = 5,
    kShpMultiPoint = 8,
    kShpZ = 10,
    kShpM = 20,
};

// Whether shape type code t is of `kind`, with or without Z values or measures.
constexpr bool isShpKind(int t, ShpType kind) { return t == kind || t == kind + kShpZ || t == kind + kShpM; }

struct ShapefileFiles {
    std::filesystem::path shp;
    std::filesystem::path shx;
    std::filesystem::path dbf;
    int shapeTypeCode = 0;  // the .shp header's shape type (1 point, 3 arc, 5 polygon, 8 multipoint, +10 Z, +20 M)
    size_t shapes = 0;      // records of the .shx
    size_t dbfRecords = 0;  // records of the .dbf, those marked deleted included
    // By record, as the .shx gives it: where the record's content starts in
    // the .shp (past its 8-byte header) and its length in bytes.
    std::vector<std::pair<size_t, size_t>> shapeRecords;
    // The .dbf's records marked deleted, ascending (see common/dbf_marks.h);
    // found only when asked for, as reading them reads the whole table.
    std::vector<size_t> deletedRecords;

    // Finds the sidecars of `shp` and checks the three headers and sizes. An
    // error names the file and what is wrong with it.
    static Result<ShapefileFiles> check(const std::filesystem::path& shp, bool withDeletedRecords = false);
};

}  // namespace land::map
