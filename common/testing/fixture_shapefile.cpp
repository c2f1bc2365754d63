/*
 * Builds shapefile fixtures and alters them for tests. writeShapefile writes fields, records and
 * WKT geometries through GDAL's ESRI Shapefile driver; writeSpatialIndex and featuresInBox reopen
 * the result to add a .qix index or count the features a rectangle filter returns. The dbf
 * functions then patch the written file's bytes directly, reading lengths from its 32-byte dBASE
 * header: a deletion flag, one cell, or a field's type letter. The rest produce WKT, ordinary and
 * self-crossing, touching, repeated or nested rings, with corners printed to three decimals.
 */
#include "common/testing/fixture_shapefile.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/gdal_drivers.h"

namespace land::testing {

Status writeShapefile(const std::filesystem::path& file, OGRwkbGeometryType type,
                      const std::vector<FixtureField>& fields, const std::vector<FixtureRow>& rows) {
    land::registerGdalDrivers();
    const std::string path = file.string();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    if (!driver) return Status::failure("no ESRI Shapefile driver in GDAL");
    // A vector dataset: zero raster size and GDT_Unknown, with no band.
    GDALDatasetUniquePtr dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!dataset) return Status::failure("cannot create " + path);
    // An empty ENCODING: GDAL neither recodes the texts nor writes a code page.
    const char* const options[] = {"ENCODING=", nullptr};
    // The layer is named after the file's stem, e.g. "parcels" for parcels.shp.
    OGRLayer* layer = dataset->CreateLayer(file.stem().string().c_str(), nullptr, type, const_cast<char**>(options));
    if (!layer) return Status::failure("cannot create the layer of " + path);
    for (const FixtureField& field : fields) {
        OGRFieldDefn defn(field.name.c_str(), field.type);
        // Width and precision set the dbf column's layout, e.g. width 10 and precision 3 for a
        // real.
        defn.SetWidth(field.width);
        defn.SetPrecision(field.precision);
        if (layer->CreateField(&defn) != OGRERR_NONE)
            return Status::failure("cannot add field " + field.name + " to " + path);
    }
    for (const FixtureRow& row : rows) {
        OGRFeatureUniquePtr feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
        // Cells go to fields by position, so row.cells follows the order of `fields`; with fewer
        // cells the later fields stay unset.
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const int index = static_cast<int>(i);
            if (auto* n = std::get_if<int>(&row.cells[i])) feature->SetField(index, *n);
            if (auto* d = std::get_if<double>(&row.cells[i])) feature->SetField(index, *d);
            if (auto* s = std::get_if<std::string>(&row.cells[i])) feature->SetField(index, s->c_str());
        }
        // A row with empty wkt gets no geometry; SetGeometryDirectly hands the parsed geometry to
        // the feature, which then owns it.
        if (!row.wkt.empty()) {
            OGRGeometry* geometry = nullptr;
            if (OGRGeometryFactory::createFromWkt(row.wkt.c_str(), nullptr, &geometry) != OGRERR_NONE)
                return Status::failure("bad WKT " + row.wkt);
            feature->SetGeometryDirectly(geometry);
        }
        // A failing record stops the writing; records before it are already in the layer, and the
        // dataset closes when it leaves scope.
        if (layer->CreateFeature(feature.get()) != OGRERR_NONE)
            return Status::failure("cannot write a record to " + path);
    }
    return Status::success();
}

Status writeSpatialIndex(const std::filesystem::path& shp) {
    land::registerGdalDrivers();
    GDALDatasetUniquePtr dataset(
        GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr));
    if (!dataset || dataset->GetLayerCount() < 1) return Status::failure("cannot open " + shp.string());
    // The layer name is quoted so that names with spaces still parse as one SQL identifier.
    const std::string sql = "CREATE SPATIAL INDEX ON \"" + std::string(dataset->GetLayer(0)->GetName()) + "\"";
    // The SQL result is not checked: success is judged by whether a .qix file exists beside the
    // .shp once the dataset is closed.
    dataset->ExecuteSQL(sql.c_str(), nullptr, nullptr);
    // Closing first writes the index out before the check.
    dataset.reset();
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(shp).replace_extension(".qix"), ec))
        return Status::failure("GDAL wrote no spatial index beside " + shp.string());
    return Status::success();
}

long featuresInBox(const std::filesystem::path& shp, double x0, double y0, double x1, double y1) {
    land::registerGdalDrivers();
    GDALDatasetUniquePtr dataset(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    // -1 tells a file that cannot be opened apart from a box with no features.
    if (!dataset || dataset->GetLayerCount() < 1) return -1;
    OGRLayer* layer = dataset->GetLayer(0);
    layer->SetSpatialFilterRect(x0, y0, x1, y1);
    long found = 0;
    for (const auto& feature : *layer) found += feature ? 1 : 0;
    return found;
}

namespace {

// The shortest text that reads back as the same double.
std::string number(double v) {
    char text[32];
    // to_chars without a format gives the shortest text that reads back exactly, e.g. 0.1 gives
    // "0.1"; 32 characters hold any double.
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

}  // namespace

Status markDbfRecordDeleted(const std::filesystem::path& dbf, size_t record) {
    std::fstream file(dbf, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[32] = {};
    if (!file.read(reinterpret_cast<char*>(head), sizeof head))
        return Status::failure(dbf.string() + " cannot be read.");
    // Little-endian header fields: record count in bytes 4-7, header length in 8-9, record length
    // in 10-11; e.g. two fields give a header of 32 + 2 * 32 + 1 = 97 bytes.
    const uint32_t records =
        uint32_t{head[4]} | (uint32_t{head[5]} << 8) | (uint32_t{head[6]} << 16) | (uint32_t{head[7]} << 24);
    const size_t headerLength = head[8] | (size_t{head[9]} << 8);
    const size_t recordLength = head[10] | (size_t{head[11]} << 8);
    if (record >= records) return Status::failure(dbf.string() + " has no record " + std::to_string(record) + ".");
    // Each record starts with a one-byte flag, a blank for a live record; '*' marks it deleted.
    // With header 97 and records of 21 bytes, record 2 starts at 97 + 42 = 139.
    file.seekp(static_cast<std::streamoff>(headerLength + record * recordLength));
    file.put('*');
    if (!file.flush()) return Status::failure(dbf.string() + " cannot be written.");
    return Status::success();
}

Status setDbfCell(const std::filesystem::path& dbf, size_t record, std::string_view field, std::string_view text) {
    std::fstream file(dbf, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[32] = {};
    if (!file.read(reinterpret_cast<char*>(head), sizeof head))
        return Status::failure(dbf.string() + " cannot be read.");
    const size_t headerLength = head[8] | (size_t{head[9]} << 8);
    const size_t recordLength = head[10] | (size_t{head[11]} << 8);
    // Starts at 1 to pass the record's deletion flag; each field before the match adds its width,
    // read from byte 16 of its descriptor.
    size_t offset = 1;
    for (size_t at = 32; at + 32 <= headerLength; at += 32) {
        char descriptor[32] = {};
        file.seekg(static_cast<std::streamoff>(at));
        // Descriptors are 32 bytes each from offset 32 and end at a 0x0D byte; a name fills up to
        // 11 bytes, padded with NULs.
        if (!file.read(descriptor, sizeof descriptor) || descriptor[0] == 0x0D) break;
        const size_t width = static_cast<unsigned char>(descriptor[16]);
        if (std::string_view(descriptor, ::strnlen(descriptor, 11)) == field) {
            if (text.size() > width) return Status::failure(std::string(field) + " is too narrow.");
            // The text is right-aligned, padded on the left with blanks, e.g. width 5 and text
            // "12" write "   12".
            const std::string cell = std::string(width - text.size(), ' ') + std::string(text);
            file.seekp(static_cast<std::streamoff>(headerLength + record * recordLength + offset));
            file.write(cell.data(), static_cast<std::streamsize>(cell.size()));
            if (!file.flush()) return Status::failure(dbf.string() + " cannot be written.");
            return Status::success();
        }
        offset += width;
    }
    return Status::failure(dbf.string() + " has no field " + std::string(field) + ".");
}

Status setDbfFieldType(const std::filesystem::path& dbf, std::string_view field, char type) {
    std::fstream file(dbf, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[32] = {};
    if (!file.read(reinterpret_cast<char*>(head), sizeof head))
        return Status::failure(dbf.string() + " cannot be read.");
    const size_t headerLength = head[8] | (size_t{head[9]} << 8);
    for (size_t at = 32; at + 32 <= headerLength; at += 32) {
        char descriptor[32] = {};
        file.seekg(static_cast<std::streamoff>(at));
        if (!file.read(descriptor, sizeof descriptor) || descriptor[0] == 0x0D) break;
        if (std::string_view(descriptor, ::strnlen(descriptor, 11)) != field) continue;
        // Byte 11 of a descriptor is the field's type letter; only that byte changes, so the same
        // stored bytes are read under the new type.
        file.seekp(static_cast<std::streamoff>(at + 11));
        file.write(&type, 1);
        if (!file.flush()) return Status::failure(dbf.string() + " cannot be written.");
        return Status::success();
    }
    return Status::failure(dbf.string() + " has no field " + std::string(field) + ".");
}

std::string pointWkt(double x, double y) { return "POINT(" + number(x) + " " + number(y) + ")"; }

std::string squareWkt(double x0, double y0, double x1, double y1) {
    const std::string a = number(x0) + " " + number(y0), b = number(x0) + " " + number(y1),
                      c = number(x1) + " " + number(y1), d = number(x1) + " " + number(y0);
    // Corners run (x0,y0), (x0,y1), (x1,y1), (x1,y0) and back to the first, closing the ring.
    return "POLYGON((" + a + "," + b + "," + c + "," + d + "," + a + "))";
}

// Corners are random within the side-by-side square, from a fixed seed so one seed always gives
// the same polygon; visited in random order, its edges may cross.
std::string tangledWkt(unsigned seed, int corners, double x0, double y0, double side) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> offset(0, side);
    std::string wkt = "POLYGON((";
    std::string first;
    for (int i = 0; i < corners; ++i) {
        char corner[64];
        std::snprintf(corner, sizeof corner, "%.3f %.3f", x0 + offset(random), y0 + offset(random));
        if (i == 0) first = corner;
        wkt += std::string(corner) + ",";
    }
    return wkt + first + "))";
}

namespace {

// A closed ring of (x, y) corners as WKT, to the millimetre.
std::string ringText(const std::vector<std::pair<double, double>>& corners) {
    std::string text = "(";
    // Runs one index past the end so that the modulo returns to corner 0 and the ring closes;
    // corners needs at least one entry.
    for (size_t i = 0; i <= corners.size(); ++i) {
        const auto& [x, y] = corners[i % corners.size()];
        char corner[64];
        std::snprintf(corner, sizeof corner, "%s%.3f %.3f", i > 0 ? "," : "", x, y);
        text += corner;
    }
    return text + ")";
}

std::vector<std::pair<double, double>> circle(int corners, int step, double cx, double cy, double radius) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < corners; ++i) {
        // Corner i sits at (i * step) % corners steps of 1/corners turn; corners 5 and step 2
        // visit 0, 2, 4, 1, 3, a pentagram whose edges cross, while step 1 gives the plain
        // polygon.
        const double angle = 2 * std::numbers::pi * ((i * step) % corners) / corners;
        out.emplace_back(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    return out;
}

}  // namespace

std::string starWkt(int points, int step, double cx, double cy, double radius) {
    return "POLYGON(" + ringText(circle(points, step, cx, cy, radius)) + ")";
}

// Goes right along the top, points on y0 at each unit with peaks unit/2 above between them, then
// back along the bottom with troughs below. Each inner point on y0 is passed twice, so touches + 1
// diamonds meet at single points; touches 1 gives two diamonds touching at (x0 + unit, y0).
std::string touchingDiamondsWkt(int touches, double x0, double y0, double unit) {
    std::vector<std::pair<double, double>> ring;
    for (int i = 0; i <= touches; ++i) {
        ring.emplace_back(x0 + i * unit, y0);
        ring.emplace_back(x0 + (i + 0.5) * unit, y0 + unit / 2);
    }
    for (int i = touches + 1; i > 0; --i) {
        ring.emplace_back(x0 + i * unit, y0);
        ring.emplace_back(x0 + (i - 0.5) * unit, y0 - unit / 2);
    }
    return "POLYGON(" + ringText(ring) + ")";
}

std::string ringTwiceWkt(int corners, double cx, double cy, double radius) {
    const std::string ring = ringText(circle(corners, 1, cx, cy, radius));
    // The same ring twice as two parts of one multipolygon, so the parts cover each other exactly.
    return "MULTIPOLYGON((" + ring + "),(" + ring + "))";
}

// A sine of amplitude length/20 runs from x0 to x0 + length; the upper part closes through two
// corners length/2 above, the lower part runs the line backward and closes below, so both share
// every corner of the line. corners must be at least 2 for the division.
std::string sharedLineWkt(int corners, double x0, double y0, double length) {
    std::vector<std::pair<double, double>> line;
    for (int i = 0; i < corners; ++i) {
        const double t = static_cast<double>(i) / (corners - 1);
        line.emplace_back(x0 + t * length, y0 + length / 20 * std::sin(7 * std::numbers::pi * t));
    }
    auto above = line, below = line;
    above.emplace_back(x0 + length, y0 + length / 2);
    above.emplace_back(x0, y0 + length / 2);
    std::reverse(below.begin(), below.end());
    below.emplace_back(x0, y0 - length / 2);
    below.emplace_back(x0 + length, y0 - length / 2);
    return "MULTIPOLYGON((" + ringText(above) + "),(" + ringText(below) + "))";
}

std::string zigzagWkt(int points, double x0, double y0) {
    std::vector<std::pair<double, double>> ring{{x0, y0 + 10}};
    // After (x0, y0 + 10) come points - 3 points on y0, alternately near x0 and near x0 + 1000,
    // each 0.01 further inward; with the top right corner and the closing corner the ring has
    // `points` points.
    for (int i = 0; i + 3 < points; ++i) ring.emplace_back(i % 2 ? x0 + 1000 - i * 0.01 : x0 + i * 0.01, y0);
    ring.emplace_back(x0 + 1000, y0 + 10);
    return "POLYGON(" + ringText(ring) + ")";
}

std::string ringCopiesWkt(int corners, int copies, double cx, double cy, double radius) {
    const std::string ring = ringText(circle(corners, 1, cx, cy, radius));
    std::string wkt = "MULTIPOLYGON(";
    // `copies` identical rings, each a polygon of its own.
    for (int i = 0; i < copies; ++i) wkt += (i > 0 ? ",(" : "(") + ring + ")";
    return wkt + ")";
}

std::string ringWalkedWkt(int corners, int rounds, double cx, double cy, double radius) {
    const auto once = circle(corners, 1, cx, cy, radius);
    std::vector<std::pair<double, double>> ring;
    // The circle's corners repeated `rounds` times in one ring, so the ring goes round `rounds`
    // times before it closes.
    for (int i = 0; i < rounds; ++i) ring.insert(ring.end(), once.begin(), once.end());
    return "POLYGON(" + ringText(ring) + ")";
}

std::string nestedShellsWkt(int shells, int corners, double cx, double cy, double radius) {
    std::string wkt = "MULTIPOLYGON(";
    for (int i = 0; i < shells; ++i)
        wkt += (i > 0 ? ",(" : "(") + ringText(circle(corners, 1, cx, cy, radius - 3 * i)) + ")";
    return wkt + ")";
}

}  // namespace land::testing
