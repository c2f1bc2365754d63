#include "landdesk/workspace/parcel_drawing.h"

#include <variant>

#include "common/map/data/geos.h"
#include "common/parcel_fields.h"
#include "common/windows/map_tools.h"

namespace land::desk {

using windows::isErrorParcel;

std::vector<map::TextSymbol> labelSymbols(const map::Font& font, double height) {
    const struct {
        int horizontal, vertical;
        bool underline;
    } looks[] = {{map::moAlignRight, map::moAlignVCenter, false},
                 {map::moAlignLeft, map::moAlignBottom, true},
                 {map::moAlignLeft, map::moAlignTop, false}};
    std::vector<map::TextSymbol> symbols;
    for (const auto& look : looks) {
        map::TextSymbol s;
        s.Font = font;
        s.Font.Bold = false;
        s.Font.Underline = look.underline;
        s.Height = height;
        s.Color = map::moBlack;
        s.HorizontalAlignment = look.horizontal;
        s.VerticalAlignment = look.vertical;
        symbols.push_back(s);
    }
    return symbols;
}

namespace {

bool within(const map::Envelope& inner, const map::Envelope& outer) {
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY && inner.maxY <= outer.maxY;
}

// The parcels that meet `extent`, touching included, ascending: what a search
// by method 6 finds. A parcel whose stored ring lies inside the extent meets
// it without a test: only those across its edge are tested, by their shapes as
// drawn, so that labels build no parcel's geometry and repair none.
std::vector<map::FeatureId> parcelsMeeting(const map::FeatureTable& table, const map::Rectangle& extent) {
    std::vector<map::FeatureId> found;
    const map::Shape area(extent);
    const map::Envelope box = area.bounds();
    auto* ctx = map::geosContext();
    map::GeosPreparedPtr prepared;
    std::vector<double> xy;
    map::GeosGeometryPtr stored;
    for (const size_t f : table.candidates(box)) {
        if (within(table.envelope(f), box) && table.storedCoordinates(f, xy) != map::GeometrySource::Stored::None) {
            found.push_back(f);
            continue;
        }
        if (!prepared) prepared.reset(GEOSPrepare_r(ctx, area.geos()));
        if (GEOSPreparedIntersects_r(ctx, prepared.get(), table.shape(f).geosAsDrawn(stored)) == 1) found.push_back(f);
    }
    return found;
}

// A field's text as a record set's ValueAsString gives it ("" for a missing
// field), without copying a stored text; `scratch` holds one made from a number.
std::string_view fieldText(const map::FeatureTable& table, size_t feature, const std::optional<int>& column,
                           std::string& scratch) {
    if (!column) return {};
    const map::Value& value = table.value(feature, *column);
    if (const auto* stored = std::get_if<std::string>(&value.raw())) return *stored;
    scratch = value.toString();
    return scratch;
}

}  // namespace

void forEachParcelLabel(const map::MapLayer& layer, const map::Rectangle& extent, const map::Font& font,
                        const LabelSink& sink) {
    const auto table = layer.features();
    if (layer.shapeType() != map::moShapeTypePolygon || !table) return;
    const std::vector<map::FeatureId> found = parcelsMeeting(*table, extent);
    const std::vector<map::TextSymbol> symbols = labelSymbols(font, extent.Height() / 70);
    std::optional<int> columns[3];
    const std::string_view names[] = {fields::KH2003, fields::SHTHUA, fields::SHBANDO};
    for (int i = 0; i < 3; ++i) columns[i] = table->fieldIndex(names[i]);
    std::string scratch, text;
    for (const map::FeatureId f : found) {
        // where the parcel is drawn: of its stored rings until something builds its shape
        const map::Point at = table->shape(f).centroidAsDrawn();
        for (size_t i = 0; i < 3; ++i) {
            text = fieldText(*table, f, columns[i], scratch);
            sink(text, at, symbols[i]);
        }
    }
}

std::vector<ParcelLabel> parcelLabels(const map::MapLayer& layer, const map::Rectangle& extent, const map::Font& font) {
    std::vector<ParcelLabel> labels;
    std::shared_ptr<const map::TextSymbol> shared[3];
    forEachParcelLabel(layer, extent, font,
                       [&](const std::string& text, const map::Point& at, const map::TextSymbol& symbol) {
                           const size_t i = labels.size() % 3;
                           if (!shared[i]) shared[i] = std::make_shared<const map::TextSymbol>(symbol);
                           labels.push_back({text, at, shared[i]});
                       });
    return labels;
}

std::vector<map::Shape> errorParcels(const map::MapLayer& layer) {
    std::vector<map::Shape> shapes;
    const auto table = layer.features();
    if (layer.shapeType() != map::moShapeTypePolygon || !table) return shapes;
    // Read from the table, not through a record set: this runs over every
    // parcel at every redraw.
    const std::optional<int> number = table->fieldIndex(fields::SHTHUA), use = table->fieldIndex(fields::KH2003);
    std::string numberText, useText;
    for (size_t f = 0; f < table->size(); ++f)
        if (isErrorParcel(fieldText(*table, f, number, numberText), fieldText(*table, f, use, useText)))
            shapes.push_back(table->shape(f));
    return shapes;
}

map::Symbol redOutline() {
    map::Symbol s;
    s.OutlineColor = map::moRed;
    s.SymbolType = map::moFillSymbol;
    s.Style = map::moTransparentFill;
    return s;
}

}  // namespace land::desk
