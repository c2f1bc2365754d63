#include "common/map/data/map_layer.h"

#include <algorithm>
#include <optional>

#include "common/map/data/planar.h"

namespace land::map {

namespace {

constexpr int32_t kDefaultFills[] = {
    rgbColor(255, 255, 190),  // pale yellow
    rgbColor(190, 232, 255),  // pale blue
    rgbColor(211, 255, 190),  // pale green
    rgbColor(255, 211, 190),  // peach
    rgbColor(232, 190, 255),  // lilac
    rgbColor(190, 255, 232),  // aqua
    rgbColor(255, 190, 232),  // pink
    rgbColor(230, 215, 180),  // sand
};

void chooseSymbolType(Symbol& symbol, int shapeType) {
    switch (shapeType) {
    case moShapeTypePoint:
    case moShapeTypeMultipoint:
        symbol.SymbolType = moPointSymbol;
        symbol.Style = moCircleMarker;
        symbol.Color = moRed;
        symbol.Size = 5;
        break;
    case moShapeTypeLine:
        symbol.SymbolType = moLineSymbol;
        symbol.Style = moSolidLine;
        symbol.Color = rgbColor(0, 0, 160);
        symbol.Size = 1;
        break;
    default:
        symbol.SymbolType = moFillSymbol;
        symbol.Style = moSolidFill;
        symbol.Color = kDefaultFills[0];
        symbol.Outline = true;
        symbol.OutlineColor = moBlack;
        symbol.Size = 1;
    }
}

// The geometry of feature `id` a search tests; `scratch` holds a stored one.
const GEOSGeometry* searched(const FeatureTable& table, size_t id, SearchOf of, GeosGeometryPtr& scratch) {
    return of == SearchOf::AsDrawn ? table.shape(id).geosAsDrawn(scratch) : table.geometry(id);
}

// Features of `table` that meet `shape` by `method`, ascending.
Result<std::vector<FeatureId>> search(const FeatureTable& table, const Shape& shape, int method, SearchOf of) {
    std::vector<FeatureId> found;
    // the stored box first: a shape read from a file whose box meets nothing is never built
    const std::vector<size_t> candidates = table.candidates(shape.bounds());
    if (candidates.empty() || shape.isEmpty()) return found;
    if (method == moExtentOverlap) return candidates;
    if (method != moEdgeTouchOrAreaIntersect && method != moContainedBy && method != moPointInPolygon)
        return Status::failure(ErrorKind::Unsupported, {}, "Unknown search method " + std::to_string(method) + ".");
    auto* ctx = geosContext();
    // Prepared when first needed: points within a polygon are mostly located
    // on its rings directly, which costs less than the prepared index.
    GeosPreparedPtr prepared;
    auto preparedShape = [&]() {
        if (!prepared) prepared.reset(GEOSPrepare_r(ctx, shape.geos()));
        return prepared.get();
    };
    std::optional<RingLocator> rings;
    const bool pointShape = GEOSGeomTypeId_r(ctx, shape.geos()) == GEOS_POINT;
    GeosGeometryPtr stored;
    for (size_t id : candidates) {
        const GEOSGeometry* g = searched(table, id, of, stored);
        char hit = 0;
        switch (method) {
        case moEdgeTouchOrAreaIntersect: hit = GEOSPreparedIntersects_r(ctx, preparedShape(), g); break;
        case moContainedBy: {
            std::optional<bool> inside;
            if (GEOSGeomTypeId_r(ctx, g) == GEOS_POINT && GEOSisEmpty_r(ctx, g) == 0) {
                if (!rings) rings.emplace(shape.geos());
                double x = 0, y = 0;
                if (rings->usable() && GEOSGeomGetX_r(ctx, g, &x) && GEOSGeomGetY_r(ctx, g, &y))
                    inside = rings->interiorContains(x, y);
            }
            hit = inside ? (*inside ? 1 : 0) : GEOSPreparedContains_r(ctx, preparedShape(), g);
            break;
        }
        default:
            // A point is covered where it meets the feature: the prepared
            // point locates itself on the feature's rings, where Covers would
            // build the graph of every place a tangled ring or line crosses itself.
            hit = pointShape ? GEOSPreparedIntersects_r(ctx, preparedShape(), g) : GEOSCovers_r(ctx, g, shape.geos());
            break;
        }
        if (hit == 2) return Status::failure(ErrorKind::Geometry, {}, "A spatial test failed during the search.");
        if (hit == 1) found.push_back(id);
    }
    return found;
}

}  // namespace

std::span<const int32_t> defaultFills() { return kDefaultFills; }

MapLayer::MapLayer(std::shared_ptr<map::GeoDataset> dataset) : m_symbol(std::make_shared<map::Symbol>()) {
    setGeoDataset(std::move(dataset));
}

void MapLayer::setGeoDataset(std::shared_ptr<map::GeoDataset> dataset) {
    m_dataset = std::move(dataset);
    // A layer nobody named yet takes its dataset's name: the file title as the
    // file system spells it (a file name is not TCVN3 data).
    if (Name.empty() && m_dataset) Name = m_dataset->Name();
    chooseSymbolType(*m_symbol, shapeType());
}

void MapLayer::setSymbol(std::shared_ptr<map::Symbol> symbol) {
    if (symbol) m_symbol = std::move(symbol);
}

int MapLayer::shapeType() const { return m_dataset ? m_dataset->shapeType() : 0; }

Rectangle MapLayer::Extent() const { return m_dataset ? m_dataset->extent() : Rectangle{}; }

std::shared_ptr<Recordset> MapLayer::Records() const {
    return m_dataset ? std::make_shared<Recordset>(m_dataset) : nullptr;
}

std::shared_ptr<const FeatureTable> MapLayer::features() const { return m_dataset ? m_dataset->features() : nullptr; }

Result<std::shared_ptr<Recordset>> MapLayer::SearchShape(const Shape& shape, int method, std::string_view expression,
                                                         SearchOf of) const {
    if (!m_dataset) return Status::failure(ErrorKind::Missing, Name, "The layer has no data.");
    if (!expression.empty())
        return Status::failure(ErrorKind::Unsupported, m_dataset->path().filename().string(),
                               "Search expressions are not supported.");
    auto found = search(*m_dataset->features(), shape, method, of);
    if (!found) return found.status();
    return std::make_shared<Recordset>(m_dataset, std::move(found).value());
}

Result<std::shared_ptr<Recordset>> MapLayer::SearchByDistance(const Point& point, double distance,
                                                              std::string_view expression, SearchOf of) const {
    if (!m_dataset) return Status::failure(ErrorKind::Missing, Name, "The layer has no data.");
    if (!expression.empty())
        return Status::failure(ErrorKind::Unsupported, m_dataset->path().filename().string(),
                               "Search expressions are not supported.");
    const FeatureTable& table = *m_dataset->features();
    const double d = std::max(distance, 0.0);
    const Shape where(point);
    std::vector<FeatureId> found;
    auto* ctx = geosContext();
    GeosGeometryPtr stored;
    for (size_t id : table.candidates({point.X - d, point.Y - d, point.X + d, point.Y + d})) {
        const char hit = GEOSDistanceWithin_r(ctx, searched(table, id, of, stored), where.geos(), d);
        if (hit == 2)
            return Status::failure(ErrorKind::Geometry, m_dataset->path().filename().string(),
                                   "A distance test failed during the search.");
        if (hit == 1) found.push_back(id);
    }
    return std::make_shared<Recordset>(m_dataset, std::move(found));
}

}  // namespace land::map
