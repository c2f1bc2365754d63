#include "common/map/widgets/layer_painter.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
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

enum Kind { kMarker, kLine, kFill };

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

QString shown(const std::string& tcvn) { return QString::fromStdString(tcvnToUtf8(tcvn)); }

// The baseline offset and left offset of a text of width w for the alignments.
QPointF alignedOrigin(const QFontMetricsF& fm, double w, int horizontal, int vertical) {
    const double x = horizontal == moAlignLeft ? 0.0 : horizontal == moAlignRight ? -w : -w / 2;
    const double y = vertical == moAlignTop ? fm.ascent()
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
    QFont f(QString::fromStdString(font.Name));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.Strikethrough);
    return f;
}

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
    const GeometrySource::Stored stored = table.storedCoordinates(feature, xy);
    if (stored == GeometrySource::Stored::None) {
        drawGeometry(table.geometry(feature), symbol);
        return;
    }
    const qsizetype n = static_cast<qsizetype>(xy.size() / 2);
    pixels.resize(n);
    for (qsizetype i = 0; i < n; ++i)
        pixels[i] = QPointF(m_view.toPixelX(xy[2 * static_cast<size_t>(i)]), m_view.toPixelY(xy[2 * static_cast<size_t>(i) + 1]));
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
    const std::vector<int> classes = renderer.classify(table);
    // Features of one class together, so that each symbol is set up once.
    std::vector<std::vector<size_t>> byClass(static_cast<size_t>(renderer.symbolCount()));
    for (size_t f : table.candidates(m_view.extent())) {
        const int c = classes[f];
        if (c >= 0 && c < renderer.symbolCount()) byClass[static_cast<size_t>(c)].push_back(f);
    }
    for (size_t c = 0; c < byClass.size(); ++c)
        for (size_t f : byClass[c]) drawFeature(table, f, renderer.Symbol(static_cast<int>(c)));
}

void LayerPainter::drawGeometry(const GEOSGeometry* geometry, const Symbol& symbol) {
    auto* ctx = geosContext();
    if (!geometry || GEOSisEmpty_r(ctx, geometry) != 0) return;
    const Kind kind = kindOf(GEOSGeomTypeId_r(ctx, geometry));
    setStyle(symbol, kind);
    switch (kind) {
    case kFill: drawPolygonal(geometry); break;
    case kLine: drawLinear(geometry); break;
    default: drawMarker(geometry, symbol); break;
    }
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
    if (!GEOSCoordSeq_copyToBuffer_r(ctx, seq, xy.data(), 0, 0)) return;
    const qsizetype base = out.size();
    out.resize(base + static_cast<qsizetype>(size));
    for (unsigned int i = 0; i < size; ++i)
        out[base + i] = QPointF(view.toPixelX(xy[2 * i]), view.toPixelY(xy[2 * i + 1]));
}

}  // namespace

void LayerPainter::drawPolygonal(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    const int type = GEOSGeomTypeId_r(ctx, geometry);
    if (type != GEOS_POLYGON) {
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx, geometry); ++i) {
            const GEOSGeometry* part = GEOSGetGeometryN_r(ctx, geometry, i);
            if (kindOf(GEOSGeomTypeId_r(ctx, part)) == kFill) drawPolygonal(part);
        }
        return;
    }
    QPolygonF ring;
    appendPixels(GEOSGetExteriorRing_r(ctx, geometry), m_view, ring);
    const int holes = GEOSGetNumInteriorRings_r(ctx, geometry);
    if (holes <= 0) {
        m_p.drawPolygon(ring);
        return;
    }
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(ring);
    for (int i = 0; i < holes; ++i) {
        QPolygonF hole;
        appendPixels(GEOSGetInteriorRingN_r(ctx, geometry, i), m_view, hole);
        path.addPolygon(hole);
    }
    m_p.drawPath(path);
}

void LayerPainter::drawLinear(const GEOSGeometry* geometry) {
    auto* ctx = geosContext();
    if (GEOSGeomTypeId_r(ctx, geometry) == GEOS_MULTILINESTRING) {
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx, geometry); ++i) drawLinear(GEOSGetGeometryN_r(ctx, geometry, i));
        return;
    }
    QPolygonF line;
    appendPixels(geometry, m_view, line);
    m_p.drawPolyline(line);
}

void LayerPainter::drawMarker(const GEOSGeometry* geometry, const Symbol& symbol) {
    auto* ctx = geosContext();
    if (GEOSGeomTypeId_r(ctx, geometry) == GEOS_MULTIPOINT) {
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx, geometry); ++i)
            drawMarker(GEOSGetGeometryN_r(ctx, geometry, i), symbol);
        return;
    }
    QPolygonF at;
    appendPixels(geometry, m_view, at);
    if (!at.isEmpty()) drawMarkerAt(at[0].x(), at[0].y(), symbol);
}

void LayerPainter::drawMarkerAt(double px, double py, const Symbol& symbol) {
    const double s = std::max(symbol.Size, 1);
    m_p.save();
    m_p.translate(px, py);
    if (symbol.Rotation != 0) m_p.rotate(-symbol.Rotation);  // counter-clockwise on the map
    switch (symbol.Style) {
    case moSquareMarker: m_p.drawRect(QRectF(-s / 2, -s / 2, s, s)); break;
    case moTriangleMarker: {
        const double h = s * std::numbers::sqrt3 / 2;
        m_p.drawPolygon(QPolygonF({QPointF(0, -h * 2 / 3), QPointF(s / 2, h / 3), QPointF(-s / 2, h / 3)}));
        break;
    }
    case moCrossMarker:
        m_p.setPen(pen(symbol.Color, 1));
        m_p.drawLine(QPointF(-s / 2, 0), QPointF(s / 2, 0));
        m_p.drawLine(QPointF(0, -s / 2), QPointF(0, s / 2));
        break;
    case moTrueTypeMarker: {
        QFont f = toQFont(symbol.Font);
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(s))));
        m_p.setFont(f);
        m_p.setPen(toQColor(symbol.Color));
        const QString ch(QChar(static_cast<char16_t>(symbol.CharacterIndex & 0xFFFF)));
        const QFontMetricsF fm(f);
        m_p.drawText(alignedOrigin(fm, fm.horizontalAdvance(ch), moAlignCenter, moAlignVCenter), ch);
        break;
    }
    default: m_p.drawEllipse(QPointF(0, 0), s / 2, s / 2); break;
    }
    m_p.restore();
}

int LayerPainter::textPixelSize(const TextSymbol& symbol) const {
    if (!(symbol.Height > 0)) return 0;
    const double px = symbol.Height / m_view.unitsPerPixel();
    if (!(px >= 1.0)) return -1;
    return static_cast<int>(std::min(std::lround(px), 4000L));
}

bool LayerPainter::textFont(const TextSymbol& symbol, QFont& font) const {
    const int pixels = textPixelSize(symbol);
    if (pixels < 0) return false;
    font = toQFont(symbol.Font);
    if (pixels > 0)
        font.setPixelSize(pixels);
    else
        font.setPointSizeF(symbol.Font.Size > 0 ? symbol.Font.Size : 8.25);
    return true;
}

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

const TextCache::Text& TextCache::text(Face& face, const std::string& tcvn) {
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
        if (line.isValid() && face.font.underline() && !face.font.strikeOut() && !face.font.overline()) {
            t.layout = layout;
            t.ascent = line.ascent();
        }
        // Qt underlines and strikes out a glyph run otherwise than a text:
        // such texts are drawn as texts.
        const bool decorated = face.font.underline() || face.font.strikeOut() || face.font.overline();
        if (line.isValid() && runs.size() == 1 && !decorated) {
            // Moved so that the baseline's left end is at (0, 0), as drawText places a text.
            t.glyphs = runs.front();
            QList<QPointF> at = t.glyphs.positions();
            for (QPointF& p : at) p.ry() -= line.ascent();
            t.glyphs.setPositions(at);
        }
    }
    return it->second;
}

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
    const int pixels = textPixelSize(symbol);
    if (text.empty() || pixels < 0) return;
    TextCache::Face& face = cache.face(symbol.Font, pixels, m_p.device());
    const TextCache::Text& t = TextCache::text(face, text);
    const QPointF origin = alignedOrigin(face.metrics, t.width, symbol.HorizontalAlignment, symbol.VerticalAlignment);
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
    m_p.setPen(toQColor(symbol.Color));
    m_p.setWorldTransform(QTransform::fromTranslate(m_view.toPixelX(x), m_view.toPixelY(y)) * transform);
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
    m_p.setPen(pen);
}

void LayerPainter::drawLabels(const FeatureTable& table, const LabelRenderer& renderer) {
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
                    if (a > 90 && a <= 270) path = path.toReversed();
                }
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
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx || dy) m_p.drawText(origin + QPointF(dx, dy), s);
        }
        m_p.setPen(text);
        m_p.drawText(origin, s);
    }
    m_p.restore();
}

}  // namespace land::map
