#pragma once
// How a layer is drawn when it has more than its one symbol. A layer holds a
// std::shared_ptr<Renderer>; the map widget looks at the kind of renderer and
// asks it which symbol each feature takes or where each label stands. Plain
// objects without Qt, so that classification and label placement are tested
// without pixels.

#include <string>
#include <string_view>
#include <vector>

#include "common/map/draw/symbol.h"

namespace land::map {

class FeatureTable;

class Renderer {
public:
    virtual ~Renderer() = default;
    // The renderer's kind as the platform names it ("ValueMapRenderer", ...).
    virtual std::string_view TypeName() const = 0;
};

// A renderer that draws each feature with one of its symbols (value map,
// class breaks, elevation).
class SymbolRenderer : public Renderer {
public:
    // Symbol kind of all the renderer's symbols: 0 marker, 1 line, 2 fill.
    int SymbolType = moFillSymbol;

    virtual int symbolCount() const = 0;
    // Symbol i, 0 <= i < symbolCount(); owned by the renderer.
    virtual map::Symbol& Symbol(int i) = 0;
    virtual const map::Symbol& Symbol(int i) const = 0;

    // The index of the symbol each feature of the table is drawn with, one per
    // feature in table order; -1 for a feature the renderer does not draw (a
    // value it has no class for, an unknown field, an empty value).
    virtual std::vector<int> classify(const FeatureTable& table) const = 0;

    // The legend's text of each symbol, TCVN3 bytes.
    virtual std::vector<std::string> classLabels() const = 0;
};

}  // namespace land::map
