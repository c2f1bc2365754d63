#include "symbology/panel_helpers.h"

#include <QLabel>

#include "common/map/data/map_layer.h"
#include "common/map/draw/symbol.h"
#include "common/ui/tcvn_text.h"
#include "symbology/dialog_widgets.h"
#include "symbology/symbology_math.h"

namespace land::symbology {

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
    return shape == map::moShapeTypeMultipoint ? map::moPointSymbol : shape - map::moShapeTypePoint;
}

void PreviewRows::removeAboveTemplate() {
    while (boxes.size() > 1) {
        delete boxes.back();
        boxes.pop_back();
        delete labels.back();
        labels.pop_back();
    }
}

void PreviewRows::clear() {
    removeAboveTemplate();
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
    constexpr int kRowStep = 180;
    const QRect box0 = twipsOf(boxes[0]);
    const QRect label0 = twipsOf(labels[0]);
    auto* box = new ColorBox(boxes[0]->parentWidget(), color);
    placeTwips(box, box0.left(), twips16(twipsOf(boxes.back()).top() + kRowStep), box0.width(), box0.height());
    box->show();
    boxes.push_back(box);
    auto* label = new QLabel(text, labels[0]->parentWidget());
    placeTwips(label, label0.left(), twips16(twipsOf(labels.back()).top() + kRowStep), label0.width(), label0.height());
    label->show();
    labels.push_back(label);
}

}  // namespace land::symbology
