#pragma once
// Symbols of the map component: how a layer's features, the tracking layer's
// events and texts are drawn. Plain values; the map widget turns them into
// pens, brushes and fonts. Colours are red + 256 * green + 65536 * blue.

#include <cstdint>
#include <string>

namespace land::map {

// Symbol kinds: points and multipoints take marker symbols, lines line
// symbols, polygons fill symbols.
enum SymbolType : int { moPointSymbol = 0, moLineSymbol = 1, moFillSymbol = 2 };

// Fill styles (moTransparentFill is the one the programs set by number).
enum FillStyle : int {
    moSolidFill = 0,
    moTransparentFill = 1,
    moHorizontalFill = 2,
    moVerticalFill = 3,
    moUpwardDiagonalFill = 4,
    moDownwardDiagonalFill = 5,
    moCrossFill = 6,
    moDiagonalCrossFill = 7,
    moLightGrayFill = 8,
    moGrayFill = 9,
    moDarkGrayFill = 10,
};

// Line styles.
enum LineStyle : int { moSolidLine = 0, moDashLine = 1, moDotLine = 2, moDashDotLine = 3, moDashDotDotLine = 4 };

// Marker styles.
enum MarkerStyle : int {
    moCircleMarker = 0,
    moSquareMarker = 1,
    moTriangleMarker = 2,
    moCrossMarker = 3,
    moTrueTypeMarker = 4,
};

// Text alignment codes.
enum HorizontalAlignment : int { moAlignLeft = 3, moAlignRight = 4, moAlignCenter = 5 };
enum VerticalAlignment : int { moAlignTop = 1, moAlignBottom = 2, moAlignVCenter = 5 };

// A colour from its three components.
constexpr int32_t rgbColor(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }
inline constexpr int32_t moBlack = 0;
inline constexpr int32_t moWhite = 0xFFFFFF;
inline constexpr int32_t moRed = 0x0000FF;
inline constexpr int32_t moGreen = 0x00FF00;
inline constexpr int32_t moBlue = 0xFF0000;
inline constexpr int32_t moYellow = 0x00FFFF;

// The window system's standard font object.
struct Font {
    std::string Name = "MS Sans Serif";  // looked up among the installed fonts when drawn
    double Size = 8.25;                  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    bool operator==(const Font&) const = default;
};

struct Symbol {
    int32_t Color = moBlack;
    int32_t OutlineColor = moBlack;
    bool Outline = true;
    int SymbolType = moFillSymbol;
    int Style = 0;        // fill, line or marker style by SymbolType
    int Size = 1;         // line width or marker size, in pixels (points for TrueType markers)
    double Rotation = 0;  // degrees, markers only
    map::Font Font;       // TrueType markers
    int CharacterIndex = 0;
    bool operator==(const Symbol&) const = default;
};

struct TextSymbol {
    map::Font Font;
    double Height = 0;  // in map units; 0 = from the font size
    int32_t Color = moBlack;
    int HorizontalAlignment = moAlignCenter;
    int VerticalAlignment = moAlignVCenter;
    double Rotation = 0;  // degrees
    bool operator==(const TextSymbol&) const = default;
};

}  // namespace land::map
