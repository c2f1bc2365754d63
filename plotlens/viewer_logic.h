#pragma once
// The arithmetic and texts of Plotlens's main window, apart from the widgets:
// the add-layer dialog's path parsing, the dropped files' folders and names,
// the regrouping of layers by kind, the scale text, the coordinate text and
// the mouse pointer of each task.

#include <QLocale>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/map/data/layers.h"

namespace land::lens {

// What the add-layer command reads from the chosen path: its folder (before
// the last separator, "\" or "/") and the three characters after the file
// name's first "." in lower case ("ROADS.SHP" and "roads.shp" give "shp",
// "roads.old.shp" gives "old"). Nothing when the path holds no separator.
struct ChosenPath {
    std::string folder;
    std::string extension;
};
std::optional<ChosenPath> parseChosenPath(std::string_view path);

// `text` trimmed of blanks (the caller's text changes), then its part before
// the first `delimiter`, trimmed; the whole trimmed text when there is none.
std::string leftOfDelimiter(std::string& text, std::string_view delimiter);

// A dropped file: its own folder and its name without the last four
// characters (the extension, unread). Nothing for a name of four characters
// or fewer, or a path without a folder.
struct DroppedFile {
    std::string folder;
    std::string baseName;
};
std::optional<DroppedFile> droppedFile(std::string_view path);

// The map's layers regrouped by kind: polygons, then lines, then points
// (each kind in index order), then image layers; layers of any other kind
// (multipoints, blank layers) are left out. The order is the order in which
// the layers are added back.
std::vector<std::shared_ptr<map::MapLayer>> regroupedLayers(const map::Layers& layers);

// Inches per map unit of a unit name ("Decimal Degrees", "Meters", "Feet",
// compared exactly); 0 for any other name.
double inchesPerUnit(std::string_view units);

// The status-bar scale text. `layerCount`: layers on the map; `units`: the
// map's unit name; `extentWidth`: the shown extent's width in map units;
// `mapWidthTwips`: the map window's width. "Scale Unknown" without layers or
// without a width on screen, "Map Units Unknown" for the units "Unknown",
// else "RATIO Scale 1 : " and the ratio, rounded down, grouped by thousands
// with the locale's separator and at least three digits ("024", "7,874").
QString scaleText(int layerCount, std::string_view units, double extentWidth, double mapWidthTwips,
                  const QLocale& locale = QLocale());

// A whole number in at least three digits, grouped by thousands with `separator`.
QString groupedThousands(long long value, const QString& separator);

// The status-bar coordinates: "X:" and x, " Y:" and y, each number in the
// locale's general text cut two characters after its first ".". Empty when a
// value is not a number (a point of a map without extent).
QString coordinatesText(double x, double y, const QLocale& locale = QLocale());

// The map's pointer after a redraw for the last toolbar task: 2 "Graphics",
// 1 "Spatial Select", 51, 52, 53, 55 for "Zoom in", "Zoom out", "Pan",
// "Identify"; 0 for any other key (compared exactly).
int pointerForTask(std::string_view task);

}  // namespace land::lens
