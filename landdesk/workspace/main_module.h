#pragma once
// Program-wide state of Landdesk's map workspace (module Main): the program's
// database path, the file opened last, the current layer and the selected and
// error shapes. Lives for the whole run; nothing is saved between runs.

#include <memory>
#include <string>

#include "common/map/data/map_layer.h"
#include "common/map/data/shape.h"

namespace land::desk {

struct MainModule {
    std::string ProgramFolder;  // the folder holding data/, DATA/ and bitmaps/
    std::string DatabasePath;   // ProgramFolder/data/Data.mdb
    std::string OpenFilePath;   // the file chosen last, trimmed of blanks
    std::string OpenFolder;     // its folder (GetFolder)
    std::string OpenFileTitle;  // its title, extension included
    std::shared_ptr<map::MapLayer> CurrentLayer;
    map::Shape SelectedShape;  // no shape until a parcel is selected
    map::Shape ErrorShape;     // the last parcel marked as in error
};

// The program's state.
MainModule& Main();

// The program folder of the running executable: its own folder, in which
// data/, DATA/ and bitmaps/ are found without regard to letter case.
std::string programFolder();

}  // namespace land::desk
