/*
 * Opens a dataset found by its title on a data connection and wraps it in a map layer tagged with
 * its kind, database and a separator. Both public functions go through open: openMapLayer connects
 * to the CAD database for a DGN title and uses the added-layer separator, while openCheckLayer
 * always connects to the plain folder.
 */
#include "landdesk/workspace/layer_opening.h"

#include "common/layer_tag.h"
#include "common/map/data/data_connection.h"

namespace land::desk {

namespace {

OpenedLayer open(const std::string& database, const std::string& title, bool dgn, char separator) {
    OpenedLayer result;
    map::DataConnection connection;
    connection.Database = database;
    // A failed connect returns the defaults: outcome NoConnection and no layer.
    if (!connection.Connect()) return result;
    auto dataset = connection.FindGeoDataset(title);
    if (!dataset) {
        result.outcome = OpenedLayer::NoDataset;
        result.failure = connection.lastFailure();
        return result;
    }
    auto layer = std::make_shared<map::MapLayer>(dataset);
    layer->Name = title;
    // A shapefile's kind depends on whether its dataset has Z values.
    const LayerKind kind = dgn ? LayerKind::Dgn : shapefileKind(dataset->HasZ());
    layer->Tag = makeLayerTag(kind, connection.Database, separator, layer->Name);
    result.outcome = OpenedLayer::Opened;
    result.layer = std::move(layer);
    return result;
}

}  // namespace

OpenedLayer openMapLayer(const std::string& folder, const std::string& title) {
    const bool dgn = isDgnTitle(title);
    OpenedLayer result = open(dgn ? cadDatabase(folder) : folder, title, dgn, kSeparatorAdded);
    // The font is set only when a layer was opened.
    if (result.layer) result.layer->Symbol()->Font.Name = "MS Sans Serif";
    return result;
}

OpenedLayer openCheckLayer(const std::string& folder, const std::string& title) {
    return open(folder, title, false, kSeparatorOpenedOnly);
}

}  // namespace land::desk
