#pragma once
// Opening a shapefile or DGN drawing as a tagged map layer: the data
// connection on the file's folder ("[CAD]" and the folder for a drawing added
// to the map), the dataset found by the file title, the layer and its tag.

#include <memory>
#include <string>

#include "common/map/data/map_layer.h"

namespace land::desk {

struct OpenedLayer {
    enum Outcome {
        Opened,        // `layer` holds the new tagged layer
        NoConnection,  // the folder could not be connected: nothing to show
        NoDataset,     // no dataset of that title: "Error opening shapefile " & title
    };
    Outcome outcome = NoConnection;
    std::shared_ptr<map::MapLayer> layer;
    Status failure = Status::success();  // why, for a NoDataset outcome
};

// A layer for the map: a DGN title (by its last three letters) goes through
// the CAD connection and gets "[DGN file]"; a shapefile "[SHAPEFILE]" or
// "[SHAPEFILZ]"; the separator is "\". The layer's symbol font becomes
// "MS Sans Serif". The layer is not yet on any map.
OpenedLayer openMapLayer(const std::string& folder, const std::string& title);

// A layer for the checks only: a plain folder connection whatever the title,
// "[SHAPEFILE]"/"[SHAPEFILZ]" and the separator "|".
OpenedLayer openCheckLayer(const std::string& folder, const std::string& title);

}  // namespace land::desk
