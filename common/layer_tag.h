#pragma once
// The layer tag: the text every map layer carries, made of a kind marker, the
// data-connection folder, a separator and the layer name, joined with no
// spaces. "[SHAPEFILE]C:\data\thua.shp" is a shapefile added to the map;
// "[SHAPEFILZ]C:\data|thua.shp" a shapefile with Z values opened for the checks
// only; "[DGN file][CAD]C:\cad\ban.dgn" a DGN drawing added to the map. Only the
// kind marker is ever read back.

#include <string>
#include <string_view>

namespace land {

inline constexpr std::string_view kTagShapefile = "[SHAPEFILE]";
inline constexpr std::string_view kTagShapefileZ = "[SHAPEFILZ]";
inline constexpr std::string_view kTagDgn = "[DGN file]";
inline constexpr std::string_view kTagSdeZ = "[SDEZ]";
inline constexpr std::string_view kCadPrefix = "[CAD]";

inline constexpr char kSeparatorAdded = '\\';      // layer added to Landdesk's map
inline constexpr char kSeparatorOpenedOnly = '|';  // file opened for the checks only, and Plotlens's layers

enum class LayerKind { Shapefile, ShapefileZ, Dgn };

// The connection folder of a DGN drawing: "[CAD]" and the folder.
std::string cadDatabase(std::string_view folder);

// Builds a tag from the layer's kind, its connection's Database text (for a DGN
// drawing already "[CAD]" and the folder), the separator and the layer name.
std::string makeLayerTag(LayerKind kind, std::string_view database, char separator, std::string_view name);

// The kind a shapefile gets from its dataset's Z values.
inline LayerKind shapefileKind(bool hasZ) { return hasZ ? LayerKind::ShapefileZ : LayerKind::Shapefile; }

// A tag as a user reads it (the main window's status bar): the "\" that joins
// the folder and `name` becomes the platform's path separator, so that the
// folder and the file read as one path ("/" on Linux). A "|" stays: it tells a
// file opened for the checks only.
std::string shownTag(std::string_view tag, std::string_view name);

// Whether a tag marks data with Z values: "[SHAPEFILZ]" or "[SDEZ]" anywhere in it.
bool tagHasZ(std::string_view tag);

// Whether a file title names a DGN drawing: its last three characters in upper case are "DGN".
bool isDgnTitle(std::string_view title);

}  // namespace land
