/*
 * Holds the main window's logic that needs no widgets: it parses the add-layer path, splits a
 * dropped file's path, puts the map's layers in draw order by kind, and builds the status-bar
 * scale and coordinate texts and the pointer for each task. The functions keep no state between
 * calls. Only scaleText uses others here: inchesPerUnit gives the unit factor and groupedThousands
 * formats the result.
 */
#include "plotlens/viewer_logic.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/map/widgets/map.h"
#include "common/values.h"

namespace land::lens {

namespace {

// Both "\" and "/" count as separators, so Windows-style and POSIX-style paths split alike.
bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::optional<ChosenPath> parseChosenPath(std::string_view path) {
    const std::string p(TrimBlanks(path));
    if (p.size() < 2) return std::nullopt;
    // Leftwards from the second-to-last character: the last "." passed is the
    // file name's first; the scan ends at the folder's separator.
    std::optional<size_t> dot;
    // Each check of i-- starts the scan at index size-2, so the last character is never read as a
    // separator or a dot.
    size_t i = p.size() - 1;
    while (i-- > 0) {
        if (isSeparator(p[i])) {
            ChosenPath chosen;
            // For "/data/Roads.SHP", a dot is seen at 11 and the separator at 5. That gives the
            // folder "/data" and the extension substr(12,3) lowered to "shp".
            chosen.folder = p.substr(0, i);
            if (chosen.folder.empty() && p[i] == '/') chosen.folder = "/";  // the root folder
            const size_t from = dot ? *dot + 1 : 0;
            chosen.extension = p.substr(from, 3);
            for (char& c : chosen.extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return chosen;
        }
        // Scanning leftwards overwrites dot each time, so the leftmost dot of the file name wins.
        if (p[i] == '.') dot = i;
    }
    return std::nullopt;
}

std::string leftOfDelimiter(std::string& text, std::string_view delimiter) {
    text = std::string(TrimBlanks(text));
    // An empty delimiter is treated as not found, so the whole trimmed text comes back.
    const size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
    if (at == std::string::npos) return text;
    return std::string(TrimBlanks(std::string_view(text).substr(0, at)));
}

std::optional<DroppedFile> droppedFile(std::string_view path) {
    size_t cut = path.size();
    while (cut > 0 && !isSeparator(path[cut - 1])) --cut;
    if (cut == 0) return std::nullopt;
    const std::string_view name = path.substr(cut);
    if (name.size() <= 4) return std::nullopt;
    DroppedFile dropped;
    // For "/maps/roads.shp" this gives the folder "/maps" and the base name "roads". A separator
    // at index 0 gives "/" whichever kind it is.
    dropped.folder = std::string(path.substr(0, cut - 1));
    if (dropped.folder.empty()) dropped.folder = "/";
    dropped.baseName = std::string(name.substr(0, name.size() - 4));
    return dropped;
}

std::vector<std::shared_ptr<map::MapLayer>> regroupedLayers(const map::Layers& layers) {
    std::vector<std::shared_ptr<map::MapLayer>> polygons, lines, points, images;
    for (const auto& layer : layers) {
        // Null entries are skipped rather than dereferenced.
        if (!layer) continue;
        if (layer->LayerType() == map::moImageLayer) {
            images.push_back(layer);
            continue;
        }
        if (layer->LayerType() != map::moMapLayer) continue;
        switch (layer->shapeType()) {
        case map::moShapeTypePolygon: polygons.push_back(layer); break;
        case map::moShapeTypeLine: lines.push_back(layer); break;
        case map::moShapeTypePoint: points.push_back(layer); break;
        default: break;
        }
    }
    // Polygons are moved in first and the other kinds appended in turn; push_back keeps each kind
    // in input order.
    std::vector<std::shared_ptr<map::MapLayer>> order = std::move(polygons);
    for (auto* list : {&lines, &points, &images}) order.insert(order.end(), list->begin(), list->end());
    return order;
}

double inchesPerUnit(std::string_view units) {
    if (units == "Decimal Degrees") return 4322893.46;
    if (units == "Meters") return 39.37;
    if (units == "Feet") return 12.0;
    return 0.0;
}

QString groupedThousands(long long value, const QString& separator) {
    const bool negative = value < 0;
    // Padding comes before grouping: 24 becomes "024", and 7874 gets a separator at index 1,
    // giving "7,874".
    QString digits = QString::number(negative ? -value : value).rightJustified(3, QLatin1Char('0'));
    for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, separator);
    return negative ? QLatin1Char('-') + digits : digits;
}

QString scaleText(int layerCount, std::string_view units, double extentWidth, double mapWidthTwips,
                  const QLocale& locale) {
    if (layerCount == 0) return QStringLiteral("Scale Unknown");
    if (units == "Unknown") return QStringLiteral("Map Units Unknown");
    // A twip is 1/1440 inch. The width passes through float, so it keeps float precision only.
    const double inches = static_cast<double>(static_cast<float>(mapWidthTwips)) / 1440.0;
    // A map with no width on screen has no scale (and no division by zero).
    if (!(inches > 0)) return QStringLiteral("Scale Unknown");
    // For example, 200 Meters shown on 1440 twips is 200*39.37/1 = 7874. A unit name inchesPerUnit
    // does not know gives a factor of 0 and so the ratio "000".
    const double ratio = std::floor(extentWidth * inchesPerUnit(units) / inches);
    // Past 9e18 the value would not fit the long long cast below.
    if (!std::isfinite(ratio) || std::fabs(ratio) > 9e18) return QStringLiteral("Scale Unknown");
    return QStringLiteral("RATIO Scale 1 : ") +
           groupedThousands(static_cast<long long>(ratio), locale.groupSeparator());
}

QString coordinatesText(double x, double y, const QLocale& locale) {
    if (!std::isfinite(x) || !std::isfinite(y)) return {};
    const auto text = [&locale](double v) {
        QString s = QString::fromStdString(NumberToText(v));
        s.replace(QLatin1Char('.'), locale.decimalPoint());
        const int dot = s.indexOf(QLatin1Char('.'));
        // This cuts the text rather than rounding it: with "." as the decimal point, 12.3456
        // becomes 12.34.
        if (dot >= 0 && s.size() > dot + 3) s.truncate(dot + 3);
        return s;
    };
    return QStringLiteral("X:") + text(x) + QStringLiteral(" Y:") + text(y);
}

int pointerForTask(std::string_view task) {
    if (task == "Graphics") return map::moCross;
    if (task == "Spatial Select") return map::moArrow;
    if (task == "Zoom in") return map::moZoomIn;
    if (task == "Zoom out") return map::moZoomOut;
    if (task == "Pan") return map::moPan;
    if (task == "Identify") return map::moIdentify;
    // Any task name not matched exactly gets the default pointer.
    return map::moDefault;
}

}  // namespace land::lens
