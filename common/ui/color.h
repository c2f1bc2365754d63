#pragma once
// Colours of the programs (red + 256 * green + 65536 * blue) and Qt's colours.

#include <QColor>

#include <cstdint>

namespace land::ui {

inline QColor toQColor(int32_t color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

inline int32_t fromQColor(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }

}  // namespace land::ui
