// Fuzz target: a shapefile triple (.shp, .shx, .dbf; see fuzz_input.h for the
// framing) opened through a data connection of the map component, then read
// and overlaid as exerciseDataset does. GEOS's own leak in its snapping
// overlay is suppressed in map_exercise.cpp.
#include <cstddef>
#include <cstdint>
#include <system_error>

#include "common/map/data_connection.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/map_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace land;
    auto& scratch = fuzz::ScratchFolder::instance();
    const auto parts = fuzz::splitParts(data, size, 3);
    const std::filesystem::path stem = scratch.fresh("parcels");
    const char* extensions[] = {".shp", ".shx", ".dbf"};
    for (size_t i = 0; i < 3; ++i) {
        std::filesystem::path file = stem;
        file += extensions[i];
        if (!fuzz::ScratchFolder::write(file, parts[i])) return 0;
    }
    {
        map::DataConnection connection;
        connection.Database = stem.parent_path().string();
        if (connection.Connect())
            if (auto dataset = connection.FindGeoDataset(stem.filename().string())) fuzz::exerciseDataset(dataset);
    }
    scratch.clear();
    return 0;
}
