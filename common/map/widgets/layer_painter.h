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

#include <atomic>
#include <cstdint>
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
        QString shown;                        // the TCVN3 bytes in Unicode
        double width = 0;                     // pixels
        QGlyphRun glyphs;                     // laid out with the baseline's left end at (0, 0)
        std::shared_ptr<QTextLayout> layout;  // for an underlined text: laid out once, drawn as drawText draws
        double ascent = 0;                    // of the layout's line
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

// A geometry turned into window pixels, to be drawn without GEOS (which
// threads other than the map's do not touch): polygons as their rings
// (exterior first), lines, or markers as one point each.
struct PixelGeometry {
    int kind = -1;  // -1 nothing, else marker, line or fill as drawGeometry draws them
    std::vector<std::vector<QPolygonF>> parts;
};
PixelGeometry pixelGeometry(const GEOSGeometry* geometry, const MapView& view);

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
    // A text already laid out in `face` (of `symbol` at this view's scale).
    void drawText(const TextCache::Face& face, const TextCache::Text& text, double x, double y,
                  const TextSymbol& symbol);
    void drawPixels(const PixelGeometry& geometry, const Symbol& symbol);

    // The pixel size of `symbol`'s text in `view` (0: its font's point size),
    // or -1 when it would be under a pixel.
    static int textPixelSize(const TextSymbol& symbol, const MapView& view);

private:
    void drawClassified(const FeatureTable& table, const SymbolRenderer& renderer);
    void drawWithSymbol(const FeatureTable& table, const Symbol& symbol);
    // One feature of `table` with `symbol`, as drawGeometry draws its shape.
    void drawFeature(const FeatureTable& table, size_t feature, const Symbol& symbol);
    void drawLabels(const FeatureTable& table, const LabelRenderer& renderer);
    void drawPlacedLabels(const FeatureTable& table, const LabelPlacer& placer);
    void setStyle(const Symbol& symbol, int kind);
    void drawMarkerAt(double px, double py, const Symbol& symbol);
    // The pixel font of a text symbol; nothing when it would be under a pixel.
    bool textFont(const TextSymbol& symbol, QFont& font) const;

    QPainter& m_p;
    const MapView& m_view;
};

// Texts and shapes drawn over a map, kept in their order to be drawn later,
// maybe in horizontal bands of the window by several threads at once: each
// band gets every item that may reach its rows, so its rows come out as one
// painter drawing all items would make them. Shapes are kept as pixels;
// texts by their symbol and text, laid out by each drawing thread itself
// (Qt's fonts belong to the thread that made them).
class DrawList {
public:
    explicit DrawList(const MapView& view) : m_view(view) {}

    void addText(const std::string& tcvn, double x, double y, const TextSymbol& symbol);
    void addShape(const GEOSGeometry* geometry, const Symbol& symbol);
    size_t size() const { return m_items.size(); }
    void reserve(size_t items) { m_items.reserve(items); }
    const MapView& view() const { return m_view; }

    // Draws, in order, the items that may reach rows [top, bottom) of the
    // window, with the fonts of `cache` (one per thread). Stops early, giving
    // false, once `cancelled` is set.
    bool draw(QPainter& painter, TextCache& cache, int top, int bottom,
              const std::atomic<bool>* cancelled = nullptr) const;

private:
    struct Item {
        int32_t symbol;  // a text symbol; -1 - n: the shape n
        uint32_t text;
        double x;
        double y;
    };
    struct ShapeItem {
        PixelGeometry pixels;
        Symbol symbol;
        double top;
        double bottom;
    };

    MapView m_view;
    std::vector<Item> m_items;
    std::vector<ShapeItem> m_shapes;
    std::vector<TextSymbol> m_symbols;
    std::vector<double> m_reach;  // of each symbol's texts above and below their point, in pixels
    std::unordered_map<std::string, uint32_t> m_ids;
    std::vector<const std::string*> m_texts;
};

}  // namespace land::map
