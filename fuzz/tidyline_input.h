#pragma once
// The input of the Tidyline target, and its writer for the seeds. Two forms:
// - a drawing (first byte below 0x80): bit 0 fuzzy mode, bit 1 the crossing
//   option, bits 2-3 the crossing level, bits 4-6 a scale of 10^(k mod 6);
//   a byte for the processing cell size (10 + 4 b units); the clustering
//   margin (int16, hundredths, any sign); the threshold (a byte, hundredths);
//   then vectors of 12 bytes: kind (line, arc, cell: the byte modulo 3),
//   tolerance (a byte, hundredths) and five int16: a line's x1 y1 x2 y2 in
//   hundredths of a unit; an arc's centre x y and radius in hundredths of a
//   unit, start angle and sweep in thousandths of a radian (the sweep's
//   magnitude); a cell's x y. A unit is the scale in master units: cell size
//   and coordinates grow together, so that gathering the drawing into cells
//   stays small while coordinates reach ±3.3e7;
// - records for the clustering grid (first byte 0x80 or above): the margin
//   and threshold as raw doubles, then records of raw x, y (8 bytes each) and
//   a tolerance byte: every double, NaN, infinities and 1e308 included.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tidyline/tests/driver.h"

namespace land::fuzz {

struct TidylineInput {
    bool records = false;
    tidyline::test::DriverSettings settings;
    std::vector<vec_info> drawing;
    std::vector<int_info> list;
};

TidylineInput decodeTidyline(const uint8_t* data, size_t size);

// Writers of the two forms, for the seeds.
struct DrawingVector {
    int kind = 0;  // 0 line, 1 arc, 2 cell
    double tolerance = 0.5;
    std::array<double, 5> numbers{};  // in the units the format reads
};
std::string encodeDrawing(int flags, double cellSize, double margin, double threshold,
                          const std::vector<DrawingVector>& vectors);
std::string encodeRecords(double margin, double threshold, const std::vector<std::array<double, 2>>& points);

}  // namespace land::fuzz
