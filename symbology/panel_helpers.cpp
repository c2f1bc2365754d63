/*
 * Builds the legend previews' rows and scrolls them. PreviewRows works on two parallel vectors
 * that it does not own, whose element 0 is the template row; add copies the template's left, width
 * and height and places each new row kPreviewRowStep twips below the last one. ScrollingRows lays
 * a view over the frame to clip an inner frame; the scroll bar's value sets that inner frame's
 * top. fitRange works out the range again on every resize of the view and on each fit, which
 * callers run after they change the rows.
 */
#include "symbology/panel_helpers.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>

#include "common/map/data/map_layer.h"
#include "common/map/draw/symbol.h"
#include "common/ui/tcvn_text.h"
#include "common/ui/twips.h"
#include "symbology/dialog_widgets.h"
#include "symbology/symbology_math.h"

namespace land::symbology {

namespace {
// Twips between the edges of the rows' view and the first and the last row.
constexpr int kRowsMargin = 30;
}  // namespace

// The label's parent is the frame, which deletes it along with itself.
QLabel* previewMessage(QWidget* frame, int left, int top, int width) {
    auto* message = new QLabel(frame);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for two lines: a long field name wraps instead of being cut.
    placeTwips(message, left, top, width, 450);
    message->hide();
    return message;
}

QString noFieldMessage(const std::string& field) {
    if (field.empty()) return QStringLiteral("Choose a field.");
    return QStringLiteral("The layer has no field ") + ui::fromTcvn(field) + QStringLiteral(".");
}

int rendererSymbolType(const map::MapLayer& layer) {
    const int shape = layer.shapeType();
    // A multipoint layer is mapped straight to the point symbol; every other shape gives its
    // offset from moShapeTypePoint.
    return shape == map::moShapeTypeMultipoint ? map::moPointSymbol : shape - map::moShapeTypePoint;
}

void PreviewRows::removeAboveTemplate() {
    // The loop stops at one element, so the template stays. It expects both vectors to be
    // non-empty and of the same length.
    while (boxes.size() > 1) {
        delete boxes.back();
        boxes.pop_back();
        delete labels.back();
        labels.pop_back();
    }
}

void PreviewRows::clear() {
    removeAboveTemplate();
    // The template is hidden and kept, not deleted, so that showFirst can use it again.
    boxes[0]->hide();
    labels[0]->hide();
}

void PreviewRows::showFirst(int32_t color, const QString& text) {
    boxes[0]->setColor(color);
    labels[0]->setText(text);
    boxes[0]->show();
    labels[0]->show();
}

void PreviewRows::add(int32_t color, const QString& text) {
    const QRect box0 = twipsOf(boxes[0]);
    const QRect label0 = twipsOf(labels[0]);
    auto* box = new ColorBox(boxes[0]->parentWidget(), color);
    // Each top is the last row's top plus 180. For example, a template at 300 gives 480, then 660.
    placeTwips(box, box0.left(), twips16(twipsOf(boxes.back()).top() + kPreviewRowStep), box0.width(), box0.height());
    box->show();
    boxes.push_back(box);
    auto* label = new QLabel(text, labels[0]->parentWidget());
    placeTwips(label, label0.left(), twips16(twipsOf(labels.back()).top() + kPreviewRowStep), label0.width(),
               label0.height());
    label->show();
    labels.push_back(label);
}

ScrollingRows::ScrollingRows(QGroupBox* frame, PreviewRows rows, QScrollBar* bar)
    : QObject(frame),
      m_rows(rows),
      m_frame(frame),
      m_view(new QWidget(frame)),
      m_inner(new QFrame(m_view)),
      m_bar(bar) {
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    if (!m_bar) {
        m_bar = new QScrollBar(Qt::Vertical, frame);
        // The bar made here stays at range 0 to 0 and disabled until fitRange finds rows that do
        // not fit.
        m_bar->setRange(0, 0);
        m_bar->setEnabled(false);
        layout->addWidget(m_bar);
    }
    // Any value change, whether from the user or from an unblocked setValue, moves the rows.
    connect(m_bar, &QScrollBar::valueChanged, this, [this] { scroll(); });
    // The view's height follows the frame's caption, so the font in use when
    // the dialog is shown: the scroll range follows it.
    m_view->installEventFilter(this);
}

bool ScrollingRows::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::Resize) fitRange();
    // Returning false lets the resize still reach the view.
    return false;
}

void ScrollingRows::setInnerHeight(int twips) {
    const QRect inner = twipsOf(m_inner);
    placeTwips(m_inner, inner.left(), inner.top(), inner.width(), twips16(twips));
}

int ScrollingRows::innerTop(int position) const {
    const int firstRow = std::min(twipsOf(m_rows.boxes[0]).top(), twipsOf(m_rows.labels[0]).top());
    // Worked example: the first row's top is 120 and the position is 2, so the top is 30 - 120 -
    // 360 = -450. The row at 480 in the inner frame then sits 30 twips below the top of the view.
    // long long keeps the product from overflowing before twips16.
    return twips16(kRowsMargin - firstRow - static_cast<long long>(kPreviewRowStep) * position);
}

void ScrollingRows::fit() {
    // The view's height follows the frame's caption: lay the frame out first.
    m_frame->layout()->activate();
    {
        // The signal is blocked so the reset does not scroll against the old range. fitRange
        // scrolls once at its end.
        const QSignalBlocker block(m_bar);
        m_bar->setValue(0);
    }
    fitRange();
}

void ScrollingRows::fitRange() {
    // Resized before the template row is made: nothing to fit yet.
    if (m_rows.boxes.empty()) return;
    int hiddenRows = 0;
    // A hidden template means no rows are shown, so the range stays 0.
    if (!m_rows.boxes[0]->isHidden()) {
        const QRect first = m_rows.boxes.front()->geometry() | m_rows.labels.front()->geometry();
        const QRect last = m_rows.boxes.back()->geometry() | m_rows.labels.back()->geometry();
        // Measured in pixels: the height of all rows plus one margin above and one below, minus
        // the view's height.
        const int overflow = last.bottom() - first.top() + 1 + 2 * ui::toPixels(kRowsMargin) - m_view->height();
        const int step = ui::toPixels(kPreviewRowStep);
        // This rounds up to whole rows. For example, an overflow of 25 with a step of 12 gives (25
        // + 11) / 12 = 3.
        hiddenRows = overflow > 0 ? (overflow + step - 1) / step : 0;
    }
    {
        const QSignalBlocker block(m_bar);
        // setRange pulls the value into the new range with signals blocked, so scroll() is called
        // explicitly below.
        m_bar->setRange(0, hiddenRows);
        m_bar->setSingleStep(1);
        m_bar->setPageStep(10);
    }
    m_bar->setEnabled(hiddenRows > 0);
    scroll();
}

void ScrollingRows::scroll() {
    const QRect inner = twipsOf(m_inner);
    // Only the top changes; the left, width and height are kept.
    placeTwips(m_inner, inner.left(), innerTop(m_bar->value()), inner.width(), inner.height());
}

}  // namespace land::symbology
