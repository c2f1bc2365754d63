#pragma once
// Shapefiles and lone .dbf tables written through GDAL for the fixtures of the
// tests: any fields, rows with or without a shape, blank cells, and text bytes
// (TCVN3) stored exactly as given.

#include <ogr_core.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"

namespace land::testing {

// A field of the table; a width or precision of 0 leaves GDAL's default.
struct FixtureField {
    std::string name;
    OGRFieldType type;
    int width = 0;
    int precision = 0;
};

// A cell of a row: std::monostate leaves the field blank (Null).
using FixtureCell = std::variant<std::monostate, int, double, std::string>;

// A record: its shape as WKT (empty: no shape) and its cells in field order;
// fields past the last cell stay blank.
struct FixtureRow {
    std::string wkt;
    std::vector<FixtureCell> cells;
};

// Writes `file` with its sidecars: a .shp (with .shx and .dbf) of shapes of
// `type`, or, with wkbNone and a .dbf name, a table alone. Texts go in
// unrecoded (no code page is written). A failure names the step that failed.
Status writeShapefile(const std::filesystem::path& file, OGRwkbGeometryType type,
                      const std::vector<FixtureField>& fields, const std::vector<FixtureRow>& rows);

// Sets the dBASE deletion mark ('*') of the 0-based record `record` of the
// .dbf `dbf`, as a program that deletes records without packing leaves them.
Status markDbfRecordDeleted(const std::filesystem::path& dbf, size_t record);

// Writes `text` into the cell of field `field` of the 0-based record `record`
// of the .dbf `dbf`, right-aligned and blank-padded to the field's width, as
// another program may leave any bytes in a cell ("abc" in a numeric field).
Status setDbfCell(const std::filesystem::path& dbf, size_t record, std::string_view field, std::string_view text);

// Sets the type letter of field `field` of the .dbf `dbf` ('F' for a float
// field, which GDAL writes as 'N' with decimals), as other programs write it.
Status setDbfFieldType(const std::filesystem::path& dbf, std::string_view field, char type);

// Writes GDAL's spatial index (.qix) of the set `shp` beside it, as a user's
// GDAL or QGIS does on request.
Status writeSpatialIndex(const std::filesystem::path& shp);

// The number of features of `shp` that GDAL finds in the box from (x0, y0) to
// (x1, y1): a query that reads the spatial index beside the set when there is
// one and the box does not hold the whole set (GDAL drops such a filter).
// -1 when GDAL cannot open the set.
long featuresInBox(const std::filesystem::path& shp, double x0, double y0, double x1, double y1);

// The WKT of the axis-aligned square (or rectangle) from (x0, y0) to (x1, y1),
// its ring clockwise from (x0, y0) as the parcel files store it; the
// coordinates exact.
std::string squareWkt(double x0, double y0, double x1, double y1);
// The WKT of the point (x, y), the coordinates exact.
std::string pointWkt(double x, double y);
// The WKT of one ring through `corners` corners scattered at random (from
// `seed`) over the square of side `side` from (x0, y0): a polygon crossing
// itself in thousands of places, as damaged drawings hold.
std::string tangledWkt(unsigned seed, int corners, double x0, double y0, double side);

// Polygons that are not valid as stored, for the repair's tests and benchmark
// (coordinates to the millimetre):
// - a star of `points` corners on the circle round (cx, cy), each joined to
//   the one `step` places on: points × (step - 1) crossings (step and points
//   without a common divisor);
// - a ring touching itself at `touches` corners: a row of touches + 1
//   diamonds from (x0, y0), each `unit` wide, drawn as one ring;
// - one ring of `corners` corners round (cx, cy) stored twice, as two parts;
// - two parts, above and below, along one wavy line of `corners` corners
//   from (x0, y0), `length` long.
std::string starWkt(int points, int step, double cx, double cy, double radius);
std::string touchingDiamondsWkt(int touches, double x0, double y0, double unit);
std::string ringTwiceWkt(int corners, double cx, double cy, double radius);
std::string sharedLineWkt(int corners, double x0, double y0, double length);
// Polygons whose repair GEOS makes cost about the cube of the copies they hold:
// - a ring from (x0, y0 + 10) down to (x0, y0), then `points` - 3 corners
//   going back and forth along y = y0 between x0 and x0 + 1,000 (each step 0.01
//   shorter than the last), and up to (x0 + 1,000, y0 + 10);
// - one ring of `corners` corners round (cx, cy) stored as `copies` parts, or
//   walked `copies` times round as one ring;
// - `shells` rings of `corners` corners round (cx, cy), nested, each a part of
//   its own, the outer one `radius` across and each next 3 less.
std::string zigzagWkt(int points, double x0, double y0);
std::string ringCopiesWkt(int corners, int copies, double cx, double cy, double radius);
std::string ringWalkedWkt(int corners, int rounds, double cx, double cy, double radius);
std::string nestedShellsWkt(int shells, int corners, double cx, double cy, double radius);

}  // namespace land::testing
