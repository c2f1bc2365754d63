/*
 * Turns feature tables into QPainter calls for map layers. LayerPainter picks a path by renderer
 * type and draws each feature whose envelope meets the view, either straight from stored
 * coordinates or through a PixelGeometry of window-pixel rings built from its GEOS geometry.
 * TextCache keeps Qt fonts, metrics, shaped texts and glyph runs per font and pixel size, so a
 * repeated label is laid out once. DrawList records shapes and texts in order against a MapView
 * and later replays them into a band of pixel rows, with an optional cancel flag.
 */
#include "common/map/widgets/layer_painter.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "common/map/data/feature_table.h"
#include "common/map/draw/label_anchor.h"
#include "common/map/draw/label_placer.h"
#include "common/map/draw/label_renderer.h"
#include "common/tcvn.h"
#include "common/ui/color.h"

namespace land::map {

using ui::toQColor;

namespace {

// The ways a geometry is drawn; setStyle takes them as its kind and pixelGeometry stores them in
// PixelGeometry::kind.
enum Kind { kMarker, kLine, kFill };

// Points become markers and lines or rings become strokes; polygons, multipolygons, collections
// and any other type fall to fill.
Kind kindOf(int geosType) {
    switch (geosType) {
    case GEOS_POINT:
    case GEOS_MULTIPOINT: return kMarker;
    case GEOS_LINESTRING:
    case GEOS_LINEARRING:
    case GEOS_MULTILINESTRING: return kLine;
    default: return kFill;
    }
}

// Solid and unknown styles give a solid brush; a darker gray fill maps to a denser Qt pattern.
Qt::BrushStyle brushStyle(int fillStyle) {
    switch (fillStyle) {
    case moTransparentFill: return Qt::NoBrush;
    case moHorizontalFill: return Qt::HorPattern;
    case moVerticalFill: return Qt::VerPattern;
    case moUpwardDiagonalFill: return Qt::BDiagPattern;
    case moDownwardDiagonalFill: return Qt::FDiagPattern;
    case moCrossFill: return Qt::CrossPattern;
    case moDiagonalCrossFill: return Qt::DiagCrossPattern;
    case moLightGrayFill: return Qt::Dense6Pattern;
    case moGrayFill: return Qt::Dense4Pattern;
    case moDarkGrayFill: return Qt::Dense2Pattern;
    default: return Qt::SolidPattern;
    }
}

Qt::PenStyle penStyle(int lineStyle) {
    switch (lineStyle) {
    case moDashLine: return Qt::DashLine;
    case moDotLine: return Qt::DotLine;
    case moDashDotLine: return Qt::DashDotLine;
    case moDashDotDotLine: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

// Widths of a pixel or less draw as Qt's cosmetic one-pixel pen, the fastest.
QPen pen(int32_t color, int width, Qt::PenStyle style = Qt::SolidLine) {
    QPen p(toQColor(color), width > 1 ? width : 0, style);
    return p;
}

// Texts are held in TCVN and converted to UTF-8 before Qt sees them.
QString shown(const std::string& tcvn) { return QString::fromStdString(tcvnToUtf8(tcvn)); }

// The baseline offset and left offset of a text of width w for the alignments.
QPointF alignedOrigin(const QFontMetricsF& fm, double w, int horizontal, int vertical) {
    // Example: a centred text of width 40 gets x = -20. With ascent 12 and descent 4, a vertical
    // centre gives y = 4, so the text spans y = -8 to 8 around the anchor.
    const double x = horizontal == moAlignLeft ? 0.0 : horizontal == moAlignRight ? -w : -w / 2;
    const double y = vertical == moAlignTop      ? fm.ascent()
                     : vertical == moAlignBottom ? -fm.descent()
                                                 : (fm.ascent() - fm.descent()) / 2;
    return {x, y};
}

}  // namespace

QFont toQFont(const Font& font) {
    // The programs name Windows fonts; DejaVu stands in for those this system lacks.
    static const bool substituted = [] {
        for (const char* name : {"MS Sans Serif", "Arial", "Tahoma", "Verdana", "Microsoft Sans Serif"})
            QFont::insertSubstitution(QString::fromLatin1(name), QStringLiteral("DejaVu Sans"));
        for (const char* name : {"Times New Roman", "MS Serif"})
            QFont::insertSubstitution(QString::fromLatin1(name), QStringLiteral("DejaVu Serif"));
        return true;
    }();
    (void)substituted;
    // No size is set here; every caller sets a pixel or point size afterwards.
    QFont f(QString::fromStdString(font.Name));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.Strikethrough);
    return f;
}

// Fills get an outline pen of OutlineColor and width Size only when Outline is set. Lines get
// Color, Size and the line style. Markers are filled with Color and get a one-pixel outline,
// except crosses, which drawMarkerAt strokes itself.
void LayerPainter::setStyle(const Symbol& symbol, int kind) {
    switch (kind) {
    case kFill:
        m_p.setBrush(QBrush(toQColor(symbol.Color), brushStyle(symbol.Style)));
        m_p.setPen(symbol.Outline ? pen(symbol.OutlineColor, symbol.Size) : QPen(Qt::NoPen));
        break;
    case kLine:
        m_p.setBrush(Qt::NoBrush);
        m_p.setPen(pen(symbol.Color, symbol.Size, penStyle(symbol.Style)));
        break;
    default:
        m_p.setBrush(toQColor(symbol.Color));
        m_p.setPen(symbol.Outline && symbol.Style != moCrossMarker ? pen(symbol.OutlineColor, 1) : QPen(Qt::NoPen));
        break;
    }
}

// A SymbolRenderer classifies features. Either label renderer draws the layer symbol underneath
// only when DrawBackground is set, then its texts. Any other renderer, or none, draws every
// visible feature with the layer symbol.
void LayerPainter::drawFeatures(const FeatureTable& table, const Symbol& layerSymbol, const Renderer* renderer) {
    if (const auto* r = dynamic_cast<const SymbolRenderer*>(renderer)) {
        drawClassified(table, *r);
    } else if (const auto* labels = dynamic_cast<const LabelRenderer*>(renderer)) {
        if (labels->DrawBackground) drawWithSymbol(table, layerSymbol);
        drawLabels(table, *labels);
    } else if (const auto* placer = dynamic_cast<const LabelPlacer*>(renderer)) {
        if (placer->DrawBackground) drawWithSymbol(table, layerSymbol);
        drawPlacedLabels(table, *placer);
    } else {
        drawWithSymbol(table, layerSymbol);
    }
}

void LayerPainter::drawWithSymbol(const FeatureTable& table, const Symbol& symbol) {
    for (size_t f : table.candidates(m_view.extent())) drawFeature(table, f, symbol);
}

void LayerPainter::drawFeature(const FeatureTable& table, size_t feature, const Symbol& symbol) {
    // A shape drawn as its file stores it is drawn as its geometry would be,
    // without building the geometry.
    thread_local std::vector<double> xy;
    thread_local QPolygonF pixels;
    // storedCoordinates fills xy with x,y pairs and says how the file stores the shape; None means
    // it must be drawn from a geometry.
    const GeometrySource::Stored stored = table.storedCoordinates(feature, xy);
    if (stored == GeometrySource::Stored::None) {
        // A polygon is drawn as stored until something asks for its shape:
        // neither its validity test nor its repair is made to draw it (a valid
        // one is its stored geometry anyway), so a frame never pays for them.
        const GeosGeometryPtr asStored = table.unbuiltAsStored(feature);
        // When unbuiltAsStored gives nothing, the table's geometry is drawn instead.
        drawGeometry(asStored ? asStored.get() : table.geometry(feature), symbol);
        return;
    }
    // xy holds two doubles a point: 10 doubles give 5 pixels.
    const qsizetype n = static_cast<qsizetype>(xy.size() / 2);
    pixels.resize(n);
    for (qsizetype i = 0; i < n; ++i)
        pixels[i] = QPointF(m_view.toPixelX(xy[2 * static_cast<size_t>(i)]),
                            m_view.toPixelY(xy[2 * static_cast<size_t>(i) + 1]));
    switch (stored) {
    case GeometrySource::Stored::Ring:
        setStyle(symbol, kFill);
        m_p.drawPolygon(pixels);
        break;
    case GeometrySource::Stored::Line:
        setStyle(symbol, kLine);
        m_p.drawPolyline(pixels);
        break;
    default:
        setStyle(symbol, kMarker);
        drawMarkerAt(pixels[0].x(), pixels[0].y(), symbol);
        break;
    }
}

void LayerPainter::drawClassified(const FeatureTable& table, const SymbolRenderer& renderer) {
    // classes holds one class per table row; a class outside [0, symbolCount) leaves that feature
    // undrawn.
    const std::vector<int> classes = renderer.classify(table);
    // Features of one class together, so that each symbol is set up once.
    std::vector<std::vector<size_t>> byClass(static_cast<size_t>(renderer.symbolCount()));
    for (size_t f : table.candidates(m_view.extent())) {
        const int c = classes[f];
        if (c >= 0 && c < renderer.symbolCount()) byClass[static_cast<size_t>(c)].push_back(f);
    }
    // Classes are drawn in ascending order, so a higher class paints over a lower one; within a
    // class, table order is kept.
    for (size_t c = 0; c < byClass.size(); ++c)
        for (size_t f : byClass[c]) drawFeature(table, f, renderer.Symbol(static_cast<int>(c)));
}

void LayerPainter::drawGeometry(const GEOSGeometry* geometry, const Symbol& symbol) {
    const PixelGeometry pixels = pixelGeometry(geometry, m_view);
    if (pixels.kind >= 0) drawPixels(pixels, symbol);
}

namespace {

// The coordinates of a point, line or ring in window pixels.
void appendPixels(const GEOSGeometry* g, const MapView& view, QPolygonF& out) {
    auto* ctx = geosContext();
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, g);
    unsigned int size = 0;
    if (!seq || !GEOSCoordSeq_getSize_r(ctx, seq, &size) || size == 0) return;
    thread_local std::vector<double> xy;
    xy.resize(static_cast<size_t>(size) * 2);
    // With no z or m requested, the buffer is filled as x0, y0, x1, y1 and so on.
    if (!GEOSCoordSeq_copyToBuffer_r(ctx, seq, xy.data(), 0, 0)) return;
    const qsizetype base = out.size();
    out.resize(base + static_cast<qsizetype>(size));
    for (unsigned int i = 0; i < size; ++i)
        out[base + i] = QPointF(view.toPixelX(xy[2 * i]), view.toPixelY(xy[2 * i + 1]));
}

// The polygons of a polygon or of the polygonal parts of a collection.
void addPolygonal(const GEOSGeometry* geometry, const MapView& view, PixelGeometry& out) {
    auto* ctx = geosContext();
    // Anything but a single polygon is walked as a collection: polygonal parts, nested ones
    // included, are added recursively, and lines or points among them are skipped.
    if (GEOSGeomTypeId_r(ctx, geometry) != GEOS_POLYGON) {
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx, geometry); ++i) {
            const GEOSGeometry* part = GEOSGetGeometryN_r(ctx, geometry, i);
            if (kindOf(GEOSGeomTypeId_r(ctx, part)) == kFill) addPolygonal(part, view, out);
        }
        return;
    }
    // Each polygon becomes one part: its exterior ring first, then one ring for each hole.
    std::vector<QPolygonF>& rings = out.parts.emplace_back(1);
    appendPixels(GEOSGetExteriorRing_r(ctx, geometry), view, rings.front());
    const int holes = GEOSGetNumInteriorRings_r(ctx, geometry);
    for (int i = 0; i < holes; ++i) appendPixels(GEOSGetInteriorRingN_r(ctx, geometry, i), view, rings.emplace_back());
}

void addLinear(const GEOSGeometry* geometry, const MapView& view, PixelGeometry& out) {
    auto* ctx = geosContext();
    // A multilinestring adds one part per line; a single line or ring adds itself as one part.
    if (GEOSGeomTypeId_r(ctx, geometry) == GEOS_MULTILINESTRING) {
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx, geometry); ++i)
            addLinear(GEOSGetGeometryN_r(ctx, geometry, i), view, out);
        return;
    }
    appendPixels(geometry, view, out.parts.emplace_back(1).front());
}

void addMarkers(const GEOSGeometry* geometry, const MapView& view, PixelGeometry& out) {
    auto* ctx = geosContext();
    if (GEOSGeomTypeId_r(ctx, geometry) == GEOS_MULTIPOINT) {
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx, geometry); ++i)
            addMarkers(GEOSGetGeometryN_r(ctx, geometry, i), view, out);
        return;
    }
    QPolygonF at;
    appendPixels(geometry, view, at);
    // Only the point's one coordinate is kept, as a one-point ring; an empty point adds no part.
    if (!at.isEmpty()) out.parts.push_back({QPolygonF{at[0]}});
}

}  // namespace

PixelGeometry pixelGeometry(const GEOSGeometry* geometry, const MapView& view) {
    PixelGeometry out;
    auto* ctx = geosContext();
    // A null or empty geometry returns here with no parts and its kind left as PixelGeometry sets
    // it.
    if (!geometry || GEOSisEmpty_r(ctx, geometry) != 0) return out;
    out.kind = kindOf(GEOSGeomTypeId_r(ctx, geometry));
    switch (out.kind) {
    case kFill: addPolygonal(geometry, view, out); break;
    case kLine: addLinear(geometry, view, out); break;
    default: addMarkers(geometry, view, out); break;
    }
    return out;
}

void LayerPainter::drawPixels(const PixelGeometry& geometry, const Symbol& symbol) {
    setStyle(symbol, geometry.kind);
    for (const std::vector<QPolygonF>& part : geometry.parts) {
        switch (geometry.kind) {
        case kFill:
            // A polygon without holes is drawn directly; with holes, a path filled by the odd-even
            // rule leaves them open.
            if (part.size() == 1) {
                m_p.drawPolygon(part.front());
            } else {
                QPainterPath path;
                path.setFillRule(Qt::OddEvenFill);
                for (const QPolygonF& ring : part) path.addPolygon(ring);
                m_p.drawPath(path);
            }
            break;
        case kLine: m_p.drawPolyline(part.front()); break;
        default: drawMarkerAt(part.front()[0].x(), part.front()[0].y(), symbol); break;
        }
    }
}

void LayerPainter::drawMarkerAt(double px, double py, const Symbol& symbol) {
    // Sizes below one pixel are drawn at one pixel, so a marker stays visible.
    const double s = std::max(symbol.Size, 1);
    m_p.save();
    m_p.translate(px, py);
    if (symbol.Rotation != 0) m_p.rotate(-symbol.Rotation);  // counter-clockwise on the map
    switch (symbol.Style) {
    case moSquareMarker: m_p.drawRect(QRectF(-s / 2, -s / 2, s, s)); break;
    case moTriangleMarker: {
        // h is the height of an equilateral triangle of side s; an apex at -2h/3 and a base at h/3
        // put its centroid on the point. For s = 6, h ≈ 5.20, the apex sits at y ≈ -3.46 and the
        // base at y ≈ 1.73.
        const double h = s * std::numbers::sqrt3 / 2;
        m_p.drawPolygon(QPolygonF({QPointF(0, -h * 2 / 3), QPointF(s / 2, h / 3), QPointF(-s / 2, h / 3)}));
        break;
    }
    case moCrossMarker:
        // The cross is stroked in the fill colour with a one-pixel pen, which is why setStyle
        // gives it no outline.
        m_p.setPen(pen(symbol.Color, 1));
        m_p.drawLine(QPointF(-s / 2, 0), QPointF(s / 2, 0));
        m_p.drawLine(QPointF(0, -s / 2), QPointF(0, s / 2));
        break;
    case moTrueTypeMarker: {
        QFont f = toQFont(symbol.Font);
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(s))));
        m_p.setFont(f);
        m_p.setPen(toQColor(symbol.Color));
        // Only the low 16 bits of CharacterIndex are used, as one UTF-16 unit.
        const QString ch(QChar(static_cast<char16_t>(symbol.CharacterIndex & 0xFFFF)));
        const QFontMetricsF fm(f);
        m_p.drawText(alignedOrigin(fm, fm.horizontalAdvance(ch), moAlignCenter, moAlignVCenter), ch);
        break;
    }
    default: m_p.drawEllipse(QPointF(0, 0), s / 2, s / 2); break;
    }
    m_p.restore();
}

// Returns 0 when Height is not positive, NaN included, so the font's point size applies. Returns
// -1 when the text would be under a pixel tall. Otherwise Height over units per pixel, rounded and
// capped at 4000: Height 30 at 2 units a pixel gives 15, and Height 1 gives 0.5, so -1.
int LayerPainter::textPixelSize(const TextSymbol& symbol, const MapView& view) {
    if (!(symbol.Height > 0)) return 0;
    const double px = symbol.Height / view.unitsPerPixel();
    if (!(px >= 1.0)) return -1;
    return static_cast<int>(std::min(std::lround(px), 4000L));
}

// False means too small to draw; otherwise the font gets the map height in pixels, or its point
// size, with 8.25 when it has none.
bool LayerPainter::textFont(const TextSymbol& symbol, QFont& font) const {
    const int pixels = textPixelSize(symbol, m_view);
    if (pixels < 0) return false;
    font = toQFont(symbol.Font);
    if (pixels > 0)
        font.setPixelSize(pixels);
    else
        font.setPointSizeF(symbol.Font.Size > 0 ? symbol.Font.Size : 8.25);
    return true;
}

// A linear search over font and pixel size finds a face. Each Face is held on the heap, so
// references returned earlier stay valid as m_faces grows.
TextCache::Face& TextCache::face(const Font& font, int pixelSize, QPaintDevice* device) {
    for (auto& [f, size, made] : m_faces)
        if (size == pixelSize && f == font) return *made;
    QFont q = toQFont(font);
    if (pixelSize > 0)
        q.setPixelSize(pixelSize);
    else
        q.setPointSizeF(font.Size > 0 ? font.Size : 8.25);
    auto made = std::unique_ptr<Face>(new Face{q, QFontMetricsF(q, device), {}});
    m_faces.emplace_back(font, pixelSize, std::move(made));
    return *std::get<2>(m_faces.back());
}

namespace {

// A glyph run moved so that the baseline's left end is at (0, 0), as drawText places a text.
QGlyphRun baselineRun(QGlyphRun run, double ascent) {
    QList<QPointF> at = run.positions();
    for (QPointF& p : at) p.ry() -= ascent;
    run.setPositions(at);
    return run;
}

}  // namespace

const TextCache::Text& TextCache::text(Face& face, const std::string& tcvn) {
    // try_emplace either finds the text or makes an empty entry, which is then shaped once for
    // this face.
    auto [it, made] = face.texts.try_emplace(tcvn);
    if (made) {
        Text& t = it->second;
        t.shown = shown(tcvn);
        t.width = face.metrics.horizontalAdvance(t.shown);
        auto layout = std::make_shared<QTextLayout>(t.shown, face.font);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        layout->endLayout();
        const auto runs = layout->glyphRuns();
        // A layout is kept only for underlined texts with no strike-out or overline, with its
        // ascent so it can be placed by the baseline.
        if (line.isValid() && face.font.underline() && !face.font.strikeOut() && !face.font.overline()) {
            t.layout = layout;
            t.ascent = line.ascent();
        }
        // Qt underlines and strikes out a glyph run otherwise than a text:
        // such texts are drawn as texts.
        const bool decorated = face.font.underline() || face.font.strikeOut() || face.font.overline();
        // A glyph run is kept only for undecorated texts that shape into exactly one run; all
        // others are drawn from layouts or as plain text.
        if (line.isValid() && runs.size() == 1 && !decorated) t.glyphs = baselineRun(runs.front(), line.ascent());
    }
    return it->second;
}

// This overload saves and restores the whole painter state around one text; the cached overloads
// below avoid that.
void LayerPainter::drawText(const std::string& text, double x, double y, const TextSymbol& symbol) {
    QFont font;
    if (text.empty() || !textFont(symbol, font)) return;
    const QString s = shown(text);
    const QFontMetricsF fm(font, m_p.device());
    m_p.save();
    m_p.setFont(font);
    m_p.setPen(toQColor(symbol.Color));
    m_p.translate(m_view.toPixelX(x), m_view.toPixelY(y));
    if (symbol.Rotation != 0) m_p.rotate(-symbol.Rotation);
    m_p.drawText(alignedOrigin(fm, fm.horizontalAdvance(s), symbol.HorizontalAlignment, symbol.VerticalAlignment), s);
    m_p.restore();
}

void LayerPainter::drawText(const std::string& text, double x, double y, const TextSymbol& symbol, TextCache& cache) {
    // The pixel size is part of the face's key, so one font at another height gets a face of its
    // own.
    const int pixels = textPixelSize(symbol, m_view);
    if (text.empty() || pixels < 0) return;
    TextCache::Face& face = cache.face(symbol.Font, pixels, m_p.device());
    drawText(face, TextCache::text(face, text), x, y, symbol);
}

void LayerPainter::drawText(const TextCache::Face& face, const TextCache::Text& t, double x, double y,
                            const TextSymbol& symbol) {
    const QPointF origin = alignedOrigin(face.metrics, t.width, symbol.HorizontalAlignment, symbol.VerticalAlignment);
    // A turned text takes the general path: full save and restore around a plain drawText.
    if (symbol.Rotation != 0) {
        m_p.save();
        m_p.setFont(face.font);
        m_p.setPen(toQColor(symbol.Color));
        m_p.translate(m_view.toPixelX(x), m_view.toPixelY(y));
        m_p.rotate(-symbol.Rotation);
        m_p.drawText(origin, t.shown);
        m_p.restore();
        return;
    }
    // Thousands of labels: only what a text changes is set and put back, not
    // the painter's whole state. Glyph runs and layouts carry their own font.
    const QPen pen = m_p.pen();
    const QTransform transform = m_p.worldTransform();
    const QColor color = toQColor(symbol.Color);
    // The pen QPainter::setPen(color) makes, without making it again for every
    // label (the painter's pens are never of a pattern or gradient here).
    if (pen.color() != color || pen.style() != Qt::SolidLine || pen.widthF() != 1.0 || pen.isCosmetic() ||
        pen.capStyle() != Qt::SquareCap || pen.joinStyle() != Qt::BevelJoin)
        m_p.setPen(color);
    // The pixel offset is applied before the painter's existing transform, so any transform
    // already set still holds.
    m_p.setWorldTransform(QTransform::fromTranslate(m_view.toPixelX(x), m_view.toPixelY(y)) * transform);
    // The prepared glyph run is drawn first if there is one; failing that, the layout, raised by
    // its ascent because layouts draw from their top; failing both, a plain drawText with the
    // face's font swapped in and back.
    if (!t.glyphs.isEmpty()) {
        m_p.drawGlyphRun(origin, t.glyphs);
    } else if (t.layout) {
        t.layout->draw(&m_p, QPointF(origin.x(), origin.y() - t.ascent));
    } else {
        const QFont font = m_p.font();
        m_p.setFont(face.font);
        m_p.drawText(origin, t.shown);
        m_p.setFont(font);
    }
    m_p.setWorldTransform(transform);
    // The pen is set back only if it changed.
    if (m_p.pen() != pen) m_p.setPen(pen);
}

void LayerPainter::drawLabels(const FeatureTable& table, const LabelRenderer& renderer) {
    // Every label uses the renderer's first text symbol; if that is under a pixel tall, no labels
    // are drawn.
    const TextSymbol& symbol = renderer.Symbol(0);
    QFont font;
    if (!textFont(symbol, font)) return;
    const QFontMetricsF fm(font, m_p.device());
    m_p.save();
    m_p.setFont(font);
    m_p.setPen(toQColor(symbol.Color));
    for (const Label& label : renderer.labels(table, m_view.extent())) {
        const QString s = shown(label.text);
        const double w = fm.horizontalAdvance(s);
        const QPointF at(m_view.toPixelX(label.x), m_view.toPixelY(label.y));
        // If the label is not on a line, SplinedText is off, or the line has no length, the label
        // is drawn straight at its anchor.
        if (label.alongLine && renderer.SplinedText) {
            // Letter by letter along the line's own bends, centred on its middle.
            QPolygonF line;
            // The part the label's anchor stands on: the longest of a multi-part line.
            if (const GEOSGeometry* g = labelledLine(table.geometry(label.feature))) appendPixels(g, m_view, line);
            QPainterPath path;
            path.addPolygon(line);
            const double length = path.length();
            if (length > 0) {
                if (renderer.Flip) {
                    const double a = path.angleAtPercent(0.5);  // Qt: counter-clockwise degrees
                    // With Flip, a line whose middle runs leftwards (angle above 90 up to 270) is
                    // reversed, so its letters read left to right.
                    if (a > 90 && a <= 270) path = path.toReversed();
                }
                // The text starts where a text of width w centred on the path would begin: length
                // 100 and w 40 give 30. Each letter is centred on its own point, clamped to the
                // path and turned to its direction.
                double along = (length - w) / 2;
                for (const QChar c : s) {
                    const double cw = fm.horizontalAdvance(c);
                    const double mid = std::clamp(along + cw / 2, 0.0, length);
                    const double t = path.percentAtLength(mid);
                    m_p.save();
                    m_p.translate(path.pointAtPercent(t));
                    m_p.rotate(-path.angleAtPercent(t));
                    m_p.drawText(alignedOrigin(fm, cw, moAlignCenter, symbol.VerticalAlignment), QString(c));
                    m_p.restore();
                    along += cw;
                }
                continue;
            }
        }
        m_p.save();
        m_p.translate(at);
        if (label.angle != 0) m_p.rotate(-label.angle);
        m_p.drawText(alignedOrigin(fm, w, symbol.HorizontalAlignment, symbol.VerticalAlignment), s);
        m_p.restore();
    }
    m_p.restore();
}

void LayerPainter::drawPlacedLabels(const FeatureTable& table, const LabelPlacer& placer) {
    QFont font;
    if (!textFont(placer.DefaultSymbol, font)) return;
    const QFontMetricsF fm(font, m_p.device());
    const double upp = m_view.unitsPerPixel();
    const double height = fm.height();
    // The placer measures labels in map units: at 2 units a pixel, a text 30 pixels wide and 12
    // high measures 60 by 24.
    const auto extent = [&](const std::string& text) {
        return std::pair<double, double>(fm.horizontalAdvance(shown(text)) * upp, height * upp);
    };
    const QColor text = toQColor(placer.DefaultSymbol.Color);
    const QColor mask = toQColor(placer.MaskColor);
    m_p.save();
    m_p.setFont(font);
    for (const PlacedLabel& label : placer.place(table, m_view.extent(), extent)) {
        const QString s = shown(label.text);
        const QPointF origin = QPointF(m_view.toPixelX(label.x), m_view.toPixelY(label.y)) +
                               alignedOrigin(fm, fm.horizontalAdvance(s), moAlignCenter, moAlignVCenter);
        if (placer.MaskLabels) {
            // A one-pixel halo of the mask colour round the letters.
            m_p.setPen(mask);
            // The eight offsets around the text, centre excluded, are drawn in the mask colour
            // before the text is drawn over them.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx || dy) m_p.drawText(origin + QPointF(dx, dy), s);
        }
        m_p.setPen(text);
        m_p.drawText(origin, s);
    }
    m_p.restore();
}

// ---- DrawList ---------------------------------------------------------------

void DrawList::addText(const std::string& tcvn, double x, double y, const TextSymbol& symbol) {
    if (tcvn.empty()) return;
    // Labels come in a few symbols, often in turn: those of the last few are reused.
    int32_t index = -1;
    // At most the eight newest symbols are compared; an older equal symbol is added again, so
    // m_symbols may hold duplicates.
    for (size_t i = m_symbols.size(); i-- > 0 && m_symbols.size() - i <= 8;)
        if (m_symbols[i] == symbol) {
            index = static_cast<int32_t>(i);
            break;
        }
    if (index < 0) {
        const int pixels = LayerPainter::textPixelSize(symbol, m_view);
        // Texts under a pixel are not recorded. A 12-pixel unturned text reaches 28 rows above and
        // below its point.
        if (pixels < 0) return;
        index = static_cast<int32_t>(m_symbols.size());
        m_symbols.push_back(symbol);
        // A text stands within its height of its point, whatever its alignment;
        // one in a point size or turned may reach any row.
        m_reach.push_back(pixels > 0 && symbol.Rotation == 0 ? 2.0 * pixels + 4
                                                             : std::numeric_limits<double>::infinity());
    }
    // Each distinct string is stored once and items refer to it by id; m_texts points at the keys
    // of m_ids, so those keys must stay in place as m_ids grows.
    auto [it, made] = m_ids.try_emplace(tcvn, static_cast<uint32_t>(m_texts.size()));
    if (made) m_texts.push_back(&it->first);
    m_items.push_back(Item{index, it->second, x, y});
}

void DrawList::addShape(const GEOSGeometry* geometry, const Symbol& symbol) {
    PixelGeometry pixels = pixelGeometry(geometry, m_view);
    if (pixels.kind < 0) return;
    double top = std::numeric_limits<double>::infinity(), bottom = -top;
    for (const auto& part : pixels.parts)
        for (const QPolygonF& ring : part)
            for (const QPointF& p : ring) {
                top = std::min(top, p.y());
                bottom = std::max(bottom, p.y());
            }
    // Wide pens and markers reach beyond the points.
    const double reach = 2.0 * std::max(symbol.Size, 1) + 4;
    // A shape is marked by a negative symbol, -1 - k for shape k, so shapes and texts keep the
    // order in which they were added.
    m_items.push_back(Item{-1 - static_cast<int32_t>(m_shapes.size()), 0, 0, 0});
    m_shapes.push_back(ShapeItem{std::move(pixels), symbol, top - reach, bottom + reach});
}

bool DrawList::draw(QPainter& painter, TextCache& cache, int top, int bottom,
                    const std::atomic<bool>* cancelled) const {
    LayerPainter out(painter, m_view);
    // A pen and brush of this painter's own: Qt's default ones are shared by
    // all threads, and copying them at every label would make the threads
    // queue on their reference counts.
    // (QPainter keeps its pen when given an equal one: white, then black.)
    painter.setPen(QPen(Qt::white));
    painter.setPen(QPen(Qt::black));
    QBrush none(Qt::NoBrush);
    none.setColor(Qt::white);
    painter.setBrush(none);
    // Faces and shaped texts are fetched only when a symbol or text first falls in the band.
    std::vector<TextCache::Face*> faces(m_symbols.size(), nullptr);
    std::vector<std::vector<const TextCache::Text*>> texts(m_symbols.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        // The cancel flag is read every 4096 items; a cancelled draw returns false with the band
        // partly drawn.
        if (cancelled && i % 4096 == 0 && cancelled->load(std::memory_order_relaxed)) return false;
        const Item& item = m_items[i];
        if (item.symbol < 0) {
            const ShapeItem& shape = m_shapes[static_cast<size_t>(-1 - item.symbol)];
            // A shape is drawn when its widened rows overlap the band [top, bottom).
            if (shape.bottom >= top && shape.top < bottom) out.drawPixels(shape.pixels, shape.symbol);
            continue;
        }
        const size_t s = static_cast<size_t>(item.symbol);
        const double py = m_view.toPixelY(item.y);
        // A text is skipped when its point lies further than its reach from the band. The reach is
        // infinite for point-size or turned texts, so those are never skipped.
        if (py + m_reach[s] < top || py - m_reach[s] >= bottom) continue;
        const TextSymbol& symbol = m_symbols[s];
        if (!faces[s]) {
            faces[s] = &cache.face(symbol.Font, LayerPainter::textPixelSize(symbol, m_view), painter.device());
            texts[s].assign(m_texts.size(), nullptr);
        }
        const TextCache::Text*& text = texts[s][item.text];
        if (!text) text = &TextCache::text(*faces[s], *m_texts[item.text]);
        out.drawText(*faces[s], *text, item.x, item.y, symbol);
    }
    return true;
}

}  // namespace land::map
