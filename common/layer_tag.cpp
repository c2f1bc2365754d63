/*
 * Builds a layer tag by plain concatenation and reads tags and titles back: the separator before a
 * name, the Z markers, and a DGN title's ending.
 */
#include "common/layer_tag.h"

#include <filesystem>

#include "common/values.h"

namespace land {

std::string cadDatabase(std::string_view folder) { return std::string(kCadPrefix) + std::string(folder); }

std::string makeLayerTag(LayerKind kind, std::string_view database, char separator, std::string_view name) {
    std::string_view marker = kTagShapefile;
    if (kind == LayerKind::ShapefileZ) marker = kTagShapefileZ;
    if (kind == LayerKind::Dgn) marker = kTagDgn;
    std::string tag;
    tag.reserve(marker.size() + database.size() + 1 + name.size());
    tag += marker;
    tag += database;
    tag += separator;
    tag += name;
    return tag;
}

std::string shownTag(std::string_view tag, std::string_view name) {
    std::string shown(tag);
    // Only a '\' directly before the trailing name is swapped: for "[SHAPEFILE]C:\data\thua.shp"
    // and "thua.shp" that one character becomes the platform separator, while a '|' is left as it
    // is.
    if (shown.size() > name.size() && shown.ends_with(name) && shown[shown.size() - name.size() - 1] == kSeparatorAdded)
        shown[shown.size() - name.size() - 1] = static_cast<char>(std::filesystem::path::preferred_separator);
    return shown;
}

bool tagHasZ(std::string_view tag) {
    return tag.find(kTagShapefileZ) != std::string_view::npos || tag.find(kTagSdeZ) != std::string_view::npos;
}

bool isDgnTitle(std::string_view title) { return AsciiUpper(Right(title, 3)) == "DGN"; }

}  // namespace land
