#pragma once
// A map layer: a dataset shown on the map with a name, a tag, a symbol and an
// optional renderer, searched by shape or distance. Shared (std::shared_ptr):
// a window or record set that outlives the layer's removal stays safe.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/map/data/feature_table.h"
#include "common/map/data/geo_dataset.h"
#include "common/map/data/recordset.h"
#include "common/map/data/shape.h"
#include "common/map/draw/symbol.h"
#include "common/result.h"

namespace land::map {

class Renderer;  // the drawing side's renderers (common/map/draw/renderer.h)

// Layer types.
enum LayerTypeCode : int { moMapLayer = 0, moImageLayer = 1 };

// Search methods of SearchShape.
enum SearchMethod : int {
    moExtentOverlap = 4,             // features whose box overlaps the shape's box (candidates)
    moEdgeTouchOrAreaIntersect = 6,  // features that meet the shape, touching included
    moContainedBy = 9,               // features within the shape (a point on its edge is not)
    moPointInPolygon = 12,           // features that contain the point, on their edge included
};

// What a search tests of each feature: its shape (a polygon built, and
// repaired, when first searched: what the batches and checks rely on), or its
// shape as the map draws it (Shape::geosAsDrawn: its stored rings until
// something builds it), what the window's own searches use, so that a click
// never waits for a repair.
enum class SearchOf { Shapes, AsDrawn };

// The fills new polygon layers get, in this order: pale colours, each its own
// hue, under which black outlines and labels stay readable. The first is the
// fill every polygon layer is made with; a map's Layers hands out the others
// (see Layers::Add).
std::span<const int32_t> defaultFills();

class MapLayer {
public:
    // A layer on `dataset` (none: a blank layer until setGeoDataset). Its
    // default symbol is made here: a marker for points and multipoints, a line
    // symbol for lines, a fill symbol for polygons.
    explicit MapLayer(std::shared_ptr<map::GeoDataset> dataset = nullptr);

    std::string Name;  // the file title as the file system spells it (UTF-8), not TCVN3 data
    std::string Tag;
    bool Visible = true;
    int LayerType() const { return moMapLayer; }

    const std::shared_ptr<map::GeoDataset>& GeoDataset() const { return m_dataset; }
    // Binds the layer to a dataset; the symbol type follows its shape type and
    // a layer without a name takes the dataset's (its file title without extension).
    void setGeoDataset(std::shared_ptr<map::GeoDataset> dataset);

    // The shape type code (21 to 24); 0 for a blank layer.
    int shapeType() const;
    // The box of the layer's shapes (Floor = the lowest Z); all 0 for a blank layer.
    Rectangle Extent() const;
    // A new record set over all records; null for a blank layer.
    std::shared_ptr<Recordset> Records() const;

    // Never null.
    const std::shared_ptr<map::Symbol>& Symbol() const { return m_symbol; }
    void setSymbol(std::shared_ptr<map::Symbol> symbol);
    // Null when the layer draws with its single symbol.
    const std::shared_ptr<map::Renderer>& Renderer() const { return m_renderer; }
    void setRenderer(std::shared_ptr<map::Renderer> renderer) { m_renderer = std::move(renderer); }

    // The in-memory features for drawing; null for a blank layer.
    std::shared_ptr<const FeatureTable> features() const;

    // The records found by `method` (SearchMethod) against `shape`, in
    // ascending feature order. `expression` must be empty (no filter is
    // supported). An error for a blank layer, an unknown method or a filter.
    // A polygon kept invalid (Shape::invalidPolygon), among the features or
    // as `shape`, is tested by its rings as stored, as it is drawn.
    Result<std::shared_ptr<Recordset>> SearchShape(const Shape& shape, int method, std::string_view expression = {},
                                                   SearchOf of = SearchOf::Shapes) const;
    // The records whose shapes lie within `distance` map units of `point`.
    Result<std::shared_ptr<Recordset>> SearchByDistance(const Point& point, double distance,
                                                        std::string_view expression = {},
                                                        SearchOf of = SearchOf::Shapes) const;

private:
    std::shared_ptr<map::GeoDataset> m_dataset;
    std::shared_ptr<map::Symbol> m_symbol;
    std::shared_ptr<map::Renderer> m_renderer;
};

}  // namespace land::map
