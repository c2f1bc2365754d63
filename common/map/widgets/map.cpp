#include "common/map/widgets/map.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#include "common/map/widgets/layer_painter.h"
#include "common/ui/color.h"
#include "common/ui/twips.h"

namespace land::map {

namespace {

// A drag shorter than this, in pixels, is a click.
constexpr double kClickSlop = 3.0;

Envelope envelopeOf(const Rectangle& r) {
    Envelope e;
    e.minX = std::min(r.Left, r.Right);
    e.maxX = std::max(r.Left, r.Right);
    e.minY = std::min(r.Bottom, r.Top);
    e.maxY = std::max(r.Bottom, r.Top);
    return e;
}

// The box the window starts on: the full extent, given the size it lacks when
// the shapes lie on one point or one line (a layer of one house), so that
// they show centred instead of leaving the window empty. Empty without shapes.
Envelope startBox(Envelope e) {
    if (e.isEmpty()) return e;
    const double pad = e.width() > 0 ? e.width() / 2 : e.height() > 0 ? e.height() / 2 : 0.5;
    if (!(e.width() > 0)) {
        e.minX -= pad;
        e.maxX += pad;
    }
    if (!(e.height() > 0)) {
        e.minY -= pad;
        e.maxY += pad;
    }
    return e;
}

Rectangle rectangleOf(const Envelope& e) {
    if (e.isEmpty()) return Rectangle{};
    Rectangle r;
    r.Left = e.minX;
    r.Right = e.maxX;
    r.Bottom = e.minY;
    r.Top = e.maxY;
    return r;
}

int buttonCode(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

int shiftCode(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// A magnifier with a plus or minus, for the zoom pointers.
QCursor zoomCursor(bool in) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    if (in) p.drawLine(QPointF(12, 8), QPointF(12, 16));
    return QCursor(pm, 12, 12);
}

}  // namespace

// ---- TrackingLayer --------------------------------------------------------

TrackingLayer::TrackingLayer(Map& map) : m_map(map) { setSymbolCount(1); }

void TrackingLayer::setSymbolCount(int count) {
    const size_t old = m_symbols.size();
    m_symbols.resize(static_cast<size_t>(std::max(count, 1)));
    for (size_t i = old; i < m_symbols.size(); ++i) {
        map::Symbol& s = m_symbols[i];
        s.SymbolType = moPointSymbol;
        s.Style = moCircleMarker;
        s.Color = moRed;
        s.Size = 7;
        s.Outline = true;
        s.OutlineColor = moBlack;
    }
}

void TrackingLayer::AddEvent(const Shape& shape, int symbolIndex) { m_events.push_back(Event{shape, symbolIndex}); }

void TrackingLayer::Refresh(bool) { m_map.requestFrame(false); }

// ---- Map ------------------------------------------------------------------

Map::Map(QWidget* parent) : QWidget(parent), m_tracking(*this) {
    // The paint that follows sees the new revision and draws the layers again.
    m_layers.setChanged([this] {
        m_reuseFrame = false;
        m_redrawAsked = true;
        update();
    });
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_view.setTwipsPerPixel(ui::TwipsPerPixelX());
    m_view.setSize(std::max(width(), 1), std::max(height(), 1));
}

// A frame drawn by worker threads, each in a copy of the frame's start for
// its own band of rows, which are put together when all are done. Only its
// own threads count its `running` down: the window tells by it that this
// frame, and not one it replaced, is whole.
struct Map::Composition {
    Composition(DrawList drawn, QImage start) : list(std::move(drawn)), base(std::move(start)) {}
    ~Composition() {
        cancelled = true;
        for (std::thread& t : workers) t.join();
    }

    DrawList list;
    QImage base;
    std::vector<QImage> bands;
    std::vector<int> tops;  // the first row of each band, and the height at the end
    std::atomic<bool> cancelled{false};
    std::atomic<int> running{0};
    std::atomic<bool> composed{false};  // the bands are whole and the window is told
    std::vector<std::thread> workers;
};

bool Map::isComposed() const { return m_composition && m_composition->composed.load(); }

Map::~Map() {
    m_composition.reset();
    if (m_trackLoop) m_trackLoop->quit();
}

void Map::syncSize() const {
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    if (m_view.width() != w || m_view.height() != h) m_view.setSize(w, h);
}

void Map::ensureView() {
    syncSize();
    if (m_layers.revision() != m_layersRevision) {
        m_layersRevision = m_layers.revision();
        m_layersStale = true;
    }
    if (m_layers.emptiedRevision() != m_emptiedSeen) {
        // The map was left without layers: the first layers it gets again are
        // shown whole, not the place the closed ones were.
        m_emptiedSeen = m_layers.emptiedRevision();
        m_view.clearExtent();
    }
    if (!m_view.hasExtent()) {
        if (m_view.setExtent(startBox(fullEnvelope()))) m_layersStale = true;
    }
}

MapView Map::shownView() const {
    syncSize();
    MapView v = m_view;
    if (m_layers.emptiedRevision() != m_emptiedSeen) v.clearExtent();
    // Before the first paint: what the window will show.
    if (!v.hasExtent()) v.setExtent(startBox(fullEnvelope()));
    return v;
}

Rectangle Map::Extent() const {
    const MapView v = shownView();
    return v.hasExtent() ? rectangleOf(v.extent()) : Rectangle{};
}

void Map::setExtent(const Rectangle& extent) {
    syncSize();
    // An extent set after the layers were closed is the one to show.
    m_emptiedSeen = m_layers.emptiedRevision();
    if (m_view.setExtent(envelopeOf(extent))) Refresh();
}

Envelope Map::fullEnvelope() const {
    Envelope all;
    for (const auto& layer : m_layers) {
        if (!layer) continue;
        const auto table = layer->features();
        if (table) all.expand(table->extent());
    }
    return all;
}

Rectangle Map::FullExtent() const { return rectangleOf(fullEnvelope()); }

void Map::requestFrame(bool layers) {
    if (layers) m_layersStale = true;
    m_reuseFrame = false;
    m_redrawAsked = true;
    update();
}

void Map::setBackColor(int32_t color) {
    m_backColor = color;
    Refresh();
}

void Map::setMousePointer(int code) {
    m_mousePointer = code;
    switch (code) {
    case moArrow: setCursor(Qt::ArrowCursor); break;
    case moCross: setCursor(Qt::CrossCursor); break;
    case moHourglass: setCursor(Qt::WaitCursor); break;
    case moZoomIn: setCursor(zoomCursor(true)); break;
    case moZoomOut: setCursor(zoomCursor(false)); break;
    case moPan: setCursor(Qt::OpenHandCursor); break;
    case moIdentify: setCursor(Qt::WhatsThisCursor); break;
    default: unsetCursor(); break;
    }
}

Point Map::ToMapPoint(double x, double y) const {
    const MapView v = shownView();
    return Point{v.toMapXTwips(x), v.toMapYTwips(y), 0};
}

double Map::ToMapDistance(double twips) const { return shownView().toMapDistance(twips); }
double Map::FromMapX(double x) const {
    const MapView v = shownView();
    return v.toTwips(v.toPixelX(x));
}
double Map::FromMapY(double y) const {
    const MapView v = shownView();
    return v.toTwips(v.toPixelY(y));
}

void Map::CenterAt(double x, double y) {
    ensureView();
    m_view.centerAt(x, y);
    Refresh();
}

void Map::defer(std::function<void()> task) {
    if (!m_painting) {
        task();
        return;
    }
    m_deferred.push_back(std::move(task));
}

const QImage& Map::layerImage() {
    ensureView();
    if (m_layersStale || m_cache.size() != size()) drawLayers();
    return m_cache;
}

void Map::drawLayers() {
    m_cache = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    m_cache.fill(ui::toQColor(m_backColor));
    m_layersStale = false;
    ++m_layerDraws;
    if (!m_view.hasExtent()) return;
    QPainter p(&m_cache);
    LayerPainter painter(p, m_view);
    // From the last index to index 0: index 0 ends on top.
    for (int i = m_layers.Count() - 1; i >= 0; --i) {
        const auto layer = m_layers.Item(i);
        if (!layer || !layer->Visible) continue;
        emit BeforeLayerDraw(i);
        const auto table = layer->features();
        if (table) painter.drawFeatures(*table, *layer->Symbol(), layer->Renderer().get());
    }
}

void Map::resizeEvent(QResizeEvent*) {
    // The picture of the layers is drawn again at the next paint when its
    // size no longer fits.
    syncSize();
}

void Map::paintEvent(QPaintEvent*) {
    m_painting = true;
    ensureView();
    const bool layersStale = m_layersStale || m_cache.size() != size();
    if (!std::exchange(m_reuseFrame, false) || layersStale || m_frame.size() != size()) {
        if (layersStale) drawLayers();
        composeFrame();
    }
    QPainter p(this);
    if (m_track == Track::Pan) {
        // While panning the frame follows the mouse; the layers are drawn
        // again once, when the button is released.
        p.fillRect(rect(), ui::toQColor(m_backColor));
        p.drawImage(m_mousePos - m_pressPos, m_frame);
    } else {
        p.drawImage(0, 0, m_frame);
        drawLive(p);
    }
    m_painting = false;
    if (!m_deferred.empty()) {
        auto tasks = std::move(m_deferred);
        m_deferred.clear();
        QTimer::singleShot(0, this, [tasks = std::move(tasks)] {
            for (const auto& task : tasks) task();
        });
    }
}

void Map::showFrameAgain() {
    m_reuseFrame = true;
    update();
}

void Map::composeFrame() {
    m_composition.reset();  // a frame still drawn beside the window is not wanted any more
    m_redrawAsked = false;
    QImage frame = m_cache;
    DrawList drawn(m_view);
    drawn.reserve(m_lastDrawn);  // redraws draw about as much as the last one
    {
        QPainter p(&frame);
        LayerPainter painter(p, m_view);
        for (const auto& e : m_tracking.events())
            if (e.symbolIndex >= 0 && e.symbolIndex < m_tracking.SymbolCount()) {
                GeosGeometryPtr stored;
                painter.drawGeometry(e.shape.geosAsDrawn(stored), m_tracking.Symbol(e.symbolIndex));
            }
        m_drawList = &drawn;
        emit AfterTrackingLayerDraw();
        m_drawList = nullptr;
        m_lastDrawn = drawn.size();
        if (drawn.size() <= kDrawnAtOnce) {
            TextCache texts;
            drawn.draw(p, texts, 0, frame.height());
        }
    }
    if (drawn.size() <= kDrawnAtOnce) {
        m_frame = std::move(frame);
        m_frameExtent = m_view.extent();
        return;
    }

    // Too much to draw while the window waits: worker threads draw it in
    // bands, and the window shows a whole frame meanwhile.
    const Envelope extent = m_view.extent();
    const bool sameView = m_frame.size() == frame.size() && m_frameExtent == extent;
    if (!sameView) {
        m_frame = frame;
        m_frameExtent = extent;
    }
    auto c = std::make_unique<Composition>(std::move(drawn), std::move(frame));
    const int bands = std::clamp(QThread::idealThreadCount(), 1, 4);
    const int height = c->base.height();
    for (int b = 0; b <= bands; ++b) c->tops.push_back(height * b / bands);
    c->bands.assign(static_cast<size_t>(bands), c->base);
    c->running = bands;
    Composition* raw = c.get();
    for (int b = 0; b < bands; ++b) {
        raw->workers.emplace_back([this, raw, b] {
            {
                QImage& band = raw->bands[static_cast<size_t>(b)];
                QPainter p(&band);
                TextCache texts;  // fonts are the thread's own
                raw->list.draw(p, texts, raw->tops[static_cast<size_t>(b)], raw->tops[static_cast<size_t>(b) + 1],
                               &raw->cancelled);
            }
            // The call carries nothing of this frame: by the time the window
            // handles it, this frame may be gone and another made in its
            // place (at the same address), which it must leave alone until
            // that one's own threads are done.
            if (raw->running.fetch_sub(1, std::memory_order_acq_rel) == 1 && !raw->cancelled) {
                QMetaObject::invokeMethod(this, "finishComposition", Qt::QueuedConnection);
                raw->composed = true;
            }
        });
    }
    m_composition = std::move(c);
}

void Map::finishComposition() {
    // Whole once all its own threads are done; the acquire makes their bands
    // this thread's to read.
    if (!m_composition || m_composition->running.load(std::memory_order_acquire) != 0) return;
    Composition* done = m_composition.get();
    QImage frame = std::move(done->bands.front());
    const size_t row = static_cast<size_t>(frame.bytesPerLine());
    for (size_t b = 1; b < done->bands.size(); ++b)
        for (int y = done->tops[b]; y < done->tops[b + 1]; ++y)
            std::memcpy(frame.scanLine(y), done->bands[b].constScanLine(y), row);
    m_frame = std::move(frame);
    m_frameExtent = done->list.view().extent();
    m_composition.reset();
    // A redraw asked for since this frame began is still owed: the paint it
    // queued draws the frame anew, showing this one meanwhile.
    if (!m_redrawAsked) showFrameAgain();
}

void Map::drawLive(QPainter& p) {
    LayerPainter painter(p, m_view);
    if (m_flash) {
        Symbol flash;
        flash.Color = moYellow;
        flash.OutlineColor = moBlack;
        flash.Size = 2;
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        GeosGeometryPtr stored;
        painter.drawGeometry(m_flash->geosAsDrawn(stored), flash);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // What an interactive call has drawn so far.
    p.setPen(QPen(Qt::black, 0, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    switch (m_track) {
    case Track::Rectangle: p.drawRect(QRectF(m_pressPos, m_mousePos).normalized()); break;
    case Track::Ellipse: p.drawEllipse(QRectF(m_pressPos, m_mousePos).normalized()); break;
    case Track::Line:
    case Track::Polygon: {
        QPolygonF pts(m_trackPoints.begin(), m_trackPoints.end());
        pts << m_mousePos;
        if (m_track == Track::Polygon)
            p.drawPolygon(pts);
        else
            p.drawPolyline(pts);
        break;
    }
    default: break;
    }
}

bool Map::DrawShape(const Shape& shape, const Symbol& symbol) {
    if (!m_drawList) return false;
    // as the map draws it: a parcel whose shape nothing has built is drawn as stored
    GeosGeometryPtr stored;
    m_drawList->addShape(shape.geosAsDrawn(stored), symbol);
    return true;
}

bool Map::DrawText(const std::string& text, const Point& point, const TextSymbol& symbol) {
    if (!m_drawList) return false;
    m_drawList->addText(text, point.X, point.Y, symbol);
    return true;
}

// ---- interactive calls ------------------------------------------------------

bool Map::track(Track mode) {
    if (m_trackLoop) return false;  // one at a time
    ensureView();
    m_track = mode;
    m_trackAccepted = false;
    m_trackEnded = false;
    m_mousePos = m_pressPos;
    m_trackPoints.assign(1, m_pressPos);
    // A drag needs the button still down; clicked shapes take clicks after it.
    const bool needsDrag = mode == Track::Pan || mode == Track::Rectangle || mode == Track::Ellipse;
    if (needsDrag && !m_buttonDown) {
        m_track = Track::None;
        return true;
    }
    QEventLoop loop;
    m_trackLoop = &loop;
    grabMouse();
    showFrameAgain();
    loop.exec();
    releaseMouse();
    m_trackLoop = nullptr;
    const Track done = m_track;
    m_track = Track::None;
    if (done == Track::Pan)
        Refresh();
    else
        update();
    return m_trackAccepted;
}

void Map::endTrack(bool accepted) {
    // The first end counts: a release queued behind an Esc must not turn the
    // cancelled call into an accepted one before the loop has returned.
    if (m_trackEnded) return;
    m_trackEnded = true;
    m_trackAccepted = accepted;
    if (m_trackLoop) m_trackLoop->quit();
}

Envelope Map::dragBox() const {
    Envelope e;
    e.minX = m_view.toMapX(std::min(m_pressPos.x(), m_mousePos.x()));
    e.maxX = m_view.toMapX(std::max(m_pressPos.x(), m_mousePos.x()));
    e.minY = m_view.toMapY(std::max(m_pressPos.y(), m_mousePos.y()));
    e.maxY = m_view.toMapY(std::min(m_pressPos.y(), m_mousePos.y()));
    const QPointF d = m_mousePos - m_pressPos;
    if (std::abs(d.x()) < kClickSlop && std::abs(d.y()) < kClickSlop) {
        e.minX = e.maxX = m_view.toMapX(m_pressPos.x());
        e.minY = e.maxY = m_view.toMapY(m_pressPos.y());
    }
    return e;
}

std::vector<Point> Map::trackedMapPoints() const {
    std::vector<Point> out;
    for (const QPointF& q : m_trackPoints) {
        const Point p{m_view.toMapX(q.x()), m_view.toMapY(q.y()), 0};
        if (out.empty() || !(out.back() == p)) out.push_back(p);
    }
    return out;
}

void Map::Pan() {
    if (track(Track::Pan)) {
        // The layers are drawn again once, at the next paint (track() asked).
    }
}

std::optional<Rectangle> Map::TrackRectangle() {
    if (!track(Track::Rectangle)) return std::nullopt;
    return rectangleOf(dragBox());
}

std::optional<Polygon> Map::TrackEllipse() {
    if (!track(Track::Ellipse)) return std::nullopt;
    const Envelope e = dragBox();
    if (!(e.width() > 0) || !(e.height() > 0)) return std::nullopt;
    const double cx = (e.minX + e.maxX) / 2, cy = (e.minY + e.maxY) / 2;
    const double rx = e.width() / 2, ry = e.height() / 2;
    std::vector<Point> ring;
    constexpr int kSteps = 72;
    for (int i = 0; i <= kSteps; ++i) {
        const double a = 2 * std::numbers::pi * (i % kSteps) / kSteps;
        ring.push_back(Point{cx + rx * std::cos(a), cy + ry * std::sin(a), 0});
    }
    return Polygon(ring);
}

std::optional<Line> Map::TrackLine() {
    if (!track(Track::Line)) return std::nullopt;
    const auto pts = trackedMapPoints();
    if (pts.size() < 2) return std::nullopt;
    return Line(pts);
}

std::optional<Polygon> Map::TrackPolygon() {
    if (!track(Track::Polygon)) return std::nullopt;
    auto pts = trackedMapPoints();
    if (pts.size() < 3) return std::nullopt;
    pts.push_back(pts.front());
    return Polygon(pts);
}

void Map::FlashShape(const Shape& shape, int times) {
    for (int i = 0; i < times; ++i) {
        for (bool on : {true, false}) {
            if (on)
                m_flash = shape;
            else
                m_flash.reset();
            m_reuseFrame = true;
            repaint();
            QEventLoop wait;
            QTimer::singleShot(m_flashMs, &wait, &QEventLoop::quit);
            wait.exec();
        }
    }
}

// ---- events -----------------------------------------------------------------

void Map::mousePressEvent(QMouseEvent* event) {
    m_mousePos = event->position();
    if (m_track == Track::Line || m_track == Track::Polygon) {
        m_trackPoints.push_back(m_mousePos);
        showFrameAgain();
        return;
    }
    if (m_trackLoop) return;
    m_buttonDown = true;
    m_pressPos = event->position();
    emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), twipsX(m_pressPos.x()),
                   twipsX(m_pressPos.y()));
}

void Map::mouseMoveEvent(QMouseEvent* event) {
    m_mousePos = event->position();
    if (m_track != Track::None) {
        showFrameAgain();
        return;
    }
    emit MouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), twipsX(m_mousePos.x()),
                   twipsX(m_mousePos.y()));
}

void Map::mouseReleaseEvent(QMouseEvent* event) {
    m_mousePos = event->position();
    m_buttonDown = false;
    switch (m_track) {
    case Track::Pan: {
        if (m_trackEnded) return;  // cancelled by Esc: the view stays
        const QPointF d = m_mousePos - m_pressPos;
        m_view.panPixels(d.x(), d.y());
        endTrack(true);
        return;
    }
    case Track::Rectangle:
    case Track::Ellipse: endTrack(true); return;
    case Track::Line:
    case Track::Polygon: return;  // points come with the presses
    default: break;
    }
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), twipsX(m_mousePos.x()),
                 twipsX(m_mousePos.y()));
}

void Map::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_track == Track::Line || m_track == Track::Polygon) {
        // The double click's own press already added its point.
        m_mousePos = event->position();
        if (m_trackPoints.empty() || m_trackPoints.back() != m_mousePos) m_trackPoints.push_back(m_mousePos);
        endTrack(true);
        return;
    }
    mousePressEvent(event);
}

void Map::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_track != Track::None) {
        if (m_track == Track::Pan) m_mousePos = m_pressPos;  // back where it was
        m_buttonDown = false;
        endTrack(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {
QStringList localFiles(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}
}  // namespace

// A drag entering is a drag moving over the map (QDragEnterEvent is a QDragMoveEvent).
void Map::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void Map::dragMoveEvent(QDragMoveEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    bool accept = false;
    if (!files.isEmpty()) emit DragOverFiles(files, accept);
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void Map::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    const QPointF at = event->position();
    // The handler may open dialogs: not from inside the drop.
    QTimer::singleShot(0, this, [this, files, at] { emit DragDropFiles(files, twipsX(at.x()), twipsX(at.y())); });
}

}  // namespace land::map
