#pragma once
// The three files of a shapefile, found without regard to letter case and
// checked before OGR reads them: OGR reads a truncated .shp or a short .dbf
// without a word, handing back shapes or records that are silently missing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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

// Whether the .shx of a set agrees with the record headers of its .shp: each
// record's header stands where the .shx puts it, numbered in turn from the
// first record's number and giving the .shx's content length, and the .shp
// holds no record past those the .shx indexes. The .shp and .shx of two
// versions of a set (one file replaced, the other not) disagree here. Records
// may lie in any order with bytes between them: GDAL writes a record that
// grew past the others, and some writers pad.
class ShxAgreement {
public:
    // `shp` and `size`: the .shp's bytes, read after `files` was checked;
    // they must outlive this object.
    ShxAgreement(const ShapefileFiles& files, const unsigned char* shp, size_t size);

    // Whether the header of record `record` agrees with the .shx. Called for
    // every record, in the pass a reader makes over them.
    bool agrees(size_t record) {
        const auto [at, length] = m_files.shapeRecords[record];  // at >= 108: checked with the .shx
        if (at + length > m_size) return false;
        m_end = std::max(m_end, at + length);
        return word(at - 8) == m_first + record && uint64_t{word(at - 4)} * 2 == length;
    }
    // The failure for record `record` that did not agree: damaged, naming the .shx.
    Status refusal(size_t record) const;
    // Once every record agreed: a failure when the .shp holds a record past them.
    Status checkEnd() const;
    // Every record, then the end: for a reader that makes no pass of its own.
    Status checkAll();

private:
    uint32_t word(size_t at) const {
        const unsigned char* p = m_shp + at;
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
    }
    Status failure(const std::string& what) const;

    const ShapefileFiles& m_files;
    const unsigned char* m_shp;
    size_t m_size;
    uint64_t m_first = 1;  // the number of the first record; the format numbers from 1
    size_t m_end = 100;    // the end of the record lying last in the .shp
};

}  // namespace land::map
