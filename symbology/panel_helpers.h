#pragma once
// Helpers that the dialog's panels share: the renderer's symbol type for a
// layer, and the legend previews (a template row of a colour box and a label,
// and rows added below it, 180 twips apart).

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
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

}  // namespace land::symbology
