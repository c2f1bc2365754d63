/*
 * Places widgets in twips and provides two small controls for the symbology dialog. placeTwips
 * stores the twips rectangle as a widget property, so twipsOf can read it back, and sets the pixel
 * geometry from it. ColorBox is a framed patch that shows one colour and runs onClick on a left
 * click. TabControl pairs a QTabBar with a QStackedWidget and keeps its own current index and
 * enabled flags. It refuses a click on a disabled tab by putting the bar's selection back, and
 * tells onClick the index that was left.
 */
#include "symbology/dialog_widgets.h"

#include <QMouseEvent>
#include <QPalette>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "common/ui/color.h"
#include "common/ui/twips.h"

namespace land::symbology {

namespace {
// The name of the dynamic property that holds each widget's twips rectangle.
constexpr const char* kTwips = "landsuiteTwips";
using ui::toPixels;
}  // namespace

void placeTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setProperty(kTwips, QRect(left, top, width, height));
    // Width and height are at least one pixel, so tiny twips sizes still give a visible widget.
    widget->setGeometry(toPixels(left), toPixels(top), std::max(1, toPixels(width)), std::max(1, toPixels(height)));
}

void placeOnTab(QWidget* widget, int left, int top, int width, int height) {
    // Tab-page coordinates are measured from the top of the tab control; the bar's height is taken
    // off to reach the page's own origin.
    constexpr int kTabsHeight = 360;
    placeTwips(widget, left, top - kTabsHeight, width, height);
}

// A widget never placed through placeTwips gives an empty QRect.
QRect twipsOf(const QWidget* widget) { return widget->property(kTwips).toRect(); }

// Starting from ~color makes the stored colour differ, so the setColor call below always paints
// the first time.
ColorBox::ColorBox(QWidget* parent, int32_t color) : QFrame(parent), m_color(~color) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    setColor(color);
}

void ColorBox::setColor(int32_t color) {
    // Setting the colour it already has does nothing.
    if (color == m_color) return;
    m_color = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, ui::toQColor(color));
    setPalette(p);
}

void ColorBox::mousePressEvent(QMouseEvent* event) {
    // Only a left click on an enabled box runs onClick; the event still goes on to QFrame.
    if (event->button() == Qt::LeftButton && isEnabled() && onClick) onClick();
    QFrame::mousePressEvent(event);
}

TabControl::TabControl(QWidget* parent, const std::vector<QString>& captions) : QWidget(parent) {
    m_bar = new QTabBar(this);
    m_bar->setExpanding(false);
    m_bar->setDrawBase(true);
    // Six tabs in one row, as narrow as their captions.
    m_bar->setUsesScrollButtons(false);
    m_bar->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 3px 5px; border: 1px solid palette(mid); border-bottom: none;"
                       " background: palette(button); margin-top: 2px; }"
                       "QTabBar::tab:selected { background: palette(base); margin-top: 0px; }"));
    m_stack = new QStackedWidget(this);
    m_stack->setFrameStyle(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_stack, 1);
    for (const QString& caption : captions) {
        m_bar->addTab(caption);
        auto* page = new QWidget(m_stack);
        m_stack->addWidget(page);
        m_pages.push_back(page);
        m_enabled.push_back(true);
    }
    // QTabBar moves the selection off a tab it disables, so the tabs stay
    // enabled for Qt and a disabled one is only greyed and refused here.
    QObject::connect(m_bar, &QTabBar::currentChanged, this, [this](int index) { barChanged(index); });
}

void TabControl::barChanged(int index) {
    // m_changing ignores the signal raised by setTab's own setCurrentIndex; index -1 comes from a
    // bar with no tabs.
    if (m_changing || index < 0) return;
    if (!TabEnabled(index)) {
        // Blocks signals so that moving the selection back raises no second currentChanged.
        const QSignalBlocker block(m_bar);
        m_bar->setCurrentIndex(m_current);
        return;
    }
    setTab(index);
}

void TabControl::setTab(int index) {
    // An index out of range, or the current tab, changes nothing and does not call onClick.
    if (index < 0 || index >= count() || index == m_current) return;
    const int previous = m_current;
    m_current = index;
    m_changing = true;
    m_bar->setCurrentIndex(index);
    m_changing = false;
    m_stack->setCurrentIndex(index);
    if (onClick) onClick(previous);
}

void TabControl::setTabEnabled(int index, bool enabled) {
    // at() throws for an index out of range before anything is changed.
    m_enabled.at(static_cast<size_t>(index)) = enabled;
    // A default QColor returns the tab to the style's text colour.
    m_bar->setTabTextColor(index, enabled ? QColor() : palette().color(QPalette::Disabled, QPalette::WindowText));
    m_pages.at(static_cast<size_t>(index))->setEnabled(enabled);
}

QString TabControl::TabCaption(int index) const { return m_bar->tabText(index); }
void TabControl::setTabCaption(int index, const QString& caption) { m_bar->setTabText(index, caption); }

}  // namespace land::symbology
