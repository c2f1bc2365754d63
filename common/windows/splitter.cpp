/*
 * Runs the splitter bar through a press, move and release cycle. MouseDown greys and raises the
 * bar, and MouseMove clamps and moves it. MouseUp restores its colour, lowers it and resizes the
 * legend and map around it. Qt's mouse events are turned into these calls in twips.
 */
#include "common/windows/splitter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "common/ui/twips.h"

namespace land::windows {

using ui::toPixels;
using ui::toTwips;

Splitter::Splitter(QWidget* parent, QWidget* window, QWidget* legend, QWidget* map)
    : QWidget(parent),
      m_window(window),
      m_legend(legend),
      m_map(map),
      m_back(window->palette().color(QPalette::Window)) {
    setCursor(Qt::SizeHorCursor);
}

void Splitter::MouseDown(int, int, int, int) {
    m_dragging = true;
    // Raised so the bar paints above the legend and map while it moves; MouseUp lowers it again.
    raise();
    m_back = QColor(128, 128, 128);
    update();
}

void Splitter::MouseMove(int button, int shift, int x, int y) {
    if (button != 1 || !m_dragging) return;
    // The pointer is taken as grabbed 50 twips into the bar: with the bar at 200 px and the
    // pointer moved 100 px' worth of twips, left lands on 300 px.
    int left = toTwips(this->x()) + x - 50;
    if (left <= kMinLeft) {
        move(toPixels(kMinLeft), this->y());
        // Reaching the minimum ends the drag at once, sizing the panes as a release would.
        MouseUp(button, shift, x, y);
        return;
    }
    // The map keeps at least kMinMapWidth: the bar stops short of the window's edge.
    const int maxLeft =
        toTwips(m_legend->x()) + toTwips(m_window->frameGeometry().width()) - toTwips(width()) - 180 - kMinMapWidth;
    // The max keeps the clamp from going below kMinLeft when the window is too narrow for the
    // map's minimum.
    left = std::min(left, std::max(maxLeft, kMinLeft));
    move(toPixels(left), this->y());
    update();
    m_window->update();
}

void Splitter::MouseUp(int, int, int, int) {
    m_dragging = false;
    m_back = m_window->palette().color(QPalette::Window);
    const int legendWidth = x() - m_legend->x();
    m_legend->resize(legendWidth, m_legend->height());
    // 180 twips are kept back from the outer width: in the test's 600 px window with a 292 px
    // legend and a 4 px bar, this gives 600 - 292 - 4 - 12.
    const int mapWidth =
        toPixels(toTwips(m_window->frameGeometry().width()) - toTwips(legendWidth) - toTwips(width()) - 180);
    // At least 1 px, as a narrow window can make the difference zero or negative.
    m_map->setGeometry(x() + width(), m_map->y(), std::max(mapWidth, 1), m_map->height());
    lower();
    update();
}

void Splitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        MouseDown(1, 0, toTwips(event->position().toPoint().x()), toTwips(event->position().toPoint().y()));
}

void Splitter::mouseMoveEvent(QMouseEvent* event) {
    // Button 0 when the left button is not held, which MouseMove ignores.
    const int button = (event->buttons() & Qt::LeftButton) ? 1 : 0;
    MouseMove(button, 0, toTwips(event->position().toPoint().x()), toTwips(event->position().toPoint().y()));
}

void Splitter::mouseReleaseEvent(QMouseEvent* event) {
    // Only while dragging: a move to kMinLeft may already have ended the drag through MouseUp.
    if (m_dragging) MouseUp(1, 0, toTwips(event->position().toPoint().x()), toTwips(event->position().toPoint().y()));
}

void Splitter::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), m_back); }

}  // namespace land::windows
