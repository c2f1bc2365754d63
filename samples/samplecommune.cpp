/*
 * Builds one commune in memory, then writes its files into a folder in a fixed order: each entry
 * of the writer table, then the tool files, then the land databases. The first failing step ends
 * the run, and its status is returned.
 */
#include "samples/samplecommune.h"

#include "samples/dgnwriter.h"
#include "samples/land_databases.h"
#include "samples/shapefilewriter.h"
#include "samples/toolfiles.h"

#include <filesystem>

namespace land::samples {

namespace {

// One file of the commune and how it is written; a new kind of file is one
// more line in the list below.
struct Writer {
    const char* file;
    // A plain function pointer, so each entry must be a lambda without captures that reads its
    // data from the commune.
    Status (*write)(const Commune& commune, const std::filesystem::path& path);
};

const Writer kWriters[] = {
    {kParcelsFile,
     [](const Commune& c, const std::filesystem::path& path) { return writeParcelShapefile(c.parcels, c.xaId, path); }},
    {kParcels2File, [](const Commune& c,
                       const std::filesystem::path& path) { return writeParcelShapefile(c.parcels2, c.xaId, path); }},
    {kMorenParcelsFile,
     [](const Commune& c, const std::filesystem::path& path) { return writeMorenParcelShapefile(c.parcels, path); }},
    {kHousesFile,
     [](const Commune& c, const std::filesystem::path& path) { return writeHouseShapefile(c.houses, path); }},
    {kSheetsFile,
     [](const Commune& c, const std::filesystem::path& path) { return writeSheetDrawing(c.parcels, path); }},
    {kBoundariesFile,
     [](const Commune& c, const std::filesystem::path& path) { return writeBoundaryDrawing(c.parcels, path); }},
};

}  // namespace

Status writeCommune(const CommuneOptions& options, const std::string& dir) {
    Commune commune;
    // Building comes first, so a failed build creates no folder and writes nothing.
    if (auto status = buildCommune(options, commune); !status) return status;
    std::error_code error;
    // The error_code form reports a failure as a Status instead of throwing, and a folder that
    // already exists is no error.
    std::filesystem::create_directories(dir, error);
    if (error) return Status::failure("cannot create the folder " + dir + ": " + error.message());
    for (const auto& writer : kWriters) {
        if (auto status = writer.write(commune, std::filesystem::path(dir) / writer.file); !status) return status;
    }
    if (auto status = writeToolFiles(commune, dir); !status) return status;
    return writeLandDatabases(commune, dir);
}

}  // namespace land::samples
