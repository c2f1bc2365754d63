#pragma once
// Draws features, shapes and texts of the map component with a QPainter onto
// a map window (or an image of one), through a MapView. Layers draw with their
// renderer's symbols or their own symbol; texts are TCVN3 bytes, turned into
// Unicode here only to be shown.

#include <QColor>
#include <QFont>
#include <QPainter>

#include <string>

#include "common/map/geos.h"
#include "common/map/map_view.h"
#include "common/map/renderer.h"

namespace land::map {

class FeatureTable;
class LabelPlacer;
class LabelRenderer;

// The font of a symbol; its pixel size is set by the caller.
QFont toQFont(const Font& font);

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

    QPainter& m_p;
    const MapView& m_view;
};

}  // namespace land::map
