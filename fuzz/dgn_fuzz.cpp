// Fuzz target: a DGN (V7) drawing opened through a "[CAD]" data connection of
// the map component, then read and overlaid as exerciseDataset does. GEOS's
// own leak in its snapping overlay is suppressed in map_exercise.cpp.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/map/data/data_connection.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/map_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace land;
    auto& scratch = fuzz::ScratchFolder::instance();
    std::filesystem::path file = scratch.fresh("boundaries");
    file += ".dgn";
    if (!fuzz::ScratchFolder::write(file, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    {
        map::DataConnection connection;
        connection.Database = "[CAD]" + file.parent_path().string();
        if (connection.Connect())
            if (auto dataset = connection.FindGeoDataset(file.filename().string())) fuzz::exerciseDataset(dataset);
    }
    scratch.clear();
    return 0;
}
