#include "landdesk/workspace/parcel_drawing.h"

#include "common/map/recordset.h"
#include "common/parcel_fields.h"
#include "landdesk/workspace/map_tools.h"

namespace land::desk {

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

std::vector<ParcelLabel> parcelLabels(const map::MapLayer& layer, const map::Rectangle& extent, const map::Font& font) {
    std::vector<ParcelLabel> labels;
    if (layer.shapeType() != 23) return labels;
    auto found = layer.SearchShape(map::Shape(extent), map::moEdgeTouchOrAreaIntersect);
    if (!found) return labels;
    const auto symbols = labelSymbols(font, extent.Height() / 70);
    const std::string_view names[] = {fields::KH2003, fields::SHTHUA, fields::SHBANDO};
    auto& records = *found.value();
    for (records.MoveFirst(); !records.Eof(); records.MoveNext()) {
        const map::Point at = records.shape().Centroid();
        for (int i = 0; i < 3; ++i) labels.push_back({records.Fields().Item(names[i]).ValueAsString(), at, symbols[i]});
    }
    return labels;
}

std::vector<map::Shape> errorParcels(const map::MapLayer& layer) {
    std::vector<map::Shape> shapes;
    if (layer.shapeType() != 23) return shapes;
    auto records = layer.Records();
    if (!records) return shapes;
    for (records->MoveFirst(); !records->Eof(); records->MoveNext()) {
        auto f = records->Fields();
        if (isErrorParcel(f.Item(fields::SHTHUA).ValueAsString(), f.Item(fields::KH2003).ValueAsString()))
            shapes.push_back(records->shape());
    }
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
