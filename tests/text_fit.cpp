#include "tests/text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

#include <optional>
#include <vector>

namespace land::formcheck {

namespace {

// One caption of a control: where its text stands (control coordinates) and
// the room the text needs against the room the control gives.
struct Caption {
    QString text;
    QRect at;
    QSize needed;
    QSize room;
};

// What a style adds round contents of this type (margins, frame, indicator):
// measured on wide contents, so that a style's minimum size does not count.
int styleMargin(const QWidget& w, QStyle::ContentsType type, const QStyleOption& option) {
    constexpr int kWide = 1000;
    return w.style()->sizeFromContents(type, &option, QSize(kWide, w.fontMetrics().height()), &w).width() - kWide;
}

std::optional<Caption> labelCaption(const QLabel& label) {
    if (label.text().isEmpty() || !label.pixmap().isNull()) return std::nullopt;
    const QFontMetrics fm = label.fontMetrics();
    const bool rich =
        label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    const int margin = label.margin();
    QRect contents = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    // A framed label without an indent of its own indents by half an "x".
    int indent = label.indent();
    if (indent < 0) indent = label.frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const Qt::Alignment align = label.alignment();
    if (align & Qt::AlignLeft)
        contents.setLeft(contents.left() + indent);
    else if (align & Qt::AlignRight)
        contents.setRight(contents.right() - indent);
    QSize text;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(label.text());
        if (label.wordWrap()) document.setTextWidth(contents.width());
        text =
            QSize(static_cast<int>(document.idealWidth() + 0.999), static_cast<int>(document.size().height() + 0.999));
    } else {
        const int flags = static_cast<int>(align) | (label.wordWrap() ? Qt::TextWordWrap : 0);
        text = fm.boundingRect(contents, flags, label.text()).size();
    }
    const QSize frame = label.size() - contents.size();
    const QRect at = QStyle::alignedRect(label.layoutDirection(), align, text, contents);
    // One line may stand taller than its label (the glyphs keep within it);
    // wrapped lines that do not fit are lost.
    const QSize needed(text.width() + frame.width(), label.wordWrap() ? text.height() + frame.height() : 0);
    return Caption{label.text(), at, needed, QSize(label.width(), label.wordWrap() ? label.height() : 0)};
}

std::optional<Caption> buttonCaption(const QAbstractButton& button) {
    if (button.text().isEmpty()) return std::nullopt;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QStyle::ContentsType type;
    if (qobject_cast<const QCheckBox*>(&button)) {
        type = QStyle::CT_CheckBox;
    } else if (qobject_cast<const QRadioButton*>(&button)) {
        type = QStyle::CT_RadioButton;
    } else if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        type = QStyle::CT_PushButton;
        if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
        if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
    } else {
        return std::nullopt;  // tool buttons show their pictures
    }
    QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    if (!option.icon.isNull()) text.rwidth() += option.iconSize.width() + 4;
    const int needed = text.width() + styleMargin(button, type, option);
    const Qt::Alignment align = type == QStyle::CT_PushButton ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
    const QRect at = QStyle::alignedRect(button.layoutDirection(), align,
                                         QSize(needed, std::min(text.height(), button.height())), button.rect());
    return Caption{button.text(), at, QSize(needed, 0), QSize(button.width(), 0)};
}

std::optional<Caption> groupBoxCaption(const QGroupBox& box) {
    if (box.title().isEmpty()) return std::nullopt;
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box.isFlat()) option.features |= QStyleOptionFrame::Flat;
    const QRect at = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    // The title keeps the style's margin from the frame on both sides.
    const int margin = std::max(0, at.left());
    return Caption{box.title(), at, QSize(at.width() + 2 * margin, 0), QSize(box.width(), 0)};
}

std::vector<Caption> tabCaptions(const QTabBar& bar) {
    std::vector<Caption> out;
    const int hspace = bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
    for (int i = 0; i < bar.count(); ++i) {
        const QRect tab = bar.tabRect(i);
        // Tabs that do not elide are as wide as their captions; elided ones
        // must still have room for theirs.
        const int needed = bar.elideMode() == Qt::ElideNone
                               ? tab.width()
                               : bar.fontMetrics().size(Qt::TextShowMnemonic, bar.tabText(i)).width() + hspace;
        out.push_back(Caption{bar.tabText(i), tab, QSize(needed, 0), QSize(tab.width(), 0)});
    }
    return out;
}

std::vector<Caption> captionsOf(const QWidget& w) {
    std::optional<Caption> one;
    if (const auto* label = qobject_cast<const QLabel*>(&w))
        one = labelCaption(*label);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(&w))
        one = buttonCaption(*button);
    else if (const auto* box = qobject_cast<const QGroupBox*>(&w))
        one = groupBoxCaption(*box);
    else if (const auto* bar = qobject_cast<const QTabBar*>(&w))
        return tabCaptions(*bar);
    return one ? std::vector<Caption>{*one} : std::vector<Caption>{};
}

QString nameOf(const QWidget& w) {
    QString name = QString::fromLatin1(w.metaObject()->className());
    if (!w.objectName().isEmpty()) name += QLatin1Char(' ') + w.objectName();
    return name;
}

// A control's rectangle in the coordinates of its window.
QRect inWindow(const QWidget& w, const QWidget& window) { return QRect(w.mapTo(&window, QPoint(0, 0)), w.size()); }

// The part of `w` that its holders leave on screen, in window coordinates.
QRect visiblePart(const QWidget& w, const QWidget& window) {
    QRect part = inWindow(w, window);
    for (const QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget()) part &= inWindow(*p, window);
    return part;
}

// Where a control paints over what lies below it, in window coordinates:
// the captions of captioned controls, nothing for a bare holder, the whole
// control for the rest.
QRect paintedArea(const QWidget& s, const QWidget& window) {
    const std::vector<Caption> captions = captionsOf(s);
    QRect area;
    if (!captions.empty()) {
        for (const Caption& c : captions) area |= c.at & s.rect();
    } else if (const auto* frame = qobject_cast<const QFrame*>(&s)) {
        const auto* label = qobject_cast<const QLabel*>(frame);
        const bool empty = frame->metaObject() == &QFrame::staticMetaObject || (label && label->pixmap().isNull());
        const bool bare = empty && frame->frameShape() == QFrame::NoFrame;
        if (!bare || frame->autoFillBackground()) area = s.rect();
    } else if (s.metaObject() != &QWidget::staticMetaObject || s.autoFillBackground()) {
        area = s.rect();
    }
    return area.translated(inWindow(s, window).topLeft());
}

// A shown control stacked above `w` (or above a holder of it) that paints
// over `area` (window coordinates); a pixel's brush of anti-aliasing at the
// edges does not count.
const QWidget* coverOf(const QWidget& w, const QRect& area, const QWidget& window) {
    for (const QWidget* node = &w; node != &window && node->parentWidget(); node = node->parentWidget()) {
        const QObjectList& siblings = node->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(node)) + 1; i < siblings.size(); ++i) {
            const auto* s = qobject_cast<const QWidget*>(siblings.at(i));
            if (!s || s->isWindow() || !s->isVisibleTo(&window)) continue;
            const QRect over = paintedArea(*s, window) & area;
            if (over.width() > 1 && over.height() > 1) return s;
        }
    }
    return nullptr;
}

}  // namespace

QStringList cutCaptions(const QWidget& window, const QString& formName, const QList<const QWidget*>& skipped) {
    QStringList cuts;
    std::vector<const QWidget*> widgets{&window};
    for (const QWidget* child : window.findChildren<const QWidget*>())
        if (!child->isWindow() && child->isVisibleTo(&window) && !skipped.contains(child)) widgets.push_back(child);
    for (const QWidget* w : widgets)
        for (const Caption& c : captionsOf(*w)) {
            const QString what = QStringLiteral("%1: %2 \"%3\"").arg(formName, nameOf(*w), c.text);
            if (c.needed.width() > c.room.width() || c.needed.height() > c.room.height()) {
                const auto size = [&c](QSize s) {
                    return c.room.height() > 0 ? QStringLiteral("%1x%2 px").arg(s.width()).arg(s.height())
                                               : QStringLiteral("%1 px").arg(s.width());
                };
                cuts << QStringLiteral("%1 needs %2, has %3").arg(what, size(c.needed), size(c.room));
                continue;
            }
            if (w == &window) continue;
            const QRect shown = visiblePart(*w, window);
            const QRect text = c.at.translated(w->mapTo(&window, QPoint(0, 0)));
            // Rows scrolled out of a frame are not cut; a caption that runs
            // past the side of what holds it is.
            const bool inView = text.top() < shown.bottom() && text.bottom() > shown.top();
            if (inView && (text.left() < shown.left() || text.right() > shown.right())) {
                cuts << QStringLiteral("%1 runs past the edge of %2").arg(what, nameOf(*w->parentWidget()));
            } else if (const QWidget* cover = coverOf(*w, text & shown, window)) {
                const QRect over = inWindow(*cover, window);
                cuts << QStringLiteral("%1 is covered by %2 at %3,%4 %5x%6")
                            .arg(what, nameOf(*cover))
                            .arg(over.x())
                            .arg(over.y())
                            .arg(over.width())
                            .arg(over.height());
            }
        }
    return cuts;
}

}  // namespace land::formcheck
