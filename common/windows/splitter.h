#pragma once
// The vertical splitter bar between a legend and a map, shared by Landdesk and
// Plotlens. Dragging it with the left button moves it; on release the legend
// ends where the bar begins and the map fills the rest of the window. Its
// handlers take positions in twips (ui::toTwips of the pixels), as the
// window's own coordinates are given.

#include <QWidget>

namespace land::windows {

class Splitter : public QWidget {
public:
    // The bar is a child of `parent`; `window` is the top-level window whose
    // outer width the map fills, `legend` and `map` the two sides.
    Splitter(QWidget* parent, QWidget* window, QWidget* legend, QWidget* map);

    // The bar's leftmost position (twips): a drag to it or beyond ends there.
    static constexpr int kMinLeft = 350;
    // The narrowest map a drag leaves (twips): the bar stops before the map vanishes.
    static constexpr int kMinMapWidth = 120;

    // button: 1 left; x, y: the pointer within the bar, in twips.
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);

    bool dragging() const { return m_dragging; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_window;
    QWidget* m_legend;
    QWidget* m_map;
    QColor m_back;
    bool m_dragging = false;
};

}  // namespace land::windows
