#pragma once
// The small controls of the layer properties dialog: a colour box that reports
// clicks, a tab control whose disabled tab can stay selected, and placement of
// widgets in twips.

#include <QFrame>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QStackedWidget;
class QTabBar;

namespace land::symbology {

// Places `widget` at a position in twips (by ui::toPixels, at least one pixel
// wide and high) and remembers that position exactly, so that row arithmetic
// in twips can be read back.
void placeTwips(QWidget* widget, int left, int top, int width, int height);
// Places a control of a tab page at a position in twips within the tab
// control, whose tabs take the top of it.
void placeOnTab(QWidget* widget, int left, int top, int width, int height);
// The position given to placeTwips; a null rectangle when none was given.
QRect twipsOf(const QWidget* widget);

// A picture box filled with one colour (red + 256 * green + 65536 * blue).
class ColorBox : public QFrame {
public:
    explicit ColorBox(QWidget* parent, int32_t color = 0);
    int32_t color() const { return m_color; }
    void setColor(int32_t color);
    // Called on a left click.
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int32_t m_color;
};

// Tabs over pages. A tab can be disabled while it is the selected one: it then
// stays selected (greyed), and the user cannot select a disabled tab.
// onClick runs after every change of the selected tab with the tab selected
// before.
class TabControl : public QWidget {
public:
    TabControl(QWidget* parent, const std::vector<QString>& captions);

    int Tab() const { return m_current; }
    // Selects `index` (also a disabled tab); runs onClick when it changes.
    void setTab(int index);
    bool TabEnabled(int index) const { return m_enabled.at(static_cast<size_t>(index)); }
    void setTabEnabled(int index, bool enabled);
    QString TabCaption(int index) const;
    void setTabCaption(int index, const QString& caption);
    int count() const { return static_cast<int>(m_enabled.size()); }
    QWidget* page(int index) const { return m_pages.at(static_cast<size_t>(index)); }
    QTabBar* bar() const { return m_bar; }

    std::function<void(int previousTab)> onClick;

private:
    void barChanged(int index);

    QTabBar* m_bar;
    QStackedWidget* m_stack;
    std::vector<QWidget*> m_pages;
    std::vector<bool> m_enabled;
    int m_current = 0;
    bool m_changing = false;
};

}  // namespace land::symbology
