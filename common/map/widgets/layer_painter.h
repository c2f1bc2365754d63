#pragma once
// Draws features, shapes and texts of the map component with a QPainter onto
// a map window (or an image of one), through a MapView. Layers draw with their
// renderer's symbols or their own symbol; texts are TCVN3 bytes, turned into
// Unicode here only to be shown.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/map/data/geos.h"
#include "common/map/draw/map_view.h"
#include "common/map/draw/renderer.h"

namespace land::map {

class FeatureTable;
class LabelPlacer;
class LabelRenderer;

// The font of a symbol; its pixel size is set by the caller.
QFont toQFont(const Font& font);

// The fonts and laid-out texts of the texts drawn through one painter, so
// that a map drawing thousands of labels of a few symbols makes each font
// once and lays out each distinct text once. Valid for one painter and view.
class TextCache {
public:
    struct Text {
        QString shown;       // the TCVN3 bytes in Unicode
        double width = 0;    // pixels
        QGlyphRun glyphs;    // laid out with the baseline's left end at (0, 0)
        std::shared_ptr<QTextLayout> layout;  // for an underlined text: laid out once, drawn as drawText draws
        double ascent = 0;   // of the layout's line
    };
    struct Face {
        QFont font;
        QFontMetricsF metrics;
        std::unordered_map<std::string, Text> texts;
    };
    // The face of `font` at `pixelSize` pixels, or its point size when 0.
    Face& face(const Font& font, int pixelSize, QPaintDevice* device);
    static const Text& text(Face& face, const std::string& tcvn);

private:
    std::vector<std::tuple<Font, int, std::unique_ptr<Face>>> m_faces;
};

class LayerPainter {
public:
    LayerPainter(QPainter& painter, const MapView& view) : m_p(painter), m_view(view) {}

    // The features of `table` that meet the view: with `renderer` when it is
    // one the painter knows, else with `layerSymbol` alone.
    void drawFeatures(const FeatureTable& table, const Symbol& layerSymbol, const Renderer* renderer);

    // One geometry with one symbol, drawn by its kind: points as markers,
    // lines as lines, polygons filled. Null or empty geometries draw nothing.
    void drawGeometry(const GEOSGeometry* geometry, const Symbol& symbol);

    // A text (TCVN3 bytes) at a map point, aligned and rotated as the symbol
    // says; its height is the symbol's Height in map units, or its font size.
    void drawText(const std::string& text, double x, double y, const TextSymbol& symbol);
    // The same, with fonts and layouts kept in `cache` for the next texts.
    void drawText(const std::string& text, double x, double y, const TextSymbol& symbol, TextCache& cache);

private:
    void drawClassified(const FeatureTable& table, const SymbolRenderer& renderer);
    void drawWithSymbol(const FeatureTable& table, const Symbol& symbol);
    // One feature of `table` with `symbol`, as drawGeometry draws its shape.
    void drawFeature(const FeatureTable& table, size_t feature, const Symbol& symbol);
    void drawLabels(const FeatureTable& table, const LabelRenderer& renderer);
    void drawPlacedLabels(const FeatureTable& table, const LabelPlacer& placer);
    void setStyle(const Symbol& symbol, int kind);
    void drawPolygonal(const GEOSGeometry* geometry);
    void drawLinear(const GEOSGeometry* geometry);
    void drawMarker(const GEOSGeometry* geometry, const Symbol& symbol);
    void drawMarkerAt(double px, double py, const Symbol& symbol);
    // The pixel font of a text symbol; nothing when it would be under a pixel.
    bool textFont(const TextSymbol& symbol, QFont& font) const;
    // The pixel size textFont gives `symbol` (0: its point size), or -1 when
    // it would be under a pixel.
    int textPixelSize(const TextSymbol& symbol) const;

    QPainter& m_p;
    const MapView& m_view;
};

}  // namespace land::map
