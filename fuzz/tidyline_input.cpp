/*
 * Turns fuzz bytes into a TidylineInput, and writes the same byte layouts back for seed files. The
 * first byte chooses the form: 0x80 or above gives a list of clustering records read as raw
 * doubles; below that, the byte's bits set the drawing's flags and scale, and fixed 12-byte
 * vectors follow. Both read through ByteReader. The two encoders mirror the two decode paths field
 * for field, so a seed written by one reads back as intended.
 */
#include "fuzz/tidyline_input.h"

#include <cmath>
#include <cstring>

#include "fuzz/fuzz_input.h"

namespace land::fuzz {

namespace {

// Caps on how many items a single input can produce; the decode loops stop at these counts even if
// bytes remain.
constexpr size_t kMaxVectors = 64;
constexpr size_t kMaxRecords = 256;

// Rounds to the nearest integer, narrows it to 16 bits and writes the low byte first.
void putInt16(std::string& out, double value) {
    const auto v = static_cast<int16_t>(std::lround(value));
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void putDouble(std::string& out, double value) {
    char bytes[sizeof(double)];
    std::memcpy(bytes, &value, sizeof bytes);
    out.append(bytes, sizeof bytes);
}

// Always consumes 12 bytes (kind, tolerance, five int16), even when a line or cell leaves some of
// the numbers unused. This keeps every later vector aligned.
vec_info vectorOf(ByteReader& in, int element, double unit) {
    vec_info v{};
    // The byte modulo 3 picks the kind: 0 is a line, 1 is an arc, and 2 becomes kind 7, a single
    // point.
    const int kind = in.byte() % 3;
    v.tolerance = in.byte() / 100.0;
    v.element = element;
    v.tag = 1000 + element;
    double n[5];
    for (double& x : n) x = in.int16();
    if (kind == 1) {
        v.kind = TIDYLINE_ARC;
        v.centre = {n[0] / 100 * unit, n[1] / 100 * unit};
        v.radius = std::fabs(n[2]) / 100 * unit;
        v.start_angle = n[3] / 1000;
        v.sweep = std::fabs(n[4]) / 1000;
        // An arc's endpoints are derived from its centre, radius and angles. For example, centre
        // (0,0), radius 1, start 0 and n[4]=-1571 give a sweep of 1.571, so the arc ends near
        // (0,1).
        v.start = {v.centre.x + v.radius * std::cos(v.start_angle), v.centre.y + v.radius * std::sin(v.start_angle)};
        v.end = {v.centre.x + v.radius * std::cos(v.start_angle + v.sweep),
                 v.centre.y + v.radius * std::sin(v.start_angle + v.sweep)};
    } else {
        v.kind = kind == 0 ? TIDYLINE_LINE : 7;
        v.start = {n[0] / 100 * unit, n[1] / 100 * unit};
        // A cell's end equals its start, so it is a point.
        v.end = kind == 0 ? tl_point{n[2] / 100 * unit, n[3] / 100 * unit} : v.start;
    }
    return v;
}

}  // namespace

TidylineInput decodeTidyline(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    TidylineInput input;
    const uint8_t first = in.byte();
    input.records = first >= 0x80;
    if (input.records) {
        input.settings.margin = in.rawDouble();
        input.settings.threshold = in.rawDouble();
        // Each record takes 17 bytes. Elements are numbered from 0 by position, and every record
        // starts unreplaced.
        while (!in.empty() && input.list.size() < kMaxRecords) {
            int_info r{};
            r.point.x = in.rawDouble();
            r.point.y = in.rawDouble();
            r.tolerance = in.byte() / 100.0;
            r.kind = TIDYLINE_TRUE_INT;
            r.element = static_cast<int>(input.list.size());
            r.replaced_by = TIDYLINE_NOT_REPLACED;
            input.list.push_back(r);
        }
        return input;
    }
    input.settings.mode = first & 1;
    input.settings.option = (first >> 1) & 1;
    input.settings.level = (first >> 2) & 3;
    // Bits 4-6 give k from 0 to 7, and k mod 6 is the exponent, so k=7 gives a unit of 10. Flags
    // 0x30 give k=3, a unit of 1000.
    const double unit = std::pow(10.0, ((first >> 4) & 7) % 6);
    // Byte b gives (10+4b) units; b=255 gives 1030 units.
    input.settings.cellSize = (10 + 4.0 * in.byte()) * unit;
    input.settings.margin = in.int16() / 100.0;
    input.settings.threshold = in.byte() / 100.0;
    while (!in.empty() && input.drawing.size() < kMaxVectors)
        input.drawing.push_back(vectorOf(in, static_cast<int>(input.drawing.size()) + 1, unit));
    return input;
}

std::string encodeDrawing(int flags, double cellSize, double margin, double threshold,
                          const std::vector<DrawingVector>& vectors) {
    std::string out;
    // Clearing the high bit keeps the input in the drawing form.
    out += static_cast<char>(flags & 0x7F);  // the scale is in the flags' bits 4-6
    // Takes the cell size in units, before scaling, and inverts 10+4b: a cellSize of 50 writes
    // b=10.
    out += static_cast<char>(std::lround((cellSize - 10) / 4));
    putInt16(out, margin * 100);
    out += static_cast<char>(std::lround(threshold * 100));
    for (const DrawingVector& v : vectors) {
        out += static_cast<char>(v.kind);
        out += static_cast<char>(std::lround(v.tolerance * 100));
        for (double n : v.numbers) putInt16(out, n);
    }
    return out;
}

std::string encodeRecords(double margin, double threshold, const std::vector<std::array<double, 2>>& points) {
    // The leading 0x80 selects the records form. Each point gets tolerance byte 50, which reads
    // back as 0.5.
    std::string out(1, static_cast<char>(0x80));
    putDouble(out, margin);
    putDouble(out, threshold);
    for (const auto& p : points) {
        putDouble(out, p[0]);
        putDouble(out, p[1]);
        out += static_cast<char>(50);
    }
    return out;
}

}  // namespace land::fuzz
