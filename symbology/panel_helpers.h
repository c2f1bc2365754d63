#pragma once
// Helpers that the dialog's panels share: the renderer's symbol type for a
// layer, and the legend previews (a template row of a colour box and a label,
// and rows added below it, 180 twips apart, that scroll inside their frame).

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QFrame;
class QGroupBox;
class QLabel;
class QScrollBar;
class QWidget;

namespace land::map {
class MapLayer;
}

namespace land::symbology {

class ColorBox;

// The line of a legend preview that says why a build made nothing: placed in
// twips within `frame`, word-wrapped, hidden until a build fails.
QLabel* previewMessage(QWidget* frame, int left, int top, int width);
// What a preview's message says of a field name (TCVN3 bytes) the layer does not have.
QString noFieldMessage(const std::string& field);

// Symbol type of a layer's renderer: 0 marker for points and multipoints, 1
// line, 2 fill for polygons.
int rendererSymbolType(const map::MapLayer& layer);

// Twips from one row of a legend preview to the next.
inline constexpr int kPreviewRowStep = 180;

// A legend preview: element 0 of each list is the template row laid out in
// the window, never removed; later rows are made and removed at run time.
struct PreviewRows {
    std::vector<ColorBox*>& boxes;
    std::vector<QLabel*>& labels;

    // Removes the rows beyond the template, from the highest index down, each
    // time the colour box and then the label.
    void removeAboveTemplate();
    // Removes them and hides the template row.
    void clear();
    // Shows the template row with this colour and text.
    void showFirst(int32_t color, const QString& text);
    // Adds a row 180 twips below the last one, with the template's left, width
    // and height (tops held within 16-bit twips).
    void add(int32_t color, const QString& text);
};

// The rows of a legend preview scrolling inside their frame: a view fills the
// frame under its caption, so that no row paints over it, and clips inner(),
// the frame that holds the rows (the template row goes into it). A step of the
// scroll bar moves the rows one row. Owned by the frame.
class ScrollingRows : public QObject {
public:
    // Scrolls with `bar` where its caller placed it; with none, makes one in
    // the frame at the right of the rows.
    ScrollingRows(QGroupBox* frame, PreviewRows rows, QScrollBar* bar = nullptr);

    QWidget* view() const { return m_view; }
    QFrame* inner() const { return m_inner; }
    QScrollBar* bar() const { return m_bar; }

    // Gives the inner frame a height in twips (16-bit), keeping its place.
    void setInnerHeight(int twips);
    // Back to the first row, the bar's range fitted to the rows now shown.
    void fit();
    // Moves the rows to the bar's position.
    void scroll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The bar's range for the rows and the view's present height; the
    // position is kept where it still lies in the range.
    void fitRange();
    // The inner frame's top in the view (twips) at a scroll position.
    int innerTop(int position) const;

    PreviewRows m_rows;
    QGroupBox* m_frame;
    QWidget* m_view;
    QFrame* m_inner;
    QScrollBar* m_bar;
};

}  // namespace land::symbology
