#pragma once
// The map window: draws the layers of its Layers collection (from the last
// index to index 0, so index 0 is on top) into a cached picture, and the
// tracking layer over that picture. Positions in its interface are twips from
// the window's top left corner (15 to the pixel at 96 dpi); map positions in
// map units. Its events are Qt signals named as the programs know them.

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/map/data/layers.h"
#include "common/map/draw/map_view.h"
#include "common/map/data/shape.h"
#include "common/map/widgets/tracking_layer.h"

class QEventLoop;

namespace land::map {

class DrawList;

// Mouse pointer codes of the map.
enum MousePointerCode : int {
    moDefault = 0,
    moArrow = 1,
    moCross = 2,
    moHourglass = 11,
    moZoomIn = 51,
    moZoomOut = 52,
    moPan = 53,
    moIdentify = 55,
};

class Map : public QWidget {
    Q_OBJECT

public:
    explicit Map(QWidget* parent = nullptr);
    ~Map() override;

    map::Layers& Layers() { return m_layers; }
    const map::Layers& Layers() const { return m_layers; }
    map::TrackingLayer& TrackingLayer() { return m_tracking; }

    // What the window shows. Setting it shows the whole rectangle, widened to
    // the window's shape; a rectangle without width or height (a click where a
    // drag was meant) is ignored. Before any is set, the full extent; all 0
    // while the map has no shapes. When the map's layers are all removed the
    // extent goes with them: the next layers are shown whole.
    Rectangle Extent() const;
    void setExtent(const Rectangle& extent);
    // The box of all layers' shapes; all 0 without layers.
    Rectangle FullExtent() const;

    // Redraws the layers (once, at the next paint, however often it is called
    // before) and the tracking layer. A change of the Layers collection needs
    // no call: the map redraws itself then.
    void Refresh() { requestFrame(true); }

    int32_t BackColor() const { return m_backColor; }
    void setBackColor(int32_t color);
    int MousePointer() const { return m_mousePointer; }
    void setMousePointer(int code);

    // Twips to map units.
    Point ToMapPoint(double x, double y) const;
    double ToMapDistance(double twips) const;
    // Map units to twips, from the window's top left corner.
    double FromMapX(double x) const;
    double FromMapY(double y) const;

    void CenterAt(double x, double y);

    // Interactive calls for a MouseDown handler: each follows the mouse from
    // the press that raised MouseDown and returns when the user is done; Esc
    // gives nothing. The layers are redrawn once afterwards, if at all.
    // Pan: the map follows the drag until the button is released.
    void Pan();
    // A dragged rectangle; a click without a drag gives a rectangle of no size
    // at the point (which setExtent ignores).
    std::optional<Rectangle> TrackRectangle();
    // Points clicked one by one, ended by a double click; nothing with fewer
    // than 2 (line) or 3 (polygon) points.
    std::optional<Line> TrackLine();
    std::optional<Polygon> TrackPolygon();
    // The ellipse inside a dragged rectangle; nothing for a click.
    std::optional<Polygon> TrackEllipse();

    // Flashes a shape `times` times over the map.
    void FlashShape(const Shape& shape, int times);

    // Only inside a handler of AfterTrackingLayerDraw: draws a shape or a text
    // (TCVN3 bytes) over the map. Elsewhere they draw nothing and give false.
    bool DrawShape(const Shape& shape, const Symbol& symbol);
    bool DrawText(const std::string& text, const Point& point, const TextSymbol& symbol);

    // Whether the window is painting now: no dialog may be opened then.
    bool isPainting() const { return m_painting; }
    // Runs `task` now, or, while the window paints, right after the paint (a
    // message box asked for by a drawing event goes here).
    void defer(std::function<void()> task);

    const MapView& view() const {
        syncSize();
        return m_view;
    }
    // The cached picture of the layers (drawn first when stale).
    const QImage& layerImage();
    // The last whole frame: the layers, the tracking layer and what
    // AfterTrackingLayerDraw drew over them.
    const QImage& frame() const { return m_frame; }
    // Whether a frame is being drawn beside the window: one whose
    // AfterTrackingLayerDraw drew more than kDrawnAtOnce texts and shapes is
    // drawn in bands by worker threads while the window goes on answering
    // input and shows the last whole frame (or, when the view moved, the
    // layers alone); the new frame shows once whole.
    bool isComposing() const { return m_composition != nullptr; }
    // Whether the frame drawn beside the window is whole and waits only for
    // the window's events to be shown.
    bool isComposed() const;
    static constexpr size_t kDrawnAtOnce = 20000;
    // How often the layers were drawn since the window was made.
    int layerDrawCount() const { return m_layerDraws; }
    // The pause between the flashes of FlashShape, in milliseconds.
    void setFlashInterval(int ms) { m_flashMs = ms; }

signals:
    // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt; x, y twips.
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    // Before each layer is drawn, with its index.
    void BeforeLayerDraw(int index);
    // After the tracking layer has been drawn; DrawShape and DrawText work here.
    void AfterTrackingLayerDraw();
    // Files dragged over the map: set `accept` to take the drop.
    void DragOverFiles(const QStringList& files, bool& accept);
    // Files dropped, full paths, at x, y twips.
    void DragDropFiles(const QStringList& files, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Track { None, Pan, Rectangle, Ellipse, Line, Polygon };
    friend class map::TrackingLayer;

    // Follows the window's size, also before a hidden window got its resize event.
    void syncSize() const;
    // The box of all layers' shapes; empty without shapes.
    Envelope fullEnvelope() const;
    // The view as the window shows it, or will show it at its first paint.
    MapView shownView() const;
    void ensureView();
    // Draws the frame again at the next paint, and the layers too when asked.
    void requestFrame(bool layers);
    struct Composition;
    void drawLayers();
    // The frame over the layers: the tracking layer and AfterTrackingLayerDraw.
    void composeFrame();
    // Shows the frame composed beside the window once all its threads are
    // done; before, it does nothing. Its threads call it queued, by name.
    Q_INVOKABLE void finishComposition();
    // What is drawn over the frame on the window only: a flash, a track.
    void drawLive(QPainter& p);
    // A paint that only shows the frame again, as after a move of the mouse.
    void showFrameAgain();
    // Runs the nested loop of an interactive call; false when cancelled.
    bool track(Track mode);
    void endTrack(bool accepted);
    Envelope dragBox() const;
    std::vector<Point> trackedMapPoints() const;
    double twipsX(double px) const { return m_view.toTwips(px); }

    map::Layers m_layers;
    map::TrackingLayer m_tracking;
    mutable MapView m_view;
    QImage m_cache;
    bool m_layersStale = true;
    unsigned m_layersRevision = ~0u;
    unsigned m_emptiedSeen = 0;  // the layers' emptiedRevision the view has followed
    int m_layerDraws = 0;
    int32_t m_backColor = moWhite;
    int m_mousePointer = moDefault;

    bool m_painting = false;
    DrawList* m_drawList = nullptr;  // what DrawShape and DrawText draw, during AfterTrackingLayerDraw
    QImage m_frame;
    Envelope m_frameExtent;      // the view m_frame shows
    bool m_reuseFrame = false;   // the next paint shows m_frame as it is
    bool m_redrawAsked = false;  // a new frame was asked for since the last one was begun
    std::unique_ptr<Composition> m_composition;
    size_t m_lastDrawn = 0;  // texts and shapes of the last AfterTrackingLayerDraw
    std::vector<std::function<void()>> m_deferred;

    // Interactive calls.
    Track m_track = Track::None;
    QEventLoop* m_trackLoop = nullptr;
    bool m_trackAccepted = false;
    bool m_trackEnded = false;  // Esc, a release or a double click has ended the call
    bool m_buttonDown = false;
    QPointF m_pressPos;
    QPointF m_mousePos;
    std::vector<QPointF> m_trackPoints;

    std::optional<Shape> m_flash;
    int m_flashMs = 80;
};

}  // namespace land::map
