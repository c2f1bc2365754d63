#pragma once
// Files for the tests of the checks and the KORAD export, written through OGR:
// parcel tables and surveys of squares, MOREN parcel files, and an exported TD
// table read back.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/testing/fixture_shapefile.h"

namespace land::desk::test {

// Writes the rows to `path` (a .shp) through the shared fixture writer; throws when it fails.
inline void writeFixture(const std::string& path, OGRwkbGeometryType type,
                         const std::vector<land::testing::FixtureField>& fields,
                         const std::vector<land::testing::FixtureRow>& rows) {
    if (Status written = land::testing::writeShapefile(path, type, fields, rows); !written)
        throw std::runtime_error(written.error());
}

// Rows of the given cells, each with a unit square of its own along the x axis.
inline std::vector<land::testing::FixtureRow> squares(
    const std::vector<std::vector<land::testing::FixtureCell>>& rows) {
    std::vector<land::testing::FixtureRow> records;
    double x = 0;
    for (const auto& cells : rows) {
        records.push_back({land::testing::squareWkt(x, 0, x + 1, 1), cells});
        x += 2;
    }
    return records;
}

// A parcel table at `path`: sheet, number, area, land use per row, each a unit square of its own.
inline void writeParcelTable(const std::string& path,
                             const std::vector<std::vector<land::testing::FixtureCell>>& rows) {
    writeFixture(path, wkbPolygon,
                 {{"SHBANDO", OFTInteger, 5},
                  {"SHTHUA", OFTInteger, 6},
                  {"DIENTICH", OFTReal, 12, 1},
                  {"KH2003", OFTString, 10}},
                 squares(rows));
}

// Parcels of a survey at `path`: (x0, y0, x1, y1, sheet, number); a sheet of -1 is left blank.
inline void writeSurvey(const std::string& path, const std::vector<std::array<double, 6>>& parcels) {
    std::vector<land::testing::FixtureRow> rows;
    for (const auto& p : parcels) {
        land::testing::FixtureRow row{land::testing::squareWkt(p[0], p[1], p[2], p[3]),
                                      {std::monostate{}, static_cast<int>(p[5])}};
        if (p[4] >= 0) row.cells[0] = static_cast<int>(p[4]);
        rows.push_back(std::move(row));
    }
    writeFixture(path, wkbPolygon, {{"SHBANDO", OFTInteger, 5}, {"SHTHUA", OFTInteger, 6}}, rows);
}

// A MOREN parcel file at `path`: BdID, SoTo, SoThua, DienTich, LoaiDat per row.
inline void writeMoren(const std::string& path, const std::vector<std::vector<land::testing::FixtureCell>>& rows) {
    writeFixture(path, wkbPolygon,
                 {{"BdID", OFTInteger},
                  {"SoTo", OFTString, 10},
                  {"SoThua", OFTString, 10},
                  {"DienTich", OFTReal, 12, 1},
                  {"LoaiDat", OFTString, 40}},
                 squares(rows));
}

// The records of the table `dbf` as "ID ThuaID XaID ShBando SHThua DienTich
// KH2003" lines, blanks as "-", read through GDAL from a copy in `scratch`
// (a folder of its own, so that GDAL sees the table alone).
inline std::vector<std::string> tableRecords(const std::string& dbf, const std::string& scratch) {
    GDALAllRegister();
    const char* options[] = {"ENCODING=", nullptr};
    std::filesystem::create_directories(scratch);
    std::filesystem::copy_file(dbf, scratch + "/t.dbf", std::filesystem::copy_options::overwrite_existing);
    GDALDatasetUniquePtr ds(GDALDataset::Open((scratch + "/t.dbf").c_str(), GDAL_OF_VECTOR, nullptr, options, nullptr));
    std::vector<std::string> out;
    if (!ds) return out;
    for (auto& f : *ds->GetLayer(0)) {
        std::string line;
        for (int i = 0; i < f->GetFieldCount(); ++i)
            line += (i ? " " : "") + std::string(f->IsFieldSetAndNotNull(i) ? f->GetFieldAsString(i) : "-");
        out.push_back(line);
    }
    return out;
}

}  // namespace land::desk::test
